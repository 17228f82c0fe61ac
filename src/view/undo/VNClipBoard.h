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
// It also holds the copied material (ClipContent): deep copies of notes
// (with the curve stretch under them), patterns or tracks, made at copy time.
// Paste passes its gate only into a view of the content's kind. The content
// outlives a change of work; PushContent and PopContent keep it around a
// clone. Pasting, cloning and splitting notes (NotePaste) and patterns and
// pasting tracks (PatternPaste) build one undo step each (a refused one
// changes nothing and answers false; the caller shows the refusal).
//
// One per process; UI thread only.

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "models/module/ProcessSingleton.h"
#include "view/undo/ClipContent.h"

class QFocusEvent;

namespace vynoa {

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
    int content_type() const { return content_.Type(); }

    using NoteContent = ClipContent::NoteContent;
    using Content = ClipContent::Content;
    const Content& content() const { return content_.Get(); }
    int ContentStackSize() const { return content_.StackSize(); }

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

    // ---- Copying (ClipContent tells what is kept; an empty selection
    // changes nothing) ----
    // Notes, with the curves under them in `view`'s open pattern; content
    // type 3.
    void CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view);
    // Patterns, tagged with their track's row; content type 2.
    void CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns);
    // Tracks; content type 1.
    void CopyTracks(const QList<std::shared_ptr<Track>>& tracks);
    // The content stack: save the content, make the last saved one current
    // again (nothing when none is saved).
    void PushContent();
    void PopContent();
    // Back to the start: no copied material, no saved contents (content
    // type 0).
    void ClearContent();
    // A view's clone: `copy` copies its selection into the content (false
    // when nothing was selected), `paste` pastes it as a clone, and the
    // content is the user's again afterwards.
    void CloneThroughContent(const std::function<bool()>& copy, const std::function<void()>& paste);

    // ---- The content into a view: one undo step each (NotePaste,
    // PatternPaste tell the placing); false, with nothing changed, when
    // refused ----
    // "粘贴音符" or "克隆音符" into the piano roll.
    bool PasteNotes(NoteClipView* view, bool clone);
    // "分割音符" at the play cursor.
    bool SplitNotes(NoteClipView* view);
    // "粘贴分片" or "克隆分片" into the track view.
    bool PastePatterns(PatternClipView* view, bool clone);
    // "粘贴轨道" below the last track, selected afterwards.
    bool PasteTracks(PatternClipView* view);
    // "分割分片" at the play cursor.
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

    FocusType focus_type_ = FocusType::None;
    ClipContent content_;
    std::function<bool()> track_selection_;
    std::function<bool()> pattern_selection_;
    std::function<bool()> note_selection_;
};

}  // namespace vynoa
