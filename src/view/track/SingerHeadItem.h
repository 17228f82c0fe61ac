#pragma once
// The head of one track in the header column: colour bar, avatar, name,
// pan, reverb (singing tracks only), volume with its level meter, mute and
// solo. Every change the user makes here is handed to the track view's
// state (TrackHeadActions), which makes it one undo step of the track
// commands; the pan knob's and the volume fader's gestures run through the
// heads' ungated gesture host.
// It selects tracks on a press, starts the drag that reorders tracks,
// takes singers dropped from the singer list, and offers a context menu
// with the clipboard's operations and the colour chooser.
//
// For screen readers the head is a group named after its track; its parts
// carry the program's texts ("轨道名称", "轨道颜色", "静音", "独奏",
// "混响开关", "设置轨道混响"; the avatar the singer's name) and the switches
// their checked state. The switches take the keyboard focus by Tab only.
//
// Made only by CreateSingerHeadItem. UI thread only.

#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class SingerHeadItem;
}

namespace vynoa {

class Track;
class TrackHeadActions;
class TrackState;
class VolumeSetWidget;

class SingerHeadItem : public QWidget {
    Q_OBJECT
public:
    SingerHeadItem(const std::shared_ptr<Track>& track, TrackState* state, QWidget* parent = nullptr);
    ~SingerHeadItem() override;

    // The avatar's drop hint (SingerHeadLabel::DropHint).
    void SetDropHint(int hint);

    const std::shared_ptr<Track>& GetTrack() const { return track; }

    // The look of the heads' parts (buttons' images, name box, panel): one
    // sheet for the widget all heads sit on, so Qt reads it and loads its
    // images once rather than once per head.
    static const QString& PartsStyleSheet();
    VolumeSetWidget* Volume() const { return volume; }

    // What a test replaces; the program's defaults are set at construction.
    struct Seams {
        // Runs the reorder drag of `head` with its payload and its image,
        // grabbed at `hot_spot`. A QDrag owned by the head, run with the
        // move action, by default.
        std::function<void(SingerHeadItem* head, std::unique_ptr<QMimeData> data, const QPixmap& image,
                           QPoint hot_spot)>
            run_drag;
    };
    Seams seams;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Init();
    // The parts' accessible names and their keyboard focus.
    void InitAccessibility();
    // The head's accessible name: its track's name.
    void UpdateAccessibleName();
    void InitReverb();
    // Everything shown read again from the track.
    void RefreshFromTrack();
    void UpdateColorBar();
    void UpdateSoloMute();
    void UpdateSelection();
    void ShowReverb();

    void Rename(const QString& value);
    void ToggleSolo();
    void ToggleMute();
    void ChangePan(bool is_commit, double value);
    void SwitchReverb(bool on);
    void CommitReverbLevel(float level);
    void RunReverbMenu(bool checked);
    void ChooseReverbPreset(int preset);
    void PushReverb(bool old_on, int old_preset, float old_level, bool on, int preset, float level);

    void RunContextMenu();
    // The selected tracks, last row first.
    QList<std::shared_ptr<Track>> SelectedTracksLastFirst() const;
    void CommitColor(const QString& color);
    void RunColorDialog();
    void StartDrag(QPoint pos);

    std::unique_ptr<::Ui::SingerHeadItem> ui;
    std::shared_ptr<Track> track;
    TrackState* state;
    // The state's, where the head's edits go (null without a state).
    TrackHeadActions* actions = nullptr;
    VolumeSetWidget* volume = nullptr;
    QPointF press_pos;
};

// Whether `track` has a head: a singing or an audio track has one, any other
// kind none.
bool HasSingerHead(const Track& track);

// The head of `track`; null for a track without one.
SingerHeadItem* CreateSingerHeadItem(std::shared_ptr<Track> track, TrackState* state, QWidget* parent);

}  // namespace vynoa
