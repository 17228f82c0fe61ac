/*
 * Writes a run of curve values into a pattern, starting at the same tick for undo and redo, then
 * informs the audio engine and the view. The pattern reports how many values it took; that count
 * decides what the engine is sent, while the view is given the whole stroke.
 */
#include "view/undo/command/params/CurveEditCommand.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "models/audio/AudioBridge.h"
#include "view/undo/CurveView.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

CurveEditCommand::CurveEditCommand(CurveView* view, std::shared_ptr<SingPattern> pattern, int start,
                                   int curve_type, const QList<float>& old_values, const QList<float>& new_values,
                                   QUndoCommand* parent)
    : VNUndoCmd(parent, true, false),
      view(view),
      pattern(std::move(pattern)),
      start(start),
      curve_type(curve_type),
      old_values(old_values),
      new_values(new_values) {
    setText(QCoreApplication::translate("CurveEditCommand", "编辑曲线"));
}

void CurveEditCommand::redo() {
    // The exchange reads the flag and clears it in one step: if it was set, this redo passes show
    // = false and the next one passes true.
    Write(new_values, !std::exchange(shown_by_editor, false));
}

void CurveEditCommand::undo() {
    Write(old_values, true);
}

void CurveEditCommand::Write(const QList<float>& values, bool show) {
    if (!pattern) {
        return;
    }
    const int written = pattern->SetCurveValues(curve_type, start, values);
    if (written > 0 && curve_type == kCurveVolume) {
        // The engine keeps the envelope it was given; values before tick 0
        // were not written.
        AudioBridge::GetInstance()->SendVolumeStretch(pattern, std::max(0, start), written);
    }
    if (view && show && !values.isEmpty()) {
        // The last tick is inclusive, hence the -1, and the range is not clipped. Ten values from
        // tick -3 report ticks -3 to 6; if the seven from tick 0 on were written, the engine gets
        // start 0 and count 7.
        view->CurveTicksChanged(pattern, start, start + static_cast<int>(values.size()) - 1);
    }
}

}  // namespace vynoa
