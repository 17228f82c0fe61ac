#pragma once
// The stack of parameter panels under the piano roll. The piano area keeps
// it over its bottom edge at full width; each panel ("new_params") is a
// toolbar over a ParamsWidget, 150 pixels high when added, new panels on
// top. Dragging a panel's top edge resizes it (at least 30 pixels, at most
// the piano roll's height) and grows or shrinks the area with it. Every
// resize of the area tells the piano view, through the piano hub, to keep
// its scrollbar above the area. UI thread only.

#include <QPointer>
#include <QWidget>

namespace vynoa {

class PianoState;

class ParamsArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelHeight = 150;
    static constexpr int kMinPanelHeight = 30;
    // A panel's top edge is its grip within this many pixels (exclusive).
    static constexpr int kGripReach = 3;

    ParamsArea(PianoState* state, QWidget* parent);

    // The panels in layout order (top first).
    QList<QWidget*> Panels() const;

public slots:
    void AddNewParamsPanel();
    // Takes `widget` (a panel) out of the stack at once: hidden, out of the
    // layout, the area shrunk and placed again. It is deleted later, since a
    // button of the panel may still be delivering the click that closed it.
    void RemoveParamsWidget(QWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The first panel whose top edge lies within kGripReach of area y `y`.
    QWidget* GripAt(int y) const;
    // Fixed height `height`, bottom edge on the parent's bottom edge.
    void PlaceWithHeight(int height);
    void ResetPress();

    QPointer<PianoState> state;
    bool resizing = false;
    int press_y = 0;  // in the parent's coordinates
    int press_area_height = 0;
    int press_panel_height = 0;
    QPointer<QWidget> resize_panel;
};

}  // namespace vynoa
