#pragma once
// What a curve stroke (CurveStroke) keeps for its undo: the values, as the
// stroke found them, of the stretch of one user curve it touched, saved as
// the stroke widens.
//
// A stroke begins the record at its press index and covers each range
// before it writes there: what the record does not hold yet of that range
// (and of any gap to it) is still what the stroke found, and is saved. On
// release the stroke adds a CurveEditCommand over the saved stretch (its
// saved values and the live ones) to its step, or writes the saved values
// back when the stroke is dropped. So a stroke costs what it touches, not
// the length of the pattern. UI thread only.

#include <QList>

#include <memory>

class QUndoCommand;

namespace vynoa {

class CurveView;
class SingPattern;

class CurveStrokeRecord {
public:
    // Starts a record of curve `type` (CurveContainer::Type) of `pattern`,
    // holding the value at `index` (clamped into the curve); a record still
    // open is dropped as it is.
    void Begin(std::shared_ptr<SingPattern> pattern, int type, int index);
    // The stroke is about to write indexes lo .. hi: the values there (and
    // between them and the saved stretch) not saved yet are saved. Indexes
    // outside the curve are left out.
    void Cover(int lo, int hi);

    bool IsOpen() const { return pattern != nullptr; }
    const std::shared_ptr<SingPattern>& Pattern() const { return pattern; }
    int Type() const { return type; }
    // The saved stretch: its first index and the values the stroke found.
    int First() const { return first; }
    const QList<float>& Before() const { return before; }
    // The live values of the saved stretch.
    QList<float> Now() const;

    // Adds under `parent` the CurveEditCommand of the saved stretch, whose
    // undo and redo tell `view`; `shown`: the stroke drew every value as it
    // wrote it, so the push repaints nothing. False (nothing added) without
    // a saved stretch.
    bool AddCommand(CurveView* view, QUndoCommand* parent, bool shown) const;
    // Ends the record, writing the saved values back where the curve no
    // longer holds them; true when that changed the curve.
    bool Restore();
    // Ends the record without touching the curve.
    void Close();

private:
    std::shared_ptr<SingPattern> pattern;
    int type = 0;
    int first = 0;
    QList<float> before;
};

}  // namespace vynoa
