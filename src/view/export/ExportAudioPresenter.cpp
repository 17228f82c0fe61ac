/*
 * Takes an export from the chosen settings to written files. Post asks AudioControl for rendering,
 * the reply leads to StartAudioExport, and that turns the settings into engine nodes, paths and a
 * time span for the engine. AudioControl's signals then bring progress and the end. Each handler
 * checks state_ first, so a message has an effect only in the state that waits for it. InitSn must
 * have run before Post, or no reply reaches this object.
 */
#include "view/export/ExportAudioPresenter.h"

#include <QDebug>
#include <QDir>

#include <tuple>
#include <utility>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/export/AppConfigCenter.h"
#include "models/export/ExportAudioSetting.h"
#include "models/export/SendExportStatistics.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/VnToast.h"
#include "view/export/ExportAudioSettingViewInterface.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {

const QString ExportAudioPresenter::kRenderingFailedReason = QStringLiteral("导出失败：AI合成失败");
const QString ExportAudioPresenter::kEngineFailedReason = QStringLiteral("导出失败：AudioSDK导出返回失败");
const QString ExportAudioPresenter::kEmptyNameToast = QStringLiteral("路径或文件名不能为空哦");

namespace {

// The option lists of the fixed tables, read by (clamped) index.
const AppConfigCenter::OptionList& OptionsOf(int dwg) {
    // Static, because the function returns a reference: an out-of-range format yields this empty
    // list instead of a dangling one.
    static const AppConfigCenter::OptionList none;
    const auto& formats = AppConfigCenter::FormatTable();
    return dwg >= 0 && dwg < formats.size() ? formats[dwg].first() : none;
}

QString FormatName(int dwg) {
    const auto& formats = AppConfigCenter::FormatTable();
    return dwg >= 0 && dwg < formats.size() ? formats[dwg].firstKey() : QString();
}

int OptionValue(const AppConfigCenter::OptionList& options, int index) {
    // Turns a list position into the value the engine gets; a position outside the list gives 0.
    return index >= 0 && index < options.size() ? options[index].first() : 0;
}

// The option a newly chosen format starts at: "24 bit" for WAV, "192k bps"
// for the compressed formats (wherever it sits in their list).
int StartingBit(int dwg) {
    // The result is a position in the format's list, not the rate itself: if 192000 is the third
    // entry, 2 is returned. A list without the wanted value starts at 0.
    const AppConfigCenter::OptionList& options = OptionsOf(dwg);
    const int wanted = FormatName(dwg) == QLatin1String("WAV") ? 24 : 192000;
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].first() == wanted) {
            return i;
        }
    }
    return 0;
}

}  // namespace

ExportAudioPresenter::ExportAudioPresenter(ExportAudioSettingViewInterface* view, QObject* parent)
    : BasePresenterInterface(parent), view_(view), setting_(AppConfigCenter::GetInstance()->GetExportSetting()) {}

ExportAudioPresenter::~ExportAudioPresenter() {
    // Stops the engine's work as CancelExport does, but makes no call on view_ and stores nothing.
    if (state_ == State::kRendering) {
        AudioControl::GetInstance()->InterruptRendering();
    } else if (state_ == State::kWriting) {
        AudioControl::GetInstance()->CancelExportAudio();
    }
}

void ExportAudioPresenter::InitData() {
    // Clamped before the view sees them, so stored indexes that no longer fit the tables are not
    // shown.
    setting_->ClampIndexes();
    if (setting_->GetName().isEmpty()) {
        setting_->SetName(DefaultName(WorkServices::OpenWorkFilePath()));
    }
    view_->ShowSetting(*setting_);
}

void ExportAudioPresenter::InitSn() {
    // Call once: a second call would connect everything again, and each message would then arrive
    // twice.
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            &ExportAudioPresenter::SlHandleRenderingResult);
    AudioControl* control = AudioControl::GetInstance();
    connect(control, &AudioControl::ExportAudioProgress, this, &ExportAudioPresenter::SlUpdateExportProgress);
    connect(control, &AudioControl::ExportAudioEnd, this, &ExportAudioPresenter::SlExportSuccess);
    connect(control, &AudioControl::ExportAudioFailed, this, &ExportAudioPresenter::SlExportFailed);
}

