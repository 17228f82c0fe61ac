#pragma once
// The axis label column of a parameter panel: the image of the edited
// kind's high end over that of its low end ("up_label" over "down_label").

#include <QWidget>

#include "view/piano/params/ParamsTypes.h"

class QLabel;

namespace vynoa {

class LeftWidget : public QWidget {
    Q_OBJECT
public:
    // A column of fixed `width` showing the power labels.
    LeftWidget(QWidget* parent, int width);

    // Power and volume have labels; any other kind leaves the shown ones.
    void ShowType(CurveType type);
    // The kind whose labels are shown.
    CurveType ShownType() const { return shown; }

private:
    QLabel* up_label = nullptr;
    QLabel* down_label = nullptr;
    CurveType shown = kCurveNone;
};

}  // namespace vynoa
