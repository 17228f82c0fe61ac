#pragma once
// The curve canvas of one parameter panel: the open singing pattern's power
// or volume curve against the piano roll's time axis (its x is the piano
// view's viewport x through the shared ScaledXAxis), with the rendered
// reference and a translucent preview of a second kind.
//
// For now it keeps its edit kind, preview kind and tool, shows the tool's
// cursor and paints its background lines; it repaints whenever any panel
// changes (PianoState::SnParamsWidgetChanged). UI thread only.

#include <QPointer>
#include <QWidget>

#include "view/piano/params/ParamsTypes.h"

namespace vynoa {

class PianoState;
class ScaledXAxis;

class RightWidget : public QWidget {
    Q_OBJECT
public:
    RightWidget(QWidget* parent, PianoState* state, ScaledXAxis* x_axis);

    void SetEditType(CurveType type) { edit_type = type; }
    void SetPreviewType(CurveType type) { preview_type = type; }
    // Also shows the tool's cursor.
    void SetToolType(ToolType type);

    CurveType EditType() const { return edit_type; }
    CurveType PreviewType() const { return preview_type; }
    ToolType Tool() const { return tool; }

    // The cursor of the parameter panels' current palette tool (pen, eraser
    // or fader; another tool keeps the cursor), then a repaint.
    void UpdateCursor();

signals:
    // The selection of notes made the fader the tool.
    void NoteSelected();
    // The tool palette chose another tool.
    void ToolTypeChanged(vynoa::ToolType type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The owner may delete the state first.
    QPointer<PianoState> state;
    ScaledXAxis* x_axis = nullptr;
    CurveType edit_type = kCurvePower;
    CurveType preview_type = kCurveVolume;
    ToolType tool = kToolPen;
};

}  // namespace vynoa
