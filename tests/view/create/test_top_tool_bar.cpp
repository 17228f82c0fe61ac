// The top toolbar in a plain test window, against the real transport and
// audio bridge on the null device, the fake rendering provider on its own
// thread and a fixture work (4/4 for two bars, then 6/8; C major, then G
// major; one singing pattern whose fragment entries the cases mark rendered
// or not): the read-outs, the decisions that start or hold the engine, the
// rendering replies, the buttons and Space, the master meter, the seek
// fields, the dock switches, the controls' accessible names, and the export
// roads through recording stand-ins, into the real dialogs and the MIDI
// writer off the UI thread.
#include <QtTest>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QUndoStack>

#include <algorithm>
#include <memory>

#include "audio/AudioContext.h"
#include "audio/MetronomeNode.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/module/CreateModuleService.h"
#include "models/module/TopBarModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/support/RenderingWorks.h"
#include "support/SyncCallLog.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/SidewaysScrollArea.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/common/VnSmLoading.h"
#include "view/common/VnToast.h"
#include "view/create/TopBarExport.h"
#include "view/create/TopBarPresenter.h"
#include "view/create/TopToolBar.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ScaledChild.h"
#include "view/support/ToastReader.h"
#include "view/support/TopBarWindow.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/VolumeSetWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;
using namespace vynoa::test;
using Fake = FakeRenderingProvider;

namespace {

// 120 BPM: 960 ticks a second. Bars 0 and 1 in 4/4 (1920 ticks), from bar
// 2 (tick 3840) 6/8 (1440 ticks a bar, 240 a beat).
constexpr int kSixEightTick = 3840;
// The fixture pattern: ticks 0 ... 3840, seconds 0 ... 4.
constexpr int kPatternTicks = 3840;
// Its fragment entries: 0 ... 2 s and 2 ... 4 s.
constexpr quint64 kFirstFragment = 11;
// The two ids are the keys MarkFragments() stores the entries under and also the user data a
// posted reply carries, so a case that posts a reply must use the same id to reach the entry it
// checks.
constexpr quint64 kSecondFragment = 12;

}  // namespace

// The transport, the audio bridge, the account and the module services are singletons shared by
// the cases, while the work and the window are built afresh in init() before each row. What a case
// leaves in a singleton is therefore undone in tidyUp() or set again in init(): the position, the
// play intent, the metronome, the recorded calls.
class TestTopToolBar : public test::ViewTestCase {
    Q_OBJECT

    PlaybackHub hub_;
    // Borrowed from hub_, which hands it out in initTestCase(). It runs on its own thread, so a
    // case calls Drain() before it reads a count or a parameter; without it a call still on its
    // way would be missed.
    Fake* rendering_ = nullptr;
    // Two states of the transport are kept apart throughout: is_play() is the intent, what the
    // play button shows, and IsPlaying() is the engine really running. Intent on with the engine
    // stopped is the wait for a fragment still to be rendered.
    AudioControl* control_ = nullptr;
    std::unique_ptr<FixtureWork> fixture_;
    std::shared_ptr<Work> work_;
    std::shared_ptr<SingPattern> pattern_;
    TopBarWindow rig_;
    // Points into the window rig_ holds and is null while there is none. tidyUp() relies on that,
    // so a case that closes the window itself must set it to null as well.
    TopToolBar* bar_ = nullptr;
    QLineEdit* text_field_ = nullptr;  // another text field of the window

    // The lookups go by object name at each call instead of keeping pointers, so they find the
    // controls of the window built last, also after a case has called BuildWindow() a second time.
    QPushButton* Button(const char* name) { return rig_.Child<QPushButton>(name); }
    QTimeEdit* TimeField() { return rig_.Child<QTimeEdit>("time_control_"); }
    QTimeEdit* BeatField() { return rig_.Child<QTimeEdit>("beat_control"); }
    VnSmLoading* Indicator() { return rig_.Child<VnSmLoading>("ai_loading_btn"); }

    // Refreshes the pointers into the window. init() calls it for each row;
    // chatButtonOnlyWithChatPartners calls it again, since the bar has to be built after the
    // account's chat partners have changed.
    void BuildWindow() {
        QVERIFY(rig_.Build());
        bar_ = rig_.Bar();
        text_field_ = rig_.TextField();
    }

    // Writes both entries anew under their ids, so a case can call it again to change its mind.
    // They meet at 2.0 s: the cases that seek to 2.5 s depend on second_done, the one at 0.5 s on
    // first_done.
    void MarkFragments(bool first_done, bool second_done) {
        pattern_->SetFragmentInfo(kFirstFragment, 0.0, 2.0, first_done);
        pattern_->SetFragmentInfo(kSecondFragment, 2.0, 4.0, second_done);
    }

    // The play intent off, the engine stopped, the wait indicator at rest
    // and switched on.
    void ResetTransport() {
        // Both calls are needed: Pause() stops the engine and SetPlayState(false) takes back the
        // intent. With the intent left on, a late rendering reply could start the engine again.
        control_->Pause();
        control_->SetPlayState(false);
        // The indicator's switch takes part in the decisions, not just in the look: with it off,
        // CheckStartPlay() starts the engine over a fragment that is not rendered, and
        // CheckCanPlay() does nothing (see startAndHold_data).
        Indicator()->SetLoadingEnabled(true);
        Indicator()->StopAnimation();
        // setChecked() emits toggled() but not clicked(), so this puts the button's look right
        // without counting as a press by the user.
        Button("play_or_pause_btn_")->setChecked(false);
    }

    // Types `digits` into one section of a time field.
    void TypeSection(QTimeEdit* field, QDateTimeEdit::Section section, const QString& digits) {
        // Selecting the section first makes the digits replace its text instead of being added to
        // it. In the beat field the sections are borrowed ones: the bar is the MSecSection and the
        // beat the SecondSection.
        field->setSelectedSection(section);
        QTest::keyClicks(field, digits);
    }

    // What the stand-ins of the export functions saw.
    struct ExportRecord {
        QList<QWidget*> audio_parents;
        // The -1 tells "the dialog was not asked for" from "asked for with no interrupt sent
        // before it", which would be 0.
        int interrupts_before_audio = -1;
        bool has_notes = true;
        int midi_asks = 0;
        QString midi_name;
        QString midi_folder;
        bool midi_answer = true;
        QStringList midi_paths;
        bool midi_written = true;
        QString midi_reason;
    };

    // The lambdas keep the bare pointer, so the record must outlive the functions. The cases
    // declare the record before the Scoped object, which makes the Scoped object go first at the
    // end of the case.
    TopBarExport::Functions Recording(ExportRecord* record) {
        TopBarExport::Functions functions;
        functions.open_audio_dialog = [this, record](QWidget* parent) {
            record->audio_parents.append(parent);
            rendering_->Drain();
            record->interrupts_before_audio = rendering_->Count(Fake::kInterrupt);
        };
        functions.has_exportable_notes = [record] { return record->has_notes; };
        functions.ask_midi_target = [record](QString* name, QString* folder) {
            // The name and the folder are filled in even when the answer is false, so the
            // "cancelled" row shows that the bar goes by the returned answer and not by whether it
            // got a name.
            ++record->midi_asks;
            *name = record->midi_name;
            *folder = record->midi_folder;
            return record->midi_answer;
        };
        functions.export_midi_file = [record](const QString& path, QObject*, TopBarExport::MidiDone done) {
            record->midi_paths.append(path);
            done(record->midi_written, record->midi_reason);
        };
        return functions;
    }

protected:
    // The order matters: the transport is put to rest while the bar's controls still exist, the
    // window goes before the work it shows, and the pointers to the work and its pattern are
    // dropped before the fixture that opened it.
    void tidyUp() override {
        // Null when the case has closed the window itself (refusedDigitTellsTheSongsRange).
        // ResetTransport() looks up the indicator and the play button in the window, so it must
        // not run then.
        if (bar_) {
            ResetTransport();
        }
        control_->StopMetronome();
        rig_.Close();
        bar_ = nullptr;
        pattern_.reset();
        work_.reset();
        fixture_.reset();
        // Drain before Clear: calls still under way are first let in and then forgotten. The other
        // way round they would arrive after the clearing and be counted in the next row.
        rendering_->Drain();
        rendering_->Clear();
    }

    // The reverse of initTestCase(): the engine, which was set up after the hub had started, is
    // released before the hub is.
    void tidyUpAtEnd() override {
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

private slots:
    void initTestCase() {
        QuietOffscreenWarnings();
        QVERIFY(LoadPhoneTables());
        rendering_ = hub_.Start();
        QVERIFY(rendering_);
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        control_ = AudioControl::GetInstance();
        // A toast has to be still up when ShownToast() reads it, also after a slow wait. The price
        // is that one toast would be mistaken for the next, so cases that look for two in a row
        // call CloseShownToast() between them.
        VnToast::GetInstance()->SetShowTime(60000);
    }

    void init() {
        // The song is 120 s long: 120 x 960 = 115200 ticks at 960 ticks a second. The expected
        // ranges and ends of the seek field cases are worked out from this length.
        auto work = MakeBlankWork(120 * 960);
        // Bars count from 0 here and from 1 in the read-outs, so mark 2 is the bar shown as "003",
        // which starts at 2 x 1920 = 3840 ticks or 4 s.
        QVERIFY(work->AddBeat(2, 6, 8));
        QVERIFY(work->AddTone(2, QStringLiteral("G大调")));
        auto track = AddSingTrack(*work, QStringLiteral("#EC8E59"), {{0, kPatternTicks}});
        auto note = std::make_shared<Note>(0, 960, 60);
        note->SetLyric(QStringLiteral("啦"));
        note->SetPronouncing(QStringLiteral("la"));
        // This one note is what the lyric editor case opens; without it the piano roll would have
        // no item to double-click.
        std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first())->AddNote(note);
        fixture_ = std::make_unique<FixtureWork>();
        work_ = fixture_->Open(work);
        QVERIFY2(work_, qPrintable(fixture_->Error()));
        // Read back from the work that Open() returned, which is the one the cases go on to use,
        // so marks set through pattern_ and replies sent with its id mean the same pattern.
        pattern_ = work_->GetAllSingPatterns().value(0);
        QVERIFY(pattern_);
        MarkFragments(true, true);
        // The transport is shared and keeps the position of the row before, so it is put back
        // before the window is built and reads it.
        control_->Seek(0.0);
        BuildWindow();
        ResetTransport();
        // Opening the work, seeking and building the window may have sent calls of their own. They
        // are let in and forgotten here, so that a case can expect exact counts such as one
        // interrupt.
        rendering_->Drain();
        rendering_->Clear();
    }

