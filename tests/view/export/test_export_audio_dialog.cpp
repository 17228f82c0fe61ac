// The audio export dialogs, shown offscreen through their entry and driven
// with real clicks, typing and menu choices, against the real engine on the
// null device and the fake rendering provider: the files written (decoded
// back: rate, channels, length, the tone of the clip track), the progress
// window's states, the stored choices and the usage events (through a
// recording poster). Then the attempt's state machine: stray and late
// replies, cancel while rendering and while writing (nothing left on disk,
// an earlier file untouched), engine refusals and failures, and the rules
// for names, targets and statistics as tables.
#include <QtTest>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/codec/FFmpegAudioDecoder.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/export/AppConfigCenter.h"
#include "models/export/ExportAudioSetting.h"
#include "models/export/SendExportStatistics.h"
#include "models/settings/LocalProvider.h"
#include "models/works/WorkServices.h"
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "view/common/MenuCommon.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/export/ExportAudioPresenter.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/support/FocusFrame.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using namespace vynoa::test;
using State = ExportAudioPresenter::State;
using Keys = ExportStatisticsKeys;

namespace {

// Takes the dialog through its attempts: choosing, rendering, writing, and then closed, failed or
// cancelled. "确认" asks the fake provider for a rendering pass, the test answers that pass by hand,
// and the real engine then writes files that are decoded again for checking. The engine, the model
// hub, the event recorder and the host window last for the whole run, while a case gets its own
// work, settings and numbered output folder. Replies travel through the event loop, so checks poll
// for a state, and tidyUp() waits until an attempt has fully ended before the next case begins.
const char* const kSettingGroup = "project";
const char* const kSettingKey = "project_export_setting_1";

// What a file holds, as its container and the decoder see it.
struct Probe {
    // Stays 0 when the file cannot be opened or no audio stream is found. Decoding is then skipped
    // and the other fields keep their zeros.
    int rate = 0;
    int channels = 0;
    QString codec;
    double seconds = 0.0;   // decoded at `rate`
    double tone_rms = 0.0;  // first second, first channel
};

// Reads a file twice: first the container's own parameters, then the decoded samples. Decoding
// asks for the rate just found, so frames divided by that rate give the length in seconds.
Probe ProbeFile(const QString& path) {
    Probe probe;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        return probe;
    }
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream >= 0) {
            const AVCodecParameters* parameters = context->streams[stream]->codecpar;
            probe.rate = parameters->sample_rate;
            probe.channels = parameters->ch_layout.nb_channels;
            probe.codec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
        }
    }
    // Runs whether or not a stream was found, so the opened context is released in both cases. The
    // parameters belong to the context, which is why their values were copied out before.
    avformat_close_input(&context);
    media::FFmpegAudioDecoder decoder;
    if (probe.rate > 0 && decoder.openFile(path.toStdString(), probe.rate)) {
        float* data = nullptr;
        const int64_t count = decoder.readAll(&data);
        const int channels = decoder.outputFormat().channels;
        if (data && channels > 0) {
            // The count covers the samples of both channels in a stereo file: 240000 samples are
            // 120000 frames, at 48000 Hz 2.5 s.
            const int64_t frames = count / channels;
            probe.seconds = static_cast<double>(frames) / probe.rate;
            // Measures at most one second, or the whole file if it is shorter. The tone sounds
            // from 0 to 2 s of the song, so this second lies inside it for the whole song and also
            // for a region that starts at 1 s.
            probe.tone_rms = Rms(data, static_cast<size_t>(std::min<int64_t>(frames, probe.rate)), channels);
        }
        // The decoder hands over its buffer and the caller frees it. Freeing a null pointer is
        // allowed, so a failed read needs no branch.
        std::free(data);
    }
    return probe;
}

// The usage events the export posts, recorded in order.
class RecordingPoster {
public:
    const QList<SentryEvent>& Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    QList<SentryEvent> events_;
    // Declared after the list, so it is destroyed before the list its function appends to. The
    // function holds this, so the recorder must stay at one address; the fixture keeps it on the
    // heap.
    ExportStatisticsSeam::Scoped seam_{{[this](const SentryEvent& event) { events_.append(event); }}};
};

// A null parent gives null, so looking for a child of a dialog that has closed does not crash
// here.
template <typename T>
T* Child(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Opens the menu of a format field with a press and picks `text` in it.
bool ChooseFromMenu(QWidget* field, const QString& text) {
    // The click does not return while the menu is open, so the choice has to be made from inside
    // it. A timer started beforehand looks for the popup whenever the event loop is idle, and
    // picks the entry as soon as the menu is there.
    bool chosen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<MenuCommon*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        // Stopped before the menu is touched, so that events handled during the key press or the
        // closing cannot run this function a second time.
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        }
        // No entry has this text. The menu is closed so that the click below can return, and the
        // result stays false.
        menu->close();
    });
    poll.start();
    Click(field);
    // Needed when the click opened no menu: the timer would otherwise still be running.
    poll.stop();
    return chosen;
}

// The visible toast shows `text`.
bool ToastShows(const QString& text) {
    for (QLabel* label : VnToast::GetInstance()->findChildren<QLabel*>()) {
        if (label->text() == text) {
            // A matching label is not enough, since the toast must also be showing at this moment.
            return VnToast::GetInstance()->IsShowing();
        }
    }
    return false;
}

// The top-level progress windows (one that outlives its dialog included).
QList<ExportAudioProgressDialog*> ProgressWindows() {
    QList<ExportAudioProgressDialog*> found;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* progress = qobject_cast<ExportAudioProgressDialog*>(widget)) {
            found.append(progress);
        }
    }
    return found;
}

