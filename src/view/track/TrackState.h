#pragma once
// Editing state of the track view. It creates and deletes tracks (always as
// undo steps), keeps one pattern item per pattern in the track scene, holds
// the selected tracks, turns the items' edit copies into one step, and
// carries the signals that tie the header column, the lanes, the scene and
// the commands together. Its pieces, made and owned by it: the imports
// (TrackImports), the clipboard's target (TrackClipTarget: the router's
// operations for the header list and the track view, and the clipboard's
// PatternClipView) and the pattern actions (TrackPatternActions: the pattern
// menu, mute, transpose, rename, a new pattern). The slots below that are
// theirs hand the call on.
//
// The imports and the pattern actions wait for the editing gate
// (EditStep::WhenOpen): reached while a rendering pass reads the model, their step
// runs once when the pass has finished, and not at all when another work was
// opened meanwhile.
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
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "view/undo/EditStep.h"
#include "view/undo/PatternItemsView.h"

class QAction;
class QDialog;
class QMenu;
class QUndoCommand;

namespace vynoa {

class BasePatternItem;
class GestureHost;
class TrackHeadActions;
class AudioTrack;
class Pattern;
class SentryEvent;
class PatternTrack;
class ScaledXAxis;
class SingPattern;
class SingTrack;
class Track;
class TrackScaleYAxis;
class TrackClipTarget;
class TrackImports;
class TrackPatternActions;
class TrackScene;
class TrackWidget;

class TrackState : public QObject, public PatternItemsView {
    Q_OBJECT
public:
    // Interactive adds stop here.
    static constexpr int kMaxTracks = 30;
    // A new singing pattern: 11 bars of 4/4.
    static constexpr int kNewPatternTicks = 21120;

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
    // The track view's gesture host (pattern drags, lane marks) and the
    // heads' edits (with their ungated host for pan and volume), made once
    // with this state's push.
    GestureHost* Gestures() const { return gestures; }
    TrackHeadActions* HeadActions() const { return head_actions.get(); }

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
    // Every item whose edit copy differs from its pattern adds its commands
    // under `parent`; nothing is pushed.
    void AddPatternEdits(bool set_text, QUndoCommand* parent);
    // Repaints the whole scene (names, marks and contents read the model).
    void RepaintScene();

    // ---- Menus ----
    // The pattern context menu, opened by a pattern item's right release.
    void ShowPatternMenu(BasePatternItem* item);
    // Runs `menu` through seams.run_menu and deletes it; the position of the
    // chosen action in the menu's actions, or -1.
    int RunMenu(QMenu* menu, QPoint pos);

    // ---- Tracks ----
    // The command that adds `track` at `index` (-1: after the last): a child
    // of `cmd`, or alone one step "添加轨道" of its own.
    void AddTrackCommand(const std::shared_ptr<Track>& track, QUndoCommand* cmd, int index);
    // One step "删除轨道" removing every selected track.
    void DeleteSelectedTracks();

    // The push of this state's steps: through push_command, or nowhere
    // (deleted) when it is empty.
    EditStep::Push StepPush();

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
    // ---- Handed to the pieces (told there) ----
    // TrackPatternActions.
    void CreateNewSingPattern(std::shared_ptr<vynoa::SingTrack> track, int tick);
    void MuteSelectedPattern();
    void PatternRename();
    void AudioPatternToneChanged();
    // TrackImports.
    void ImportMidiForFileSelectDialog(std::shared_ptr<vynoa::SingTrack> track = {}, int tick = 0);
    void HandleMidiImport(QString path, std::shared_ptr<vynoa::SingTrack> track = {}, int tick = 0);
    void ImportAudioForFileSelectDialog(std::shared_ptr<vynoa::AudioTrack> track = {}, int tick = 0);
    void HandleAudioImport(QString path, std::shared_ptr<vynoa::AudioTrack> track = {}, int tick = 0);
    void CancelAudioImport();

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
    // Below the track limit; otherwise the limit's toast.
    bool HasRoomForTrack() const;
    // A new item of `pattern` of `track`, in the scene at `row` (the track's
    // row in the work).
    BasePatternItem* AddPatternItem(const std::shared_ptr<PatternTrack>& track, const std::shared_ptr<Pattern>& pattern,
                                    int row);

    TrackWidget* view = nullptr;
    TrackScene* scene = nullptr;
    GestureHost* gestures = nullptr;
    std::unique_ptr<TrackHeadActions> head_actions;
    TrackScaleYAxis* y_axis = nullptr;
    ScaledXAxis* x_axis = nullptr;
    QList<std::weak_ptr<Track>> selected_tracks;
    QMap<std::shared_ptr<Pattern>, BasePatternItem*> pattern_items;
    bool piano_follow = true;
    // Last, so that they go first: their connections and probes read the
    // state.
    std::unique_ptr<TrackImports> imports;
    std::unique_ptr<TrackClipTarget> clip_target;
    std::unique_ptr<TrackPatternActions> pattern_actions;
};

}  // namespace vynoa
