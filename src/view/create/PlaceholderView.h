#pragma once
// Stands in the editor window for a view that is not built yet: an empty
// dark panel with the real view's object name, so the window's layout, its
// docks and whoever looks a view up by name already work. Initialising it
// does nothing.

#include <QWidget>

#include "view/common/BaseViewInterface.h"

namespace vynoa {

class PlaceholderView : public QWidget, public BaseViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface)
public:
    PlaceholderView(const QString& object_name, QWidget* parent = nullptr);

    void InitView() override {}
    void InitConnect() override {}
};

}  // namespace vynoa
