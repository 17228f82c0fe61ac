#pragma once
// Router of the edit operations cut, copy, paste, clone, delete, split,
// select all and deselect. It knows which editing view has the keyboard
// focus (the track header list, the track view or the piano roll); the edit
// menu and the views' context menus call its slots, and a slot whose gate
// passes emits ExcuteOperate for the focused view, whose state carries the
// operation out. The gates are also what menus ask to enable their actions.
// While a rendering pass reads the model every gate is false; select all
// and deselect only need a focused view.
//
// The views install the selection probes; a probe that was never installed
// (or was installed empty) answers "nothing selected".
//
// It also holds the copied material: deep copies of notes (with the curve
// stretch under them), patterns or tracks, made at copy time, so later edits
// of the sources never reach it and it can be pasted any number of times.
// Paste passes its gate only into a view of the content's kind. The content
// outlives a change of work; PushContent and PopContent keep it around a
// clone, which copies and pastes through the content itself. Pasting, cloning
// and splitting notes and patterns and pasting tracks build one undo step
// each (a refused one changes nothing and answers false; the caller shows
// the refusal).
//
// One per process; UI thread only.

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <variant>

#include "models/module/ProcessSingleton.h"

class QFocusEvent;

namespace vynoa {

class CurveContainer;
class Note;
class NoteClipView;
class Pattern;
class PatternClipView;
class Track;
class Work;

class VNClipBoard : public QObject {
    Q_OBJECT
public:
    // Scoped, so that the operations' names stay free for the slots.
    enum class FocusType : int {
        None = 0,
        TrackList = 1,
        TrackView = 2,
        Piano = 3,
    };
    Q_ENUM(FocusType)

    enum class OperateType : int {
        Cut = 0,
        Copy = 1,
        Paste = 2,
        Clone = 3,
        Delete = 4,
        Split = 5,
        SelectAll = 6,
        DeSelect = 7,
    };
    Q_ENUM(OperateType)

    static VNClipBoard* GetInstance() { return ProcessSingleton<VNClipBoard>::Get(); }
    ~VNClipBoard() override = default;

    // Called by the editing views on focus in (their focus type).
    void set_focus_type(int focus_type);
    // Called by the editing views on focus out: no view is the target any
    // more (0), unless a menu only borrowed the focus: it comes back when the
    // menu closes, and the menu's entries act on that view meanwhile.
    void ViewFocusOut(const QFocusEvent& event);
    FocusType focus_type() const { return focus_type_; }
    // The kind of the copied material, in focus-type values (0: nothing).
    int content_type() const { return content_type_; }

    // Copied notes: sorted by start, with the three curves of the stretch
    // they cover in the pattern they came from (null when that stretch
    // starts at or past the pattern's real duration).
    struct NoteContent {
        QList<std::shared_ptr<Note>> notes;
        std::shared_ptr<CurveContainer> curves;
    };
    // Tracks, patterns (tagged with their track's row), notes, or nothing.
    using Content = std::variant<QList<std::shared_ptr<Track>>, QList<std::shared_ptr<Pattern>>, NoteContent,
                                 std::monostate>;
    const Content& content() const { return content_; }
    int ContentStackSize() const { return static_cast<int>(content_stack_.size()); }

    // Cut, Copy, Clone, Delete: the focused view has a selection.
    bool HasSelection() const;
    // Paste: the copied material is of the focused view's kind.
    bool CanPaste() const;
    // Split: patterns are selected in the track view or notes in the piano
    // roll.
    bool CanSplit() const;

    // The selection probes, each replacing the earlier one: tracks selected
    // in the header list, patterns in the track view, notes in the piano
    // roll.
    void SetTrackSelectionFunc(std::function<bool()> probe);
    void SetPatternSelectionFunc(std::function<bool()> probe);
    void SetNoteSelectionFunc(std::function<bool()> probe);

