#pragma once
// Editing state of the track view. It creates and deletes tracks and
// patterns (always as undo steps), keeps one pattern item per pattern in the
// track scene, holds the selected tracks, carries out the clipboard's
// operations for the header list (focus 1) and the track view (focus 2),
// opens the pattern menu with its actions (mute, transpose, rename), runs
// the audio and MIDI imports (from the empty-row menu, a drop, a double
// click on an audio row, or the editor window's import entries through
// AudioControl), and carries the signals that tie the header column, the
// lanes, the scene and the commands together.
//
// The imports and the pattern actions wait for the editing gate: reached
// while a rendering pass reads the model, their step runs once when the pass
// has finished, and not at all when another work was opened meanwhile.
//
// The selected tracks are held by identity (weakly), not as row numbers: a
// reorder or an undone add or remove never shifts the selection onto other
// tracks, and a track that leaves the work leaves the selection. The row
// operations answer through each selected track's current row.
//
// One per track view, created by TrackArea::InitView before the view and
// the scene, which register themselves. UI thread only.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/audio/AudioImporter.h"
#include "view/undo/PatternClipView.h"
#include "view/undo/PatternItemsView.h"
#include "view/undo/VNClipBoard.h"

class QAction;
class QDialog;
class QMenu;
class QUndoCommand;

namespace vynoa {

class BasePatternItem;
class AudioImportPanel;
class AudioTrack;
class Pattern;
class SentryEvent;
class PatternTrack;
class ScaledXAxis;
class SingPattern;
class SingTrack;
class Track;
class TrackScaleYAxis;
class TrackScene;
class TrackWidget;

class TrackState : public QObject, public PatternItemsView, public PatternClipView {
    Q_OBJECT
public:
    // Interactive adds stop here.
    static constexpr int kMaxTracks = 30;
    // A new singing pattern: 11 bars of 4/4.
    static constexpr int kNewPatternTicks = 21120;
    // The MIDI file dialog refuses a work of this many tracks.
    static constexpr int kMaxMidiImportTracks = 900;
    // A renamed pattern keeps at most this many characters of the new name.
    static constexpr int kMaxPatternNameLength = 50;

    explicit TrackState(QObject* parent = nullptr);
    ~TrackState() override;

    // ---- Registration by the view and the scene ----
    void SetView(TrackWidget* view) { this->view = view; }
    void SetAxes(ScaledXAxis* x, TrackScaleYAxis* y);
    void SetScene(TrackScene* scene);
    TrackWidget* GetView() const { return view; }
    TrackScene* GetScene() const { return scene; }
    ScaledXAxis* GetXAxis() const { return x_axis; }
    TrackScaleYAxis* GetYAxis() const { return y_axis; }

    // ---- Pattern items ----
    BasePatternItem* GetPatternItem(const std::shared_ptr<Pattern>& pattern) const;
    // All items, in the order of their patterns' identity.
    QList<BasePatternItem*> GetPatternItems() const;
    QList<BasePatternItem*> GetSelectedPatternItems() const;
    void RefreshAllPatternItems();
    // Selects that pattern's item alone without the piano roll following.
    void SelectPatternItem(const std::shared_ptr<Pattern>& pattern);
    // After a geometry change of the pattern; the piano roll hears of a
    // singing one.
    void UpdatePatternItem(const std::shared_ptr<Pattern>& pattern) override;

    // ---- The rest of the commands' PatternItemsView ----
    void SyncTrackItems(const std::shared_ptr<Track>& track, bool remove) override;
    void TrackHeadAdded(int index, const std::shared_ptr<Track>& track) override;
    void TrackHeadRemoved(int index, const std::shared_ptr<Track>& track) override;
    void TrackMoved(int before, int after) override;
    void SyncPatternItem(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern, bool remove,
                         bool select) override;
    void RepaintPatterns() override { RepaintScene(); }
    void TrackSettingsChanged(const std::shared_ptr<Track>& track) override;

