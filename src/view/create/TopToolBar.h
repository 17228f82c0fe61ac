#pragma once
// The strip across the top of the editor window: singer-dock switch, undo
// and redo, the transport (play or pause, stop, loop, the return-to-last-
// start flag), the play position as time and as bar | beat (both also seek
// fields: a typed value is sought to on Return or when the field loses the
// focus), the tempo, time signature and key in force at the play position
// (the tempo typed in place, time signature and key chosen from menus, each
// a single undo step, while the song has one mark of that kind), the
// metronome, the rendering-wait indicator, the master fader with its
// level meter, "导出" and the chat-dock switch.
//
// It is the view of TopBarPresenter, which calls it on transport and
// rendering events. Playback starts in two steps: the play button only asks
// for rendering and marks the play intent; the engine is started once the
// audio under the play position exists (CheckStartPlay, CheckCanPlay), and
// held while the indicator is on and the position is not rendered yet.
// Space anywhere in the window plays or pauses, unless a text field has the
// focus: that field takes the blank.
//
// The export dialogs are reached through TopBarExport. The editor window
// creates the toolbar without a parent, calls InitView and InitConnect and
// puts it into its top tool bar. UI thread only.

#include <QWidget>

#include <memory>

#include "view/create/TopBarContract.h"

namespace vynoa {

namespace Ui {
class TopToolBar;
}

class NumberField;
class TopBarPresenter;
class VolumeSetWidget;

class TopToolBar : public QWidget, public TopBarContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::TopBarContract::ViewInterface)
public:
    explicit TopToolBar(QWidget* parent = nullptr);
    ~TopToolBar() override;

    // ---- BaseViewInterface ----
    void InitView() override;
    // The loop and flag buttons from the open work.
    void InitConnect() override;

    // ---- TopBarContract::ViewInterface ----
    void ForcePausePlay() override;
    // "自定义" in the time-signature menu opens the field for typing.
    void ShowBeatMenu() override;
    void ShowToneMenu() override;

    TopBarPresenter* Presenter() const { return presenter_.get(); }
    // The master fader in the level slot.
    VolumeSetWidget* MasterFader() const { return master_fader_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void RefreshTime() override;
    void RefreshPlayState() override;
    void RefreshBpm() override;
    void RefreshBeat() override;
    void RefreshTone() override;
    void CheckStartPlay() override;
    void CheckCanPlay() override;

private slots:
    void ExportAudio();
    void ExportMidi();
    void SlUndoStateChanged(bool can_undo);
    void SlRedoStateChanged(bool can_redo);
    // Bound by name to the form's widgets.
    void on_singer_widget_switch__clicked();
    void on_singer_widget_switch__stateChanged(int arg1);
    void on_stop_btn__clicked();
    void on_play_or_pause_btn__clicked(bool checked);
    void on_loop_btn__clicked(bool checked);
    void on_flag_btn__clicked(bool checked);
    void on_metronome_btn_clicked(bool checked);

private:
    // In a bar narrower than its fields (a small screen, a large scale) the
    // middle scrolls sideways (SidewaysScrollArea); the singer switch at the
    // left and the mixer, "导出" and the chat at the right stay in sight.
    void KeepEndsInSight();
    // Takes the focus from the seek and song fields, which commits them.
    void ClearEditFocus();
    // Seeks to the position typed into a seek field.
    void CommitTimeField();
    void CommitBeatField();
    // Seeks to `seconds`; when the play head moved, the timeline views are
    // told to bring it into view.
    void SeekTyped(double seconds);
    void OnLevels(int id, float left, float right);
    // The widgets the toolbar filters (its background and the fields).
    QList<QObject*> FilteredWidgets() const;

    std::unique_ptr<Ui::TopToolBar> ui_;
    std::unique_ptr<TopBarPresenter> presenter_;
    VolumeSetWidget* master_fader_ = nullptr;
    NumberField* bpm_field_ = nullptr;  // child of the tempo field
    // The engine's master node, fetched at the first level reading.
    int master_node_id_ = -1;
};

}  // namespace vynoa