// ---- Choices ----

void ExportAudioPresenter::SetName(const QString& name) {
    // Kept as typed. SafeFileName is applied later, when Post checks the name and BuildTargets
    // forms the paths.
    setting_->SetName(name);
}

void ExportAudioPresenter::SetSavePath(const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    setting_->SetSavePath(folder);
    view_->ShowSetting(*setting_);
}

void ExportAudioPresenter::SetIsRange(int value) {
    setting_->SetIsRange(value);
}

void ExportAudioPresenter::SetIsSubTrack(int value) {
    setting_->SetIsSubTrack(value);
}

void ExportAudioPresenter::SetIsSingleTrack(int value) {
    setting_->SetIsSingleTrack(value);
}

void ExportAudioPresenter::ChooseFormat(int index) {
    // Choosing the current format again returns here, which keeps the bit option the user picked
    // for it.
    if (index == setting_->GetDwg() || index < 0 || index >= AppConfigCenter::FormatTable().size()) {
        return;
    }
    setting_->SetDwg(index);
    // The bit setting is an index into the format's own list. Left over from another format, it
    // could select a different rate or lie past the end.
    setting_->SetBit(StartingBit(index));
    view_->ShowSetting(*setting_);
}

void ExportAudioPresenter::ChooseBit(int index) {
    if (index < 0 || index >= OptionsOf(setting_->GetDwg()).size()) {
        return;
    }
    setting_->SetBit(index);
    view_->ShowSetting(*setting_);
}

void ExportAudioPresenter::ChooseSample(int index) {
    if (index < 0 || index >= AppConfigCenter::SampleRateTable().size()) {
        return;
    }
    setting_->SetSample(index);
    view_->ShowSetting(*setting_);
}

// ---- One attempt ----

void ExportAudioPresenter::Post() {
    switch (state_) {
    case State::kRendering:
        view_->ShowProgressState(ExportAudioSettingViewInterface::kPreparing);
        return;
    case State::kWriting:
        view_->ShowProgressState(ExportAudioSettingViewInterface::kExporting);
        return;
    case State::kClosed:
        return;
    case State::kChoosing:
    case State::kFailed:
        break;
    }
    // The cleaned name is what gets checked: "a/b" becomes "a_b" and passes, while ".." stays as
    // it is and is refused. A refusal leaves the state unchanged, so the user can correct the
    // entry and confirm again.
    if (setting_->GetSavePath().isEmpty() || IsUnusableName(SafeFileName(setting_->GetName()))) {
        view_->ShowToast(kEmptyNameToast, VnToast::kInfo);
        return;
    }
    // Set before the request, so a reply delivered during the call already finds the state it
    // needs.
    state_ = State::kRendering;
    view_->ShowProgressState(ExportAudioSettingViewInterface::kPreparing);
    AudioControl::GetInstance()->RequestExportRendering();
}

void ExportAudioPresenter::Cancel() {
    if (state_ == State::kClosed) {
        return;
    }
    // Must come before the state turns to kClosed, because CancelExport picks what to stop from
    // the current state.
    CancelExport();
    SaveSetting();
    // Closed before the view is told: if closing the dialog leads back to Cancel, the check at the
    // top returns at once.
    state_ = State::kClosed;
    view_->CloseDialog();
}

void ExportAudioPresenter::CancelExport() {
    if (state_ == State::kRendering) {
        // Its late "all done" finds this presenter Choosing and is ignored.
        AudioControl::GetInstance()->InterruptRendering();
    } else if (state_ == State::kWriting) {
        // The engine discards the files it was writing.
        AudioControl::GetInstance()->CancelExportAudio();
    }
    // This also covers Failed, where nothing is running: the failure display goes away and the
    // next Post starts afresh.
    if (state_ != State::kClosed) {
        state_ = State::kChoosing;
        view_->HideProgress();
    }
}