    // ---- The clipboard's PatternClipView ----
    int TrackLimit() const override { return kMaxTracks; }
    bool IsTrackRowSelected(int row) const override { return IsSelectedTrackIndex(row); }
    void SelectTrackRows(const QList<int>& rows) override;
    std::shared_ptr<Track> NewTrackUnder(int kind, QUndoCommand* parent, int row) override;
    void AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                         QUndoCommand* parent) override;
    void AddTrackUnder(const std::shared_ptr<Track>& track, int row, QUndoCommand* parent) override {
        AddTrackCommand(track, parent, row);
    }
    void GrowSongTo(int end) override;
    QList<PlacedPattern> SelectedPatterns() const override;
    void ClearPatternSelection() override;
    EditWindow BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) override;
    void SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) override;
    void AddPatternEdits(bool set_text, QUndoCommand* parent) override;
    EditStep::Push ClipStepPush() override { return StepPush(); }

    // ---- Track selection, by rows of the open work ----
    bool IsSelectedTrackIndex(int index) const;
    // Whether `track` is selected, without looking up its row.
    bool IsSelectedTrack(const std::shared_ptr<Track>& track) const;
    // Selects the track at that row (nothing for a row without a track).
    void AddSelectedTrackIndex(int index);
    void RemoveSelectedTrackIndex(int index);
    void ClearSelectedTrackIndexes();
    // Selected tracks still in the work.
    int SelectedTrackCount() const;
    // Their rows, in the order they were selected.
    QList<int> SelectedTrackIndexes() const;

    // ---- Commit of the items' edit copies: one undo step (an EditStep, or
    // `parent` pushed the same way) ----
    void CommitPatternItems(bool set_text, QUndoCommand* parent = nullptr);
    // Repaints the whole scene (names, marks and contents read the model).
    void RepaintScene();

    // ---- Menus ----
    // The pattern context menu, opened by a pattern item's right release.
    void ShowPatternMenu(BasePatternItem* item);
    // Runs `menu` through seams.run_menu and deletes it; the position of the
    // chosen action in the menu's actions, or -1.
    int RunMenu(QMenu* menu, QPoint pos);

    // ---- Pattern actions ----
    // At least one selected item's pattern is muted.
    bool IsAnySelectedPatternMuted() const;

    bool GetPianoFollow() const { return piano_follow; }
    void SetPianoFollow(bool on) { piano_follow = on; }

    // What a test replaces; the program's defaults are set at construction.
    struct Seams {
        // Runs a context menu modally at a screen position and returns the
        // chosen action (null when dismissed). QMenu::exec by default.
        std::function<QAction*(QMenu*, QPoint)> run_menu;
        // Where finished steps reach the undo stack; the undo hub's
        // PushCommand by default.
        std::function<void(QUndoCommand*)> push_command;
        // The imports' dialogs, run modally (exec() by default); the caller
        // deletes them.
        std::function<void(QDialog*)> run_dialog;
        // Asks for a file to open: (caption, filter) -> path, empty when
        // cancelled. A QFileDialog over the track view by default.
        std::function<QString(const QString&, const QString&)> choose_open_file;
        // Where the imports' usage events go: the report queue by default.
        std::function<void(const SentryEvent&)> post_event;
        // The number dialogs the track view asks (they live with the editor's
        // other dialogs, above this area, which installs them): a tempo in
        // beats per minute, a time signature (numerator, denominator), a
        // transpose in semitones from the pattern's current one. Nothing
        // when cancelled; until installed they answer nothing.
        std::function<std::optional<double>()> ask_tempo;
        std::function<std::optional<std::pair<int, int>>()> ask_time_signature;
        std::function<std::optional<int>(int current)> ask_transpose;
    };
    Seams seams;

public slots:
    bool AddNewSingTrack(QString singer = QString());
    std::shared_ptr<vynoa::Track> CreateNewSingTrack(QString singer = QString(), QUndoCommand* cmd = nullptr,
                                                     int index = -1);
    bool AddNewAudioTrack();
    std::shared_ptr<vynoa::Track> CreateNewAudioTrack(QUndoCommand* cmd = nullptr, int index = -1);
    void SyncAllTrackToScene(bool is_new_works);
    void SyncTrackToScene(std::shared_ptr<vynoa::Track> track, bool is_delete);
    void SyncPatternToScene(std::shared_ptr<vynoa::Track> track, std::shared_ptr<vynoa::Pattern> pattern,
                            bool is_delete, bool need_select = false);
    void CreateNewSingPattern(std::shared_ptr<vynoa::SingTrack> track, int tick);
    // Asks for a MIDI file and imports it into `track` and the rows below
    // (new singing tracks when null) at `tick`; a work already holding
    // kMaxMidiImportTracks tracks is refused before the file is read.
    void ImportMidiForFileSelectDialog(std::shared_ptr<vynoa::SingTrack> track = {}, int tick = 0);
    // Reads the MIDI file, lets the user pick its tracks, and imports them
    // as one undo step "导入midi": optionally the file's tempo list, one
    // pattern per picked track, placed into `track` and the rows below it
    // (new singing tracks where rows run out, or all new when null).
    void HandleMidiImport(QString path, std::shared_ptr<vynoa::SingTrack> track = {}, int tick = 0);
    // Asks for an audio file and imports it into `track` (a new audio track
    // named after the file when null) at `tick`.
    void ImportAudioForFileSelectDialog(std::shared_ptr<vynoa::AudioTrack> track = {}, int tick = 0);
    // Imports the audio file as one audio pattern at `tick` that plays the
    // file's copy in the work-audio folder, as one undo step "导入音频": into
    // `track`, or into a new audio track named after the file. The file is
    // read on the importer's thread (AudioImporter) and the step follows when
    // it is ready, for the work open now only; meanwhile the window answers
    // and, after a moment, the import panel shows the progress and "取消".
    // A file that cannot be read, decoded or copied (or would end past what a
    // work holds) is refused with a toast, one that passes the import limits
    // with its own toast; either changes nothing. While one import runs,
    // another is refused with a notice.
    void HandleAudioImport(QString path, std::shared_ptr<vynoa::AudioTrack> track = {}, int tick = 0);
    // Stops the audio import this state started, if it still runs (another
    // work is shown, or the track view goes).
    void CancelAudioImport();
    // Mutes the selected patterns as one step, or unmutes them all when any
    // of them is muted.
    void MuteSelectedPattern();
    // Asks for a new name of the selected patterns (OpEditDialog) and gives
    // it to all of them as one step; the name is simplified and cut to
    // kMaxPatternNameLength characters.
    void PatternRename();
    // Asks for the transpose of the first selected item's audio pattern
    // (seams.ask_transpose) and sets it as one step.
    void AudioPatternToneChanged();

