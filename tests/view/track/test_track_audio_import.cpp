// The track view's audio import over a shown TrackArea and a work of one
// singing track and one audio track: tone files made by the test, the one
// undo step "导入音频" (undone back to the exact bytes), the pattern's length
// from the file's seconds, the copy in the work-audio folder that the engine
// plays, the refusals with their toast and usage event, and the roads in:
// the editor window's import entry, the file dialog, the empty-row menu, a
// double click on the audio row and a dropped file.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "audio/AudioContext.h"
#include "audio/RawAudioNode.h"
#include "common/FileUtils.h"
#include "models/audio/AudioControl.h"
#include "models/audio/AudioImporter.h"
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/ThreadGate.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/AudioImportPanel.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
// Rows of the fixture work; the row below the last track makes a new one.
constexpr int kSingRow = 0;
constexpr int kAudioRow = 1;
constexpr int kNewRow = 2;
constexpr int kSongTicks = 96000;
// 3.0 seconds at the fixture's 120 BPM.
constexpr int kToneTicks = 2880;
const QString kFilter = QStringLiteral("音频文件 (*.mp3 *.wav *.flac *.ape *.m4a *.ogg *.mp4 *.mp2);;所有文件 (*.*)");

}  // namespace

class TestTrackAudioImport : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString tone;
    QStringList events;
    QStringList file_dialogs;
    // The state's own file dialog, replaced in every test.
    std::function<QString(const QString&, const QString&)> real_file_dialog;

    // A file of `seconds` of tone under `name` in the test's folder.
    QString MakeTone(const QString& name, double seconds = 3.0) {
        test::ToneSpec spec;
        spec.seconds = seconds;
        const QString path = dir.filePath(name);
        QString error;
        if (!QFile::exists(path) && !test::MakeToneFile(path, spec, {}, &error)) {
            qWarning() << error;
            return QString();
        }
        return path;
    }

    // "row:name@start+length" of every audio pattern, row by row.
    QStringList Clips() const {
        QStringList clips;
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            const auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(row));
            for (int i = 0; track && i < track->GetPatternCount(); ++i) {
                const auto clip = track->GetPattern(i);
                clips << QStringLiteral("%1:%2@%3+%4")
                             .arg(row)
                             .arg(clip->GetName())
                             .arg(clip->GetRealPos())
                             .arg(clip->GetRealDur());
            }
        }
        return clips;
    }

    std::shared_ptr<AudioPattern> LastClip(int row) const {
        const auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(row));
        return track && track->GetPatternCount() > 0
                   ? std::static_pointer_cast<AudioPattern>(track->GetPattern(track->GetPatternCount() - 1))
                   : nullptr;
    }

    // The import is the one step "导入音频": undone back to `before`,
    // redone to what it made.
    void CheckOneImportStep(const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("导入音频"));
        QCOMPARE(events, QStringList{"import_audio:true:"});
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // Every file dialog of the state answers `path`; the captions and
    // filters asked for are kept in file_dialogs.
    void AnswerFileDialogs(const QString& path) {
        state->seams.choose_open_file = [this, path](const QString& caption, const QString& filter) {
            file_dialogs << caption << filter;
            return path;
        };
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        StartTrackCase();
        tone = MakeTone(QStringLiteral("人声.wav"));
        QVERIFY(!tone.isEmpty());
    }

    void init() {
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        events.clear();
        file_dialogs.clear();
        RecordUsageEvents(&events);
        real_file_dialog = state->seams.choose_open_file;
        state->seams.choose_open_file = [](const QString&, const QString&) { return QString(); };
        // Row 0 sings, row 1 is an audio track the engine knows; 120 BPM.
        auto blank = test::MakeBlankWork(kSongTicks);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        QVERIFY(OpenTrackWork(blank));
        QVERIFY(state->AddNewAudioTrack());
        stack->clear();
        QCOMPARE(work->GetTrackCount(), 2);
        QVERIFY(work->GetTrack(kAudioRow)->GetAudioTrackId() >= 0);
    }

    // A 3.0-second file at 120 BPM is 2880 ticks from the given tick: on a
    // new audio track named after the file (alone selected afterwards), or
    // onto the given audio track with no track command; the song grows
    // behind it. The pattern plays the copy in the work-audio folder, which
    // the engine holds.
    void theFileBecomesOnePattern_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("tick");
        QTest::addColumn<QStringList>("clips");
        QTest::newRow("a new track") << -1 << 0 << QStringList{"2:人声@0+2880"};
        QTest::newRow("the audio track") << kAudioRow << 1920 << QStringList{"1:人声@1920+2880"};
        QTest::newRow("behind the song's end")
            << kAudioRow << kSongTicks << QStringList{QStringLiteral("1:人声@%1+2880").arg(kSongTicks)};
    }

    void theFileBecomesOnePattern() {
        QFETCH(int, target);
        QFETCH(int, tick);
        QFETCH(QStringList, clips);
        state->GetPatternItem(PatternOf(kSingRow, 0))->setSelected(true);
        const QByteArray before = Bytes();
        const int tracks = work->GetTrackCount();
        const auto track = target < 0 ? nullptr : std::static_pointer_cast<AudioTrack>(work->GetTrack(target));

        state->HandleAudioImport(tone, track, tick);
        QVERIFY(WaitForAudioImport());

        QCOMPARE(Clips(), clips);
        const int row = target < 0 ? kNewRow : target;
        QCOMPARE(work->GetTrackCount(), target < 0 ? tracks + 1 : tracks);
        QCOMPARE(work->GetTrack(row)->GetName(), target < 0 ? QStringLiteral("人声") : QStringLiteral("音频轨"));
        const auto clip = LastClip(row);
        QCOMPARE(clip->GetPlayPos(), 0);
        QCOMPARE(clip->GetPlayDur(), kToneTicks);
        const int duration = work->GetDuration();
        QVERIFY(duration >= tick + kToneTicks);
        QCOMPARE(scene->selectedItems(), QList<QGraphicsItem*>{state->GetPatternItem(clip)});

        const QString copy = QDir(FileUtils::GetWorkAudioDir()).filePath(FileUtils::GetFileMd5(tone) + ".wav");
        QCOMPARE(clip->GetAudioFilePath(), copy);
        QFile copied(copy);
        QFile original(tone);
        QVERIFY(copied.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), original.readAll());
        QVERIFY(clip->GetLoadState());
        auto* node = dynamic_cast<audio::RawAudioNode*>(
            audio::AudioContext::getInstance()->getTrackNodes(work->GetTrack(row)->GetAudioTrackId()).front());
        QVERIFY(node);
        QVERIFY(node->findPattern(clip->GetPatternId().audio_pattern_id));
        QVERIFY(std::abs(node->getPatternRealDuration(clip->GetPatternId().audio_pattern_id) - 3.0) < 0.01);

        if (duration == kSongTicks) {
            CheckOneImportStep(before);
            stack->undo();
        } else {
            // The song keeps the length it grew to, as after every edit
            // that placed something behind its end; the rest is undone.
            QCOMPARE(stack->count(), 1);
            stack->undo();
            QCOMPARE(work->GetDuration(), duration);
            work->SetDuration(kSongTicks);
            QCOMPARE(Bytes(), before);
        }
        QCOMPARE(work->GetTrackCount(), tracks);
        QVERIFY(!state->GetPatternItem(clip));
    }

    // What cannot be imported: the toast "音频加载错误: <path>" (an error),
    // one failure event, nothing changed. A file that reads but cannot be
    // copied into the work-audio folder fails the same way, the system's
    // reason after the text.
    void refusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not audio") << "text" << "";
        QTest::newRow("no file") << "missing" << "";
        QTest::newRow("a folder") << "folder" << "";
        QTest::newRow("the copy fails") << "copy" << "（文件夹不存在）";
        QTest::newRow("the disk is full") << "full" << "（文件超过系统允许的大小）";
    }

    void refusals() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = dir.filePath(QStringLiteral("%1.wav").arg(kind));
        const QString work_audio = FileUtils::GetWorkAudioDir();
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no audio here");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.wav")));
        } else if (kind == QLatin1String("copy")) {
            path = MakeTone(QStringLiteral("copied.wav"), 1.0);
            // A file where the folder should be: no copy can be made.
            QVERIFY(QDir(work_audio).removeRecursively());
            QFile blocker(work_audio);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("full")) {
            path = MakeTone(QStringLiteral("full.wav"), 1.0);
        }
        const QByteArray before = Bytes();
        const QStringList copies = QDir(work_audio).entryList(QDir::Files | QDir::Hidden);

        {
            std::optional<test::FileSizeLimit> full;
            if (kind == QLatin1String("full")) {
                full.emplace(0);
                QVERIFY(full->ok());
            }
            state->HandleAudioImport(path, {}, 0);
            QVERIFY(WaitForAudioImport());
        }

        if (kind == QLatin1String("copy")) {
            QVERIFY(QFile::remove(work_audio));
        }
        QCOMPARE(test::ShownToastKind(), int(VnToast::kError));
        QCOMPARE(test::ShownToast(), QStringLiteral("音频加载错误: %1").arg(path) + reason);
        QCOMPARE(events, QStringList{"import_audio:false:音频加载错误"});
        QCOMPARE(stack->count(), 0);
        QCOMPARE(work->GetTrackCount(), 2);
        QCOMPARE(Bytes(), before);
        // No copy, whole or partial, under the final name or another.
        QCOMPARE(QDir(work_audio).entryList(QDir::Files | QDir::Hidden), copies);
    }

    // Files that are no audio of ours, or too long, reached through the
    // import or dropped: the import's error toast, one failure event, the
    // work as it was. The file is read on the importer's thread: while it is
    // held there the window's loop keeps turning and nothing has changed.
    void refusedFilesLeaveTheWorkAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("toast");  // %1: the path
        QTest::addColumn<QString>("reason");
        const QString unreadable = QStringLiteral("音频加载错误: %1");
        for (const bool dropped : {false, true}) {
            const char* road = dropped ? "dropped" : "imported";
            QTest::addRow("a WAV of two hours and ten seconds, %s", road)
                << "long" << dropped << QStringLiteral("音频过长，无法导入（最长2小时）: %1") << "音频过长";
            QTest::addRow("a playlist named .wav, %s", road) << "playlist" << dropped << unreadable << "音频加载错误";
            QTest::addRow("a FIFO, %s", road) << "fifo" << dropped << unreadable << "音频加载错误";
            QTest::addRow("a concat list, %s", road) << "concat" << dropped << unreadable << "音频加载错误";
        }
    }

    void refusedFilesLeaveTheWorkAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        QFETCH(QString, toast);
        QFETCH(QString, reason);
        const QString path = dir.filePath(kind + QStringLiteral(".wav"));
        QVERIFY(test::MakeRefusedAudioFile(kind, path, tone));
        const QByteArray before = Bytes();
        test::ThreadGate gate;
        AudioImporter::GetInstance()->seams.on_import_thread = [&gate] { gate.Wait(); };

        if (dropped) {
            QVERIFY(DropFile(path, ViewPos(20030, kNewRow)));
        } else {
            state->HandleAudioImport(path, {}, 0);
        }
        QVERIFY(gate.WaitUntilReached(std::chrono::milliseconds(test::kViewWaitMs)));
        int beats = 0;
        QTimer heart;
        connect(&heart, &QTimer::timeout, [&beats] { ++beats; });
        heart.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(beats >= 5, test::kViewWaitMs);
        QVERIFY(AudioImporter::GetInstance()->IsRunning());
        QVERIFY(test::ShownToast().isEmpty());
        QCOMPARE(Bytes(), before);
        gate.Open();

        QVERIFY(WaitForAudioImport());
        QCOMPARE(test::ShownToastKind(), int(VnToast::kError));
        QCOMPARE(test::ShownToast(), toast.arg(path));
        QCOMPARE(events, QStringList{QStringLiteral("import_audio:false:") + reason});
        QCOMPARE(stack->count(), 0);
        QCOMPARE(work->GetTrackCount(), 2);
        QCOMPARE(Bytes(), before);
    }

    // A long import shows its panel (the file's name) after a moment; its
    // "取消" stops the import: no toast, one event, nothing changed. Showing
    // another work cancels the import too.
    void aLongImportShowsItsPanelAndCancels_data() {
        QTest::addColumn<bool>("another_work");
        QTest::newRow("the panel's cancel") << false;
        QTest::newRow("another work") << true;
    }

    void aLongImportShowsItsPanelAndCancels() {
        QFETCH(bool, another_work);
        QByteArray before = Bytes();
        test::ThreadGate gate;
        AudioImporter::GetInstance()->seams.on_import_thread = [&gate] { gate.Wait(); };
        state->HandleAudioImport(tone, {}, 0);
        QVERIFY(gate.WaitUntilReached(std::chrono::milliseconds(test::kViewWaitMs)));
        auto* panel = view->findChild<AudioImportPanel*>();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), test::kViewWaitMs);
        QCOMPARE(panel->Text(), QStringLiteral("正在导入音频“人声”…"));
        // One import at a time.
        state->HandleAudioImport(tone, {}, 0);
        QCOMPARE(test::ShownToast(), QStringLiteral("正在导入音频，请稍候"));
        test::CloseShownToast();

        if (another_work) {
            auto other = test::MakeBlankWork(kSongTicks);
            test::AddSingTrack(*other, QStringLiteral("#EC8E59"), {{0, 960}});
            QVERIFY(OpenTrackWork(other));
            before = Bytes();
        } else {
            auto* cancel = panel->findChild<QPushButton*>();
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        gate.Open();
        QVERIFY(WaitForAudioImport());
        QVERIFY(!panel->isVisible());
        QVERIFY(test::ShownToast().isEmpty());
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        // The cancel's event belongs to the work it was asked for.
        QCOMPARE(events, another_work ? QStringList{} : QStringList{"import_audio:false:导入已取消"});
    }

    // The editor window's "导入音频" raises AudioControl::ImportAudio:
    // playback is paused before the file dialog opens (caption and filter
    // of the audio import), and the file goes onto a new track at the
    // song's start. A cancelled dialog imports nothing.
    void theImportEntryPausesThenImportsFromTheStart() {
        const QByteArray before = Bytes();
        QSignalSpy paused(AudioControl::GetInstance(), &AudioControl::ForcePause);
        qsizetype paused_when_asked = -1;
        QString answer;
        state->seams.choose_open_file = [&](const QString& caption, const QString& filter) {
            paused_when_asked = paused.count();
            file_dialogs << caption << filter;
            return answer;
        };

        emit AudioControl::GetInstance()->ImportAudio();
        QCOMPARE(paused_when_asked, 1);
        QCOMPARE(file_dialogs, QStringList({"导入音频", kFilter}));
        QCOMPARE(stack->count(), 0);
        QVERIFY(events.isEmpty());

        answer = tone;
        emit AudioControl::GetInstance()->ImportAudio();
        QVERIFY(WaitForAudioImport());
        QCOMPARE(paused_when_asked, 2);
        QCOMPARE(Clips(), QStringList{"2:人声@0+2880"});
        CheckOneImportStep(before);
    }

    // The real file dialog, answered as a user would.
    void theRealFileDialogImports() {
        test::ModalAnswerer choose(test::ModalAnswerer::ChooseFile(tone), test::kViewWaitMs, "QFileDialog");
        state->seams.choose_open_file = real_file_dialog;
        state->ImportAudioForFileSelectDialog(std::static_pointer_cast<AudioTrack>(work->GetTrack(kAudioRow)), 960);
        QVERIFY(choose.Answered());
        QVERIFY(WaitForAudioImport());
        QCOMPARE(Clips(), QStringList{"1:人声@960+2880"});
    }

    // The empty-row menu's "导入音频", chosen in the real menu after a real
    // right click: into the clicked audio track, or below the last track
    // onto a new one, at the click's unsnapped tick.
    void theEmptyRowMenuImportsAtTheClickedRowAndTick_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("name");
        QTest::newRow("audio row") << kAudioRow << QStringList{"导入音频", "粘贴"} << "音频轨";
        QTest::newRow("below the last track") << kNewRow << QStringList{"导入MIDI", "导入音频", "粘贴"} << "人声";
    }

    void theEmptyRowMenuImportsAtTheClickedRowAndTick() {
        QFETCH(int, row);
        QFETCH(QStringList, entries);
        QFETCH(QString, name);
        const QByteArray before = Bytes();
        AnswerFileDialogs(tone);
        const QPoint at = ViewPos(20030, row);
        const int tick = state->GetXAxis()->SceneXToTick(view->mapToScene(at).x());

        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QStringLiteral("导入音频")), test::kViewWaitMs,
                                 "QMenu");
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);

        QVERIFY(menu.Answered());
        QVERIFY(WaitForAudioImport());
        QCOMPARE(menu.Entries(), entries);
        QVERIFY(menu.DisabledEntries().isEmpty() || !menu.DisabledEntries().contains(QStringLiteral("导入音频")));
        QCOMPARE(file_dialogs.value(0), QStringLiteral("导入音频"));
        QCOMPARE(Clips(), QStringList{QStringLiteral("%1:人声@%2+%3").arg(row).arg(tick).arg(kToneTicks)});
        QCOMPARE(work->GetTrack(row)->GetName(), name);
        CheckOneImportStep(before);
    }

    // A real double click on the audio row's empty space asks for a file
    // and imports it there at the snapped tick.
    void aDoubleClickOnTheAudioRowImportsThere() {
        const QByteArray before = Bytes();
        AnswerFileDialogs(tone);
        const QPoint at = ViewPos(10000, kAudioRow);
        const int tick = state->GetXAxis()->SceneXToSnappedTick(view->mapToScene(at).x());

        test::DoubleClick(view->viewport(), at);
        QVERIFY(WaitForAudioImport());

        QCOMPARE(file_dialogs, QStringList({"导入音频", kFilter}));
        QCOMPARE(Clips(), QStringList{QStringLiteral("1:人声@%1+%2").arg(tick).arg(kToneTicks)});
        CheckOneImportStep(before);
    }

    // An audio file dragged over the view and dropped (the suffix in
    // capitals): onto the audio row, or onto a new track below the last,
    // at the drop's snapped tick; on a singing row it is left alone, unread.
    void aDroppedFileImportsAtTheDropRowAndTick_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("imported");
        QTest::newRow("audio row") << kAudioRow << true;
        QTest::newRow("new row") << kNewRow << true;
        QTest::newRow("singing row") << kSingRow << false;
    }

    void aDroppedFileImportsAtTheDropRowAndTick() {
        QFETCH(int, row);
        QFETCH(bool, imported);
        const QString path = dir.filePath(QStringLiteral("DROPPED.WAV"));
        QVERIFY(QFile::exists(path) || QFile::copy(tone, path));
        const QByteArray before = Bytes();
        const QPoint at = ViewPos(20030, row);
        const int tick = state->GetXAxis()->SceneXToSnappedTick(view->mapToScene(at).x());

        QVERIFY(DropFile(path, at));
        QVERIFY(WaitForAudioImport());

        if (!imported) {
            QVERIFY(Clips().isEmpty());
            QVERIFY(events.isEmpty());
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(Clips(), QStringList{QStringLiteral("%1:DROPPED@%2+%3").arg(row).arg(tick).arg(kToneTicks)});
        CheckOneImportStep(before);
    }
};

QTEST_MAIN(TestTrackAudioImport)
#include "test_track_audio_import.moc"