void ExportAudioPresenter::SlHandleRenderingResult(vynoa::WorkRenderingResponseEvent event) {
    if (state_ != State::kRendering) {
        return;
    }
    // Other event types are passed over, and the attempt goes on waiting in Rendering.
    if (event.GetType() == WorkRenderingResponseEvent::kAllSingingDone) {
        StartAudioExport();
    } else if (event.GetType() == WorkRenderingResponseEvent::kFailed) {
        Fail(kRenderingFailedReason);
    }
}

void ExportAudioPresenter::StartAudioExport() {
    // The method is public, so it checks the state itself as well: a call outside Rendering starts
    // nothing.
    if (state_ != State::kRendering) {
        return;
    }
    // The choices may have changed since InitData, and the table lookups below depend on valid
    // indexes.
    setting_->ClampIndexes();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The work is fetched again here, because it may have been closed while rendering ran.
    if (!work) {
        Fail(kEngineFailedReason);
        return;
    }
    QDir().mkpath(setting_->GetSavePath());
    Targets targets = BuildTargets(*work, *setting_, AudioBridge::GetInstance()->GetMasterNodeId());
    const int bits = OptionValue(OptionsOf(setting_->GetDwg()), setting_->GetBit());
    const int sample_rate = OptionValue(AppConfigCenter::SampleRateTable(), setting_->GetSample());
    double start = 0.0;
    double end = 0.0;
    // A value of 1 exports the loop, converted from ticks to time; other values export the span
    // the work reports for its patterns.
    if (setting_->GetIsRange() == 1) {
        start = work->TickToTime(work->GetLoopStart());
        end = work->TickToTime(work->GetLoopEnd());
    } else {
        std::tie(start, end) = work->GetPatternTimeRange();
    }
    // The engine takes a start and a length, not an end: a span from 12 to 30 is passed as 12 and
    // 18.
    const double duration = end - start;
    // The setting counts from zero: 0 gives one channel, 1 gives two.
    const int channels = setting_->GetIsSingleTrack() + 1;
    const bool ok = AudioControl::GetInstance()->StartExportAudio(
        std::move(targets.node_ids), std::move(targets.paths), channels, sample_rate, bits, start, duration);
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_RENDERING", QStringLiteral("===========导出参数：%1，%2，%3，%4，%5，%6")
                                           .arg(channels)
                                           .arg(sample_rate)
                                           .arg(bits)
                                           .arg(start)
                                           .arg(duration)
                                           .arg(ok));
    if (!ok) {
        Fail(kEngineFailedReason);
        return;
    }
    state_ = State::kWriting;
    view_->ShowProgressState(ExportAudioSettingViewInterface::kExporting);
}

void ExportAudioPresenter::SlUpdateExportProgress(double pro) {
    if (state_ == State::kWriting) {
        // The engine reports a fraction and the cast drops the remainder: 0.425 becomes 42.
        view_->ShowProgress(static_cast<int>(pro * 100));
    }
}

void ExportAudioPresenter::SlExportSuccess() {
    if (state_ != State::kWriting) {
        return;
    }
    // Closed rather than Choosing, so a later Post or Cancel does nothing. Set before FinishExport
    // for the case that the view calls back.
    state_ = State::kClosed;
    SaveSetting();
    ReportExportSuccess();
    view_->FinishExport();
}

void ExportAudioPresenter::SlExportFailed() {
    if (state_ == State::kWriting) {
        Fail(kEngineFailedReason);
    }
}

// Common end of a failed attempt. Failed is a state from which Post may start again, so the dialog
// stays usable; the choices are not stored here.
void ExportAudioPresenter::Fail(const QString& reason) {
    state_ = State::kFailed;
    view_->ShowProgressState(ExportAudioSettingViewInterface::kFailed);
    ReportExportFailure(reason);
}

