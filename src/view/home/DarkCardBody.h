#pragma once
// The lower part of the home area's small frameless dialogs: a #24282C panel
// with rounded lower corners under the dialog's title bar, its rows stacked
// without spacing in `layout`. `name` is its object name, which the style
// sheet selects by (so that the panel's children keep their own look).

class QString;
class QVBoxLayout;
class QWidget;

namespace vynoa {

struct DarkCardBody {
    QWidget* widget = nullptr;
    QVBoxLayout* layout = nullptr;
};

DarkCardBody MakeDarkCardBody(const QString& name, QWidget* parent);

}  // namespace vynoa