signals:
    void SnSyncTracksToSingerList();
    void AddSingerToList(int index, std::shared_ptr<vynoa::Track> track);
    void RemoveSingerToList(int index, std::shared_ptr<vynoa::Track> track);
    void SnSelectedTrackIndexChanged();
    void SnOpenControlArea(bool open);
    void SnControlAreaTypeChanged();
    void SnClickControlAreaButton();
    void SnInsertTempo();
    void SnInsertBeat();
    void SnInsertTone();
    // A track's mixer or identity settings changed: its head re-reads them.
    void SnTrackParamsUpdate(std::shared_ptr<vynoa::Track> track);
    void SnChangeTrackSingerIndex(int before, int after);
    void SoloChanged(std::shared_ptr<vynoa::Track> track);

private:
    // Makes (or with `is_delete` removes) the items of `track`'s patterns,
    // leaving the scene's rect and the view's size as they are; false for a
    // track without patterns.
    bool PutTrackItems(const std::shared_ptr<Track>& track, bool is_delete);
    void OnTrackListOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate);
    void OnPatternOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate);
    // The tracks at selected rows, in row order, copied; false when none.
    bool CopySelectedTracks();
    // The patterns of the selected items, in descending stacking order,
    // copied; false when none.
    bool CopySelectedPatterns();
    // The clipboard's pattern paste (or clone), its refusal shown.
    void PastePatterns(bool clone);
    void PasteTracks();
    // Below the track limit; otherwise the limit's toast.
    bool HasRoomForTrack() const;
    // The command that adds `track` at `index` (-1: after the last), pushed
    // unless it is a child of `cmd`.
    void AddTrackCommand(const std::shared_ptr<Track>& track, QUndoCommand* cmd, int index);
    void DeleteSelectedTracks();
    void DeleteSelectedPatterns();
    // The push of this state's steps: through push_command, or nowhere
    // (deleted) when it is empty.
    std::function<void(QUndoCommand*)> StepPush();
    // The usage event of an import (SentryEvent::TRACK_IMPORT_MIDI or
    // TRACK_IMPORT_AUDIO): a success when `failure` is empty.
    void PostImportEvent(int import_kind, const QString& failure);
    // Runs `step` now while the editing gate is open; otherwise once when the
    // rendering pass has finished, if the work open now is still open.
    void WhenEditable(std::function<void()> step);
    // The toast and usage event of an audio import that ended without a clip.
    void RefuseAudioImport(const QString& path, AudioImporter::Outcome outcome);
    // The step of a ready audio import (waiting for the editing gate).
    void AddImportedAudio(const std::shared_ptr<AudioImporter::Clip>& clip,
                          const std::shared_ptr<AudioTrack>& track, int tick);
    // The patterns of the selected items, in the state's item order.
    QList<std::shared_ptr<Pattern>> SelectedPatternList() const;
    // Writes `edit` into the edit copy of each of the patterns' items still
    // in the scene and commits them as one step.
    void EditPatternItems(const QList<std::shared_ptr<Pattern>>& patterns,
                          const std::function<void(BasePatternItem*)>& edit);

    TrackWidget* view = nullptr;
    TrackScene* scene = nullptr;
    TrackScaleYAxis* y_axis = nullptr;
    ScaledXAxis* x_axis = nullptr;
    QList<std::weak_ptr<Track>> selected_tracks;
    QMap<std::shared_ptr<Pattern>, BasePatternItem*> pattern_items;
    bool piano_follow = true;
    // An audio import this state started runs.
    bool importing_audio = false;
    // Made with the first audio import, a child of the view.
    QPointer<AudioImportPanel> import_panel;
};

}  // namespace vynoa