// ---- Settings and statistics ----

void ExportAudioPresenter::SaveSetting() {
    ModelProvider::GetInstance()->SetValue("project", "project_export_setting_1", setting_->ToJson());
}

void ExportAudioPresenter::ReportExportSuccess() {
    // The event reads its counts from the setting, so it must go out before ResetCount. The
    // failure path runs the other way round and raises the count first.
    SendStatistics(true, QString());
    setting_->ResetCount();
}

void ExportAudioPresenter::ReportExportFailure(const QString& reason) {
    setting_->IncreaseCount();
    SendStatistics(false, reason);
}

void ExportAudioPresenter::SendStatistics(bool successful, const QString& reason) {
    // Without an open work the event is still sent, with an empty list of adjusted curves.
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const QStringList adjusted = AdjustedNames(work.get());
    SendExportStatistics(successful, reason, !adjusted.isEmpty(), adjusted, setting_->GetRenderingTimes(),
                         setting_->GetRenderingFailedTimes(), setting_->GetExportingSeconds(), setting_->GetName(),
                         FormatName(setting_->GetDwg()));
}

// ---- Rules ----

QString ExportAudioPresenter::DefaultName(const QString& project_path) {
    const int separator = project_path.lastIndexOf(QDir::separator());
    if (separator < 0 || separator == project_path.size() - 1) {
        return project_path;
    }
    const QString file = project_path.mid(separator + 1);
    // Only the last dot counts: "/songs/demo.v2.abc" gives the file "demo.v2.abc" and then
    // "demo.v2". A file without a dot is returned whole.
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QString ExportAudioPresenter::SafeFileName(const QString& text) {
    QString safe = text;
    // Replaces characters one for one, so the length stays the same: "a/b\c" becomes "a_b_c".
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            c = QLatin1Char('_');
        }
    }
    return safe;
}

bool ExportAudioPresenter::IsUnusableName(const QString& name) {
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

ExportAudioPresenter::Targets ExportAudioPresenter::BuildTargets(const Work& work, const ExportAudioSetting& setting,
                                                                 int master_node_id) {
    // The two lists run in parallel: node_ids[i] is written to paths[i], so each push to one needs
    // a push to the other.
    Targets targets;
    const QString base =
        setting.GetSavePath() + QDir::separator() + SafeFileName(setting.GetName());
    const QString extension = AppConfigCenter::FormatExtension(setting.GetDwg());
    // Only 1 asks for a file per track; other values export the mix as one file.
    if (setting.GetIsSubTrack() != 1) {
        targets.node_ids.push_back(master_node_id);
        targets.paths.push_back((base + extension).toStdString());
        return targets;
    }
    for (const std::shared_ptr<Track>& track : work.GetTracks()) {
        if (track->IsMute()) {
            continue;
        }
        // The identity keeps tracks with the same name apart. Folder "/out", name "Song" and a
        // track "Lead/1" with identity 3 give "/out/Song_Lead_1_3" plus the extension. If every
        // track is muted, both lists stay empty.
        const QString path = base + QLatin1Char('_') + SafeFileName(track->GetName()) + QLatin1Char('_') +
                             QString::number(track->GetIdentity()) + extension;
        targets.node_ids.push_back(track->GetAudioTrackId());
        targets.paths.push_back(path.toStdString());
    }
    return targets;
}

QStringList ExportAudioPresenter::AdjustedNames(const Work* work) {
    // The position is the curve type passed to IsCurveAdjusted, so reordering the names would
    // mislabel the curves.
    static const QStringList kCurveNames = {QStringLiteral("音高"), QStringLiteral("力度"), QStringLiteral("音量")};
    QStringList names;
    // A null work ends the loop before its first pass, giving an empty list.
    for (int type = 0; work && type < kCurveNames.size(); ++type) {
        if (work->IsCurveAdjusted(type)) {
            names.append(kCurveNames[type]);
        }
    }
    return names;
}

}  // namespace vynoa
