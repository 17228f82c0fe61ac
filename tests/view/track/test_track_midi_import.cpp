// The track view's MIDI import over a shown TrackArea and a fixture work of
// two singing tracks and one audio track: MIDI files written by the test,
// the import dialog answered with real clicks, the one undo step "导入midi"
// (undone back to the exact bytes), the tempo list replaced with the clamp,
// the placement into the given row and the ones below, the lyrics left out,
// the refusals with their toasts and usage events, the file dialog with its
// track limit, and the three roads in: the empty-row menu after a right
// click, a file dropped on the view, and the editor window's import entry.
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "Vynoa_lib/midi/MidiTestSupport.h"
#include "Vynoa_lib/midi/MidiWorkSupport.h"
#include "models/audio/AudioControl.h"
#include "models/records/SimpleMidiTrack.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/midi/ItemImportMidi.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackImports.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
constexpr int kImportTick = 1920;

// A conductor track (500 BPM at tick 960) and three voice tracks named
// 甲, 乙, 丙 of one, two and three notes (of 480 ticks at keys 60...), the
// first with the lyrics 你 and 好.
std::string ThreeVoices() {
    return test::MidiOf(
        480, {QStringLiteral("v960 ff 51 03 t500 v0 ff 2f 00"),
              QStringLiteral("v0 ff 03 03 \"甲\" v0 ff 05 03 \"你\" v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00"),
              QStringLiteral("v0 ff 03 03 \"乙\" v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 80 3e 40 v0 ff 2f 00"),
              QStringLiteral("v0 ff 03 03 \"丙\" v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 80 3e 40 "
                             "v0 90 40 64 v480 80 40 40 v0 ff 2f 00")});
}

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// What the user does in the import dialog: the rows to untick, the two
// boxes, and the button.
struct DialogAnswer {
    QList<int> untick;
    bool bpm = true;
    bool lyrics = true;
    bool confirm = true;
};

}  // namespace

