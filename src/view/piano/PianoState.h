#pragma once
// Editing state of the piano roll: the open singing track and pattern, one
// note item per note of that pattern, the tool-bar switches, the note whose
// breath is being edited and the number of parameter panels. It turns the
// edit copies of the note items into one undo step per gesture and moves the
// pattern's curves along with moved notes; it is the NoteClipView the
// clipboard pastes and splits through. Its pieces, made and owned by it: the
// note actions (PianoNoteActions: shortcuts, moves, breath, the note menu,
// the lyric dialog) and the clipboard's target (PianoClipTarget: the
// router's operations for the piano focus). UI thread only.

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "view/undo/CurveView.h"
#include "view/undo/NoteClipView.h"

class QShortcut;
class QUndoCommand;
class QWidget;

namespace vynoa {

class GestureHost;
class Note;
class PianoClipTarget;
class PianoNoteActions;
class PianoScaleYAxis;
class PianoScene;
class PianoWidget;
class ScaledXAxis;
class SingNoteItem;
class SingPattern;
class SingTrack;
class Track;

class PianoState : public QObject, public NoteClipView, public CurveView {
    Q_OBJECT
public:
    explicit PianoState(QObject* parent = nullptr);
    ~PianoState() override;

    // ---- Registration by the view and the scene ----
    void SetView(PianoWidget* view) { this->view = view; }
    void SetAxes(ScaledXAxis* x, PianoScaleYAxis* y);
    void SetScene(PianoScene* scene);
    // The view and its scene are going: their items, shortcuts and signals
    // are no longer this state's.
    void DetachView();
    PianoWidget* GetView() const { return view; }
    PianoScene* GetScene() const { return scene; }
    ScaledXAxis* GetXAxis() const { return x_axis; }
    PianoScaleYAxis* GetYAxis() const { return y_axis; }
    // The piano roll's gesture host, made once with this state's push: the
    // mouse gestures of the scene and its items run through it.
    GestureHost* Gestures() const { return gestures; }

    // ---- Queries ----
    bool HasPattern() const { return pattern != nullptr; }
    const std::shared_ptr<SingTrack>& GetTrack() const { return track; }
    const std::shared_ptr<SingPattern>& GetPattern() const { return pattern; }
    // Song tick to pattern tick and back (unchanged without a pattern, but
    // TickInPattern gives 0 then).
    int TickInPattern(int tick) const override;
    int TickInSong(int tick) const;
    bool IsPitchMode() const { return pitch_mode; }
    bool IsPhonemeMode() const { return phoneme_mode; }
    bool IsVibratoFollow() const { return vibrato_follow; }
    bool IsParamsAreaOpen() const { return params_area_open; }
    int ParamsPanelCount() const { return params_panel_count; }
    const std::shared_ptr<Note>& GetBreathFocusNote() const { return breath_focus_note; }
    // Items by the note's stored start; equal starts in no particular order.
    // In the pattern's order (kept sorted by start) as long as it is sorted:
    // a walk, not a sort, in a gesture over many notes.
    QList<SingNoteItem*> SortedNoteItems() const;
    QList<SingNoteItem*> SelectedNoteItems() const;
    SingNoteItem* NoteItem(const std::shared_ptr<Note>& note) const { return note_items.value(note.get(), nullptr); }
    // All items, in no particular order.
    QList<SingNoteItem*> NoteItems() const { return note_items.values(); }
    // Some note item is selected.
    bool HasSelectedNoteItem() const;
    int NoteItemCount() const { return static_cast<int>(note_items.size()); }

    // ---- Switches ----
    void SetPitchMode(bool on);
    void SetPhonemeMode(bool on);
    void SetVibratoFollow(bool on);
    // An empty pointer clears it; callers repaint.
    void SetBreathFocusNote(std::shared_ptr<Note> note);
    // Leaves lyric edit mode, drops the breath focus, clears the selection
    // when asked and tells the layers to drop their in-progress state.
    void ClearState(bool clear_selection);

    // ---- Parameter panels ----
    void AddParamsWidget();
    void RemoveParamsWidget(QWidget* widget);
    void SetParamsAreaOpen(bool open);