    // ---- Read-outs ----

    void refreshTime_data() {
        // Bars are shown from 1 and beats from 0. A second is 960 ticks, so 1.5 s is tick 1440,
        // three beats of 480 into bar 1: "001 | 03". In 6/8 a beat is 240 ticks: 7.75 s is tick
        // 7440, 3600 past bar 3, thus two bars of 1440 and three beats, "005 | 03".
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("bar_beat");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("key");
        QTest::newRow("song start") << 0.0 << "00:00:000" << "001 | 00" << " 4/4 " << "C大调";
        QTest::newRow("fourth beat of bar 1") << 1.5 << "00:01:500" << "001 | 03" << " 4/4 " << "C大调";
        // 2.9994 s would round to 3.000 s; cut off, it reads 2:999. The beat agrees: tick 2879.4
        // is 959.4 past the start of bar 2, just short of two beats of 480, so beat 1 is shown.
        QTest::newRow("bar 2, milliseconds truncated") << 2.9994 << "00:02:999" << "002 | 01" << " 4/4 " << "C大调";
        QTest::newRow("6/8 from bar 3") << 4.0 << "00:04:000" << "003 | 00" << " 6/8 " << "G大调";
        QTest::newRow("second eighth of bar 3") << 4.25 << "00:04:250" << "003 | 01" << " 6/8 " << "G大调";
        QTest::newRow("fourth eighth of bar 5") << 7.75 << "00:07:750" << "005 | 03" << " 6/8 " << "G大调";
        // 83.456 s is tick 80117.76, which is 76277.76 past bar 3. That holds 52 bars of 1440,
        // giving bar 55, and the remaining 1397.76 ticks hold five whole beats of 240.
        QTest::newRow("past a minute") << 83.456 << "01:23:456" << "055 | 05" << " 6/8 " << "G大调";
    }
    void refreshTime() {
        QFETCH(double, seconds);
        QFETCH(QString, time);
        QFETCH(QString, bar_beat);
        QFETCH(QString, signature);
        QFETCH(QString, key);
        // The fields are compared right after the seek with no event loop between, so the
        // read-outs must be brought up to date within the call itself.
        control_->Seek(seconds);
        QCOMPARE(TimeField()->text(), time);
        QCOMPARE(BeatField()->text(), bar_beat);
        QCOMPARE(rig_.Child<QLineEdit>("beat_edit")->displayText(), signature);
        QCOMPARE(rig_.Child<QLabel>("tone_edit")->text(), key);
        QCOMPARE(rig_.Child<QLineEdit>("bpm_edit")->text(), QStringLiteral("120.0"));
    }

    void songFieldsAndPlayState() {
        auto* bpm = rig_.Child<QLineEdit>("bpm_edit");
        QVERIFY(bpm->isEnabled());
        QVERIFY(!bpm->isReadOnly());
        // A second tempo mark: the tempo in force is shown, the field is
        // read-only.
        QVERIFY(work_->AddTempo(9600, 97.5f));
        // The mark at tick 9600 lies at 10 s. From there a second is no longer 960 ticks, so the
        // time is taken from the work and not worked out by hand; ten ticks past the mark put the
        // position clearly under the new tempo.
        control_->Seek(work_->TickToTime(9600 + 10));
        QCOMPARE(bpm->text(), QStringLiteral("97.5"));
        QVERIFY(bpm->isReadOnly());
        control_->Seek(1.0);
        QCOMPARE(bpm->text(), QStringLiteral("120.0"));
        // Still read-only although the position is back under the first tempo: what locks the
        // field is that the song has a second mark, not which of the two is in force.
        QVERIFY(bpm->isReadOnly());

        // A two-digit numerator has no blank; the key name as it is.
        QVERIFY(work_->ModifyBeat(1, 12, 8));
        QVERIFY(work_->ModifyTone(1, QStringLiteral("降E大调")));
        control_->Seek(5.0);
        QCOMPARE(rig_.Child<QLineEdit>("beat_edit")->displayText(), QStringLiteral("12/8 "));
        QCOMPARE(rig_.Child<QLabel>("tone_edit")->text(), QStringLiteral("降E大调"));

        // The seek fields are locked while playing.
        control_->SetPlayState(true);
        QVERIFY(!TimeField()->isEnabled());
        QVERIFY(!BeatField()->isEnabled());
        control_->SetPlayState(false);
        QVERIFY(TimeField()->isEnabled());
        QVERIFY(BeatField()->isEnabled());
    }

    void unshowableValuesKeepTheFields() {
        // Bar 1000 in 6/8 and 24 hours are beyond the fields.
        work_->SetDuration(24 * 3600 * 960 + 9600);
        // BarToTick() counts from 0, so 998 is the bar shown as 999, at 3840 + 996 x 1440 =
        // 1438080 ticks. The next bar would need a fourth digit, and the field keeps the text it
        // had.
        const double bar_999 = work_->TickToTime(work_->BarToTick(998));
        control_->Seek(bar_999);
        QCOMPARE(BeatField()->text(), QStringLiteral("999 | 00"));
        control_->Seek(work_->TickToTime(work_->BarToTick(999)));
        QCOMPARE(BeatField()->text(), QStringLiteral("999 | 00"));
        control_->Seek(3599.5);
        QCOMPARE(TimeField()->text(), QStringLiteral("59:59:500"));
        // A QTime ends before 24 hours, so this position has no value to show. The song was made
        // 10 s longer than 24 hours above, which keeps this second inside it.
        control_->Seek(24 * 3600 + 1.0);
        QCOMPARE(TimeField()->text(), QStringLiteral("59:59:500"));
        // An hour and a bit shows its minutes and seconds.
        control_->Seek(3600 + 62.25);
        QCOMPARE(TimeField()->text(), QStringLiteral("01:02:250"));
    }

    // ---- Starting and holding the engine ----

    void startAndHold_data() {
        // The rows spell out two rules. CheckStartPlay() acts when the intent is on: it starts the
        // engine if the position is rendered or the indicator is off, and otherwise shows the
        // wait. CheckCanPlay() needs the intent and the indicator on: it starts a stopped engine
        // over a rendered position, pauses a running one over a position not rendered, and leaves
        // the other pairs alone.
        QTest::addColumn<bool>("can_play");  // CheckCanPlay, else CheckStartPlay
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<bool>("is_play");
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<bool>("engine");
        QTest::addColumn<bool>("engine_after");
        QTest::addColumn<bool>("animating_after");
        // CheckStartPlay (a pass ended).
        QTest::newRow("start: not playing -> nothing") << false << true << false << true << false << false << false;
        QTest::newRow("start: rendered -> Play") << false << true << true << true << false << true << false;
        QTest::newRow("start: not rendered -> wait") << false << true << true << false << false << false << true;
        QTest::newRow("start: indicator off, not rendered -> Play") << false << false << true << false << false << true
                                                                   << false;
        QTest::newRow("start: not playing, not rendered -> nothing")
            << false << true << false << false << false << false << false;
        // CheckCanPlay (position moved, fragment done).
        QTest::newRow("can: rendered, engine stopped -> Play") << true << true << true << true << false << true << false;
        QTest::newRow("can: not rendered, engine running -> Pause and wait")
            << true << true << true << false << true << false << true;
        QTest::newRow("can: rendered, engine running -> nothing") << true << true << true << true << true << true << false;
        QTest::newRow("can: not rendered, engine stopped -> nothing")
            << true << true << true << false << false << false << false;
        QTest::newRow("can: indicator off, not rendered, running -> nothing")
            << true << false << true << false << true << true << false;
        QTest::newRow("can: indicator off, rendered, stopped -> nothing")
            << true << false << true << true << false << false << false;
        QTest::newRow("can: not playing, rendered, stopped -> nothing")
            << true << true << false << true << false << false << false;
        QTest::newRow("can: not playing, not rendered, running -> nothing")
            << true << true << false << false << true << true << false;
    }
    void startAndHold() {
        QFETCH(bool, can_play);
        QFETCH(bool, indicator);
        QFETCH(bool, is_play);
        QFETCH(bool, rendered);
        QFETCH(bool, engine);
        QFETCH(bool, engine_after);
        QFETCH(bool, animating_after);
        // 2.5 s lies in the second fragment, the one the row's "rendered" column marks. The first
        // stays done, so a check that looked at the wrong fragment would fail the rows with
        // "rendered" off.
        control_->Seek(2.5);
        MarkFragments(true, rendered);
        Indicator()->SetLoadingEnabled(indicator);
        control_->SetPlayState(is_play);
        // The engine is set after the intent and apart from it, so a row can pair a running engine
        // with the intent off. The comparison below makes sure the pair really stands before the
        // decision is called for.
        engine ? control_->Play() : control_->Pause();
        QCOMPARE(control_->IsPlaying(), engine);
        auto* view = qobject_cast<TopBarContract::ViewInterface*>(bar_);
        QVERIFY(view);
        can_play ? view->CheckCanPlay() : view->CheckStartPlay();
        QCOMPARE(control_->IsPlaying(), engine_after);
        QCOMPARE(Indicator()->IsAnimating(), animating_after);
        // Neither decision may touch the intent: holding the engine for a fragment must leave the
        // play button pressed, or the playing would not go on by itself once the fragment is done.
        QCOMPARE(control_->is_play(), is_play);
    }

