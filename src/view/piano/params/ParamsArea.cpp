/*
 * Holds a stack of parameter panels along the bottom edge of its parent and lets the user drag a
 * panel's top edge to resize it. Adding, removing and dragging all go through PlaceWithHeight,
 * which keeps the area's bottom on the parent's bottom while its height changes. Each resulting
 * resize is announced to the piano module as a scroll bar margin. A drag lives in the press
 * fields, filled by the press, read by the moves and cleared by ResetPress.
 */
#include "view/piano/params/ParamsArea.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "models/module/PianoModuleService.h"
#include "view/piano/PianoState.h"
#include "view/piano/params/ParamsToolBar.h"
#include "view/piano/params/ParamsWidget.h"

namespace vynoa {

ParamsArea::ParamsArea(PianoState* state, QWidget* parent)
    : QWidget(parent), state(state) {
    setObjectName(QStringLiteral("params_area"));
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color:#80000000"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no panels the area takes no height; it grows and shrinks with them.
    setFixedHeight(0);
}

QList<QWidget*> ParamsArea::Panels() const {
    QList<QWidget*> panels;
    for (int i = 0; i < layout()->count(); ++i) {
        if (QWidget* panel = layout()->itemAt(i)->widget()) {
            panels.append(panel);
        }
    }
    return panels;
}

void ParamsArea::AddNewParamsPanel() {
    if (!state) {
        return;
    }
    auto* panel = new QWidget(this);
    panel->setMouseTracking(true);
    panel->setObjectName(QStringLiteral("new_params"));
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setSpacing(0);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new ParamsToolBar(state, panel);
    auto* params = new ParamsWidget(state, toolbar, panel);
    panel_layout->addWidget(toolbar);
    panel_layout->addWidget(params);
    // Puts the parameter view beneath its sibling toolbar in stacking order, so the toolbar stays
    // on top where they overlap.
    params->lower();
    panel->setFixedHeight(kPanelHeight);
    // Index 0 places the newest panel above the older ones.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel);
    PlaceWithHeight(height() + kPanelHeight);
}

void ParamsArea::RemoveParamsWidget(QWidget* widget) {
    if (!widget || layout()->indexOf(widget) < 0) {
        return;
    }
    // The height is read while the panel is still in place, since the area shrinks by exactly that
    // amount.
    const int removed = widget->height();
    layout()->removeWidget(widget);
    widget->hide();
    // A drag of this very panel ends here, before later moves could resize a widget that is about
    // to be deleted.
    if (widget == resize_panel) {
        ResetPress();
    }
    PlaceWithHeight(height() - removed);
    widget->deleteLater();
}

// Grows the area upwards: in a parent 600 high, a height of 200 puts the top at 400. Negative
// heights count as 0.
void ParamsArea::PlaceWithHeight(int height) {
    height = std::max(0, height);
    const int parent_height = parentWidget() ? parentWidget()->height() : height;
    move(0, parent_height - height);
    setFixedHeight(height);
}

QWidget* ParamsArea::GripAt(int y) const {
    // Panels have fixed heights and no spacing: their tops are the sums of
    // the heights above, whether or not the layout has placed them yet.
    int top = 0;
    for (QWidget* panel : Panels()) {
        // Only top edges are grips. Panels of 200 and 150 have theirs at 0 and 200; the area's
        // bottom edge is none. Where two are in reach, the upper panel wins.
        if (std::abs(top - y) < kGripReach) {
            return panel;
        }
        top += panel->height();
    }
    return nullptr;
}

void ParamsArea::ResetPress() {
    resizing = false;
    press_y = 0;
    press_area_height = 0;
    press_panel_height = 0;
    resize_panel = nullptr;
}

void ParamsArea::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QWidget* panel = event->button() == Qt::LeftButton ? GripAt(pos.y()) : nullptr;
    if (!panel) {
        QWidget::mousePressEvent(event);
        return;
    }
    resizing = true;
    // Kept in the parent's coordinates because the area itself moves during the drag, which would
    // shift a local y under a resting pointer.
    press_y = mapToParent(pos).y();
    press_area_height = height();
    press_panel_height = panel->height();
    resize_panel = panel;
    event->accept();
}

void ParamsArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!resizing) {
        if (GripAt(pos.y())) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!resize_panel) {
        ResetPress();
        return;
    }
    const int parent_height = parentWidget() ? parentWidget()->height() : height();
    // Positive when the pointer has moved up, which enlarges the panel. It is measured from the
    // press, not from the last move, so rounding and clamping don't add up.
    const int delta = press_y - mapToParent(pos).y();
    int panel_height = press_panel_height + delta;
    int area_height = press_area_height + delta;
    // Panel and area must change by the same amount, so a clamped panel also corrects the area.
    // With a minimum of 60, say, a panel of 100 in an area of 300 dragged down by 70 stops at 60,
    // and the area becomes 300 + 60 - 100 = 260.
    if (panel_height < kMinPanelHeight) {
        panel_height = kMinPanelHeight;
        area_height = press_area_height + kMinPanelHeight - press_panel_height;
    }
    if (panel_height > parent_height) {
        panel_height = parent_height;
        area_height = press_area_height + parent_height - press_panel_height;
    }
    PlaceWithHeight(area_height);
    resize_panel->setFixedHeight(panel_height);
    event->accept();
}

void ParamsArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!resizing) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ResetPress();
    event->accept();
}

void ParamsArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit PianoModuleService::GetInstance()->SetScrollBarBottomMargin(height());
}

}  // namespace vynoa