    // ---- Note items (the note commands' NoteItemsView) ----
    std::shared_ptr<SingTrack> OpenTrack() const override { return track; }
    std::shared_ptr<SingPattern> OpenPattern() const override { return pattern; }
    void ShowPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) override;
    void AddNoteItem(std::shared_ptr<Note> note, bool select) override;
    void RemoveNoteItem(const std::shared_ptr<Note>& note) override;
    void UpdateNoteItem(const std::shared_ptr<Note>& note) override;
    void RepaintNotes() override { RepaintScene(); }
    void UpdateAllNoteItems();
    // Told by a note item before its selection changes: the selection is
    // asked on every change, and the scene's own answer costs the whole
    // selection each time (a paste of n notes would cost n times n).
    void NoteItemSelectionChanging(bool selected);
    // `pattern` changed its extent, moved, came or went: the open one's
    // items are placed again, another one's notes behind them redrawn.
    void UpdatePattern(const std::shared_ptr<SingPattern>& pattern);
    void UpdateLyricTexts();
    // The curve commands' CurveView: the pitch line and the parameter panels
    // repaint.
    void CurvesChanged() override;
    void CurveTicksChanged(const std::shared_ptr<SingPattern>& changed, int first, int last) override;

    // Opens `pattern` of `track` (empty pointers close it) and rebuilds the
    // items; nothing happens when both are already open.
    void SwitchPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern);

    // ---- View range memory ----
    void FitViewToPattern();
    void SaveViewRange();

    // ---- Commit of edit copies ----
    // Every item whose edit copy differs from its note adds its commands
    // to one EditStep (or under `parent`, which is then pushed the same
    // way). `with_curves` for whole-note moves: the pattern's curves move
    // along.
    void CommitNoteItems(bool with_curves, bool set_text, QUndoCommand* parent = nullptr);
    // The same commands under the open step's `parent`, without a push (a
    // note drag's).
    void AddNoteItemEdits(bool with_curves, bool set_text, QUndoCommand* parent);
    // Adds to `parent` the two curve segment commands that move the curves
    // of [old_start, old_end) to [new_start, new_end), pitch shifted by
    // key_delta. Pattern ticks.
    void CommitMoveParams(int old_start, int old_end, int new_start, int new_end, int key_delta,
                          QUndoCommand* parent);

    // ---- What the clipboard needs (NoteClipView) ----
    QList<std::shared_ptr<Note>> SelectedNotesInSceneOrder() const override;
    void ClearNoteSelection() override;
    void EditNoteEnd(const std::shared_ptr<Note>& note, int end) override;
    void AddNoteEdits(bool set_text, QUndoCommand* parent) override;
    EditStep::Push StepPush() const override { return seams.push_command; }

    // ---- Handed to the note actions (told there) ----
    void ShowNoteMenu(SingNoteItem* item);
    void OpenLyricDialog(const QString& title, int from_index);
    const QList<QShortcut*>& Shortcuts() const;

    // What a test replaces; the program's defaults are set at construction.
    struct Seams {
        // Where finished steps reach the undo stack; the undo hub's
        // PushCommand by default.
        std::function<void(QUndoCommand*)> push_command;
    };
    Seams seams;

signals:
    void SnOpenParamsArea(bool open);
    void SnAddNewParamsWidget();
    void SnRemoveParamsWidget(QWidget* widget);
    void SnParamsWidgetChanged();
    // A stroke of a parameter panel, or an undo or redo of any curve stroke,
    // changed ticks first .. last of the open pattern's user curves: the
    // panels repaint those columns alone.
    void SnCurveTicksChanged(int first, int last);
    void SnPianoToolChanged();
    void TrackSoloChanged(std::shared_ptr<vynoa::Track> track);
    void SnClearState();

private:
    void RepaintScene();
    // The notes of the other patterns are drawn again (after one of them
    // came, went or moved, or another pattern was opened).
    void RepaintOtherPatterns();

    PianoWidget* view = nullptr;
    PianoScene* scene = nullptr;
    GestureHost* gestures = nullptr;
    ScaledXAxis* x_axis = nullptr;
    PianoScaleYAxis* y_axis = nullptr;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
    int params_panel_count = 0;
    bool params_area_open = false;
    bool vibrato_follow = false;
    bool pitch_mode = false;
    bool phoneme_mode = false;
    // By their notes (each item holds its note, which so outlives the key):
    // a gesture looks up an item per note it changes.
    QHash<const Note*, SingNoteItem*> note_items;
    // How many of them are selected (kept by NoteItemSelectionChanging).
    int selected_note_items = 0;
    std::shared_ptr<Note> breath_focus_note;
    // Last, so that they go first: their connections and probe read the
    // state.
    std::unique_ptr<PianoNoteActions> note_actions;
    std::unique_ptr<PianoClipTarget> clip_target;
};

}  // namespace vynoa