    // ---- Rendering replies ----

    void singingFragmentReplies_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("pattern still there") << false;
        QTest::newRow("pattern deleted") << true;
    }
    void singingFragmentReplies() {
        QFETCH(bool, deleted);
        // Waiting at 2.5 s for the second fragment.
        control_->Seek(2.5);
        MarkFragments(true, false);
        control_->SetPlayState(true);
        // The intent is on, yet the engine stands still over the missing fragment. Without this
        // check the wait further down could be met by an engine that had been running all along.
        QVERIFY(!control_->IsPlaying());
        WorkRenderingResponseEvent reply(WorkRenderingResponseEvent::kSingingFragmentDone);
        reply.SetPatternKey(pattern_->GetPatternId());
        reply.SetUserData(kSecondFragment);
        // The pattern leaves the work before the reply is posted, as when the user deletes it
        // while it is being rendered. pattern_ still holds the object, so its entries can be read
        // afterwards.
        if (deleted) {
            auto track = std::dynamic_pointer_cast<SingTrack>(work_->GetSingTracks().value(0));
            QVERIFY(track && track->RemovePattern(pattern_));
        }
        rendering_->Post(reply);
        // Either way the wait is over: the fragment is marked, or the
        // deleted pattern no longer holds the position.
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPlaying(), kPlaybackWaitMs);
        // For a deleted pattern the entry must stay as it was: the reply's key no longer leads to
        // a pattern of the work, so there is nothing to mark, although the engine starts in both
        // rows.
        QCOMPARE(pattern_->GetFragmentInfos().value(kSecondFragment).done, !deleted);
        QVERIFY(!Indicator()->IsAnimating());
    }

    void anotherPatternsReplyMarksNothing() {
        control_->Seek(2.5);
        MarkFragments(true, false);
        WorkRenderingResponseEvent reply(WorkRenderingResponseEvent::kSingingFragmentDone);
        PatternID other = pattern_->GetPatternId();
        // The key differs in this one part, and the fragment id below is one pattern_ does have.
        // Matching replies by the fragment id alone would therefore mark the wrong pattern and
        // fail the case.
        other.pattern_ptr_id += 1000;
        reply.SetPatternKey(other);
        reply.SetUserData(kSecondFragment);
        // The case expects that nothing happens, so it needs a sign that the reply has come
        // through: the provider's signal is waited for, and the events still queued are run before
        // the entry is read.
        QSignalSpy replies(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering);
        rendering_->Post(reply);
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kPlaybackWaitMs);
        QCoreApplication::processEvents();
        QVERIFY(!pattern_->GetFragmentInfos().value(kSecondFragment).done);
    }

    void failureReplies_data() {
        QTest::addColumn<bool>("playing");
        QTest::newRow("while playing") << true;
        QTest::newRow("while paused") << false;
    }
    void failureReplies() {
        QFETCH(bool, playing);
        auto* play = Button("play_or_pause_btn_");
        if (playing) {
            QTest::mouseClick(play, Qt::LeftButton);
            QVERIFY(control_->is_play());
            // The click sets the intent and asks for a pass, but the engine waits for that pass.
            // It is started by hand here, so that the failure has a running engine to stop.
            control_->Play();
        }
        WorkRenderingResponseEvent reply(WorkRenderingResponseEvent::kFailed);
        reply.SetUserText(QStringLiteral("合成服务出错了"));
        rendering_->Post(reply);
        // The reply comes from the provider's thread, so the toast has to be waited for. The
        // paused row wants it too: a failure is told whether or not the song plays, and the states
        // checked below are then simply unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(ShownToast(), QStringLiteral("合成服务出错了"), kPlaybackWaitMs);
        QVERIFY(!control_->is_play());
        QVERIFY(!control_->IsPlaying());
        QVERIFY(!play->isChecked());
    }

    void otherRepliesChangeNothing() {
        control_->Seek(2.5);
        MarkFragments(true, false);
        control_->SetPlayState(true);
        QSignalSpy replies(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering);
        // The replies carry the right pattern, the right fragment and a text, so nothing but their
        // type can keep the bar from marking the fragment, starting the engine or showing a toast.
        // The wait for four replies makes sure each has arrived.
        for (const int type : {WorkRenderingResponseEvent::kPassStarted, WorkRenderingResponseEvent::kInterrupted,
                               WorkRenderingResponseEvent::kAllSingingDone, WorkRenderingResponseEvent::kFailureNotice}) {
            WorkRenderingResponseEvent reply(type);
            reply.SetPatternKey(pattern_->GetPatternId());
            reply.SetUserData(kSecondFragment);
            reply.SetUserText(QStringLiteral("通知"));
            rendering_->Post(reply);
        }
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 4, kPlaybackWaitMs);
        QCoreApplication::processEvents();
        QVERIFY(!pattern_->GetFragmentInfos().value(kSecondFragment).done);
        QVERIFY(control_->is_play());
        QVERIFY(!control_->IsPlaying());
        QVERIFY(!Indicator()->IsAnimating());
        QCOMPARE(ShownToast(), QString());
    }

    // ---- Buttons ----

    void playStartsFromPositionOrFlag_data() {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<double>("expected");
        QTest::newRow("without the flag: where the playhead is") << false << 3.0;
        QTest::newRow("with the flag: the last start") << true << 1.0;
    }
    void playStartsFromPositionOrFlag() {
        QFETCH(bool, flag);
        QFETCH(double, expected);
        if (flag) {
            QTest::mouseClick(Button("flag_btn_"), Qt::LeftButton);
            QVERIFY(work_->IsLastPlay());
        }
        // The play head and the remembered start are set to different places, 3.0 and 1.0 s, so
        // the position after the click tells which of the two the bar has used.
        control_->Seek(3.0);
        control_->set_seek_pos(1.0);
        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        QCOMPARE(control_->play_pos(), expected);
        QVERIFY(control_->is_play());
        rendering_->Drain();
        QCOMPARE(rendering_->Count(Fake::kSinging), 1);
        // The renderer has to be told the same place as the transport. With the flag on, a seek
        // sent from the old 3.0 s would have the pass begin elsewhere than the playing.
        QCOMPARE(rendering_->Last(Fake::kSeek).params.value("play_pos").toDouble(), expected);
        // The pass ends with the position rendered: the engine starts.
        QTRY_VERIFY_WITH_TIMEOUT(control_->IsPlaying(), kPlaybackWaitMs);
        // A second click pauses.
        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        QVERIFY(!control_->is_play());
        QVERIFY(!control_->IsPlaying());
    }

    void playWaitsForTheRenderedPosition() {
        MarkFragments(false, false);
        // 0.5 s lies in the first fragment, which is not done; neither is the second, so the pass
        // cannot end with the position rendered.
        control_->Seek(0.5);
        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        // The pass ends (reply 1) with the position not rendered: waiting.
        QTRY_VERIFY_WITH_TIMEOUT(Indicator()->IsAnimating(), kPlaybackWaitMs);
        QVERIFY(!control_->IsPlaying());
        QVERIFY(Button("play_or_pause_btn_")->isChecked());
        // The pause ends the wait.
        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        QVERIFY(!Indicator()->IsAnimating());
        QVERIFY(!control_->is_play());
    }

    // Stop acts when the intent is on. Pressed at rest it leaves the play head at 2.0 s, so a
    // position chosen by a seek is not lost; pressed while playing it goes to 0.0 and the play
    // button comes up.
    void stopReturnsToStartOnlyWhilePlaying() {
        control_->Seek(2.0);
        QTest::mouseClick(Button("stop_btn_"), Qt::LeftButton);
        QCOMPARE(control_->play_pos(), 2.0);
        QVERIFY(!control_->is_play());

        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        QVERIFY(control_->is_play());
        QTest::mouseClick(Button("stop_btn_"), Qt::LeftButton);
        QVERIFY(!control_->is_play());
        QVERIFY(!control_->IsPlaying());
        QCOMPARE(control_->play_pos(), 0.0);
        QVERIFY(!Button("play_or_pause_btn_")->isChecked());
        QCOMPARE(TimeField()->text(), QStringLiteral("00:00:000"));
    }

    void switchesReachTheTransport() {
        QSignalSpy state(control_, &AudioControl::StateChanged);
        QTest::mouseClick(Button("loop_btn_"), Qt::LeftButton);
        QVERIFY(work_->IsLoop());
        QTest::mouseClick(Button("flag_btn_"), Qt::LeftButton);
        QVERIFY(work_->IsLastPlay());
        // One signal for the loop click and one for the flag click. The click on the loop button
        // that follows and the metronome are not part of this count.
        QCOMPARE(state.size(), 2);
        QVERIFY(Button("loop_btn_")->isChecked());
        QTest::mouseClick(Button("loop_btn_"), Qt::LeftButton);
        QVERIFY(!work_->IsLoop());
        QVERIFY(!Button("loop_btn_")->isChecked());

        // The metronome's state is read from the audio node itself and not from the button, so the
        // clicks are followed as far as the engine.
        auto* metronome = dynamic_cast<audio::MetronomeNode*>(audio::AudioContext::getInstance()->getMetronome());
        QVERIFY(metronome);
        QTest::mouseClick(Button("metronome_btn"), Qt::LeftButton);
        QVERIFY(metronome->isEnabled());
        QTest::mouseClick(Button("metronome_btn"), Qt::LeftButton);
        QVERIFY(!metronome->isEnabled());

        // The switches follow the work when the state changes elsewhere.
        work_->SetLoop(true);
        // The flag was set on the work directly, past the transport, so the bar is told by this
        // call and reads the flag again.
        control_->NotifyStateChanged();
        QVERIFY(Button("loop_btn_")->isChecked());
    }

    void spacePlaysUnlessATextFieldHasTheFocus() {
        rig_.Window()->setFocus();
        QTest::keyClick(rig_.Window(), Qt::Key_Space);
        QVERIFY(control_->is_play());
        QTest::keyClick(rig_.Window(), Qt::Key_Space);
        QVERIFY(!control_->is_play());

        text_field_->setFocus();
        QVERIFY(text_field_->hasFocus());
        // A letter on each side makes the blank visible in the result: a Space taken as the play
        // key would leave "ab" and turn the intent on.
        QTest::keyClick(text_field_, Qt::Key_A);
        QTest::keyClick(text_field_, Qt::Key_Space);
        QTest::keyClick(text_field_, Qt::Key_B);
        QCOMPARE(text_field_->text(), QStringLiteral("a b"));
        QVERIFY(!control_->is_play());

        TimeField()->setFocus();
        QVERIFY(TimeField()->hasFocus());
        // A seek field is no place for a blank, yet it holds the focus for typing. Space there
        // must neither play nor commit and leave the field.
        QTest::keyClick(TimeField(), Qt::Key_Space);
        QVERIFY(!control_->is_play());
        QVERIFY(TimeField()->hasFocus());
    }

    void spaceInTheLyricEditorTypesABlank() {
        // The piano roll in the toolbar's window; its lyric editor lives in
        // the scene, behind the view's focus.
        auto* state = new PianoState(rig_.Window());
        auto* piano = new PianoWidget(state, rig_.Window());
        rig_.Window()->layout()->addWidget(piano);
        rig_.Window()->setFixedSize(1200, 600);
        // The piano roll's edits go to this stack through the seam instead of to the program's
        // undo service. The lambda refers to the local stack, so the state is deleted at the end
        // of the case, before the stack goes.
        QUndoStack stack;
        state->seams.push_command = [&stack](QUndoCommand* command) { stack.push(command); };
        state->SwitchPattern(std::dynamic_pointer_cast<SingTrack>(work_->GetSingTracks().first()), pattern_);
        QTRY_VERIFY(piano->isVisible() && piano->height() > 300);
        SingNoteItem* item = state->SortedNoteItems().value(0);
        QVERIFY(item);
        const QRectF body = item->BodyRect();
        // The point is chosen in the item's own coordinates, 60 % along the note's body and
        // halfway down, then mapped to the scene and on to the view, so it hits the note at
        // whatever scroll or zoom the roll opens with.
        DoubleClick(piano->viewport(), piano->mapFromScene(item->mapToScene(
                                           QPointF(body.left() + body.width() * 0.6, body.center().y()))));
        EditWordManager* words = EditWordManager::GetInstance();
        QVERIFY(words->IsEditMode());
        QLineEdit* editor = words->Editor();
        QVERIFY(editor->hasFocus());
        editor->selectAll();
        // The keys go to the application's focus widget, as a keyboard's do, and not straight to
        // the editor. Sent to the editor itself they would go round the place where Space could be
        // taken for the play key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
        QCOMPARE(editor->text(), QStringLiteral("a b"));
        QVERIFY(!control_->is_play());
        // The manager is a singleton and outlives the piano roll, so the editing is ended while
        // its view still exists. The view then goes before the state it was built on.
        words->SetEditMode(false);
        delete piano;
        delete state;
    }

    // ---- Master meter and tool tips ----

    void masterMeterTakesOnlyTheMasterLevels() {
        const int master = AudioBridge::GetInstance()->GetMasterNodeId();
        QVERIFY(master >= 0);
        VolumeSetWidget* fader = bar_->MasterFader();
        QVERIFY(fader);
        QCOMPARE(fader->parentWidget(), rig_.Child<QWidget>("mixer_level"));
        // Earlier rows played the fixture, so the meter may still show the
        // engine's last master level: start from silence.
        emit control_->RmsChanged(master, 0.0f, 0.0f);
        QCOMPARE(fader->RmsLeft(), 0.0f);
        // The levels of another node come over the same signal. They are sent once while the meter
        // is silent and once more after the master's, so that they neither show nor overwrite.
        emit control_->RmsChanged(master + 1, 0.9f, 0.8f);
        QCOMPARE(fader->RmsLeft(), 0.0f);
        emit control_->RmsChanged(master, 0.5f, 0.25f);
        QCOMPARE(fader->RmsLeft(), 0.5f);
        QCOMPARE(fader->RmsRight(), 0.25f);
        emit control_->RmsChanged(master + 1, 0.9f, 0.8f);
        QCOMPARE(fader->RmsLeft(), 0.5f);
    }

    void toolTips_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::newRow("play") << "play_or_pause_btn_" << "播放/暂停" << "空格";
        QTest::newRow("stop") << "stop_btn_" << "停止" << "";
        QTest::newRow("metronome") << "metronome_btn" << "节拍器" << "";
        QTest::newRow("loop") << "loop_btn_" << "循环" << "";
        QTest::newRow("flag") << "flag_btn_" << "上次播放位置" << "";
        QTest::newRow("indicator") << "ai_loading_btn" << "合成渲染loading" << "";
    }
    void toolTips() {
        QFETCH(QString, widget);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        auto* target = bar_->findChild<QWidget*>(widget);
        QVERIFY(target);
        // The search is held to direct children, and the count of one shows that building the bar
        // gives a control a single tip and not a second one on top.
        const auto tipers = target->findChildren<VNToolTiper*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(tipers.size(), 1);
        VNToolTip* tip = tipers.first()->Tip();
        QCOMPARE(tip->GetType(), 0);
        QCOMPARE(tip->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), title);
        QCOMPARE(tip->findChild<QLabel*>(QStringLiteral("textLabel"))->text(), hint);
    }

    // Every control of the bar is told apart on the accessibility bus: the
    // buttons by their tips' titles (the key hint describes), the fields by
    // what they hold.
    void accessibleNames_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("undo") << "undo_btn_" << "撤销" << "";
        QTest::newRow("redo") << "redo_btn_" << "恢复" << "";
        QTest::newRow("play") << "play_or_pause_btn_" << "播放/暂停" << "空格";
        QTest::newRow("stop") << "stop_btn_" << "停止" << "";
        QTest::newRow("loop") << "loop_btn_" << "循环" << "";
        QTest::newRow("flag") << "flag_btn_" << "上次播放位置" << "";
        QTest::newRow("metronome") << "metronome_btn" << "节拍器" << "";
        QTest::newRow("time") << "time_control_" << "时间" << "";
        QTest::newRow("position") << "beat_control" << "小节与拍" << "";
        QTest::newRow("tempo") << "bpm_edit" << "曲速" << "";
        QTest::newRow("time signature") << "beat_edit" << "拍号" << "";
        QTest::newRow("chat") << "chat_btn" << "聊天窗" << "";
    }
    void accessibleNames() {
        QFETCH(QString, widget);
        QFETCH(QString, name);
        QFETCH(QString, description);
        auto* target = bar_->findChild<QWidget*>(widget);
        QVERIFY(target);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(target);
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Name), name);
        // An empty description in a row means "not checked", not "must be empty": what such a
        // control reports as its description is left open.
        if (!description.isEmpty()) {
            QCOMPARE(shown->text(QAccessible::Description), description);
        }
    }

    // ---- Seek fields ----

    void seekFieldsCommit_data() {
        QTest::addColumn<bool>("bar_beat");
        QTest::addColumn<bool>("by_return");
        QTest::addColumn<QString>("first");   // minutes, or bar
        QTest::addColumn<QString>("second");  // seconds, or beat
        QTest::addColumn<QString>("third");   // milliseconds
        QTest::addColumn<double>("expected");
        // 5 x 60 + 30 + 0.25 = 330.25 s. The case starts from 3601 s, so an hour kept from the old
        // position would give 3930.25 s instead.
        QTest::newRow("time, Return") << false << true << "05" << "30" << "250" << 330.25;
        QTest::newRow("time, focus out") << false << false << "01" << "02" << "500" << 62.5;
        // Bar 2 beat 3 in 4/4: 1920 + 3 x 480 = 3360 ticks.
        QTest::newRow("bar | beat in 4/4, Return") << true << true << "002" << "03" << "" << 3.5;
        // Bar 4 in 6/8 starts at 3840 + 1440; beat 2: + 2 x 240 = 5760 ticks.
        QTest::newRow("bar | beat in 6/8, focus out") << true << false << "004" << "02" << "" << 6.0;
    }
    void seekFieldsCommit() {
        QFETCH(bool, bar_beat);
        QFETCH(bool, by_return);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(double, expected);
        // An hour in the field is ignored.
        work_->SetDuration(2 * 3600 * 960);
        // The song is made two hours long for this start at 1 h and 1 s. In the fixture's own 120
        // s the position would lie past the end.
        control_->Seek(3600.0 + 1.0);
        QTimeEdit* field = bar_beat ? BeatField() : TimeField();
        field->setFocus();
        QVERIFY(field->hasFocus());
        if (bar_beat) {
            // The bar is typed before the beat, in the order the field shows them: "002 | 03" has
            // the bar in its first section, although that is the milliseconds section of the
            // QTimeEdit.
            TypeSection(field, QDateTimeEdit::MSecSection, first);
            TypeSection(field, QDateTimeEdit::SecondSection, second);
        } else {
            TypeSection(field, QDateTimeEdit::MinuteSection, first);
            TypeSection(field, QDateTimeEdit::SecondSection, second);
            TypeSection(field, QDateTimeEdit::MSecSection, third);
        }
        // Typing alone moves nothing: the play head stands where it was until Return or the loss
        // of the focus commits what the sections hold.
        QCOMPARE(control_->play_pos(), 3601.0);
        if (by_return) {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            text_field_->setFocus();
        }
        QVERIFY(!field->hasFocus());
        QCOMPARE(control_->play_pos(), expected);
    }

    // What a seek field cannot reach is told and taken at the nearest: a
    // bar before the first or after the song's last, a beat past its bar's
    // (bar 1 is in 4/4: beats 0 to 3), a time past the song's end (120 s);
    // a key that is no digit is refused and told.
    void seekFieldsTellWhatTheyCannotReach_data() {
        QTest::addColumn<bool>("bar_beat");
        QTest::addColumn<QString>("first");   // minutes, or bar
        QTest::addColumn<QString>("second");  // seconds, or beat
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("toast");
        // Two bars in 4/4, then (115200 - 3840) / 1440 = 77 whole bars in 6/8 by integer division,
        // and one more for the cut bar at the song's end: bar 80. The toast's upper limit is built
        // from it.
        const int last_bar = 2 + (120 * 960 - kSixEightTick) / 1440 + 1;
        // Beats 0 to 3 exist in bar 1, so beat 5 is taken as beat 3: 3 x 480 = 1440 ticks, or 1.5
        // s.
        QTest::newRow("beat 5 of a 4/4 bar") << true << "001" << "05" << 1.5 << "数字调节范围为：0~3";
        QTest::newRow("bar 0") << true << "000" << "00" << 0.0 << QStringLiteral("数字调节范围为：1~%1").arg(last_bar);
        // The last bar, 6/8 from tick 3840, starts at 3840 + 77 x 1440 ticks.
        QTest::newRow("a bar past the song") << true << "999" << "00" << 119.5
                                             << QStringLiteral("数字调节范围为：1~%1").arg(last_bar);
        // 59 minutes are 3540 s in a song of 120 s. The play head goes to the very end, and the
        // toast gives the range as times in the field's own form.
        QTest::newRow("a time past the song") << false << "59" << "00" << 120.0
                                              << "时间调节范围为：00:00:000~02:00:000";
        QTest::newRow("a letter in the seconds") << false << "00" << "x" << 0.0 << "数字调节范围为：0~59";
    }
    void seekFieldsTellWhatTheyCannotReach() {
        QFETCH(bool, bar_beat);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, expected);
        QFETCH(QString, toast);
        control_->Seek(0.0);
        QTimeEdit* field = bar_beat ? BeatField() : TimeField();
        field->setFocus();
        QVERIFY(field->hasFocus());
        TypeSection(field, bar_beat ? QDateTimeEdit::MSecSection : QDateTimeEdit::MinuteSection, first);
        TypeSection(field, QDateTimeEdit::SecondSection, second);
        QTest::keyClick(field, Qt::Key_Return);
        // The field gives up the focus even when its value had to be corrected or a key was
        // refused: the user is told by the toast and not held in the field.
        QVERIFY(!field->hasFocus());
        QCOMPARE(control_->play_pos(), expected);
        QCOMPARE(ShownToast(), toast);
    }

    // A bar typed with fewer digits than the field shows is that bar ("3" is
    // bar 3, not 300 as a fraction of a second would be), whether Return
    // follows at once, Tab goes on to the beat first, or the focus leaves;
    // a bar left empty is told and the position stays. Bars 1 and 2 are in
    // 4/4 (1920 ticks), 6/8 (1440) from bar 3 (3840); 960 ticks a second.
    void shortBarTyped_data() {
        QTest::addColumn<double>("from");   // the position before
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("beat");  // typed after Tab; none: no Tab
        QTest::addColumn<int>("leave");     // Qt::Key_Return, or 0: focus out
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("toast");
        const int last_bar = 2 + (120 * 960 - kSixEightTick) / 1440 + 1;
        const QString range = QStringLiteral("数字调节范围为：1~%1").arg(last_bar);
        // The "leave" column is declared as int, and the test data check the type of what is
        // streamed in, so the key goes through an int instead of as a Qt::Key.
        const int enter = Qt::Key_Return;
        // From 1 s (bar 1, beat 2): an untouched beat is kept (bar 3, beat 2
        // in 6/8: 3840 + 480 ticks).
        QTest::newRow("3, Return") << 1.0 << "3" << QString() << enter << 4.5 << "";
        // The digit after Tab goes to the beat: bar 2 starts at tick 1920, and beat 3 adds 3 x
        // 480, giving 3360 ticks or 3.5 s.
        QTest::newRow("2, Tab, 3, Return") << 1.0 << "2" << "3" << enter << 3.5 << "";
        // Bar 12 is nine 6/8 bars past bar 3: 3840 + 12960 = 16800 ticks, and beat 1 adds 240,
        // giving 17040 ticks or 17.75 s.
        QTest::newRow("12, Tab, 1, focus out") << 1.0 << "12" << "1" << 0 << (3840 + 9 * 1440 + 240) / 960.0 << "";
        QTest::newRow("003, Return") << 1.0 << "003" << QString() << enter << 4.5 << "";
        QTest::newRow("bar left empty, Return") << 1.0 << "" << QString() << enter << 1.0 << range;
        QTest::newRow("bar left empty at bar 3, Return") << 4.5 << "" << QString() << enter << 4.5 << range;
    }
    void shortBarTyped() {
        QFETCH(double, from);
        QFETCH(QString, bar);
        QFETCH(QString, beat);
        QFETCH(int, leave);
        QFETCH(double, expected);
        QFETCH(QString, toast);
        control_->Seek(from);
        QTimeEdit* field = BeatField();
        field->setFocus();
        QVERIFY(field->hasFocus());
        field->setSelectedSection(QDateTimeEdit::MSecSection);
        if (bar.isEmpty()) {
            // The whole bar is selected at this point, so a single Backspace empties the section.
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, bar);
        }
        // Null and empty differ here: a row without a beat gives QString(), which is null, and
        // then Tab is not pressed at all.
        if (!beat.isNull()) {
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(field->hasFocus());
            // Tab inside the field must go from the bar to the beat and stay in the field; leaving
            // it would commit the bar alone and send the digits elsewhere.
            QCOMPARE(field->currentSection(), QDateTimeEdit::SecondSection);
            QTest::keyClicks(field, beat);
        }
        if (leave == Qt::Key_Return) {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            text_field_->setFocus();
        }
        QVERIFY(!field->hasFocus());
        QCOMPARE(control_->play_pos(), expected);
        if (!toast.isEmpty()) {
            QCOMPARE(ShownToast(), toast);
        }
    }

    // Digits start a new number in the section they are typed into,
    // however the field was reached: all of its text selected, a caret put
    // by a click (before, in or after the bar, in the beat), Tab from the
    // time field; a bar past the song is told as one before it is. From
    // 1 s (bar 1, beat 2); bar 3 beat 2 in 6/8 is 3840 + 480 ticks.
    void digitsStartANewNumber_data() {
        QTest::addColumn<QString>("reached");  // "all", "tab", or a click: "bar start", "bar end", "beat"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("toast");
        const int last_bar = 2 + (120 * 960 - kSixEightTick) / 1440 + 1;
        const QString range = QStringLiteral("数字调节范围为：1~%1").arg(last_bar);
        // Beat 2 of the last bar (6/8, from bar 3 at tick 3840).
        const double last_bar_beat_2 = (kSixEightTick + (last_bar - 3) * 1440 + 480) / 960.0;
        QTest::newRow("all selected, 3") << "all" << "3" << 4.5 << "";
        QTest::newRow("all selected, 12") << "all" << "12" << (3840 + 9 * 1440 + 480) / 960.0 << "";
        QTest::newRow("caret before the bar, 3") << "bar start" << "3" << 4.5 << "";
        QTest::newRow("caret after the bar, 3") << "bar end" << "3" << 4.5 << "";
        // The bar is left alone when the caret stands in the beat: bar 1, beat 1 is tick 480, or
        // 0.5 s.
        QTest::newRow("caret in the beat, 1") << "beat" << "1" << 0.5 << "";
        QTest::newRow("by Tab, 3") << "tab" << "3" << 4.5 << "";
        QTest::newRow("all selected, 999") << "all" << "999" << last_bar_beat_2 << range;
        QTest::newRow("caret after the bar, 999") << "bar end" << "999" << last_bar_beat_2 << range;
        // Bar 0 is taken as bar 1 and beat 2 is kept, which is the starting position of 1.0 s. The
        // play head looks untouched, so the toast is what shows that the typed bar was refused.
        QTest::newRow("by Tab, 0") << "tab" << "0" << 1.0 << range;
    }
    void digitsStartANewNumber() {
        QFETCH(QString, reached);
        QFETCH(QString, typed);
        QFETCH(double, expected);
        QFETCH(QString, toast);
        control_->Seek(1.0);
        QTimeEdit* field = BeatField();
        // QTimeEdit draws and edits its text in an inner line edit. The caret and the selection
        // are read there, and the clicks are aimed at it.
        auto* line = field->findChild<QLineEdit*>();
        QVERIFY(line);
        if (reached == QLatin1String("tab")) {
            // From the time field's last section.
            TimeField()->setFocus(Qt::TabFocusReason);
            TimeField()->setCurrentSection(QDateTimeEdit::MSecSection);
            // Tab in an earlier section would go on to the next one of the same field. From the
            // last it leaves the time field and has to arrive in the beat field, as checked below.
            QTest::keyClick(TimeField(), Qt::Key_Tab);
        } else if (reached == QLatin1String("all")) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(line->selectedText(), line->text());
        } else {
            // The caret where the click puts it: first at the start, the
            // bar's end (before the blank and the bar) or the beat's middle.
            const int at = reached == QLatin1String("bar start") ? 0
                           : reached == QLatin1String("bar end") ? 3
                                                                 : line->text().size() - 1;
            QPoint point;
            // Walks along the middle of the line pixel by pixel to the first place where a click
            // would put the caret at the wanted index, so no width of a font is assumed. isNull()
            // serves as "not found yet": y is half the height, so a point that was found is not
            // (0, 0).
            for (int x = 0; x < line->width() && point.isNull(); ++x) {
                if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == at) {
                    point = QPoint(x, line->height() / 2);
                }
            }
            QVERIFY(!point.isNull());
            QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, point);
            QVERIFY(field->hasFocus());
            QCOMPARE(line->cursorPosition(), at);
            // No selection may be left by the click, or the digits would replace the selected text
            // as in the other rows and the caret would not be tested.
            QVERIFY(!line->hasSelectedText());
        }
        QVERIFY(field->hasFocus());
        // Getting the focus into the field may have shown something. The old toast is closed, so
        // that the empty text after the typing speaks for the typed digits alone.
        test::CloseShownToast();
        QTest::keyClicks(field, typed);
        QCOMPARE(test::ShownToast(), QString());  // no digit refused
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->hasFocus());
        QCOMPARE(control_->play_pos(), expected);
        QCOMPARE(test::ShownToast(), toast);
    }

    // A digit the beat section cannot take (one past its length) is
    // refused and told with what the bar typed takes (bar 1 in 4/4, bar 3
    // in 6/8); the window closed over the field takes nothing.
    void refusedDigitTellsTheSongsRange_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("beat");
        QTest::addColumn<QString>("toast");
        QTest::newRow("a third beat digit in 4/4") << "1" << "123" << "数字调节范围为：0~3";
        QTest::newRow("a third beat digit in 6/8") << "3" << "123" << "数字调节范围为：0~5";
    }
    void refusedDigitTellsTheSongsRange() {
        QFETCH(QString, bar);
        QFETCH(QString, beat);
        QFETCH(QString, toast);
        control_->Seek(1.0);
        QTimeEdit* field = BeatField();
        field->setFocus(Qt::TabFocusReason);
        test::CloseShownToast();
        QTest::keyClicks(field, bar);
        QTest::keyClick(field, Qt::Key_Tab);
        // The section takes "12" and refuses the third digit. The play head is still in bar 1, so
        // the "0~5" of the second row can only come from the bar just typed, 3, which is in 6/8.
        QTest::keyClicks(field, beat);
        QCOMPARE(test::ShownToast(), toast);
        test::CloseShownToast();
        // Closing takes the focus from a field that holds a bar and a beat not yet committed. The
        // checks below want neither a seek nor a toast from it: the position is still 1.0 s.
        rig_.Close();
        // Tells tidyUp() that the window's controls are gone.
        bar_ = nullptr;
        QCOMPARE(test::ShownToast(), QString());
        QCOMPARE(control_->play_pos(), 1.0);
    }

    // A position typed into a seek field that moves the play head tells the
    // timeline views to show it; one that leaves it where it stood (Tab
    // passing through the field) does not.
    void typedPositionIsShown() {
        QSignalSpy shown(TopBarModuleService::GetInstance(), &TopBarModuleService::SnPlayPositionTyped);
        control_->Seek(1.0);
        QTimeEdit* field = BeatField();
        field->setFocus(Qt::TabFocusReason);
        // Return on an untouched field commits the position it already shows. The play head ends
        // where it stood, so the timeline views must not be made to scroll.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(control_->play_pos(), 1.0);
        QCOMPARE(shown.count(), 0);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QStringLiteral("40"));
        QTest::keyClick(field, Qt::Key_Return);
        // 3840 + 37 x 1440 + 480 = 57600 ticks, which is 60.0 s. Beat 2 is the one of the starting
        // position, kept because only the bar was typed.
        QCOMPARE(control_->play_pos(), (kSixEightTick + 37 * 1440 + 480) / 960.0);  // bar 40, beat 2
        QCOMPARE(shown.count(), 1);
        TimeField()->setFocus(Qt::TabFocusReason);
        // The play head is at 60 s, shown as 01:00:000, and the digits go to the first section.
        // Minutes 00 make it 0 s, a real move, so the signal comes a second time.
        QTest::keyClicks(TimeField(), QStringLiteral("00"));
        QTest::keyClick(TimeField(), Qt::Key_Return);
        QCOMPARE(shown.count(), 2);
    }

    // In a window narrower than the bar the middle is cut: arrows at its
    // ends say so (the one at an end it is scrolled to greyed) and scroll it
    // while pressed; each control Tab reaches there is scrolled wholly into
    // sight. Wide enough, the middle is whole and shows no arrow.
    void cutMiddleShowsItselfAndTheFocus() {
        auto* middle = rig_.Child<SidewaysScrollArea>("tool_middle_scroll");
        QVERIFY(middle);
        rig_.Window()->setFixedWidth(2000);
        // The layout follows the new width in its own time, so the cut state is waited for. The
        // arrows are looked at after it.
        QTRY_VERIFY_WITH_TIMEOUT(!middle->IsCut(), test::kViewWaitMs);
        QVERIFY(!middle->Arrow(false)->isVisible() && !middle->Arrow(true)->isVisible());
        rig_.Window()->setFixedWidth(900);
        QTRY_VERIFY_WITH_TIMEOUT(middle->IsCut(), test::kViewWaitMs);
        QAbstractButton* start = middle->Arrow(false);
        QAbstractButton* end = middle->Arrow(true);
        QTRY_VERIFY_WITH_TIMEOUT(start->isVisible() && end->isVisible(), test::kViewWaitMs);
        // The arrows must not take the focus, or Tab would stop at them on its way through the
        // controls and pressing one would pull the focus out of a seek field.
        QVERIFY(start->focusPolicy() == Qt::NoFocus && end->focusPolicy() == Qt::NoFocus);
        QVERIFY(!start->accessibleName().isEmpty() && !end->accessibleName().isEmpty());
        // Arrows beside the row, not over it.
        QVERIFY(middle->viewport()->geometry().left() >= start->geometry().right());
        QVERIFY(middle->viewport()->geometry().right() <= end->geometry().left());
        QScrollBar* bar = middle->horizontalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(!start->isEnabled());
        QVERIFY(end->isEnabled());
        QTest::mouseClick(end, Qt::LeftButton);
        QVERIFY(bar->value() > 0);
        QVERIFY(start->isEnabled());
        // Scrolled to the end by hand instead of by clicks, so the end arrow's state is shown to
        // follow the scroll bar and not the presses.
        bar->setValue(bar->maximum());
        QVERIFY(!end->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(bar->value() < bar->maximum());

        // Tab from the first control to the last of the middle: each one
        // shows whole in the middle's view.
        bar->setValue(bar->maximum());
        // The view stands at its far end while the focus starts on the redo button, ahead of the
        // middle. The first controls Tab reaches are thus out of sight, and the area has to scroll
        // back for them.
        QWidget* row = middle->widget();
        Button("redo_btn_")->setFocus(Qt::TabFocusReason);
        QStringList walked;
        // The count is just a stop against a focus that goes round for ever; the walk normally
        // ends when the focus leaves the row.
        for (int tab = 0; tab < 40; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !row->isAncestorOf(focus)) {
                break;
            }
            walked << focus->objectName();
            // The control's rectangle in the viewport's coordinates: a control cut at the left has
            // a negative left edge there, one cut at the right goes past the viewport's width.
            const QRect place(focus->mapTo(middle->viewport(), QPoint(0, 0)), focus->size());
            QVERIFY2(middle->viewport()->rect().contains(place),
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                                    .arg(focus->objectName())
                                    .arg(place.left())
                                    .arg(place.right())
                                    .arg(middle->viewport()->width())));
        }
        // Had the walk ended at once, the loop above would have checked nothing and passed. These
        // two names show that it went through the fields.
        QVERIFY2(walked.contains(QStringLiteral("beat_control")), qPrintable(walked.join(QLatin1Char(' '))));
        QVERIFY2(walked.contains(QStringLiteral("tone_edit")), qPrintable(walked.join(QLatin1Char(' '))));

        rig_.Window()->setFixedWidth(2000);
        QTRY_VERIFY_WITH_TIMEOUT(!middle->IsCut(), test::kViewWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!start->isVisible() && !end->isVisible(), test::kViewWaitMs);
        QCOMPARE(middle->viewport()->geometry(), middle->rect());
    }

    // A cut middle shows no control in part (a sliver of the play button
    // beside the start arrow read as the arrow drawn over it): at each stop
    // of the arrows from the start to the end and back, of the wheel and of
    // Tab, every part of the middle that holds one control (a button, a
    // field with its icon and box) shows whole or not at all. Read off the
    // geometry: a part's place in the middle's view, within what the view
    // shows (its mask, where it has one).
    void cutMiddleShowsNoControlInPart() {
        auto* middle = rig_.Child<SidewaysScrollArea>("tool_middle_scroll");
        QVERIFY(middle);
        rig_.Window()->setFixedWidth(900);
        QTRY_VERIFY_WITH_TIMEOUT(middle->IsCut(), test::kViewWaitMs);
        QWidget* port = middle->viewport();
        QWidget* row = middle->widget();
        // A button counts as a control, and so does a widget that takes the focus for itself. One
        // with a focus proxy is passed over: the line edit inside a QTimeEdit hands its focus to
        // the field, and counting both would make one field look like two controls.
        const auto is_control = [](const QWidget* widget) {
            return qobject_cast<const QAbstractButton*>(widget) ||
                   (widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy());
        };
        QList<QWidget*> parts;
        for (QWidget* widget : row->findChildren<QWidget*>()) {
            QList<QWidget*> inside = widget->findChildren<QWidget*>();
            inside << widget;
            // Counts the controls in a widget, itself included. A field's box with its icon has
            // one and must stay whole as a unit; a container with two or more may rightly be cut
            // between them, so it is left out.
            const auto controls = std::count_if(inside.begin(), inside.end(), [&](const QWidget* w) {
                return w->isVisibleTo(row) && is_control(w);
            });
            if (widget->isVisibleTo(row) && controls == 1) {
                parts << widget;
            }
        }
        // With no parts found the checks below would pass without looking at anything.
        QVERIFY(parts.size() > 10);
        const auto in_part = [&] {
            // An empty mask() means that the widget has no mask, not that nothing shows, so the
            // whole viewport counts then. With a mask, what shows is its overlap with the
            // viewport.
            const QRegion view = port->mask().isEmpty() ? QRegion(port->rect()) : port->mask() & port->rect();
            QStringList cut;
            for (QWidget* part : std::as_const(parts)) {
                const QRect place(part->mapTo(port, QPoint(0, 0)), part->size());
                const QRegion seen = view & place;
                // An empty overlap is a part wholly out of sight and one equal to the part's place
                // is wholly in sight. Both are right; what lies between is reported with its place
                // and the range shown.
                if (!seen.isEmpty() && seen != QRegion(place)) {
                    cut << QStringLiteral("%1 at %2..%3 of %4..%5")
                               .arg(part->objectName())
                               .arg(place.left())
                               .arg(place.right())
                               .arg(view.boundingRect().left())
                               .arg(view.boundingRect().right());
                }
            }
            return cut.join(QStringLiteral(", "));
        };
        QScrollBar* bar = middle->horizontalScrollBar();
        QCOMPARE(in_part(), QString());
        // First the end arrow until it is greyed, then the start arrow all the way back, which
        // leaves the middle at its start for the wheel below.
        for (bool end : {true, false}) {
            QAbstractButton* arrow = middle->Arrow(end);
            for (int press = 0; press < 40 && arrow->isEnabled(); ++press) {
                QTest::mouseClick(arrow, Qt::LeftButton);
                QVERIFY2(in_part().isEmpty(),
                         qPrintable(QStringLiteral("at %1: ").arg(bar->value()) + in_part()));
            }
            // Shows that the presses ended because the arrow reached its end and not because the
            // limit of 40 ran out.
            QVERIFY(!arrow->isEnabled());
        }
        // A turn of -120 is one notch of a usual wheel, downwards. The wheel takes the middle from
        // its start towards the end and may stop at other places than the arrows do.
        for (int notch = 0; notch < 40 && bar->value() < bar->maximum(); ++notch) {
            QVERIFY(test::Wheel(middle->viewport(), QPoint(10, 10), QPoint(0, -120)));
            QVERIFY2(in_part().isEmpty(), qPrintable(QStringLiteral("at %1: ").arg(bar->value()) + in_part()));
        }
        Button("redo_btn_")->setFocus(Qt::TabFocusReason);
        for (int tab = 0; tab < 40; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (!row->isAncestorOf(QApplication::focusWidget())) {
                break;
            }
            QVERIFY2(in_part().isEmpty(), qPrintable(QApplication::focusWidget()->objectName() + QStringLiteral(": ") +
                                                     in_part()));
        }
    }

    // A field of the bar shows its whole text while it has the focus, the
    // caret at its end (Tab into the last section): a field narrower than
    // its text scrolls it to keep the caret in sight, cutting its first
    // digit. The look is the behaviour: the field's pixels, at each scale
    // (its font's widths with it), the first column of its text (white ink)
    // where it is while the field has no focus (and no caret).
    void fieldsShowTheirWholeText_data() { test::AddScaleRows(); }
    // Qt settles the scale as the application starts, so fieldTextWhole runs in a process of its
    // own for each scale. A Qt Test program ends with its number of failures, so 0 means that the
    // field rows passed there.
    void fieldsShowTheirWholeText() {
        QFETCH(QString, scale);
        const test::ChildResult run = test::RunFunctionAtScale(QStringLiteral("fieldTextWhole"), scale);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
    }
    void fieldTextWhole_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("time") << "time_control_" << "";
        QTest::newRow("bar and beat") << "beat_control" << "";
        QTest::newRow("tempo") << "bpm_edit" << "400.0";
        QTest::newRow("time signature") << "beat_edit" << "16/16";
    }
    void fieldTextWhole() {
        // In the ordinary run the rows are skipped, since they count when the scaled process calls
        // for them.
        if (!test::IsScaledChild()) {
            QSKIP("run by fieldsShowTheirWholeText at each scale");
        }
        QFETCH(QString, field);
        QFETCH(QString, text);
        QWidget* widget = rig_.Child<QWidget>(field.toLatin1().constData());
        QVERIFY(widget);
        auto* line = qobject_cast<QLineEdit*>(widget);
        auto* time = qobject_cast<QTimeEdit*>(widget);
        if (time) {
            // For the two seek fields the ink is read off their inner line edit; the tempo and the
            // time signature are line edits themselves.
            line = time->findChild<QLineEdit*>();
        }
        QVERIFY(line);
        if (!text.isEmpty()) {
            line->setText(text);
        }
        // The first column of white ink in the field.
        const auto first_ink = [line] {
            // Goes column by column from the left, so the first hit is the leftmost ink. The
            // darkest of the three channels must pass 160, which lets white and its lighter edges
            // through but not a dark background or a strong colour.
            const QImage look = line->grab().toImage();
            for (int x = 0; x < look.width(); ++x) {
                for (int y = 0; y < look.height(); ++y) {
                    const QColor c = look.pixelColor(x, y);
                    if (std::min({c.red(), c.green(), c.blue()}) > 160) {
                        return x;
                    }
                }
            }
            return -1;
        };
        const int unfocused = first_ink();
        // -1 would mean that no text was found and 0 that it touches the field's edge, where a cut
        // digit could not be told from a whole one.
        QVERIFY2(unfocused > 0, qPrintable(line->text()));
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        if (time) {
            // Tab from section to section, to the last.
            for (int section = 1; section < time->sectionCount(); ++section) {
                // One press less than there are sections: the focus came into the first, and one
                // more Tab would leave the field.
                QTest::keyClick(time, Qt::Key_Tab);
            }
            QCOMPARE(time->currentSectionIndex(), time->sectionCount() - 1);
        } else {
            QTest::keyClick(line, Qt::Key_End);
        }
        // The same column as before the focus means the text has not moved. Had the field scrolled
        // to show the caret at the end, the first ink would be found elsewhere.
        QCOMPARE(first_ink(), unfocused);
    }

    void pressOnTheBackgroundCommits() {
        control_->Seek(10.0);
        TimeField()->setFocus();
        TypeSection(TimeField(), QDateTimeEdit::SecondSection, QStringLiteral("20"));
        // The point lies on the container itself, between controls. A press there has to take the
        // focus from the field, and that loss commits the 20 s.
        QTest::mouseClick(rig_.Child<QWidget>("tool_container"), Qt::LeftButton, Qt::NoModifier, QPoint(250, 15));
        QVERIFY(!TimeField()->hasFocus());
        QCOMPARE(control_->play_pos(), 20.0);
    }

    // ---- Docks, undo and redo ----

    void singerSwitchFollowsTheDock() {
        auto* singer = rig_.Child<QCheckBox>("singer_widget_switch_");
        QSignalSpy requests(CreateModuleService::GetInstance(), &CreateModuleService::SnShowOrHideSingerDock);
        QTest::mouseClick(singer, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.last().at(0).toBool(), true);
        // Hidden by other means: the switch follows.
        emit TopBarModuleService::GetInstance()->SingerDockShowOrHide(false);
        QVERIFY(!singer->isChecked());
        emit TopBarModuleService::GetInstance()->SingerDockShowOrHide(true);
        QVERIFY(singer->isChecked());
        // The switch was turned on from outside just before, so this click asks for hiding. It
        // shows that following the dock changes what the next click means.
        QTest::mouseClick(singer, Qt::LeftButton);
        QCOMPARE(requests.last().at(0).toBool(), false);
    }

    void chatButtonOnlyWithChatPartners() {
        QVERIFY(UserAccount::GetInstance()->GetChatterList().isEmpty());
        QVERIFY(Button("chat_btn")->isHidden());

        // One chat partner is enough for the button. The account is filled by parsing a login
        // reply, with no server needed.
        QVERIFY(UserAccount::GetInstance()->ParseLoginData(QStringLiteral(
            "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"singers\":[],\"chatters\":[{\"c\":{\"name\":\"C\",\"image\":\"\"}}]}")));
        BuildWindow();
        // Logged out straight after the building, so that the account does not carry a chat
        // partner into the next cases. The bar keeps the button it was built with, as the next
        // check shows.
        UserAccount::GetInstance()->Logout();
        auto* chat = Button("chat_btn");
        QVERIFY(!chat->isHidden());
        QSignalSpy requests(CreateModuleService::GetInstance(), &CreateModuleService::SnShowOrHideChatDock);
        QTest::mouseClick(chat, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.last().at(0).toBool(), true);
        emit TopBarModuleService::GetInstance()->ChatDockShowOrHide(false);
        QVERIFY(!chat->isChecked());
    }

    void undoAndRedoFollowTheHub() {
        UndoModuleService* undo = UndoModuleService::GetInstance();
        auto* undo_btn = Button("undo_btn_");
        auto* redo_btn = Button("redo_btn_");
        QVERIFY(!undo_btn->isEnabled());
        QVERIFY(!redo_btn->isEnabled());
        // The service's signals are sent by hand, with no undo stack behind them. Undo and redo
        // are switched one at a time to show that each button follows its own signal.
        emit undo->CanUndoChanged(true);
        QVERIFY(undo_btn->isEnabled());
        QVERIFY(!redo_btn->isEnabled());
        emit undo->CanRedoChanged(true);
        QVERIFY(redo_btn->isEnabled());
        QSignalSpy undos(undo, &UndoModuleService::Undo);
        QSignalSpy redos(undo, &UndoModuleService::Redo);
        QTest::mouseClick(undo_btn, Qt::LeftButton);
        QTest::mouseClick(redo_btn, Qt::LeftButton);
        QCOMPARE(undos.size(), 1);
        QCOMPARE(redos.size(), 1);
        emit undo->CanUndoChanged(false);
        QVERIFY(!undo_btn->isEnabled());
    }

    // ---- Export ----

    void audioExportThroughTheButtonAndTheMenu() {
        ExportRecord record;
        TopBarExport::Scoped scoped(Recording(&record));
        QTest::mouseClick(Button("export_btn_"), Qt::LeftButton);
        QCOMPARE(record.audio_parents, QList<QWidget*>{bar_});
        QCOMPARE(record.interrupts_before_audio, 1);
        QCOMPARE(rendering_->Last(Fake::kInterrupt).params.value("wr_error_code").toInt(), 1);

        // The menu's entry, while playing: paused first.
        QTest::mouseClick(Button("play_or_pause_btn_"), Qt::LeftButton);
        QVERIFY(control_->is_play());
        emit control_->ExportAudio();
        QCOMPARE(record.audio_parents.size(), 2);
        // The count runs on from the first export, so 2 means exactly one more interrupt, sent
        // before the dialog was asked for.
        QCOMPARE(record.interrupts_before_audio, 2);
        QVERIFY(!control_->is_play());
        QVERIFY(!Button("play_or_pause_btn_")->isChecked());
    }

    // Return and keypad Enter press the button Tab has reached, as Space
    // would; Space stays the window's play key.
    void returnPressesTheFocusedButton() {
        ExportRecord record;
        TopBarExport::Scoped scoped(Recording(&record));
        QPushButton* export_button = Button("export_btn_");
        export_button->setFocus(Qt::TabFocusReason);
        QVERIFY(export_button->hasFocus());
        QTest::keyClick(export_button, Qt::Key_Return);
        QCOMPARE(record.audio_parents, QList<QWidget*>{bar_});
        // With the keypad modifier, as the Enter key of a number pad arrives.
        QTest::keyClick(export_button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(record.audio_parents.size(), 2);
        QTest::keyClick(export_button, Qt::Key_Space);
        QVERIFY(control_->is_play());
        // Still two: Space reached the play key and did not press the focused button as Qt would
        // have it do by default.
        QCOMPARE(record.audio_parents.size(), 2);
        QTest::keyClick(export_button, Qt::Key_Space);
        QVERIFY(!control_->is_play());

        QPushButton* loop = Button("loop_btn_");
        loop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(loop, Qt::Key_Return);
        QVERIFY(work_->IsLoop());
        QTest::keyClick(loop, Qt::Key_Return);
        QVERIFY(!work_->IsLoop());
    }

    // A row goes through the export in order: has_notes false ends it before the question, answer
    // false after it, and written with reason decides between the success toast, the plain failure
    // and the failure with its reason in brackets.
    void midiExport_data() {
        QTest::addColumn<bool>("has_notes");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no notes") << false << true << true << "" << "未找到有效数据";
        QTest::newRow("cancelled") << true << false << true << "" << "";
        QTest::newRow("written") << true << true << true << "" << "导出成功";
        QTest::newRow("not written") << true << true << false << "" << "导出失败";
        QTest::newRow("disk full") << true << true << false << "磁盘空间不足" << "导出失败（磁盘空间不足）";
    }
    void midiExport() {
        QFETCH(bool, has_notes);
        QFETCH(bool, answer);
        QFETCH(bool, written);
        QFETCH(QString, reason);
        QFETCH(QString, toast);
        ExportRecord record;
        record.has_notes = has_notes;
        record.midi_answer = answer;
        record.midi_written = written;
        record.midi_reason = reason;
        record.midi_name = QStringLiteral("新歌");
        record.midi_folder = QStringLiteral("/tmp/midi");
        TopBarExport::Scoped scoped(Recording(&record));
        emit control_->ExportMidi();
        rendering_->Drain();
        // The rendering is interrupted once in all the rows, also where there is nothing to export
        // or the question is cancelled, so the interrupt comes ahead of both checks.
        QCOMPARE(rendering_->Count(Fake::kInterrupt), 1);
        QCOMPARE(record.midi_asks, has_notes ? 1 : 0);
        const QStringList paths =
            has_notes && answer ? QStringList{QStringLiteral("/tmp/midi") + QDir::separator() + QStringLiteral("新歌.mid")}
                                : QStringList();
        QCOMPARE(record.midi_paths, paths);
        QCOMPARE(ShownToast(), toast);
    }

    void exportReachesTheRealAudioDialog() {
        QTest::mouseClick(Button("export_btn_"), Qt::LeftButton);
        // The click has returned while the dialog is open, so it runs without an event loop of its
        // own and is found as a child of the bar. It deletes itself once closed, which the
        // QPointer is there to see.
        QPointer<ExportAudioSettingDialog> dialog = bar_->findChild<ExportAudioSettingDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kPlaybackWaitMs);
    }

    void midiExportReachesTheRealDialog() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ExportRecord record;
        TopBarExport::Functions functions = Recording(&record);
        functions.ask_midi_target = TopBarExport::Functions::ProgramAskMidiTarget;  // the program's dialog
        TopBarExport::Scoped scoped(functions);
        QString dialog_class;
        // Set up before the export is asked for: the dialog is modal and holds the emit below
        // until it is answered, so nothing after that line could answer it.
        ModalAnswerer answer(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<ExportMidiDialog*>(modal);
                // Another modal in its place is closed, which lets the emit return and the case
                // fail at the class name instead of hanging.
                if (!dialog) {
                    modal->close();
                    return;
                }
                dialog_class = QString::fromLatin1(modal->metaObject()->className());
                // Stands in for the system's folder dialog, which the click on the folder button
                // below would otherwise open with nobody to answer it.
                dialog->seams.choose_folder = [&](const QString&) { return folder.path(); };
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->objectName() == QLatin1String("file_save_bt")) {
                        button->click();
                    }
                }
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("file_name_edit"));
                if (name) {
                    name->setText(QStringLiteral("歌"));
                }
                dialog->onPost();
            },
            kPlaybackWaitMs);
        emit control_->ExportMidi();
        QVERIFY(answer.Answered());
        QCOMPARE(dialog_class, QStringLiteral("vynoa::ExportMidiDialog"));
        // The name was typed without an ending, so the ".mid" is added on the program's side of
        // the dialog.
        QCOMPARE(record.midi_paths,
                 QStringList{folder.path() + QDir::separator() + QStringLiteral("歌.mid")});
        QCOMPARE(ShownToast(), QStringLiteral("导出成功"));
    }

    // The program's export: the file is written by a job of Qt's global
    // pool (no disk sync on the UI thread), whole and on the disk, and the
    // toast comes once it is.
    void midiExportWritesOffTheUiThread() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ExportRecord record;
        record.midi_name = QStringLiteral("歌");
        record.midi_folder = folder.path();
        TopBarExport::Functions functions = Recording(&record);
        functions.export_midi_file = TopBarExport::Functions::ProgramExportMidiFile;
        TopBarExport::Scoped scoped(functions);
        const QString path = folder.path() + QDir::separator() + QStringLiteral("歌.mid");
        // Made before the export starts, so that the writes and syncs of the job fall into its
        // record.
        test::SyncCallLog log;
        emit control_->ExportMidi();
        // The job runs beside this thread, so the toast is waited for before the file and the log
        // are read; until it comes the file may be missing or unfinished.
        QTRY_COMPARE_WITH_TIMEOUT(ShownToast(), QStringLiteral("导出成功"), kPlaybackWaitMs);
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY2(log.ReplacedDurably(path), qPrintable(log.Describe()));
        QCOMPARE(log.SyncsOnOwnThread(), 0);
    }

    // ---- Painting ----

    void grabShowsTheForm() {
        // A bar of its own, outside the window rig, so its size is the form's and not what a
        // layout gives it. InitView() builds the controls that InitConnect() then connects.
        TopToolBar bar;
        bar.InitView();
        bar.InitConnect();
        QCOMPARE(bar.size(), QSize(1035, 34));
        QVERIFY(ShowAtSize(&bar, bar.size()));
        const QImage image = bar.grab().toImage();
        QCOMPARE(image.size(), QSize(1035, 34) * image.devicePixelRatio());
        QSet<QRgb> colours;
        // Every third pixel along the middle line is enough to meet the controls. A bar that
        // painted nothing but its background would give a colour or two, hence the limit of more
        // than three.
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, image.height() / 2));
        }
        QVERIFY2(colours.size() > 3, "the toolbar painted nothing");
    }
};

// Gives the program its main() with a QApplication, which the widgets need. The .moc file is
// included after it because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(TestTopToolBar)
#include "test_top_tool_bar.moc"
