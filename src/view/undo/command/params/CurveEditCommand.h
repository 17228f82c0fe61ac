#pragma once
// One stroke of a curve editor (the pen or the eraser on the pitch line, or
// on a parameter panel's curve) as an undo step: the values of ticks
// [start, start + n) of one user curve of a singing pattern before and after
// the stroke. The editor has written the new values already when the
// command is pushed, so its first redo writes what is there.
//
// Redo writes every new value, undo every old value, that lies within the
// curve (ticks 0 .. real_dur), through the pattern's locked setter, which
// marks the pattern changed; a volume stroke also sends the written stretch
// to the audio engine. Both then tell the piano roll to show the curves
// again, except the first redo of a stroke whose editor showed each value
// as it wrote it (ShownByEditor). Pitch and power reach the audio through
// rendering, which the editor asks for.

#include <QList>

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class CurveView;
class SingPattern;

class CurveEditCommand : public VNUndoCmd {
public:
    // `curve_type`: a CurveType (CurveContainer.h). `start`: tick of the
    // first value, relative to the pattern's real_pos.
    CurveEditCommand(CurveView* view, std::shared_ptr<SingPattern> pattern, int start, int curve_type,
                     const QList<float>& old_values, const QList<float>& new_values, QUndoCommand* parent);

    // The editor showed the new values as it wrote them: the first redo
    // writes them and marks the pattern changed without showing the curves
    // again (a whole repaint that would change no pixel). Later redos and
    // every undo show them.
    void SetShownByEditor() { shown_by_editor = true; }

    int Start() const { return start; }
    int CurveType() const { return curve_type; }
    const QList<float>& OldValues() const { return old_values; }
    const QList<float>& NewValues() const { return new_values; }

    void redo() override;
    void undo() override;

private:
    void Write(const QList<float>& values, bool show);

    CurveView* view;
    std::shared_ptr<SingPattern> pattern;
    int start;
    int curve_type;
    QList<float> old_values;
    QList<float> new_values;
    bool shown_by_editor = false;
};

}  // namespace vynoa