    // ---- Copying (callers hand a non-empty selection; an empty one changes
    // nothing) ----
    // Copies of `notes` sorted by start, and the curves of `view`'s open
    // pattern from the first start to the latest end among them; content
    // type 3.
    void CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view);
    // Copies in the given order, each tagged with its source track's row in
    // the open work (-1 when not found); content type 2.
    void CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns);
    // Copies in the given order; content type 1.
    void CopyTracks(const QList<std::shared_ptr<Track>>& tracks);
    // Saves the content (the same copies, not new ones) on the content stack;
    // PopContent makes the last saved content current again and does nothing
    // when none is saved.
    void PushContent();
    void PopContent();
    // Back to the start: no copied material, no saved contents (content
    // type 0).
    void ClearContent();
    // A view's clone: `copy` copies its selection into the content (false
    // when nothing was selected), `paste` pastes it as a clone, and the
    // content is the user's again afterwards.
    void CloneThroughContent(const std::function<bool()>& copy, const std::function<void()>& paste);

    // ---- Notes into the piano roll ----
    // One step "粘贴音符" (or "克隆音符") adding fresh copies of the content
    // notes and writing the content curves under them: the first note at the
    // play cursor, or, for a clone, the group right after the latest end of
    // the copied notes. False, with nothing changed, without note content,
    // without an open pattern, or while the cursor lies before the open
    // pattern or past its real duration.
    bool PasteNotes(NoteClipView* view, bool clone);
    // One step "分割音符" cutting the first selected note (scene order) that
    // the play cursor lies strictly inside: it ends at the cursor and a copy
    // with lyric and pronunciation "-" takes the rest. False, with nothing
    // changed, when no selected note holds the cursor.
    bool SplitNotes(NoteClipView* view);

    // ---- Patterns and tracks into the track view ----
    // One step "粘贴分片" (or "克隆分片") adding fresh copies of the content
    // patterns. They keep their rows apart: the topmost goes to the first
    // selected track (below the last track when none is selected), and a
    // pattern whose row lies past the track list gets a new track of its
    // kind. A paste puts the earliest audible start on the play cursor and
    // keeps the singing patterns' spacing, while every audio pattern starts
    // its audible part at the cursor; a clone follows each source's audible
    // end. Audio patterns keep their lengths in seconds. The song grows to
    // hold the copies. False, with nothing changed, without pattern content
    // or when a pattern would land on a track of the other kind.
    bool PastePatterns(PatternClipView* view, bool clone);
    // One step "粘贴轨道" appending fresh copies of the content tracks below
    // the last track; afterwards exactly they are selected. False, with
    // nothing changed, without track content or when the work would hold
    // more tracks than the view's limit.
    bool PasteTracks(PatternClipView* view);
    // One step "分割分片" splitting every selected pattern whose audible
    // window holds the play cursor more than a quarter note inside on both
    // sides: the pattern's window ends at the cursor and a copy with the
    // whole content sounds from there to the old end. False, with nothing
    // changed, when no selected pattern holds the cursor so.
    bool SplitPatterns(PatternClipView* view);

    // A deep copy of a whole work (the works model's copy).
    static std::shared_ptr<Work> CloneWork(const std::shared_ptr<Work>& work);

signals:
    // Menus and tool bars ask the gates again.
    void RefreshOperateCanUse();
    // The view of `focus` carries `operate` out.
    void ExcuteOperate(vynoa::VNClipBoard::FocusType focus, vynoa::VNClipBoard::OperateType operate);
    void FocusChanged(vynoa::VNClipBoard::FocusType type);

public slots:
    // The eight operations, in OperateType order. A gate that fails makes
    // the slot do nothing, silently.
    void Cut();
    void Copy();
    void Paste();
    void Clone();
    void Delete();
    void Split();
    void SelectAll();
    void DeSelect();

private:
    friend class ProcessSingleton<VNClipBoard>;
    VNClipBoard();

    static bool Ask(const std::function<bool()>& probe);
    // The probe of the focused view's kind says something is selected.
    bool FocusedSelection() const;
    // ExcuteOperate for the focused view when the gate passed.
    void EmitIf(bool gate, OperateType operate);

    struct SavedContent {
        int type = 0;
        Content content;
    };

    int content_type_ = 0;
    FocusType focus_type_ = FocusType::None;
    Content content_;
    QList<SavedContent> content_stack_;
    std::function<bool()> track_selection_;
    std::function<bool()> pattern_selection_;
    std::function<bool()> note_selection_;
};

}  // namespace vynoa