class TestTrackMidiImport : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QStringList events;
    QStringList dialog_rows;
    int dialogs_run = 0;

    QString WriteMidi(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        return test::WriteAll(path, test::ToQt(bytes)) ? path : QString();
    }

    // Every import dialog the state runs is answered with `answer`.
    void AnswerDialogs(const DialogAnswer& answer) {
        state->seams.run_dialog = [this, answer](QDialog* dialog) {
            ++dialogs_run;
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog, test::kViewWaitMs));
            QVERIFY(!dialog->grab().isNull());
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("list_view"));
            QVERIFY(list);
            dialog_rows.clear();
            for (int row = 0; row < list->count(); ++row) {
                auto* item = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(row)));
                QVERIFY(item);
                dialog_rows << item->Track()->GetName() + QLatin1Char(':') + item->Track()->GetNoteCount();
                if (answer.untick.contains(row)) {
                    ClickBox(item->findChild<QCheckBox*>(QStringLiteral("item_cb")));
                }
            }
            if (!answer.bpm) {
                ClickBox(dialog->findChild<QCheckBox*>(QStringLiteral("import_bpm_cb")));
            }
            if (!answer.lyrics) {
                ClickBox(dialog->findChild<QCheckBox*>(QStringLiteral("impot_lrc_cb")));
            }
            Click(dialog->findChild<QPushButton*>(answer.confirm ? QStringLiteral("post_bt")
                                                                 : QStringLiteral("cancel_bt")));
        };
    }

    std::shared_ptr<SingPattern> OnlyPattern(int row) const {
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
        return track && track->GetPatternCount() > 0 ? std::static_pointer_cast<SingPattern>(track->GetPattern(
                                                            track->GetPatternCount() - 1))
                                                      : nullptr;
    }

    // "row:name" of every pattern at `tick` named after a track of
    // ThreeVoices, row by row: what an import placed there.
    QStringList ImportedAt(int tick) const {
        const QStringList names = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QStringList found;
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
            for (int i = 0; track && i < track->GetPatternCount(); ++i) {
                const auto pattern = track->GetPattern(i);
                if (pattern->GetRealPos() == tick && names.contains(pattern->GetName())) {
                    found << QStringLiteral("%1:%2").arg(row).arg(pattern->GetName());
                }
            }
        }
        return found;
    }

    // The import is the one step "导入midi": undone back to `before`,
    // redone to what it made.
    void CheckOneImportStep(const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("导入midi"));
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    QString Tempos() const {
        QStringList marks;
        for (int i = 0; i < work->GetTempoCount(); ++i) {
            marks << QStringLiteral("%1@%2").arg(work->GetTempo(i)->GetTick()).arg(work->GetTempo(i)->GetBpm());
        }
        return marks.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        StartTrackCase();
    }

    void init() {
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        events.clear();
        dialogs_run = 0;
        RecordUsageEvents(&events);
        // Rows 0 and 1 sing, row 2 holds audio; one tempo of 120 BPM.
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{7680, 1920}});
        QVERIFY(OpenTrackWork(blank));
        // A saved work keeps no empty audio track: it joins the open work.
        work->AddTrack(std::make_shared<AudioTrack>());
        state->SyncAllTrackToScene(false);
        QCOMPARE(work->GetTrackCount(), 3);
        QCOMPARE(work->GetTrack(2)->GetType(), Track::kAudio);
    }

    // Three MIDI tracks, the second unticked, no target track: two new
    // singing tracks below the others, in file order, named after the MIDI
    // tracks, each with its pattern at the tick; the tempo list starts with
    // the old BPM and the 500 BPM mark comes in as 400. One step, undone to
    // the exact bytes and redone.
    void theTickedTracksBecomeNewTracksInOneStep() {
        const QString path = WriteMidi(QStringLiteral("three.mid"), ThreeVoices());
        QVERIFY(!path.isEmpty());
        const QByteArray before = Bytes();
        AnswerDialogs({{1}, true, true, true});

        state->HandleMidiImport(path, {}, kImportTick);

        QCOMPARE(dialogs_run, 1);
        QCOMPARE(dialog_rows, QStringList({"甲:1", "乙:2", "丙:3"}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("导入midi"));
        QCOMPARE(work->GetTrackCount(), 5);
        QCOMPARE(work->GetTrack(3)->GetName(), QStringLiteral("甲"));
        QCOMPARE(work->GetTrack(4)->GetName(), QStringLiteral("丙"));
        for (const auto& [row, notes] : {std::pair{3, 1}, std::pair{4, 3}}) {
            const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
            QVERIFY(track);
            QCOMPARE(track->GetPatternCount(), 1);
            const auto pattern = OnlyPattern(row);
            QCOMPARE(pattern->GetRealPos(), kImportTick);
            QCOMPARE(pattern->GetNoteCount(), notes);
            QCOMPARE(pattern->GetName(), work->GetTrack(row)->GetName());
            QVERIFY(state->GetPatternItem(pattern));
        }
        QCOMPARE(OnlyPattern(3)->GetNotes().first()->GetLyric(), QStringLiteral("你"));
        QCOMPARE(Tempos(), QStringLiteral("0@120 960@400"));
        QCOMPARE(events, QStringList({"import_midi:true:"}));

        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(state->GetPatternItems().size(), 2);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // An import that would carry the work's singing patterns past the curve
    // ticks a project file holds is taken back with a toast: no step, the
    // tempos and the song's length as they were, the usage event a failure.
    void anImportPastTheCurveTicksIsRefused() {
        const QString path = WriteMidi(QStringLiteral("full.mid"), ThreeVoices());
        QVERIFY(!path.isEmpty());
        qint64 used = 0;
        for (const auto& pattern : work->GetAllSingPatterns()) {
            used += pattern->GetRealDur() + 1;
        }
        // One curve tick short of the limit.
        const auto filler = std::make_shared<SingPattern>(48000, int(WorkLimits::kMaxCurveTicks - used - 2));
        std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1))->AddPattern(filler);
        const QByteArray before = Bytes();
        AnswerDialogs({{}, true, true, true});

        state->HandleMidiImport(path, {}, kImportTick);

        QCOMPARE(dialogs_run, 1);
        QCOMPARE(test::ShownToast(), QStringLiteral("无法完成此操作：歌声分片的总长度超出工程可容纳的上限"));
        QCOMPARE(stack->count(), 0);
        QCOMPARE(work->GetTrackCount(), 3);
        QCOMPARE(Tempos(), QStringLiteral("0@120"));
        QCOMPARE(Bytes(), before);
        QCOMPARE(events, QStringList({"import_midi:false:超出工程可容纳的上限"}));
    }

    // With a target track: the first ticked MIDI track goes into it, the
    // next into the row below, which holds audio, so it gets a new singing
    // track, as does the one past the last row. Unticked tempos and lyrics
    // leave the work's tempo list alone and make every note sing "啦".
    void aTargetTrackTakesTheFirstAndTheRowsBelowTheRest() {
        const QString path = WriteMidi(QStringLiteral("target.mid"), ThreeVoices());
        const QByteArray before = Bytes();
        AnswerDialogs({{}, false, false, true});
        const auto target = std::static_pointer_cast<SingTrack>(work->GetTrack(1));

        state->HandleMidiImport(path, target, 0);

        QCOMPARE(stack->count(), 1);
        QStringList names;
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            names << work->GetTrack(row)->GetName();
        }
        QCOMPARE(names.mid(3), QStringList({"乙", "丙"}));
        QCOMPARE(target->GetPatternCount(), 2);
        QCOMPARE(OnlyPattern(1)->GetName(), QStringLiteral("甲"));
        QCOMPARE(std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(2))->GetPatternCount(), 0);
        QCOMPARE(work->GetTrack(3)->GetName(), QStringLiteral("乙"));
        QCOMPARE(work->GetTrack(4)->GetName(), QStringLiteral("丙"));
        for (int row : {1, 3, 4}) {
            for (const auto& note : OnlyPattern(row)->GetNotes()) {
                QCOMPARE(note->GetLyric(), QStringLiteral("啦"));
                QCOMPARE(note->GetPronouncing(), QStringLiteral("la"));
            }
        }
        QCOMPARE(Tempos(), QStringLiteral("0@120"));
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // What stops an import, with its toast and its usage event; the work
    // and the undo stack are untouched.
    void refusals_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("not a MIDI file") << QByteArray("no midi here") << true << 0
                                         << QStringLiteral("解析midi文件失败")
                                         << QStringList{"import_midi:false:解析midi文件失败"};
        QTest::newRow("resolution 0") << test::ToQt(test::MidiOf(0, {"v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00"}))
                                      << true << 0 << QStringLiteral("解析midi文件失败")
                                      << QStringList{"import_midi:false:解析midi文件失败"};
        QTest::newRow("no notes") << test::ToQt(test::MidiOf(480, {"v0 ff 03 03 \"甲\" v0 ff 2f 00"})) << true << 0
                                  << QStringLiteral("未找到有效内容")
                                  << QStringList{"import_midi:false:未找到有效内容"};
        QTest::newRow("nothing ticked") << test::ToQt(ThreeVoices()) << true << 1
                                        << QStringLiteral("未选择有效midi")
                                        << QStringList{"import_midi:false:未选择有效midi"};
        QTest::newRow("cancelled") << test::ToQt(ThreeVoices()) << false << 1 << QString() << QStringList{};
    }

    void refusals() {
        QFETCH(QByteArray, file);
        QFETCH(bool, confirm);
        QFETCH(int, dialogs);
        QFETCH(QString, toast);
        QFETCH(QStringList, events);
        const QString path = WriteMidi(QStringLiteral("refused.mid"), test::ToStd(file));
        const QByteArray before = Bytes();
        AnswerDialogs({{0, 1, 2}, true, true, confirm});

        state->HandleMidiImport(path, {}, 0);

        QCOMPARE(dialogs_run, dialogs);
        QCOMPARE(test::ShownToast(), toast);
        QCOMPARE(this->events, events);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }

    // The file dialog: the chosen file is imported at the given tick; a work
    // of 900 tracks is refused before the file is read.
    void theFileDialogImportsUnderTheTrackLimit() {
        const QString path = WriteMidi(QStringLiteral("chosen.mid"), ThreeVoices());
        AnswerDialogs({{1, 2}, false, true, true});
        QStringList asked;
        state->seams.choose_open_file = [&](const QString& caption, const QString& filter) {
            asked << caption << filter;
            return path;
        };
        state->ImportMidiForFileSelectDialog({}, 960);
        QCOMPARE(asked, QStringList({"导入 MIDI", "MIDI 文件 (*.mid *.midi);;所有文件 (*.*)"}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(OnlyPattern(3)->GetRealPos(), 960);

        while (work->GetTrackCount() < TrackImports::kMaxMidiImportTracks) {
            work->AddTrack(std::make_shared<AudioTrack>());
        }
        dialogs_run = 0;
        state->ImportMidiForFileSelectDialog({}, 0);
        QCOMPARE(dialogs_run, 0);
        QCOMPARE(test::ShownToast(), QStringLiteral("超出最大轨道限制"));
        QCOMPARE(stack->count(), 1);
    }

    // Confirmed while a rendering pass reads the model, the import waits
    // for the pass and then makes its one step.
    void anImportConfirmedDuringARenderingPassWaitsForIt() {
        const QString path = WriteMidi(QStringLiteral("pass.mid"), ThreeVoices());
        const QByteArray before = Bytes();
        AnswerDialogs({});
        test::StartRenderingPass();
        QVERIFY(!AudioControl::GetInstance()->IsPassFinished());

        state->HandleMidiImport(path, {}, kImportTick);
        QCOMPARE(dialogs_run, 1);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);

        QSignalSpy finished(AudioControl::GetInstance(), &AudioControl::PassFinished);
        test::EndRenderingPass();
        QVERIFY(finished.count() == 1 || finished.wait(test::kViewWaitMs));
        QCOMPARE(ImportedAt(kImportTick), QStringList({"3:甲", "4:乙", "5:丙"}));
        CheckOneImportStep(before);
    }

    // The empty-row menu's "导入MIDI", chosen in the real menu after a real
    // right click: the file goes into the clicked singing track and the
    // rows below it (the audio row is passed over for a new track), or below
    // the last track into new tracks, at the click's unsnapped tick.
    void theEmptyRowMenuImportsAtTheClickedRowAndTick_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("placed");
        QTest::newRow("singing row") << 1 << QStringList{"新建分片", "导入MIDI", "粘贴"}
                                     << QStringList{"1:甲", "3:乙", "4:丙"};
        QTest::newRow("below the last track") << 3 << QStringList{"导入MIDI", "导入音频", "粘贴"}
                                              << QStringList{"3:甲", "4:乙", "5:丙"};
    }

    void theEmptyRowMenuImportsAtTheClickedRowAndTick() {
        QFETCH(int, row);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, placed);
        const QString path = WriteMidi(QStringLiteral("menu.mid"), ThreeVoices());
        const QByteArray before = Bytes();
        AnswerDialogs({});
        state->seams.choose_open_file = [&path](const QString&, const QString&) { return path; };
        const QPoint at = ViewPos(20030, row);
        const int tick = state->GetXAxis()->SceneXToTick(view->mapToScene(at).x());

        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QStringLiteral("导入MIDI")), test::kViewWaitMs,
                                 "QMenu");
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);

        QVERIFY(menu.Answered());
        QCOMPARE(menu.Entries(), entries);
        QVERIFY(!menu.DisabledEntries().contains(QStringLiteral("导入MIDI")));
        QVERIFY(!menu.DisabledEntries().contains(QStringLiteral("导入音频")));
        QCOMPARE(dialogs_run, 1);
        QCOMPARE(ImportedAt(tick), placed);
        CheckOneImportStep(before);
    }

    // A MIDI file dragged over the view and dropped (real drag events on the
    // viewport; the suffix in capitals): imported at the drop's row and
    // snapped tick, into the singing track there and the rows below, or
    // below the last track into new tracks, whatever the number of tracks
    // (the track limit is the file dialog's). On an audio row it is left
    // alone.
    void aDroppedMidiFileImportsAtTheDropRowAndTick_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("placed");
        QTest::newRow("below the last track") << 3 << false << QStringList{"3:甲", "4:乙", "5:丙"};
        QTest::newRow("singing row") << 1 << false << QStringList{"1:甲", "3:乙", "4:丙"};
        QTest::newRow("audio row") << 2 << false << QStringList{};
        QTest::newRow("singing row of a full work")
            << 0 << true << QStringList{"0:甲", "1:乙", QString("%1:丙").arg(TrackImports::kMaxMidiImportTracks)};
    }

    void aDroppedMidiFileImportsAtTheDropRowAndTick() {
        QFETCH(int, row);
        QFETCH(bool, full);
        QFETCH(QStringList, placed);
        const QString path = WriteMidi(QStringLiteral("DROPPED.MID"), ThreeVoices());
        while (full && work->GetTrackCount() < TrackImports::kMaxMidiImportTracks) {
            work->AddTrack(std::make_shared<AudioTrack>());
        }
        const QByteArray before = Bytes();
        AnswerDialogs({});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = ViewPos(20030, row);
        const double scene_x = view->mapToScene(at).x();
        const int tick = state->GetXAxis()->SceneXToSnappedTick(scene_x);
        // The snap is what tells the drop's tick from the menu's.
        QVERIFY(tick != state->GetXAxis()->SceneXToTick(scene_x));

        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(scene->GetDropKind(), int(TrackScene::kDropMidi));
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QCOMPARE(scene->GetDropTick(), tick);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        QCOMPARE(scene->GetDropKind(), int(TrackScene::kDropNone));
        // The import runs once the drop has returned.
        QCOMPARE(dialogs_run, 0);
        QCoreApplication::sendPostedEvents(state, QEvent::MetaCall);

        QCOMPARE(ImportedAt(tick), placed);
        if (placed.isEmpty()) {
            QCOMPARE(dialogs_run, 0);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(dialogs_run, 1);
        CheckOneImportStep(before);
    }

    // The editor window's import entry raises AudioControl::ImportMidi:
    // playback is paused before the file dialog opens, and the file goes
    // into new tracks from the song's start.
    void theImportEntryPausesThenImportsFromTheStart() {
        const QString path = WriteMidi(QStringLiteral("entry.mid"), ThreeVoices());
        const QByteArray before = Bytes();
        AnswerDialogs({});
        QSignalSpy paused(AudioControl::GetInstance(), &AudioControl::ForcePause);
        qsizetype paused_when_asked = -1;
        state->seams.choose_open_file = [&](const QString&, const QString&) {
            paused_when_asked = paused.count();
            return path;
        };

        emit AudioControl::GetInstance()->ImportMidi();

        QCOMPARE(paused_when_asked, 1);
        QCOMPARE(paused.count(), 1);
        QCOMPARE(ImportedAt(0), QStringList({"3:甲", "4:乙", "5:丙"}));
        CheckOneImportStep(before);
    }

    // A named conductor track (a name and no notes) before an unnamed and
    // a named voice track: the real import dialog offers each pattern under
    // its own track's name, and the new tracks and patterns take them.
    void aNamedConductorTrackLeavesTheNamesWithTheirTracks() {
        const QString path = WriteMidi(
            QStringLiteral("conductor.mid"),
            test::MidiOf(480, {QStringLiteral("v0 ff 03 06 \"指挥\" v960 ff 51 03 t500 v0 ff 2f 00"),
                               QStringLiteral("v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00"),
                               QStringLiteral("v0 ff 03 03 \"乙\" v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 80 3e 40 "
                                              "v0 ff 2f 00")}));
        QStringList offered;
        state->seams.run_dialog = [&offered](QDialog* dialog) {
            test::ModalAnswerer confirm(
                [&offered](QWidget* modal) {
                    auto* list = modal->findChild<QListWidget*>(QStringLiteral("list_view"));
                    for (int row = 0; list && row < list->count(); ++row) {
                        auto* item = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(row)));
                        offered << item->Track()->GetName() + QLatin1Char(':') + item->Track()->GetNoteCount();
                    }
                    Click(modal->findChild<QPushButton*>(QStringLiteral("post_bt")));
                },
                test::kViewWaitMs, "vynoa::ImportMidiDialog");
            dialog->exec();
            QVERIFY(confirm.Answered());
        };

        state->HandleMidiImport(path, {}, 0);

        QCOMPARE(offered, QStringList({"未命名:1", "乙:2"}));
        QCOMPARE(work->GetTrackCount(), 5);
        QCOMPARE(work->GetTrack(3)->GetName(), QStringLiteral("未命名"));
        QCOMPARE(work->GetTrack(4)->GetName(), QStringLiteral("乙"));
        QCOMPARE(OnlyPattern(3)->GetNoteCount(), 1);
        QCOMPARE(OnlyPattern(4)->GetName(), QStringLiteral("乙"));
        QCOMPARE(OnlyPattern(4)->GetNoteCount(), 2);
    }

    // The real file dialog, answered as a user would, then the real import
    // dialog run modally and confirmed.
    void theRealDialogsImport() {
        const QString path = WriteMidi(QStringLiteral("real.mid"), ThreeVoices());
        state->seams.run_dialog = [](QDialog* dialog) {
            test::ModalAnswerer confirm(
                [](QWidget* modal) { Click(modal->findChild<QPushButton*>(QStringLiteral("post_bt"))); },
                test::kViewWaitMs, "vynoa::ImportMidiDialog");
            dialog->exec();
            QVERIFY(confirm.Answered());
        };
        test::ModalAnswerer choose(test::ModalAnswerer::ChooseFile(path), test::kViewWaitMs, "QFileDialog");
        state->ImportMidiForFileSelectDialog({}, 0);
        QVERIFY(choose.Answered());
        QCOMPARE(stack->count(), 1);
        QCOMPARE(work->GetTrackCount(), 6);
    }
};

QTEST_MAIN(TestTrackMidiImport)
#include "test_track_midi_import.moc"