QStringList FilesIn(const QString& folder) {
    // Hidden files are listed too, so a temporary file left under a dotted name would be noticed.
    // A folder that does not exist gives an empty list.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    return files;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestExportAudioDialog : public test::ViewTestCase {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_ and so destroyed before it: the temporary folder, where the local
    // provider has its configuration, outlives the hub.
    PlaybackHub hub_;
    FakeRenderingProvider* rendering_ = nullptr;
    QString tone_;
    // Raised before use, so the cases write to out1, out2 and so on, and no folder is used twice.
    int case_ = 0;
    QString out_;  // this case's export folder
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<RecordingPoster> poster_;
    std::unique_ptr<ExportAudioSettingDialog::Scoped> folder_seam_;
    std::unique_ptr<WorkServices::Scoped> services_;
    std::shared_ptr<Work> work_;
    std::shared_ptr<AudioTrack> clips_;
    std::shared_ptr<SingTrack> sing_a_;
    std::shared_ptr<SingTrack> sing_b_;
    // Null once the dialog has deleted itself. The helpers below read null as "closed".
    QPointer<ExportAudioSettingDialog> dialog_;
    // What the replaced folder chooser returns. Empty stands for a cancelled choice.
    QString chosen_folder_;

    // The live choices which the dialog shows and changes. Cases set them before OpenDialog() to
    // start from other values.
    ExportAudioSetting* Setting() { return AppConfigCenter::GetInstance()->GetExportSetting(); }

    // The fixture work, pushed into the engine: a clip track with a 2-s tone
    // (0 ... 2 s) and two singing tracks (0 ... 2 s and 1 ... 2.5 s), at
    // 120 BPM (960 ticks a second).
    void MakeWork() {
        work_ = MakePlaybackWork();
        clips_ = AddClipTrack(*work_);
        clips_->SetName(QStringLiteral("伴奏"));
        AddClip(*clips_, tone_, 0, 1920);
        sing_a_ = AddSingingTrack(*work_, QStringLiteral("singer-1"));
        sing_a_->SetName(QStringLiteral("A"));
        AddSingPattern(*sing_a_, 0, 1920);
        sing_b_ = AddSingingTrack(*work_, QStringLiteral("singer-2"));
        sing_b_->SetName(QStringLiteral("B"));
        // Starts at 960 and lasts 1440 ticks, so it ends at 2400 ticks, which is 2.5 s. This is
        // the end of the song and the length expected of whole-song exports.
        AddSingPattern(*sing_b_, 960, 1440);
        UseWork(work_);
    }

    // Makes `work` the open work and pushes it into the engine.
    void UseWork(const std::shared_ptr<Work>& work) {
        WorkServices::Functions functions = WorkServices::WithOpenWork(work);
        // Keeps the last character of the id, so "singer-1" is shown as "歌手1", a text the
        // statistics checks can predict.
        functions.singer_name = [](const QString& id) { return QStringLiteral("歌手") + id.right(1); };
        // An assignment builds the new object before it destroys the old one. Cases that change
        // the work therefore call DropWork() first, so that two replacements do not overlap in the
        // wrong order.
        services_ = std::make_unique<WorkServices::Scoped>(functions);
        for (const auto& track : work->GetTracks()) {
            AudioBridge::GetInstance()->AddTrack(track, true);
        }
    }

    void DropWork() {
        // The tracks leave the engine while the work's services are still in place. With no work
        // set, the loop is skipped and the resets do nothing.
        if (work_) {
            for (const auto& track : work_->GetTracks()) {
                AudioBridge::GetInstance()->RemoveTrack(track);
            }
        }
        services_.reset();
        work_.reset();
    }

    // Opens the dialog through its entry, window-modal on the host.
    ExportAudioSettingDialog* OpenDialog() {
        // Sets dialog_ as well as returning it, because Progress() and StateOf() read the member.
        // Null means that the entry gave no dialog or that it did not appear in time.
        dialog_ = ExportAudioSettingDialog::Open(host_.get());
        if (!dialog_ || !QTest::qWaitForWindowExposed(dialog_.data())) {
            return nullptr;
        }
        return dialog_;
    }

    ExportAudioProgressDialog* Progress() { return dialog_ ? dialog_->ProgressDialog() : nullptr; }
    // A dialog that is gone counts as closed, so a wait for the end of rendering also finishes
    // when a short export has already closed it.
    State StateOf() { return dialog_ ? dialog_->Presenter()->GetState() : State::kClosed; }

    void TypeName(const QString& name) {
        auto* edit = Child<QLineEdit>(dialog_, "file_name_edit");
        QVERIFY(edit);
        edit->setFocus();
        // Clears the name the dialog came up with, so that typing an empty name really leaves the
        // field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Typed one character at a time, as an input method delivers text
        // (QTest::keyClicks takes ASCII only).
        for (const QChar c : name) {
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    void Choose(const char* field, const QString& text) {
        QWidget* widget = Child<QWidget>(dialog_, field);
        QVERIFY(widget);
        QVERIFY2(ChooseFromMenu(widget, text), qPrintable(text));
    }

    void ClickButton(const char* name) {
        auto* button = Child<QAbstractButton>(dialog_, name);
        QVERIFY2(button, name);
        Click(button);
    }

    // "确认", then the rendering pass is answered with "all done"; returns
    // once the engine took the export (Writing) or refused it.
    void PostAndRender() {
        // Passes are counted from here, since one from an earlier attempt in the same case may
        // still be pending.
        const int before = rendering_->PendingExportPasses();
        ClickButton("post_bt");
        QCOMPARE(StateOf(), State::kRendering);
        // The state changes within the click, but the request reaches the provider later. The pass
        // must have arrived before it can be finished below.
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->PendingExportPasses(), before + 1, kPlaybackWaitMs);
        QVERIFY(Progress() && Progress()->isVisible());
        QCOMPARE(Progress()->Text(), QStringLiteral("正在准备导出......"));
        rendering_->FinishExportPass();
        // Waits for leaving the rendering state and not for one particular next state: the engine
        // may refuse, or a short export may already be over.
        QTRY_VERIFY_WITH_TIMEOUT(StateOf() != State::kRendering, kPlaybackWaitMs);
    }

    // Waits for the export to end: the dialog closes.
    bool WaitClosed() {
        return QTest::qWaitFor([&] { return dialog_.isNull(); }, kPlaybackWaitMs);
    }

    QVariantMap LastExtras() const {
        // Without events this is an empty map, whose values are invalid, so a comparison fails
        // instead of reading a missing element.
        return poster_->Events().isEmpty() ? QVariantMap() : poster_->Events().last().GetExtras();
    }

protected:
    void tidyUp() override {
        // Some cases end in the middle of an export, progressText() for one. The waits below
        // expect deleting the dialog to end that export.
        delete dialog_.data();
        // A finished export's window closes itself shortly after.
        QTRY_VERIFY_WITH_TIMEOUT(ProgressWindows().isEmpty(), kPlaybackWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!AudioControl::GetInstance()->IsExporting(), kPlaybackWaitMs);
        // Lets requests still on their way to the provider arrive before its records are cleared;
        // cleared earlier, they would be counted in the next case.
        rendering_->Drain();
        // Replies to this case's requests are ignored by the next one.
        QTest::qWait(20);
        rendering_->Clear();
        // Comes last, so that tracks are not taken from the engine while it may still be exporting
        // them.
        DropWork();
    }

    void tidyUpAtEnd() override {
        folder_seam_.reset();
        poster_.reset();
        host_.reset();
        // The engine goes before the hub, the reverse of the order in which initTestCase() set
        // them up.
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

private slots:
    void initTestCase() {
        QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        const QString config = dir_.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        // The path is copied into the function, which may run when the local variable is gone. The
        // returned provider is the fake one that the cases answer for.
        rendering_ = hub_.Start({{ModelProvider::PROVIDER_LOCAL, false, [config] { return new LocalProvider(config); }}});
        QVERIFY(rendering_);
        ToneSpec spec;
        // Matches the clip in MakeWork(): 1920 ticks at 960 a second are 2 s, so the clip plays
        // the whole tone.
        spec.seconds = 2.0;
        tone_ = dir_.filePath(QStringLiteral("tone.wav"));
        QString error;
        QVERIFY2(MakeToneFile(tone_, spec, {}, &error), qPrintable(error));
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        // A short showing time, because unusableName() waits for the toast to vanish in each of
        // its rows.
        VnToast::GetInstance()->SetShowTime(100);
        host_ = std::make_unique<QWidget>();
        QVERIFY(ShowAtSize(host_.get(), QSize(800, 600)));
        poster_ = std::make_unique<RecordingPoster>();
        // Reads the member when the chooser is called, so a case can name the folder just before
        // it clicks the button.
        folder_seam_ = std::make_unique<ExportAudioSettingDialog::Scoped>(
            ExportAudioSettingDialog::Functions{[this](const QString&) { return chosen_folder_; }});
    }

    void init() {
        // The folder is only named here. Cases that export without creating it expect the export
        // to do so.
        out_ = dir_.filePath(QStringLiteral("out%1").arg(++case_));
        ExportAudioSetting fresh;
        fresh.SetSavePath(out_);
        fresh.SetName(QStringLiteral("demo"));
        AppConfigCenter::GetInstance()->SetExportSetting(fresh);
        // The stored record is separate from the live setting above. Emptied here, it cannot make
        // a check of stored choices pass with the previous case's record.
        ModelProvider::GetInstance()->SetValue(kSettingGroup, kSettingKey, QString());
        chosen_folder_.clear();
        poster_->Clear();
        MakeWork();
    }

    // ---- Whole exports ----

    void exportMix_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("stereo");
        QTest::addColumn<bool>("region");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("expected_rate");
        QTest::addColumn<double>("seconds");
        QTest::newRow("WAV 16 bit mono, whole song")
            << "WAV" << "16 bit" << "44.100 kHz" << false << false << ".wav" << "pcm_s16le" << 44100 << 2.5;
        // From 960 to 2880 ticks is 1 s to 3 s, so 2.0 s are written although the song ends at 2.5
        // s: the region sets the length. The "32 bit" choice comes out as floating-point samples,
        // "16 bit" and "24 bit" as integers.
        QTest::newRow("WAV 32 bit stereo 48 kHz, region 1 ... 3 s")
            << "WAV" << "32 bit" << "48.000 kHz" << true << true << ".wav" << "pcm_f32le" << 48000 << 2.0;
        QTest::newRow("MP3 stereo 48 kHz") << "MP3" << "192k bps" << "48.000 kHz" << true << false << ".mp3" << "mp3"
                                           << 48000 << 2.5;
        QTest::newRow("AAC mono 128k") << "AAC" << "128k bps" << "44.100 kHz" << false << false << ".m4a" << "aac"
                                       << 44100 << 2.5;
    }
    void exportMix() {
        QFETCH(QString, format);
        QFETCH(QString, option);
        QFETCH(QString, rate);
        QFETCH(bool, stereo);
        QFETCH(bool, region);
        QFETCH(QString, suffix);
        QFETCH(QString, codec);
        QFETCH(int, expected_rate);
        QFETCH(double, seconds);
        // Set for every row, so the whole-song rows also show that the loop points have no effect
        // until the region button is chosen.
        work_->SetLoopStart(960);
        work_->SetLoopEnd(2880);
        QVERIFY(OpenDialog());
        TypeName(QStringLiteral("混音"));
        chosen_folder_ = out_;
        ClickButton("file_save_bt");
        QCOMPARE(Child<QLabel>(dialog_, "file_path_label")->text(), out_);
        // The format has to be chosen first, because changing it resets the bit option to the new
        // format's own default.
        Choose("cbox1_parent_layout", format);
        Choose("cbox2_parent_layout", option);
        Choose("cbox3_parent_layout", rate);
        if (stereo) {
            ClickButton("cb3_2_bt");
        }
        if (region) {
            ClickButton("cb1_2_bt");
        }
        QCOMPARE(Setting()->GetName(), QStringLiteral("混音"));
        // Despite its name the flag is 1 for stereo, as the decoded channel count below confirms.
        QCOMPARE(Setting()->GetIsSingleTrack(), stereo ? 1 : 0);
        QCOMPARE(Setting()->GetIsRange(), region ? 1 : 0);

        // The texts the progress window shows while the engine writes.
        QStringList shown;
        // Declared after the list, so it is destroyed first and its connection ends before the
        // list that the function fills.
        QObject watcher;
        connect(AudioControl::GetInstance(), &AudioControl::ExportAudioProgress, &watcher, [&] {
            // A value may still arrive when the dialog, and with it the access to its window, is
            // gone.
            if (Progress()) {
                shown.append(Progress()->Text());
            }
        });
        PostAndRender();
        QVERIFY(StateOf() == State::kWriting || dialog_.isNull());  // a short export may have ended already
        QVERIFY(WaitClosed());

        const QString target = QDir(out_).filePath(QStringLiteral("混音") + suffix);
        // An exact list: the target is there and no temporary file is left beside it.
        QCOMPARE(FilesIn(out_), QStringList{QFileInfo(target).fileName()});
        const Probe probe = ProbeFile(target);
        QCOMPARE(probe.codec, codec);
        QCOMPARE(probe.rate, expected_rate);
        QCOMPARE(probe.channels, stereo ? 2 : 1);
        // Compressed formats work in whole frames and add some padding. An MP3 frame of 1152
        // samples is 24 ms at 48 kHz, so 0.08 s allows about three.
        QVERIFY2(std::abs(probe.seconds - seconds) < 0.08, qPrintable(QString::number(probe.seconds)));
        // Silence would give 0, so this shows that the clip track really reached the file.
        QVERIFY2(probe.tone_rms > 0.05, qPrintable(QString::number(probe.tone_rms)));

        QVERIFY(!shown.isEmpty());
        for (const QString& text : shown) {
            QVERIFY2(QRegularExpression(QStringLiteral("^正在导出（\\d+%）$")).match(text).hasMatch(), qPrintable(text));
        }
        // The window shows the end a moment longer, then closes itself.
        const QList<ExportAudioProgressDialog*> windows = ProgressWindows();
        QCOMPARE(windows.size(), 1);
        // State 3 is the finished one. Other cases meet 0 after "确认" and 2 after a failure.
        QCOMPARE(windows[0]->GetState(), 3);
        QCOMPARE(windows[0]->Text(), QStringLiteral("导出完成"));
        // This is the label that cancels an export, so it is hidden once there is nothing left to
        // cancel.
        QVERIFY(!Child<QLabel>(windows[0], "shut_down_label")->isVisible());
        QVERIFY(!windows[0]->grab().isNull());

        QCOMPARE(ModelProvider::GetInstance()->GetStringValue(kSettingGroup, kSettingKey, QString()),
                 Setting()->ToJson());
        QCOMPARE(poster_->Events().size(), 1);
        const SentryEvent& event = poster_->Events()[0];
        QCOMPARE(event.GetKind(), int(SentryEvent::KIND_USAGE_EVENT));
        QCOMPARE(event.GetName(), std::string("export_file"));
        QCOMPARE(event.GetLevel(), 1);
        const QVariantMap extras = event.GetExtras();
        // The number of entries is fixed here, so adding one to the event means changing this test
        // too.
        QCOMPARE(extras.size(), 12);
        QCOMPARE(extras.value(Keys::kIsSuccessful), QVariant(true));
        QCOMPARE(extras.value(Keys::kFailedReason), QVariant(QString()));
        QCOMPARE(extras.value(Keys::kFileName), QVariant(QStringLiteral("混音")));
        QCOMPARE(extras.value(Keys::kFormatName), QVariant(format));
        // The work has three tracks, but the clip track is not counted.
        QCOMPARE(extras.value(Keys::kTrackCount), QVariant(2));
        QCOMPARE(extras.value(Keys::kFontCount), QVariant(2));
        QCOMPARE(extras.value(Keys::kFontIds), QVariant(QStringLiteral("歌手1-歌手2")));
    }

    // One file per unmuted track, named after the name, the track's name
    // (a "/" in it made harmless) and its id; the muted track is left out.
    void exportPerTrack() {
        sing_a_->SetName(QStringLiteral("A/../x"));
        clips_->SetMute(true);
        AudioBridge::GetInstance()->ModifySoloOrMute();
        QVERIFY(OpenDialog());
        ClickButton("cb2_2_bt");
        Choose("cbox1_parent_layout", QStringLiteral("WAV"));
        PostAndRender();
        QVERIFY(StateOf() == State::kWriting || dialog_.isNull());
        QVERIFY(WaitClosed());
        const QString a = QStringLiteral("demo_A_.._x_%1.wav").arg(sing_a_->GetIdentity());
        const QString b = QStringLiteral("demo_B_%1.wav").arg(sing_b_->GetIdentity());
        QStringList expected{a, b};
        expected.sort();
        QCOMPARE(FilesIn(out_), expected);
        for (const QString& name : expected) {
            const Probe probe = ProbeFile(QDir(out_).filePath(name));
            // Picking WAV without a bit option leaves that format's default, 24 bit.
            QCOMPARE(probe.codec, QStringLiteral("pcm_s24le"));
            // Track A's pattern ends at 2 s, yet its file lasts 2.5 s like the other: a track's
            // file spans the whole song. Uncompressed sound has no padding, hence the narrower
            // tolerance.
            QVERIFY2(std::abs(probe.seconds - 2.5) < 0.01, qPrintable(QString::number(probe.seconds)));
        }
        // One event for the whole export, not one for each file.
        QCOMPARE(poster_->Events().size(), 1);
    }

    // The editor's entry: the rendering in progress is interrupted, then the
    // dialog opens window-modal on the given widget, showing the choices.
    void entryOpensWindowModal() {
        // Requests still on their way are let through before the count is taken, so that the
        // difference below is due to the dialog alone.
        rendering_->Drain();
        const int interrupts = rendering_->Count(FakeRenderingProvider::kInterrupt);
        Setting()->SetIsSubTrack(1);
        Setting()->SetIsRange(1);
        QVERIFY(OpenDialog());
        QCOMPARE(dialog_->parentWidget(), host_.get());
        QCOMPARE(dialog_->windowModality(), Qt::WindowModal);
        QVERIFY(dialog_->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog_->size(), QSize(360, 450));
        // Polled, because the request reaches the provider after the dialog is already open.
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Count(FakeRenderingProvider::kInterrupt), interrupts + 1, kPlaybackWaitMs);
        QCOMPARE(Child<QLineEdit>(dialog_, "file_name_edit")->text(), QStringLiteral("demo"));
        QCOMPARE(Child<QLabel>(dialog_, "file_path_label")->text(), out_);
        QVERIFY(Child<QRadioButton>(dialog_, "cb1_2_bt")->isChecked());
        QVERIFY(Child<QRadioButton>(dialog_, "cb2_2_bt")->isChecked());
        QVERIFY(Child<QRadioButton>(dialog_, "cb3_1_bt")->isChecked());
        QVERIFY(!Progress()->isVisible());
        // A cancelled folder choice changes nothing.
        ClickButton("file_save_bt");
        QCOMPARE(Setting()->GetSavePath(), out_);
    }

    // The program's folder chooser starts in the folder the dialog shows
    // while it exists, else in the documents folder; cancelled, it changes
    // nothing.
    void folderChooserStartsAtTheShownFolder_data() {
        QTest::addColumn<bool>("shown_exists");
        QTest::newRow("shown folder exists") << true;
        QTest::newRow("shown folder missing") << false;
    }
    void folderChooserStartsAtTheShownFolder() {
        QFETCH(bool, shown_exists);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // canonicalPath() is empty for a folder that does not exist, so the comparison below needs
        // a real one.
        QVERIFY(QDir().mkpath(documents));
        if (shown_exists) {
            QVERIFY(QDir().mkpath(out_));
        }
        // Empty functions put the program's own chooser in place of the fixture's replacement
        // until this case ends.
        ExportAudioSettingDialog::Scoped program{ExportAudioSettingDialog::Functions{}};
        QVERIFY(OpenDialog());
        QCOMPARE(Child<QLabel>(dialog_, "file_path_label")->text(), out_);
        QString started;
        // Has to be ready before the click, which does not return while the modal chooser is open.
        test::ModalAnswerer answer(test::ModalAnswerer::CancelFileDialogIn(&started), kPlaybackWaitMs, "QFileDialog");
        ClickButton("file_save_bt");
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QStringLiteral("选择导出目录"));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(started, QDir(shown_exists ? out_ : documents).canonicalPath());
        QCOMPARE(Child<QLabel>(dialog_, "file_path_label")->text(), out_);
        QCOMPARE(Setting()->GetSavePath(), out_);
    }

    // ---- Choices ----

    void formatMenus() {
        QVERIFY(OpenDialog());
        auto* bit = Child<QLabel>(dialog_, "cbox2_text1_label");
        QCOMPARE(Child<QLabel>(dialog_, "cbox1_text1_label")->text(), QStringLiteral("MP3"));
        QCOMPARE(bit->text(), QStringLiteral("192k bps"));
        Choose("cbox1_parent_layout", QStringLiteral("WAV"));
        // The format index is 0 for MP3, 1 for AAC and 2 for WAV, in the order of the menu.
        // Choosing a different format also sets the bit option, here to 1.
        QCOMPARE(Setting()->GetDwg(), 2);
        QCOMPARE(Setting()->GetBit(), 1);
        QCOMPARE(bit->text(), QStringLiteral("24 bit"));
        Choose("cbox2_parent_layout", QStringLiteral("32 bit"));
        QCOMPARE(Setting()->GetBit(), 2);
        Choose("cbox1_parent_layout", QStringLiteral("WAV"));  // the same format again changes nothing
        QCOMPARE(Setting()->GetBit(), 2);
        QCOMPARE(bit->text(), QStringLiteral("32 bit"));
        Choose("cbox1_parent_layout", QStringLiteral("AAC"));
        // The bit index counts within the chosen format's own list, so the same "192k bps" is 1
        // for AAC and 0 for MP3. An index kept across a change of format would mean something
        // else.
        QCOMPARE(Setting()->GetBit(), 1);
        QCOMPARE(bit->text(), QStringLiteral("192k bps"));
        Choose("cbox1_parent_layout", QStringLiteral("MP3"));
        QCOMPARE(Setting()->GetBit(), 0);
        QCOMPARE(bit->text(), QStringLiteral("192k bps"));
        Choose("cbox3_parent_layout", QStringLiteral("48.000 kHz"));
        QCOMPARE(Setting()->GetSample(), 1);
        QVERIFY(!dialog_->grab().isNull());

        // "取消" stores the choices and closes.
        ClickButton("cancel_bt");
        QVERIFY(WaitClosed());
        // Reads the record back from the settings instead of the live object, which would hold the
        // choices even if nothing had been stored.
        const ExportAudioSetting stored = ExportAudioSetting::FromJson(
            ModelProvider::GetInstance()->GetStringValue(kSettingGroup, kSettingKey, QString()));
        QCOMPARE(stored.GetDwg(), 0);
        QCOMPARE(stored.GetSample(), 1);
        QCOMPARE(stored.GetSavePath(), out_);
        // Leaving without an attempt is not reported as a failed export.
        QVERIFY(poster_->Events().isEmpty());
    }

    // A keyboard user exports WAV: Tab from the name field reaches the
    // format, bit-rate and sample-rate fields in turn, before the buttons
    // (each framed as the buttons show the keyboard's focus); the arrows
    // change their choice (never past either end); Return in the name field
    // exports, as "确认" does, and never opens the folder chooser.
    void keyboardExport() {
        QVERIFY(OpenDialog());
        QApplication::setActiveWindow(dialog_);
        QVERIFY(QTest::qWaitForWindowActive(dialog_.data()));
        auto* edit = Child<QLineEdit>(dialog_, "file_name_edit");
        QCOMPARE(QApplication::focusWidget(), edit);
        QStringList order;
        // Ends when the focus comes back to the name field. The bound of 30 stops the loop if the
        // chain never returns there.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == edit) {
                break;
            }
            order << QApplication::focusWidget()->objectName();
        }
        const QStringList fields{"cbox1_parent_layout", "cbox2_parent_layout", "cbox3_parent_layout"};
        const qsizetype format_at = order.indexOf(fields[0]);
        // Above 0 means that the field was found and that at least one other widget comes between
        // it and the name field.
        QVERIFY2(format_at > 0, qPrintable(order.join(QLatin1Char(' '))));
        // Takes everything from the format field to the end of the chain, so an extra widget among
        // or after these five would fail the comparison.
        QCOMPARE(order.mid(format_at), (fields + QStringList{"cancel_bt", "post_bt"}));

        // Presses Tab until the named widget has the focus, going round past the last button if
        // need be. It presses nothing when the focus is already there, and gives up after 30
        // steps.
        const auto tab_to = [&](const QString& name) {
            for (int i = 0; i < 30 && QApplication::focusWidget()->objectName() != name; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return QApplication::focusWidget()->objectName() == name;
        };
        const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        auto* format = Child<QLabel>(dialog_, "cbox1_text1_label");
        auto* bit = Child<QLabel>(dialog_, "cbox2_text1_label");
        auto* sample = Child<QLabel>(dialog_, "cbox3_text1_label");
        QVERIFY(tab_to(fields[0]));
        QVERIFY(test::ShowsFocusFrame(QApplication::focusWidget()));
        press(Qt::Key_Up);  // MP3 is the first
        QCOMPARE(Setting()->GetDwg(), 0);
        press(Qt::Key_Down);
        QCOMPARE(format->text(), QStringLiteral("AAC"));
        // The format index has gone from 0 to 1. This press takes it to 2, and the next one leaves
        // it there.
        press(Qt::Key_Down);
        press(Qt::Key_Down);  // WAV is the last
        QCOMPARE(Setting()->GetDwg(), 2);
        QCOMPARE(format->text(), QStringLiteral("WAV"));
        QCOMPARE(bit->text(), QStringLiteral("24 bit"));
        QVERIFY(tab_to(fields[1]));
        QVERIFY(test::ShowsFocusFrame(QApplication::focusWidget()));
        // WAV came with 24 bit, index 1, so one step down reaches the last entry.
        press(Qt::Key_Down);
        QCOMPARE(Setting()->GetBit(), 2);
        QCOMPARE(bit->text(), QStringLiteral("32 bit"));
        QVERIFY(tab_to(fields[2]));
        press(Qt::Key_Down);
        QCOMPARE(Setting()->GetSample(), 1);
        QCOMPARE(sample->text(), QStringLiteral("48.000 kHz"));

        // The name field lies behind the focus by now, so this goes through the two buttons and
        // round to the start of the chain.
        QVERIFY(tab_to(QStringLiteral("file_name_edit")));
        TypeName(QStringLiteral("键盘"));
        const int before = rendering_->PendingExportPasses();
        press(Qt::Key_Return);
        QCOMPARE(StateOf(), State::kRendering);
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->PendingExportPasses(), before + 1, kPlaybackWaitMs);
        rendering_->FinishExportPass();
        QVERIFY(WaitClosed());
        const QString target = QDir(out_).filePath(QStringLiteral("键盘.wav"));
        QCOMPARE(FilesIn(out_), QStringList{QFileInfo(target).fileName()});
        const Probe probe = ProbeFile(target);
        // The file carries the choices made with the arrow keys, 32 bit and 48 kHz, and not just
        // the labels.
        QCOMPARE(probe.codec, QStringLiteral("pcm_f32le"));
        QCOMPARE(probe.rate, 48000);
    }

    // Indexes outside the tables (a damaged record) are bounded before use.
    void outOfRangeIndexes() {
        // Each index moves to the nearest end of its table: format 9 to 2 (WAV), bit -3 to 0 (16
        // bit), sample rate 5 to 1 (48 kHz). The channel flag 7 selects the second button, as 1
        // would.
        Setting()->SetDwg(9);
        Setting()->SetBit(-3);
        Setting()->SetSample(5);
        Setting()->SetIsSingleTrack(7);
        QVERIFY(OpenDialog());
        QCOMPARE(Child<QLabel>(dialog_, "cbox1_text1_label")->text(), QStringLiteral("WAV"));
        QCOMPARE(Child<QLabel>(dialog_, "cbox2_text1_label")->text(), QStringLiteral("16 bit"));
        QCOMPARE(Child<QLabel>(dialog_, "cbox3_text1_label")->text(), QStringLiteral("48.000 kHz"));
        QVERIFY(Child<QRadioButton>(dialog_, "cb3_2_bt")->isChecked());
    }

    void unusableName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty name") << QString() << "out";
        QTest::newRow("dot") << "." << "out";
        QTest::newRow("dot dot") << ".." << "out";
        QTest::newRow("empty folder") << "demo" << QString();
    }
    void unusableName() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        // The table's folder text says only whether there is a folder. The real path is this
        // case's own, which the table cannot know.
        Setting()->SetSavePath(folder.isEmpty() ? QString() : out_);
        QVERIFY(OpenDialog());
        TypeName(name);
        if (name.isEmpty()) {
            // Removing the name must reach the setting as well, or the old "demo" would still be
            // used for the export.
            QCOMPARE(Setting()->GetName(), QString());
        }
        ClickButton("post_bt");
        QCOMPARE(StateOf(), State::kChoosing);
        // Names made of dots and a missing folder get the same message as an empty name.
        QVERIFY(ToastShows(ExportAudioPresenter::kEmptyNameToast));
        // The toast has to be gone before the next row, which would otherwise find this one's text
        // still showing.
        QTRY_VERIFY_WITH_TIMEOUT(!VnToast::GetInstance()->IsShowing(), kPlaybackWaitMs);
        QVERIFY(!Progress()->isVisible());
        // Lets a request that was sent by mistake arrive first, so that the zero below means
        // something.
        rendering_->Drain();
        QCOMPARE(rendering_->PendingExportPasses(), 0);
    }

    // A work never saved opens with an empty name; a saved one with its
    // file's base name.
    void nameFromWork() {
        // Clears the "demo" set by init(), so that the field can be filled only from the work.
        Setting()->SetName(QString());
        QVERIFY(OpenDialog());
        QCOMPARE(Child<QLineEdit>(dialog_, "file_name_edit")->text(), QString());
        delete dialog_.data();
        // Only the last suffix is cut off, which leaves the ".v2" in the name. The file itself
        // does not have to exist.
        work_->SetProjectFilePath(QDir(out_).filePath(QStringLiteral("我的歌.v2.vynp3")));
        QVERIFY(OpenDialog());
        QCOMPARE(Child<QLineEdit>(dialog_, "file_name_edit")->text(), QStringLiteral("我的歌.v2"));
    }

    // ---- The attempt's states ----

    // A reply that this dialog did not ask for, while choosing, and replies
    // after the dialog closed: nothing starts and nothing is counted.
    void strayReplies() {
        QVERIFY(OpenDialog());
        rendering_->Drain();
        QTRY_VERIFY_WITH_TIMEOUT(rendering_->Replies().contains(FakeRenderingProvider::kInterrupted),
                                 kPlaybackWaitMs);  // the entry's interrupt
        // Taken after the reply to the opening's own interrupt has arrived, so the sums below
        // count just the replies posted here.
        const int base = static_cast<int>(rendering_->Replies().size());
        for (int type : {WorkRenderingResponseEvent::kAllSingingDone, WorkRenderingResponseEvent::kFailed}) {
            rendering_->Post(WorkRenderingResponseEvent(type));
        }
        // The engine's end and failure signals are sent by hand as well, although no export is
        // running.
        emit AudioControl::GetInstance()->ExportAudioEnd();
        emit AudioControl::GetInstance()->ExportAudioFailed();
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Replies().size(), base + 2, kPlaybackWaitMs);
        // The provider's list may fill up before the dialog has handled the replies, so the event
        // loop gets a little more time.
        QTest::qWait(50);
        QCOMPARE(StateOf(), State::kChoosing);
        QVERIFY(!Progress()->isVisible());
        QVERIFY(!AudioControl::GetInstance()->IsExporting());

        ClickButton("cancel_bt");
        QVERIFY(WaitClosed());
        // The dialog is gone now. Two more replies bring the count to base + 4 and prove that they
        // were delivered with nobody waiting for them.
        rendering_->Post(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kAllSingingDone));
        rendering_->Post(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kFailed));
        emit AudioControl::GetInstance()->ExportAudioProgress(0.5);
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Replies().size(), base + 4, kPlaybackWaitMs);
        QTest::qWait(50);
        QVERIFY(poster_->Events().isEmpty());
        QVERIFY(FilesIn(out_).isEmpty());
        QVERIFY(ProgressWindows().isEmpty());
    }

    // Rendering fails twice, then the export succeeds: the failure events
    // count 1 and 2, the success 2, and the counters start again at 0.
    void renderingFailures() {
        QVERIFY(OpenDialog());
        for (int failure = 1; failure <= 2; ++failure) {
            ClickButton("post_bt");
            QCOMPARE(StateOf(), State::kRendering);
            // The failure is posted by hand and leaves the pass itself pending in the provider, so
            // that FinishExportPass() can still answer it late, further down.
            rendering_->Post(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kFailed));
            QTRY_COMPARE_WITH_TIMEOUT(StateOf(), State::kFailed, kPlaybackWaitMs);
            QCOMPARE(Progress()->GetState(), 2);
            QVERIFY(Progress()->Text().contains(QStringLiteral("重试")));
            QCOMPARE(poster_->Events().size(), failure);
            QCOMPARE(LastExtras().value(Keys::kIsSuccessful), QVariant(false));
            QCOMPARE(LastExtras().value(Keys::kFailedReason), QVariant(ExportAudioPresenter::kRenderingFailedReason));
            QCOMPARE(LastExtras().value(Keys::kRenderingFailedTimes), QVariant(failure));
            // The failed pass's late "all done", received while Failed (the
            // counter is queued behind the dialog's own receipt).
            int received = 0;
            QObject receiver;
            connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, &receiver,
                    [&](const WorkRenderingResponseEvent& event) {
                        received += event.GetType() == WorkRenderingResponseEvent::kAllSingingDone ? 1 : 0;
                    });
            // The request must have reached the provider before the pass can be finished.
            rendering_->Drain();
            rendering_->FinishExportPass();
            QTRY_COMPARE_WITH_TIMEOUT(received, 1, kPlaybackWaitMs);
            QCOMPARE(StateOf(), State::kFailed);
        }
        QCOMPARE(StateOf(), State::kFailed);
        QVERIFY(Painted(Progress()));
        // The retry uses the same button, straight from the failed state.
        PostAndRender();
        QVERIFY(WaitClosed());
        QCOMPARE(poster_->Events().size(), 3);
        QCOMPARE(LastExtras().value(Keys::kIsSuccessful), QVariant(true));
        QCOMPARE(LastExtras().value(Keys::kRenderingFailedTimes), QVariant(2));
        QCOMPARE(Setting()->GetRenderingFailedTimes(), 0);
    }

    // The engine refuses: a work without patterns (an empty range), and a
    // per-track export whose tracks are all muted (empty lists).
    void engineRefuses_data() {
        QTest::addColumn<bool>("per_track");
        QTest::newRow("empty song") << false;
        QTest::newRow("every track muted") << true;
    }
    void engineRefuses() {
        QFETCH(bool, per_track);
        if (per_track) {
            for (const auto& track : work_->GetTracks()) {
                track->SetMute(true);
            }
            Setting()->SetIsSubTrack(1);
        } else {
            // The fixture's work has patterns, so it is replaced by one whose single track is
            // empty. The old tracks have to leave the engine first.
            DropWork();
            work_ = MakePlaybackWork();
            AddSingingTrack(*work_, QStringLiteral("singer-1"));
            UseWork(work_);
        }
        QVERIFY(OpenDialog());
        PostAndRender();
        // Needs no wait of its own: PostAndRender() returns when the rendering state is left, and
        // a refusal goes from there directly to failed.
        QCOMPARE(StateOf(), State::kFailed);
        QCOMPARE(Progress()->GetState(), 2);
        QCOMPARE(poster_->Events().size(), 1);
        QCOMPARE(LastExtras().value(Keys::kFailedReason), QVariant(ExportAudioPresenter::kEngineFailedReason));
        QVERIFY(FilesIn(out_).isEmpty());
    }

    // The engine cannot write the file to the end: failed, never success,
    // nothing kept.
    void engineFailsWhileWriting() {
        Setting()->SetDwg(2);
        Setting()->SetBit(2);
        work_->SetLoopStart(0);
        // 20 s of 32 bit stereo at 44.1 kHz are 44100 * 2 * 4 * 20, about 7 million bytes. That is
        // far above the 65536 allowed below, so the writing cannot finish.
        work_->SetLoopEnd(960 * 20);
        Setting()->SetIsRange(1);
        Setting()->SetIsSingleTrack(1);
        QVERIFY(OpenDialog());
        {
            // Kept to this block, so that the limit is lifted again before the remaining checks.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.ok());
            // The engine accepts the export and fails while writing (which
            // may already have happened when the pass's reply was handled).
            QSignalSpy failed(AudioControl::GetInstance(), &AudioControl::ExportAudioFailed);
            PostAndRender();
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kPlaybackWaitMs);
            QCOMPARE(StateOf(), State::kFailed);
        }
        QCOMPARE(Progress()->GetState(), 2);
        QCOMPARE(poster_->Events().size(), 1);
        QCOMPARE(LastExtras().value(Keys::kIsSuccessful), QVariant(false));
        QCOMPARE(LastExtras().value(Keys::kFailedReason), QVariant(ExportAudioPresenter::kEngineFailedReason));
        QVERIFY(FilesIn(out_).isEmpty());
    }

    // Progress values: the percentage truncated; the close button hides
    // the window only until the next value.
    void progressText() {
        work_->SetLoopStart(0);
        // Ten minutes of sound, so that the engine is still writing while the checks below run.
        work_->SetLoopEnd(960 * 600);
        Setting()->SetIsRange(1);
        QVERIFY(OpenDialog());
        PostAndRender();
        QCOMPARE(StateOf(), State::kWriting);
        emit AudioControl::GetInstance()->ExportAudioProgress(0.4567);
        // 0.4567 is 45.67 percent, which rounding would show as 46.
        QCOMPARE(Progress()->Text(), QStringLiteral("正在导出（45%）"));
        // Closing this window does not cancel: the export goes on, and the next value brings the
        // window back.
        Click(Child<QPushButton>(Progress(), "close_bt"));
        QVERIFY(!Progress()->isVisible());
        emit AudioControl::GetInstance()->ExportAudioProgress(0.5);
        QVERIFY(Progress()->isVisible());
        QVERIFY(Painted(Progress()));
    }

    // Cancel while rendering: the interrupt goes out, the window hides, a
    // late "all done" is ignored and "确认" starts afresh.
    void cancelWhileRendering() {
        QVERIFY(OpenDialog());
        rendering_->Drain();
        const int interrupts = rendering_->Count(FakeRenderingProvider::kInterrupt);
        ClickButton("post_bt");
        // The pass must be under way at the provider before the cancel, so that there is something
        // to interrupt.
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->PendingExportPasses(), 1, kPlaybackWaitMs);
        QTest::mouseClick(Child<QLabel>(Progress(), "shut_down_label"), Qt::LeftButton);
        QCOMPARE(StateOf(), State::kChoosing);
        QVERIFY(!Progress()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rendering_->Count(FakeRenderingProvider::kInterrupt), interrupts + 1, kPlaybackWaitMs);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kInterrupt).params.value("wr_error_code").toInt(), 1);
        // The cancelled attempt's answer and a progress value arrive after all. Neither may start
        // the engine or bring the window back.
        rendering_->Post(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kAllSingingDone));
        emit AudioControl::GetInstance()->ExportAudioProgress(0.3);
        QTest::qWait(50);
        QCOMPARE(StateOf(), State::kChoosing);
        QVERIFY(!Progress()->isVisible());
        QVERIFY(!AudioControl::GetInstance()->IsExporting());
        QVERIFY(poster_->Events().isEmpty());

        ClickButton("post_bt");
        QCOMPARE(StateOf(), State::kRendering);
        QVERIFY(Progress()->isVisible());
        // Back to 0, the preparing state, with nothing left over from the cancelled attempt.
        QCOMPARE(Progress()->GetState(), 0);
    }

    // Cancel while writing: no file and no temporary file; an earlier file
    // of that name is untouched; late values do not show the window.
    void cancelWhileWriting() {
        QVERIFY(QDir().mkpath(out_));
        // This is the very path the export will write to: the name "demo" from init() and the
        // suffix of WAV.
        const QString earlier = QDir(out_).filePath(QStringLiteral("demo.wav"));
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier export");
        }
        Setting()->SetDwg(2);
        work_->SetLoopStart(0);
        work_->SetLoopEnd(960 * 600);
        Setting()->SetIsRange(1);
        QVERIFY(OpenDialog());
        PostAndRender();
        QCOMPARE(StateOf(), State::kWriting);
        QVERIFY(AudioControl::GetInstance()->IsExporting());
        QTest::mouseClick(Child<QLabel>(Progress(), "shut_down_label"), Qt::LeftButton);
        QCOMPARE(StateOf(), State::kChoosing);
        // Checked without a wait, so the engine must have stopped by the time the click returns.
        QVERIFY(!AudioControl::GetInstance()->IsExporting());
        QVERIFY(!Progress()->isVisible());
        emit AudioControl::GetInstance()->ExportAudioProgress(0.7);
        QTest::qWait(50);
        QVERIFY(!Progress()->isVisible());
        QCOMPARE(FilesIn(out_), QStringList{QStringLiteral("demo.wav")});
        QCOMPARE(ReadAll(earlier), QByteArray("earlier export"));
        QVERIFY(poster_->Events().isEmpty());
    }

    // Closing the dialog while the engine writes stops the export as well.
    void closeWhileWriting() {
        work_->SetLoopStart(0);
        work_->SetLoopEnd(960 * 600);
        Setting()->SetIsRange(1);
        Setting()->SetDwg(2);
        QVERIFY(OpenDialog());
        PostAndRender();
        QCOMPARE(StateOf(), State::kWriting);
        // Only hides the progress window, so the state is still writing when "取消" closes the
        // dialog.
        Click(Child<QPushButton>(Progress(), "close_bt"));
        ClickButton("cancel_bt");
        QVERIFY(WaitClosed());
        QVERIFY(!AudioControl::GetInstance()->IsExporting());
        QVERIFY(FilesIn(out_).isEmpty());
    }

    // ---- Rules ----

    void defaultName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        const QString sep = QDir::separator();
        // The rule in the rows below: take what follows the last separator, then cut at the last
        // dot. With no separator, or nothing after it, the path comes back unchanged, so
        // "song.vynp3" keeps its suffix.
        QTest::newRow("never saved") << QString() << QString();
        QTest::newRow("base name") << sep + "w" + sep + "song.vynp3" << "song";
        QTest::newRow("last dot only") << sep + "w" + sep + "a.b.vynp3" << "a.b";
        QTest::newRow("dot in the folder") << sep + "w.d" + sep + "song" << "song";
        QTest::newRow("no separator") << "song.vynp3" << "song.vynp3";
        QTest::newRow("ends with a separator") << sep + "w" + sep << sep + "w" + sep;
    }
    void defaultName() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ExportAudioPresenter::DefaultName(path), name);
    }

    void safeFileName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "demo 1" << "demo 1";
        QTest::newRow("slash") << "a/b" << "a_b";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        // The dots stay and the separators are replaced, which leaves the text a single part of a
        // path.
        QTest::newRow("up") << "../../etc" << ".._.._etc";
        // Line break, tab and the delete character are replaced one for one, so the length does
        // not change.
        QTest::newRow("control") << QStringLiteral("a\nb\tc") + QChar(0x7f) << "a_b_c_";
        QTest::newRow("chinese") << "歌/曲" << "歌_曲";
    }
    void safeFileName() {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(ExportAudioPresenter::SafeFileName(text), safe);
    }

    void targets_data() {
        QTest::addColumn<int>("sub_track");
        QTest::addColumn<int>("dwg");
        QTest::addColumn<QStringList>("names");  // file names, in track order
        QTest::newRow("mix mp3") << 0 << 0 << QStringList{"demo.mp3"};
        QTest::newRow("mix m4a") << 0 << 1 << QStringList{"demo.m4a"};
        // %2 and %3 stand for the identities of tracks A and B, which are known only when the work
        // has been built, and are filled in by the test.
        QTest::newRow("per track wav, muted clip track left out") << 1 << 2 << QStringList{"demo_A_%2.wav", "demo_B_%3.wav"};
    }
    void targets() {
        QFETCH(int, sub_track);
        QFETCH(int, dwg);
        QFETCH(QStringList, names);
        clips_->SetMute(true);
        ExportAudioSetting setting;
        setting.SetName(QStringLiteral("demo"));
        setting.SetSavePath(out_);
        setting.SetIsSubTrack(sub_track);
        setting.SetDwg(dwg);
        // 4242 is a made-up id for the mix. It must come back as the one node of a mix, and must
        // not appear in a per-track export, which uses the tracks' own ids.
        const ExportAudioPresenter::Targets targets = ExportAudioPresenter::BuildTargets(*work_, setting, 4242);
        std::vector<std::string> paths;
        for (const QString& name : names) {
            paths.push_back((out_ + QDir::separator() +
                             QString(name).replace("%2", QString::number(sing_a_->GetIdentity()))
                                 .replace("%3", QString::number(sing_b_->GetIdentity())))
                                .toStdString());
        }
        QCOMPARE(targets.paths, paths);
        // The ids run parallel to the paths: the entry at a position is the source of the file at
        // the same position.
        const std::vector<int> ids = sub_track ? std::vector<int>{sing_a_->GetAudioTrackId(), sing_b_->GetAudioTrackId()}
                                               : std::vector<int>{4242};
        QCOMPARE(targets.node_ids, ids);
    }

    void statistics_data() {
        QTest::addColumn<QStringList>("singers");    // one singing track each
        QTest::addColumn<QList<int>>("adjusted");   // curve types
        QTest::addColumn<int>("fonts");
        QTest::addColumn<QString>("font_ids");
        QTest::addColumn<QString>("which_para");
        // Three tracks but two different singers, so the font count is 2 and a repeated singer is
        // named once. Curve types 0 and 2 give "音高" and "音量", joined in that order.
        QTest::newRow("two of one singer, one of another, pitch and volume")
            << QStringList{"s-1", "s-1", "s-2"} << QList<int>{0, 2} << 2 << "歌手1-歌手2" << "音高-音量";
        QTest::newRow("none adjusted") << QStringList{"s-3"} << QList<int>{} << 1 << "歌手3" << "";
        QTest::newRow("no singing track, power") << QStringList{} << QList<int>{1} << 0 << "" << "力度";
    }
    void statistics() {
        QFETCH(QStringList, singers);
        QFETCH(QList<int>, adjusted);
        QFETCH(int, fonts);
        QFETCH(QString, font_ids);
        QFETCH(QString, which_para);
        DropWork();
        work_ = MakePlaybackWork();
        for (const QString& singer : singers) {
            AddSingingTrack(*work_, singer);
        }
        // There to show that a clip track adds nothing to the track count, which must equal the
        // number of singers.
        AddClipTrack(*work_);
        for (int type : adjusted) {
            work_->SetCurveAdjusted(type, true);
        }
        UseWork(work_);
        Setting()->SetDwg(2);
        Setting()->SetRenderingTimes(3);
        QVERIFY(OpenDialog());
        // Reports a failure with no attempt before it. The failure count therefore goes from 0 to
        // 1, the 3 rendering times stay as set, and the export time is "0.00".
        dialog_->Presenter()->ReportExportFailure(QStringLiteral("原因"));
        QCOMPARE(poster_->Events().size(), 1);
        const QVariantMap extras = LastExtras();
        QCOMPARE(extras.value(Keys::kTrackCount), QVariant(int(singers.size())));
        QCOMPARE(extras.value(Keys::kFontCount), QVariant(fonts));
        QCOMPARE(extras.value(Keys::kFontIds), QVariant(font_ids));
        QCOMPARE(extras.value(Keys::kWhichPara), QVariant(which_para));
        QCOMPARE(extras.value(Keys::kIsAdjusted), QVariant(!adjusted.isEmpty()));
        QCOMPARE(extras.value(Keys::kFailedReason), QVariant(QStringLiteral("原因")));
        QCOMPARE(extras.value(Keys::kRenderingTimes), QVariant(3));
        QCOMPARE(extras.value(Keys::kRenderingFailedTimes), QVariant(1));
        QCOMPARE(extras.value(Keys::kFormatName), QVariant(QStringLiteral("WAV")));
        QCOMPARE(extras.value(Keys::kHowLongExporting), QVariant(QStringLiteral("0.00")));
    }

private:
    // Grabbing renders the widget into an image, which runs its painting code. A null widget
    // counts as not painted.
    static bool Painted(QWidget* widget) { return widget && !widget->grab().isNull(); }
};

QTEST_MAIN(TestExportAudioDialog)
#include "test_export_audio_dialog.moc"
