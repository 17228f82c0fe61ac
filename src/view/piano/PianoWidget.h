#pragma once
// The graphics view of the piano roll: the shared timeline view with a pitch
// axis, vertical zoom, its own painted horizontal bar and the clipboard
// focus of the piano roll. It remembers the shown range in the open pattern
// after every scroll and zoom.
//
// A right press on empty space opens the edit-tool palette (MenuEditObj:
// the note tools, or the pitch-line tools in pitch mode; an anchor or a
// button of the anchor tool is no empty space); the release on a
// tool announces the tool change, after which the cursor, the drag mode and
// whether a click moves the play position follow the tool.
//
// The keyboard column (PianoRollWidget) stands in the viewport's left
// margin and scrolls with the rows; the view tells it the key under the
// pointer, -1 once the pointer has left the view.
//
// The key height is the view's vertical scale: the scene's rows are fixed
// (PianoScaleYAxis), and a change of the key height changes only how the
// view shows them, so that it costs the rows in view, not the pattern's
// length: no note item moves.
//
// When its size changes it keeps the pitch at its vertical centre (and the
// base keeps the time at its left edge). Two octaves stay in sight: when the
// view gets too short for them, the keys shrink (down to the least key
// height), and they grow back to the height the user zoomed to when there is
// room again. Keys the user zoomed so large that fewer than two octaves show
// keep their height. UI thread only.

#include <QCursor>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

#include "view/common/timeline/VNGraphicsWidget.h"

namespace vynoa {

class PianoRollWidget;
class PianoScaleYAxis;
class PianoScene;
class PianoState;

class PianoWidget : public VNGraphicsWidget {
    Q_OBJECT
public:
    // Keys kept in sight when the view gets short.
    static constexpr int kKeysInSight = 24;

    PianoWidget(PianoState* state, QWidget* parent = nullptr);
    ~PianoWidget() override;

    PianoScaleYAxis* GetYAxis() const { return y_axis; }
    PianoScene* GetPianoScene() const { return piano_scene; }
    PianoState* GetState() const { return state; }
    PianoRollWidget* GetKeyboard() const { return keyboard; }

    int ScrollBarBottomMargin() override { return bottom_margin; }
    // The grid and snapping follow the snap division, not the beats.
    bool UseBeatGrid() override { return false; }
    void SyncScroll() override;
    // Ctrl+Shift+wheel: zooms the keys about the pitch under `pos`.
    bool WheelScaleY(double angle, QPointF pos) override;
    // Space kept free under the horizontal bar for the parameter area.
    void SetBottomMargin(int margin);
    // A pattern opens with `factor` as the key factor chosen (its remembered
    // range, or 1 when it is seen the first time), shown by the same rule as
    // after every resize; `closer_zoom`: the choice is the user's own zoom
    // that leaves fewer than two octaves in sight, and stays.
    void ChooseKeyFactor(double factor, bool closer_zoom);

    // The cursor of a tool image (":/cursor/cursor_pen", ...): 24 x 24
    // device-independent pixels, hot spot (6, 20). Made once per image.
    const QCursor& ToolCursor(const QString& image) const;

    // The keyboard marks the key under the pointer at `global` (screen
    // coordinates), over the rows or over the keyboard itself.
    void UpdateHoverKey(QPointF global);

public slots:
    // Cursor, drag mode and click-to-seek for the current tool; clears the
    // editing state and the selection.
    void PianoToolChanged();
    // Scrolls vertically so that `pitch` lies at viewport y `y`.
    void AlignPitchToY(double pitch, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The pitch at the vertical centre, and the key height the user chose.
    void KeepVerticalPlace() override;
    // The keys by the rule; the kept pitch back at the centre.
    void RestoreVerticalPlace() override;

private:
    // The one rule of the key height, at an open and after every resize:
    // the factor chosen, shrunk so that two octaves stay in sight (unless
    // the user zoomed closer), never below the least key height. A view not
    // laid out yet shows the factor chosen.
    void ShowKeys();
    // The view's vertical scale made the key factor.
    void ScaleRows();
    void ApplyTool();
    std::optional<QCursor> CursorOfTool(bool pitch_mode, int tool) const;
    // Beside the rows, scrolled with them; then the hovered key again.
    void LayoutKeyboard();

    PianoScaleYAxis* y_axis = nullptr;
    int bottom_margin = 0;
    // The owner may delete the state first.
    QPointer<PianoState> state;
    PianoScene* piano_scene = nullptr;
    PianoRollWidget* keyboard = nullptr;
    // Where the pointer was last seen over the view; none after it left.
    std::optional<QPointF> pointer_global;
    // The kept pitch at the vertical centre.
    double kept_centre_pitch = 0.0;
    // The key factor last chosen (by the user's zoom or a pattern opened at
    // its range), the one last shown, and whether the user's own zoom left
    // fewer than two octaves in sight.
    double chosen_key_factor = 1.0;
    double shown_key_factor = 1.0;
    bool zoomed_past_two_octaves = false;
    bool user_zooming = false;
    // The rule is applying the key factor: no choice of the user's.
    bool showing_keys = false;
    mutable QHash<QString, QCursor> cursors;
};

}  // namespace vynoa
