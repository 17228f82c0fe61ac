#pragma once
// Swaps a stretch of all three curves of a singing pattern: redo writes the
// new segment from `start`, undo the old one (pattern ticks; values past the
// pattern's end are dropped, an empty segment writes nothing). The volume of
// the written stretch is sent to the audio engine, which otherwise keeps the
// envelope it got when the pattern was added. Always a child next to note
// commands, which re-open and repaint the pattern.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class CurveContainer;
class SingPattern;

class SegmentCommand : public VNUndoCmd {
public:
    SegmentCommand(std::shared_ptr<SingPattern> pattern, std::shared_ptr<CurveContainer> old_segment,
                   std::shared_ptr<CurveContainer> new_segment, int start, QUndoCommand* parent);

    int Start() const { return start; }
    const std::shared_ptr<CurveContainer>& OldSegment() const { return old_segment; }
    const std::shared_ptr<CurveContainer>& NewSegment() const { return new_segment; }

    void redo() override;
    void undo() override;

private:
    void Write(const std::shared_ptr<CurveContainer>& segment);

    std::shared_ptr<SingPattern> pattern;
    std::shared_ptr<CurveContainer> old_segment;
    std::shared_ptr<CurveContainer> new_segment;
    int start;
};

}  // namespace vynoa
