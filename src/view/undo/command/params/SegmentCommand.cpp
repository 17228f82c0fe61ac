/*
 * Writes a stored curve segment into the pattern, the new one on redo and the old one on undo, and
 * sends the audio engine the volume of what was written. It has no view of its own to notify.
 */
#include "view/undo/command/params/SegmentCommand.h"

#include <QCoreApplication>

#include "models/audio/AudioBridge.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

// The segments are shared with the caller, not copied, so changing either object later would
// change what undo or redo writes.
SegmentCommand::SegmentCommand(std::shared_ptr<SingPattern> pattern, std::shared_ptr<CurveContainer> old_segment,
                               std::shared_ptr<CurveContainer> new_segment, int start, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false),
      pattern(std::move(pattern)),
      old_segment(std::move(old_segment)),
      new_segment(std::move(new_segment)),
      start(start) {
    setText(QCoreApplication::translate("SegmentCommand", "编辑曲线"));
}

void SegmentCommand::redo() {
    Write(new_segment);
}

void SegmentCommand::undo() {
    Write(old_segment);
}

void SegmentCommand::Write(const std::shared_ptr<CurveContainer>& segment) {
    if (!pattern || !segment || segment->IsEmpty()) {
        return;
    }
    const int written = pattern->SetCurveSegment(segment, start);
    // The count is what the pattern accepted, not the segment's length: if 40 of 100 ticks fall
    // past the end, 60 are sent. When nothing was written the engine is not called.
    if (written > 0) {
        AudioBridge::GetInstance()->SendVolumeStretch(pattern, start, written);
    }
}

}  // namespace vynoa
