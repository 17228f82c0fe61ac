#pragma once
// The decisions of the audio export: the user's choices (edited in place in
// AppConfigCenter's ExportAudioSetting), and one export attempt at a time as
// a state machine:
//
//   Choosing --"确认"--> Rendering --reply 6, engine accepted--> Writing --end--> closed
//                          |  reply 8                             | engine failed
//                          v                                      v
//                        Failed <---------- engine refused ---- Failed
//
// Cancel in Rendering interrupts rendering, in Writing cancels the engine's
// export (nothing is left on disk); both go back to Choosing. Failed is
// Choosing with the failure shown: "确认" starts a fresh attempt. A message
// that does not belong to the current state (a stray or late rendering
// reply, a late progress value or end) is ignored: it neither starts an
// export nor counts as a failure.
//
// Every failed attempt and the finished export send the usage event
// (SendExportStatistics); the choices are stored on success and on the
// dialog's "取消". UI thread only.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/BasePresenterInterface.h"

namespace vynoa {

class ExportAudioSetting;
class ExportAudioSettingViewInterface;
class Work;

class ExportAudioPresenter : public BasePresenterInterface {
    Q_OBJECT
public:
    enum class State { kChoosing, kRendering, kWriting, kFailed, kClosed };

    // Failure reasons sent with the usage event.
    static const QString kRenderingFailedReason;  // "导出失败：AI合成失败"
    static const QString kEngineFailedReason;     // "导出失败：AudioSDK导出返回失败"
    // Toast for an empty folder or file name.
    static const QString kEmptyNameToast;  // "路径或文件名不能为空哦"

    // What an export writes: one engine node and one file per entry.
    struct Targets {
        std::vector<int> node_ids;
        std::vector<std::string> paths;  // UTF-8
    };

    explicit ExportAudioPresenter(ExportAudioSettingViewInterface* view, QObject* parent = nullptr);
    // An attempt still running is stopped: rendering interrupted, the
    // engine's export cancelled.
    ~ExportAudioPresenter() override;

    // Fills an empty file name from the open work's project file and shows
    // the choices.
    void InitData() override;
    // Rendering replies and the transport's export signals.
    void InitSn() override;

    State GetState() const { return state_; }
    ExportAudioSetting* GetSetting() const { return setting_; }

    // ---- The user's choices ----
    void SetName(const QString& name);
    void SetSavePath(const QString& folder);  // an empty folder (chooser cancelled) changes nothing
    void SetIsRange(int value);
    void SetIsSubTrack(int value);
    void SetIsSingleTrack(int value);
    // A new format starts at its "192k bps" (MP3, AAC) or "24 bit" (WAV).
    void ChooseFormat(int index);
    void ChooseBit(int index);
    void ChooseSample(int index);

    // "确认": starts an attempt from Choosing or Failed; while one runs it
    // only brings the progress window back.
    void Post();
    // The dialog's "取消": stops a running attempt, stores the choices and
    // closes the dialog.
    void Cancel();
    // The progress window's "取消".
    void CancelExport();

    // ---- Operations ----
    void StartAudioExport();
    // Stores the choices under project / project_export_setting_1.
    void SaveSetting();
    void ReportExportSuccess();
    void ReportExportFailure(const QString& reason);

    // ---- Rules, for the dialog and for tests ----
    // The file name of `project_path` without folder and extension; a path
    // with no separator, one ending in a separator, or an empty one is
    // returned unchanged.
    static QString DefaultName(const QString& project_path);
    // `text` with path separators and control characters turned into "_".
    static QString SafeFileName(const QString& text);
    // True when a file named `name` (after SafeFileName) cannot exist in a
    // folder: empty, "." or "..".
    static bool IsUnusableName(const QString& name);
    // The files and nodes of an export of `work` with `setting` into its
    // folder: the mix through `master_node_id`, or every unmuted track.
    static Targets BuildTargets(const Work& work, const ExportAudioSetting& setting, int master_node_id);
    // The names of the curves the user adjusted in `work`: "音高", "力度", "音量".
    static QStringList AdjustedNames(const Work* work);

public slots:
    void SlHandleRenderingResult(vynoa::WorkRenderingResponseEvent event);
    void SlUpdateExportProgress(double pro);
    void SlExportSuccess();
    void SlExportFailed();

private:
    void Fail(const QString& reason);
    void SendStatistics(bool successful, const QString& reason);

    ExportAudioSettingViewInterface* view_;
    ExportAudioSetting* setting_;
    State state_ = State::kChoosing;
};

}  // namespace vynoa
