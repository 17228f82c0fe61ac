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
// (or was installed empty) answers "nothing selected". Nothing has been
// copied yet (content type 0), so Paste never passes its gate.
//
// One per process; UI thread only.

#include <QObject>

#include <functional>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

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

    // Called by the editing views on focus in (their focus type) and focus
    // out (0).
    void set_focus_type(int focus_type);
    FocusType focus_type() const { return focus_type_; }
    // The kind of the copied material, in focus-type values (0: nothing).
    int content_type() const { return content_type_; }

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

    int content_type_ = 0;
    FocusType focus_type_ = FocusType::None;
    std::function<bool()> track_selection_;
    std::function<bool()> pattern_selection_;
    std::function<bool()> note_selection_;
};

}  // namespace vynoa
