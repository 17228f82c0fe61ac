// The track heads shown on their own over the track view's state and a
// fixture work (three singing tracks and an audio track), driven with real
// mouse and key events; the engine runs on the null device. What a head
// shows, the steps its gestures push (each one step on the undo stack, or
// none), singers dropped on it, its context menu and the colour dialog
// (answered as modal boxes), and the icon cache it loads avatars through.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QDrag>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "common/Constants.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/module/TrackModuleService.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/common/FocusClearLineEdit.h"
#include "view/common/ImageUtils.h"
#include "view/common/PanSetWidget.h"
#include "view/common/ReverbSetWidget.h"
#include "view/common/VnToast.h"
#include "view/singer/ItemSingerListWidget.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/undo/VNClipBoard.h"
#include "view/support/WidgetInput.h"
#include "view/track/SingerHeadBg.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/SingerHeadLabel.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/VolumeSetWidget.h"
#include "works/bean/Work.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"

using namespace vynoa;

namespace {

// These two ids are the ones initTestCase registers in the catalogue. Every singing track starts
// with the first, so a drop of the second is a real change and a drop of the first is none.
const QString kFirstSinger = QStringLiteral("singer-first");
const QString kSecondSinger = QStringLiteral("singer-second");
const QString kFirstName = QStringLiteral("小岚");
const QString kSecondName = QStringLiteral("阿澈");
// Equals the number of singing tracks init builds: rows 0 to 2 sing and the audio track is
// inserted at row 3. Another singing track in init needs a new value here.
constexpr int kAudioRow = 3;

// Without a picture the singer gets no image URL. With one, the host's reserved ".invalid" ending
// never resolves, so no download can bring the picture while a test runs.
void AddSinger(const QString& id, const QString& name, const QString& picture = QString()) {
    auto singer = std::make_shared<AISinger>();
    singer->SetId(id);
    singer->SetName(name);
    if (!picture.isEmpty()) {
        singer->SetTrackImageUrl(QStringLiteral("https://pictures.invalid/") + picture);
    }
    SingerCenter::GetInstance()->UpdateCollectSinger(singer);
}

// A move with `button` held, as the window system delivers it during a drag.
void MoveHeld(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A move changes no button itself, so the event's own button is NoButton and the held one goes
    // into the button state, where drag code looks for it.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton, button,
                     modifiers, QPointingDevice::primaryPointingDevice());
    // Marks the event as coming from the window system rather than from the program. Going through
    // notify then delivers it before MoveHeld returns, so a test can check the effect on its next
    // line.
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(widget, &move);
}

// Drops `data` on `widget` at its centre: enter, then drop. Whether the
// drop was accepted.
bool DropOn(QWidget* widget, const QMimeData& data) {
    // The events keep a bare pointer to `data`, which stays the caller's and must outlive the
    // call. The enter cannot be left out: QApplication sends a drop to the widget that accepted
    // the enter before it, which may be a parent of `widget`.
    const QPointF centre = QRectF(widget->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    qApp->notify(widget, &enter);
    QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    qApp->notify(widget, &drop);
    return drop.isAccepted();
}

// The caller owns the result, and the tests put it in a unique_ptr at once. The payload is the
// singer's id as UTF-8 bytes under the singer MIME type.
QMimeData* SingerData(const QString& id) {
    auto* data = new QMimeData;
    data->setData(MIME_TYPE_SINGER, id.toUtf8());
    return data;
}

}  // namespace

// Tests set up a state by changing the tracks directly and emitting SnTrackParamsUpdate so that
// the heads catch up. Such changes bypass the undo stack, which is why a gesture that follows can
// be checked against absolute counts: 0 for no step, 1 for one.
class TestSingerHead : public test::TrackTestBase {
    Q_OBJECT

    QList<SingerHeadItem*> heads_;

    // Null for the audio row, since the cast to SingTrack fails there, so call it for rows 0 to 2.
    // It looks the track up in the current work on each call.
    std::shared_ptr<SingTrack> Sing(int row) const { return std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row)); }
    // The heads are borrowed from the track view's list. The pointers hold until the list makes
    // its rows again or the rig is closed.
    SingerHeadItem* Head(int row) const { return heads_.at(row); }
    template <typename T>
    T* Part(int row, const char* name) const {
        // Searches the head's whole subtree by object name. The result is null when no child has
        // that name, and also when the child with that name is not a T, so the names in these
        // tests must match those the head gives its parts.
        return Head(row)->findChild<T*>(QString::fromLatin1(name));
    }
    QCheckBox* Solo(int row) const { return Part<QCheckBox>(row, "solo_btn"); }
    QCheckBox* Mute(int row) const { return Part<QCheckBox>(row, "mute_btn"); }
    // A point of the head's panel away from every control.
    QPoint Blank(int row) const {
        // Ten pixels below the avatar's lower edge, on its middle line, mapped into the head's
        // coordinates. A control laid out at that place would take the presses meant for the head
        // itself.
        QWidget* avatar = Part<QWidget>(row, "item_head_");
        return avatar->mapTo(Head(row), QPoint(avatar->width() / 2, avatar->height() + 10));
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }
    QList<int> Selected() const {
        // Sorted, so that an expected list can be written in row order whatever order the rows
        // were selected in.
        QList<int> rows = state->SelectedTrackIndexes();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // One step on the stack, with that text and `children` commands.
    void CheckOneStep(const QString& text, int children = 1) {
        // Fits just the first step of a test, as it wants exactly one command on the stack; later
        // steps are checked by their count. A failing QCOMPARE leaves this helper but not its
        // caller, so the test runs on after it.
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), text);
        QCOMPARE(stack->command(0)->childCount(), children);
    }

protected:
    // The order matters. The head pointers are dropped before the rig they belong to closes, and
    // the tracks leave the engine while the work can still list them. The work may be null when
    // init failed early. The play state lives in a process-wide object, so a test that set it must
    // not hand it to the next.
    void tidyUp() override {
        heads_.clear();
        if (work) {
            for (const std::shared_ptr<Track>& track : work->GetTracks()) {
                AudioBridge::GetInstance()->RemoveTrack(track);
            }
        }
        CloseTrackRig();
        AudioControl::GetInstance()->SetPlayState(false);
    }

private slots:
    // The singer catalogue is shared by the whole process, so registering the two singers once
    // serves all tests of the class.
    void initTestCase() {
        StartTrackCase();
        AddSinger(kFirstSinger, kFirstName);
        AddSinger(kSecondSinger, kSecondName);
    }

    void init() {
        OpenTrackRig({1200, 600});
        // A failed check inside OpenTrackRig returns from that function alone. Without this test
        // init would go on with a rig that is not there.
        if (QTest::currentTestFailed()) {
            return;
        }
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}})->SetAiSingerId(kFirstSinger);
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"))->SetAiSingerId(kFirstSinger);
        test::AddSingTrack(*blank, QStringLiteral("#59EC8E"))->SetAiSingerId(kFirstSinger);
        // The name starts with the singer's own name, which is what
        // droppedSingerReplacesSingerAndName needs: there a new singer changes the front part and
        // the ending stays.
        blank->GetTrack(0)->SetName(kFirstName + QStringLiteral("的主唱"));
        QVERIFY(OpenTrackWork(blank));
        // Goes into `work`, the opened work, and not into `blank`, which was only the source for
        // opening it.
        test::InsertAudioTrack(*work, kAudioRow, 0, 1920);
        // The opened work's tracks in the engine, as playback puts them.
        for (const std::shared_ptr<Track>& track : work->GetTracks()) {
            AudioBridge::GetInstance()->AddTrack(track, false);
        }
        // The heads of the track view's own header column, made again for
        // the audio track put in behind its back; the old ones go at once.
        emit state->SnSyncTracksToSingerList();
        // Objects given up with deleteLater normally live until the event loop runs again. Sending
        // the deferred deletes now means that no old head is left to answer the signals the test
        // emits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TrackSingerList* list = area->GetSingerWidget()->List();
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            SingerHeadItem* head = list->HeadAt(row);
            QVERIFY(head);
            heads_ << head;
        }
        // Keyboard focus needs an active window. Without the wait, tests that check hasFocus, such
        // as rename, would depend on how fast the window system is.
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
    }

    // ---- Display ----

    // Flags of the four tracks as "sm" pairs (upper case: set); what each
    // head's solo and mute switches show.
    void soloAndMuteShown_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("shown");
        // As soon as one track is soloed, the tracks that are not soloed show as muted, whatever
        // their own flag: "s- -- -m --" gives "S- -M -M -M". A soloed track shows no mute even if
        // its flag is set, so "sm" shows as "S-".
        QTest::newRow("none soloed: own mute") << "-- -m -- --" << "-- -M -- --";
        QTest::newRow("one soloed: others muted") << "s- -- -m --" << "S- -M -M -M";
        QTest::newRow("soloed and muted shows solo only") << "sm -- -- --" << "S- -M -M -M";
        QTest::newRow("two soloed") << "s- s- -- -m" << "S- S- -M -M";
    }
    void soloAndMuteShown() {
        QFETCH(QString, flags);
        QFETCH(QString, shown);
        const QStringList set = flags.split(QLatin1Char(' '));
        for (int row = 0; row < set.size(); ++row) {
            work->GetTrack(row)->SetSolo(set[row][0] == QLatin1Char('s'));
            work->GetTrack(row)->SetMute(set[row][1] == QLatin1Char('m'));
        }
        // A change of one track updates the switches of every head.
        emit state->SnTrackParamsUpdate(work->GetTrack(0));
        // The eight switch states are joined into one string in the form of the data rows, so a
        // failure prints all four heads at once instead of stopping at the first wrong switch.
        QStringList seen;
        for (int row = 0; row < set.size(); ++row) {
            seen << QString(Solo(row)->isChecked() ? QLatin1Char('S') : QLatin1Char('-')) +
                        (Mute(row)->isChecked() ? QLatin1Char('M') : QLatin1Char('-'));
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), shown);
    }

    // A click on a switch of the first track: the flags it leaves, in one
    // step that undo takes back.
    void soloAndMuteClicks_data() {
        QTest::addColumn<bool>("solo");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("new_solo");
        QTest::addColumn<bool>("new_mute");
        // Solo and mute exclude each other after a click: turning one on clears the other in the
        // same step. Here a muted track (false, true) becomes soloed and not muted (true, false).
        // Clicking a switch that is already on just turns it off.
        QTest::newRow("solo on a muted track") << false << true << "solo_btn" << true << false;
        QTest::newRow("solo again") << true << false << "solo_btn" << false << false;
        QTest::newRow("mute on a soloed track") << true << false << "mute_btn" << false << true;
        QTest::newRow("mute off") << false << true << "mute_btn" << false << false;
    }
    void soloAndMuteClicks() {
        QFETCH(bool, solo);
        QFETCH(bool, mute);
        QFETCH(QString, button);
        QFETCH(bool, new_solo);
        QFETCH(bool, new_mute);
        const auto track = work->GetTrack(0);
        track->SetSolo(solo);
        track->SetMute(mute);
        emit state->SnTrackParamsUpdate(track);
        // Taken after the row's flags are set, so the undo is compared with that starting state
        // and not with the work as init left it.
        const QByteArray before = Bytes();
        Click(Part<QCheckBox>(0, button.toLatin1().constData()));
        CheckOneStep(QStringLiteral("设置独奏或静音"));
        QCOMPARE(track->IsSolo(), new_solo);
        QCOMPARE(track->IsMute(), new_mute);
        // Track 1 has neither flag itself, so its node in the engine is muted exactly when track 0
        // has become soloed. This shows that the click reached the engine and not just the model.
        QCOMPARE(test::PanNode(work->GetTrack(1)->GetAudioTrackId())->isMuted(), new_solo);
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // The request arrives from the piano side as a signal carrying the track and has to take the
    // same path as a click on the switch. The second request is a step of its own: the two are not
    // merged, though they cancel out.
    void pianoSoloRequestTogglesSolo() {
        const auto track = work->GetTrack(1);
        emit TrackModuleService::GetInstance()->SnPianoSoloChanged(track);
        CheckOneStep(QStringLiteral("设置独奏或静音"));
        QVERIFY(track->IsSolo());
        QVERIFY(Solo(1)->isChecked());
        QVERIFY(Mute(0)->isChecked());
        emit TrackModuleService::GetInstance()->SnPianoSoloChanged(track);
        QCOMPARE(stack->count(), 2);
        QVERIFY(!track->IsSolo());
        QVERIFY(!Mute(0)->isChecked());
    }

    void mutedBarIsGrey() {
        auto* bar = Part<QWidget>(0, "item_color_");
        QVERIFY(bar->styleSheet().contains(QStringLiteral("#EC8E59")));
        Click(Mute(0));
        // The whole style sheet is compared, line breaks included, so any change to its text in
        // the head has to be made here too.
        QCOMPARE(bar->styleSheet(), QStringLiteral("background-color:#9C9EA0;\nborder:none;\n"));
        stack->undo();
        QVERIFY(bar->styleSheet().contains(QStringLiteral("#EC8E59")));
    }

    void audioHeadHasNoReverb() {
        // The audio head does have the reverb widgets, and they are found by name; they are
        // hidden. The same names on row 0 prove that the check would notice them if they were
        // shown.
        for (const char* name : {"reverb_switch", "reverb_edit", "reverb_menu"}) {
            QVERIFY2(!Part<QWidget>(kAudioRow, name)->isVisible(), name);
            QVERIFY2(Part<QWidget>(0, name)->isVisible(), name);
        }
        const QImage shown = Part<QLabel>(kAudioRow, "item_head_")->pixmap().toImage();
        // Images of different formats never compare equal, and a pixmap may hold its pixels in
        // another format than the file's. Hence the conversion before the comparison.
        QCOMPARE(shown, QImage(QStringLiteral(":/img/track/audio_head")).convertToFormat(shown.format()));
        QVERIFY(!CreateSingerHeadItem(nullptr, state, nullptr));
    }

    void paramsUpdateRefreshesTheHead() {
        const auto track = Sing(0);
        track->SetName(QStringLiteral("改名"));
        track->SetPan(5.0f);
        track->SetColor(QStringLiteral("#123456"));
        track->SetReverbOpen(true);
        track->SetReverbType(4);
        track->SetReverbDb(-7.0f);
        // An update for another track leaves this head's title alone, even though the name in the
        // model has changed already. That differs from the solo and mute switches, which follow an
        // update of any track.
        emit state->SnTrackParamsUpdate(work->GetTrack(1));
        QCOMPARE(Part<QLineEdit>(0, "title_edit")->text(), kFirstName + QStringLiteral("的主唱"));
        emit state->SnTrackParamsUpdate(work->GetTrack(0));
        QCOMPARE(Part<QLineEdit>(0, "title_edit")->text(), QStringLiteral("改名"));
        // The knob works on a tenth of the track's scale: a pan of 5 out of 10 is shown as 0.5.
        QCOMPARE(Part<PanSetWidget>(0, "pan_set")->Value(), 0.5);
        QVERIFY(Part<QWidget>(0, "item_color_")->styleSheet().contains(QStringLiteral("#123456")));
        QVERIFY(Part<QAbstractButton>(0, "reverb_switch")->isChecked());
        QCOMPARE(Part<ReverbSetWidget>(0, "reverb_edit")->Level(), -7.0f);
    }

    void rmsReachesOnlyItsTracksFader() {
        // RmsChanged is one signal for all tracks and carries the engine's track id, so each head
        // has to pick out its own. The second emit, for track 0, checks the other direction: track
        // 1 keeps its 0.5. The levels are exact in binary, so they compare without rounding.
        const int id = work->GetTrack(1)->GetAudioTrackId();
        emit AudioControl::GetInstance()->RmsChanged(id, 0.5f, 0.25f);
        QCOMPARE(Head(1)->Volume()->RmsLeft(), 0.5f);
        QCOMPARE(Head(1)->Volume()->RmsRight(), 0.25f);
        QCOMPARE(Head(0)->Volume()->RmsLeft(), 0.0f);
        emit AudioControl::GetInstance()->RmsChanged(work->GetTrack(0)->GetAudioTrackId(), 0.75f, 0.75f);
        QCOMPARE(Head(1)->Volume()->RmsLeft(), 0.5f);
    }

    // ---- Gestures ----

    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("new name") << QStringLiteral("合唱") << true;
        // An empty text stands for pressing Return without typing. The name is then the same as
        // before and no step may be pushed.
        QTest::newRow("unchanged") << QString() << false;
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(bool, pushed);
        auto* title = Part<FocusClearLineEdit>(1, "title_edit");
        const QString old_name = work->GetTrack(1)->GetName();
        // A real click is used because the title edit must hold the focus before typing; Return
        // then gives it up again, and that is where the new name is taken over.
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(title->hasFocus(), test::kViewWaitMs);
        if (!typed.isEmpty()) {
            // Selecting everything lets the typed text replace the old name instead of being
            // inserted into it.
            title->selectAll();
            test::TypeText(title, typed);
        }
        QTest::keyClick(title, Qt::Key_Return);
        QVERIFY(!title->hasFocus());
        if (!pushed) {
            QCOMPARE(stack->count(), 0);
            return;
        }
        CheckOneStep(QStringLiteral("修改轨道名称"));
        QCOMPARE(work->GetTrack(1)->GetName(), typed);
        stack->undo();
        QCOMPARE(work->GetTrack(1)->GetName(), old_name);
        QCOMPARE(title->text(), old_name);
    }

    void panDragSoundsAtOnceAndPushesAtRelease() {
        const auto track = work->GetTrack(0);
        // A pan off centre to the left, so the drag has to cross the middle. The gains then change
        // sides, and the undo must change them back.
        track->SetPan(-2.0f);
        emit state->SnTrackParamsUpdate(track);
        auto* knob = Part<PanSetWidget>(0, "pan_set");
        audio::PanoramaNode* node = test::PanNode(track->GetAudioTrackId());
        const QPoint from = knob->rect().center();
        QTest::mousePress(knob, Qt::LeftButton, {}, from);
        MoveHeld(knob, from + QPoint(20, 0));
        MoveHeld(knob, from + QPoint(50, 0));
        // Live: the model and the engine, no step yet.
        QCOMPARE(stack->count(), 0);
        // The drag ends 50 pixels right of the press, which is worth 5 units of pan: -2 becomes 3.
        // The tolerance allows for float rounding on the way.
        QVERIFY(qAbs(track->GetPan() - 3.0f) < 1e-4f);
        QVERIFY(node->getRightGain() > node->getLeftGain());
        QTest::mouseRelease(knob, Qt::LeftButton, {}, from + QPoint(50, 0));
        QCOMPARE(stack->count(), 1);
        // Just the start of the text is compared, since the dragged float may be written with
        // further digits after the 3.
        QVERIFY(stack->text(0).startsWith(QStringLiteral("设置声相：3")));
        stack->undo();
        QCOMPARE(track->GetPan(), -2.0f);
        // The undo has to reach the engine as well as the model, or the track would go on sounding
        // from the right.
        QVERIFY(node->getLeftGain() > node->getRightGain());
    }

    // A value typed into the pan box is one step from the pan before it;
    // an entry the box refused (letters), or one that took the value shown,
    // changes nothing and adds no step. The box opens on a double-click,
    // whose first click is a press and release of the knob where it was:
    // no step either, so that "abc" leaves the history as it was.
    void typedPan_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("pan");  // the track's afterwards
        QTest::addColumn<QString>("toast");  // empty: none
        const QString range = QStringLiteral("数字调节范围为：-10~10，最多1位小数");
        // Every row starts from a pan of 10. A number outside the range is not refused like
        // letters are: -25 is brought to the nearest limit, -10, and is pushed as a step, but the
        // hint about the range still appears.
        QTest::newRow("letters refused") << QStringLiteral("abc") << 10.0f << range;
        QTest::newRow("the value shown") << QStringLiteral("10") << 10.0f << "";
        QTest::newRow("a number") << QStringLiteral("-3.5") << -3.5f << "";
        QTest::newRow("out of range") << QStringLiteral("-25") << -10.0f << range;
    }
    void typedPan() {
        QFETCH(QString, text);
        QFETCH(float, pan);
        QFETCH(QString, toast);
        // A long show time keeps the toast from vanishing before the test reads it.
        VnToast::GetInstance()->SetShowTime(60000);
        const auto track = work->GetTrack(0);
        track->SetPan(10.0f);
        emit state->SnTrackParamsUpdate(track);
        auto* knob = Part<PanSetWidget>(0, "pan_set");
        test::DoubleClick(knob, knob->rect().center());
        auto* box = knob->findChild<FocusClearLineEdit*>();
        QVERIFY(box);
        QTRY_VERIFY(box->hasFocus());
        // The box opens with the value written to one decimal and fully selected, so the keys that
        // follow replace it.
        QCOMPARE(box->selectedText(), QStringLiteral("10.0"));
        QCOMPARE(stack->count(), 0);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QCOMPARE(test::ShownToast(), toast);
        QCOMPARE(track->GetPan(), pan);
        // Divided as float and widened afterwards, as the knob's value comes from a float pan. For
        // -3.5 the float quotient differs from the double -0.35 by more than QCOMPARE lets pass
        // for doubles.
        QCOMPARE(knob->Value(), static_cast<double>(pan / 10.0f));
        if (pan == 10.0f) {
            QCOMPARE(stack->count(), 0);
            return;
        }
        QCOMPARE(stack->count(), 1);
        // Six significant digits without trailing zeros: the steps read "-3.5" and "-10".
        QCOMPARE(stack->text(0), QStringLiteral("设置声相：") + QString::number(pan, 'g', 6));
        stack->undo();
        QCOMPARE(track->GetPan(), 10.0f);
    }

    void reverbSwitchPreviewAndCommit() {
        const auto track = Sing(0);
        track->SetReverbOpen(false);
        track->SetReverbType(0);
        track->SetReverbDb(-18.0f);
        // The signal to the heads is not relied on to carry the new settings into the engine, so
        // the node is brought to the same start as the track by hand.
        AudioBridge::GetInstance()->ModifyReverbSwitch(track);
        AudioBridge::GetInstance()->ModifyReverb(track);
        emit state->SnTrackParamsUpdate(track);
        audio::PresetReverbNode* node = test::ReverbNode(track->GetAudioTrackId());
        QVERIFY(node);

        Click(Part<QAbstractButton>(0, "reverb_switch"));
        CheckOneStep(QStringLiteral("设置轨道混响"));
        QVERIFY(track->IsReverbOpen());
        QVERIFY(node->isEnabled());

        // A drag on the level bar previews in the engine only, its release
        // is one step from the level before it.
        auto* bar = Part<ReverbSetWidget>(0, "reverb_edit");
        // Read after the switch was clicked, so the preview and the undo below are measured
        // against the open reverb with its old level.
        const float ratio_before = node->getRatio();
        const QPoint from(bar->width() / 4, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        MoveHeld(bar, QPoint(bar->width() - 2, bar->height() / 2));
        QVERIFY(node->getRatio() != ratio_before);
        // During the drag the level in the model stays at -18 although the node already sounds
        // different. That lets the step pushed at the release record the true old level.
        QCOMPARE(track->GetReverbDb(), -18.0f);
        QCOMPARE(stack->count(), 1);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QCOMPARE(stack->count(), 2);
        QCOMPARE(track->GetReverbDb(), bar->Level());
        QVERIFY(track->IsReverbOpen());
        stack->undo();
        QCOMPARE(track->GetReverbDb(), -18.0f);
        // The switch and the level are separate steps, so taking back the level leaves the reverb
        // open.
        QVERIFY(track->IsReverbOpen());
        QVERIFY(qAbs(node->getRatio() - ratio_before) < 1e-6f);
    }

    void presetOnAnOffReverbKeepsItOff() {
        const auto track = Sing(0);
        track->SetReverbOpen(false);
        AudioBridge::GetInstance()->ModifyReverbSwitch(track);
        emit state->SnTrackParamsUpdate(track);
        audio::PresetReverbNode* node = test::ReverbNode(track->GetAudioTrackId());
        auto* button = Part<QAbstractButton>(0, "reverb_menu");
        // Set up before the click, because the click does not return until the menu has closed. An
        // answerer made after it would come too late.
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(QStringLiteral("Plate1")), test::kViewWaitMs,
                                   "QMenu");
        Click(button);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Entries(), REVERB_PRESET_NAMES);
        QVERIFY(!button->isChecked());
        CheckOneStep(QStringLiteral("设置轨道混响"));
        // "Plate1" is preset 2, and the node takes it over at once even though the reverb is off.
        // Choosing a preset must not switch the reverb on, neither when it is done nor when it is
        // undone.
        QCOMPARE(track->GetReverbType(), 2);
        QVERIFY(!track->IsReverbOpen());
        QVERIFY(!node->isEnabled());
        QCOMPARE(node->getPreset(), 2);
        stack->undo();
        QCOMPARE(track->GetReverbType(), 0);
        QVERIFY(!track->IsReverbOpen());
        QVERIFY(!node->isEnabled());

        // The preset it has already: nothing.
        test::ModalAnswerer same(test::ModalAnswerer::ChooseEntry(QStringLiteral("Hall1")), test::kViewWaitMs, "QMenu");
        Click(button);
        QVERIFY(same.Answered());
        // The undone step is still on the stack for redo, so its count is 1 with or without a new
        // push. canUndo tells them apart: it would be true after a push.
        QVERIFY(!stack->canUndo());
    }

    // Rows selected before; a press on the head of `row` with `button`
    // (Ctrl held or not); the rows selected after.
    void selection_data() {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<int>>("after");
        const int left = Qt::LeftButton;
        const int right = Qt::RightButton;
        QTest::newRow("left selects alone") << QList<int>{0, 2} << 1 << left << false << QList<int>{1};
        QTest::newRow("ctrl left adds") << QList<int>{0} << 1 << left << true << QList<int>{0, 1};
        QTest::newRow("ctrl left on selected removes") << QList<int>{0, 1} << 1 << left << true << QList<int>{0};
        // With Ctrl the left button toggles a row, but the right button never takes a selected row
        // out. A right press on one of several selected rows keeps them all, so that the menu can
        // act on the whole selection, as the colour tests expect.
        QTest::newRow("ctrl right on selected keeps") << QList<int>{0, 1} << 1 << right << true << QList<int>{0, 1};
        QTest::newRow("right on unselected selects alone") << QList<int>{0, 2} << 1 << right << false << QList<int>{1};
        QTest::newRow("right on one of several keeps all") << QList<int>{0, 1, 2} << 1 << right << false
                                                          << QList<int>{0, 1, 2};
        QTest::newRow("middle changes nothing") << QList<int>{0} << 1 << int(Qt::MiddleButton) << false
                                                << QList<int>{0};
    }
    void selection() {
        QFETCH(QList<int>, before);
        QFETCH(int, row);
        QFETCH(int, button);
        QFETCH(bool, ctrl);
        QFETCH(QList<int>, after);
        for (int selected : before) {
            state->AddSelectedTrackIndex(selected);
        }
        // The rows were put into the state directly, and this makes the heads show them before the
        // press.
        emit state->SnSelectedTrackIndexChanged();
        // The release of the right button opens the menu; only the press is
        // looked at here.
        QTest::mousePress(Head(row), static_cast<Qt::MouseButton>(button), ctrl ? Qt::ControlModifier : Qt::NoModifier,
                          Blank(row));
        // Sent as a left release whatever was pressed, so after a right press the head never gets
        // the release that would open its menu.
        QTest::mouseRelease(Head(row), Qt::LeftButton, {}, Blank(row));
        QCOMPARE(Selected(), after);
        for (int i = 0; i < heads_.size(); ++i) {
            QCOMPARE(Part<SingerHeadBg>(i, "item_bg")->IsSelected(), after.contains(i));
            QCOMPARE(Part<SingerHeadLabel>(i, "item_head_")->IsSelected(), after.contains(i));
        }
    }

    void reorderDrag_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("drags");
        // `extra` is added to the platform's start distance. Moving exactly that distance is not
        // yet a drag; one pixel more is. The playing row goes 5 pixels beyond it, so the distance
        // cannot be what holds that drag back.
        QTest::newRow("past the distance") << false << 1 << true;
        QTest::newRow("at the distance") << false << 0 << false;
        QTest::newRow("while playing") << true << 5 << false;
    }
    void reorderDrag() {
        QFETCH(bool, playing);
        QFETCH(int, extra);
        QFETCH(bool, drags);
        AudioControl::GetInstance()->SetPlayState(playing);
        QVERIFY(AudioControl::GetInstance()->is_play() == playing);
        int runs = 0;
        QByteArray payload;
        QPixmap image;
        QPoint hot_spot;
        // Takes the place of the real drag, which would wait for the window system. The lambda
        // refers to locals of this test, so it may be called only while the test runs. It copies
        // what it needs, because `data` is gone when it returns.
        Head(2)->seams.run_drag = [&](SingerHeadItem* head, std::unique_ptr<QMimeData> data, const QPixmap& pixmap,
                                      QPoint spot) {
            QCOMPARE(head, Head(2));
            ++runs;
            payload = data->data(MIME_TYPE_TRACK_INDEX);
            image = pixmap;
            hot_spot = spot;
        };
        const QPoint from = Blank(2);
        const QPoint to = from + QPoint(QApplication::startDragDistance() + extra, 0);
        QTest::mousePress(Head(2), Qt::LeftButton, {}, from);
        MoveHeld(Head(2), to);
        QTest::mouseRelease(Head(2), Qt::LeftButton, {}, to);
        // The press selected the track either way.
        QCOMPARE(Selected(), QList<int>{2});
        QCOMPARE(runs, drags ? 1 : 0);
        if (!drags) {
            return;
        }
        // The payload is the row as decimal text. The hot spot is where the drag began, the
        // position of the move, and not where the button was pressed.
        QCOMPARE(payload, QByteArray("2"));
        QCOMPARE(hot_spot, to);
        QCOMPARE(image.deviceIndependentSize().toSize(), Head(2)->size());
        const QImage pixels = image.toImage();
        // The image may have more pixels than the head has points, so the position is scaled by
        // its pixel ratio. A blank point of the panel is used, where the alpha shows the fading
        // alone: about 127 of 255, that is half transparent.
        const QColor sample = pixels.pixelColor(Blank(2) * image.devicePixelRatio());
        QVERIFY2(sample.alpha() >= 120 && sample.alpha() <= 135, qPrintable(QString::number(sample.alpha())));
    }

    // ---- Singer drop ----

    void dropChangesNothing_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("singer");
        QTest::newRow("the same singer") << 0 << kFirstSinger;
        QTest::newRow("a singer the catalogue does not know") << 0 << QStringLiteral("singer-nobody");
        QTest::newRow("an audio head") << kAudioRow << kSecondSinger;
    }
    void dropChangesNothing() {
        QFETCH(int, row);
        QFETCH(QString, singer);
        const QByteArray before = Bytes();
        std::unique_ptr<QMimeData> data(SingerData(singer));
        // Whether the drop is accepted is left open here. What counts is that no step and no
        // change came of it and that a hint put up by the enter is gone again.
        DropOn(Head(row), *data);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        QCOMPARE(Part<SingerHeadLabel>(row, "item_head_")->DropHint(), int(SingerHeadLabel::kNoHint));
    }

    void dropHints() {
        std::unique_ptr<QMimeData> data(SingerData(kSecondSinger));
        // Sent singly instead of through DropOn, because the hint exists between the enter and the
        // leave and has to be looked at in that time.
        QDragEnterEvent enter(Head(0)->rect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        qApp->notify(Head(0), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(Part<SingerHeadLabel>(0, "item_head_")->DropHint(), int(SingerHeadLabel::kReplaceSinger));
        QDragLeaveEvent leave;
        qApp->notify(Head(0), &leave);
        QCOMPARE(Part<SingerHeadLabel>(0, "item_head_")->DropHint(), int(SingerHeadLabel::kNoHint));
        // A track moved over a head is the header column's business: the
        // head passes it on and shows no hint of its own.
        QMimeData row;
        row.setData(MIME_TYPE_TRACK_INDEX, "1");
        QDragEnterEvent other(Head(0)->rect().center(), Qt::MoveAction, &row, Qt::LeftButton, Qt::NoModifier);
        qApp->notify(Head(0), &other);
        QVERIFY(other.isAccepted());
        QCOMPARE(Part<SingerHeadLabel>(0, "item_head_")->DropHint(), int(SingerHeadLabel::kNoHint));
    }

    // The avatar tells screen readers what it shows: the drop hint's text
    // while a drag hovers, whom the image shows otherwise (the singer's
    // name; "音频轨" on an audio track); its tool tip is its description.
    void avatarAccessibleText() {
        auto* avatar = Part<SingerHeadLabel>(0, "item_head_");
        QCOMPARE(avatar->accessibleName(), kFirstName);
        QCOMPARE(Part<SingerHeadLabel>(kAudioRow, "item_head_")->accessibleName(), QStringLiteral("音频轨"));
        std::unique_ptr<QMimeData> data(SingerData(kSecondSinger));
        QDragEnterEvent enter(Head(0)->rect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        qApp->notify(Head(0), &enter);
        QCOMPARE(avatar->accessibleName(), QStringLiteral("替换\n歌手"));
        QDragLeaveEvent leave;
        qApp->notify(Head(0), &leave);
        QCOMPARE(avatar->accessibleName(), kFirstName);
        avatar->setToolTip(kFirstName);
        QCOMPARE(avatar->accessibleDescription(), kFirstName);
        avatar->setToolTip(QString());
        QVERIFY(avatar->accessibleDescription().isEmpty());
    }

    void droppedSingerReplacesSingerAndName() {
        const auto track = Sing(0);
        const QByteArray before = Bytes();
        std::unique_ptr<QMimeData> data(SingerData(kSecondSinger));
        QVERIFY(DropOn(Head(0), *data));
        // The singer and the name change as two commands in one step, so a single undo brings back
        // both. The title goes from the first singer's name plus the ending to the second singer's
        // name plus the same ending.
        CheckOneStep(QStringLiteral("替换轨道歌手"), 2);
        QCOMPARE(track->GetAiSingerId(), kSecondSinger);
        QCOMPARE(track->GetName(), kSecondName + QStringLiteral("的主唱"));
        QCOMPARE(Part<QLineEdit>(0, "title_edit")->text(), track->GetName());
        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(Part<QLineEdit>(0, "title_edit")->text(), kFirstName + QStringLiteral("的主唱"));
    }

    // A singer row of the singer list dragged onto a head: its drag's
    // payload, dropped there, is one step that changes the track's singer.
    void singerListRowDroppedOnAHead() {
        auto singer = SingerCenter::GetInstance()->GetSingerById(kSecondSinger);
        // The list row stands in a window of its own, apart from the track view; the seam below
        // joins the two ends of the drag.
        ItemSingerListWidget row(singer);
        QVERIFY(test::ShowAtSize(&row, {300, 60}));
        std::unique_ptr<QMimeData> carried;
        row.seams.run_drag = [&](QDrag* drag, Qt::DropActions) {
            carried = std::make_unique<QMimeData>();
            // The mime data belongs to the QDrag and goes away with it, so each format is copied
            // into an object the test owns. That the object exists afterwards also proves that the
            // drag was started.
            for (const QString& format : drag->mimeData()->formats()) {
                carried->setData(format, drag->mimeData()->data(format));
            }
            return DropOn(Head(1), *carried) ? Qt::CopyAction : Qt::IgnoreAction;
        };
        // Four times the start distance is well past the point where a drag begins. With Qt's
        // usual distance of 10 it runs from x = 60 to x = 100, inside the 300 wide row.
        test::Drag(&row, QPoint(60, 30), QPoint(60 + 4 * QApplication::startDragDistance(), 30));
        QVERIFY(carried);
        CheckOneStep(QStringLiteral("替换轨道歌手"), 2);
        QCOMPARE(Sing(1)->GetAiSingerId(), kSecondSinger);
        stack->undo();
        QCOMPARE(Sing(1)->GetAiSingerId(), kFirstSinger);
    }

    // ---- Menu ----

    void menuEntries_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<bool>("paste");
        // The numbers are the clipboard's content types. A track head can take whole tracks only,
        // so patterns on the clipboard leave the paste entry disabled just as an empty clipboard
        // does.
        QTest::newRow("nothing copied") << 0 << false;
        QTest::newRow("tracks copied") << 1 << true;
        QTest::newRow("patterns copied") << 2 << false;
    }
    void menuEntries() {
        QFETCH(int, content);
        QFETCH(bool, paste);
        auto* clipboard = VNClipBoard::GetInstance();
        // Rows in this order: nothing is copied before the first.
        if (content == 1) {
            clipboard->CopyTracks({work->GetTrack(2)});
        } else if (content == 2) {
            clipboard->CopyPatterns({PatternOf(0, 0)});
        }
        QCOMPARE(clipboard->content_type(), content);
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(QString()), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Head(0), Qt::RightButton, {}, Blank(0));
        QVERIFY(answer.Answered());
        // Just the first five entries are compared, so what follows them in the menu can change
        // without touching this test.
        QCOMPARE(answer.Entries().mid(0, 5), (QStringList{"剪切", "复制", "粘贴", "克隆", "删除"}));
        QCOMPARE(answer.DisabledEntries(), paste ? QStringList() : QStringList{QStringLiteral("粘贴")});
        QCOMPARE(Selected(), QList<int>{0});
    }

    void paletteColourForSelectedTracks() {
        const QString colour = TrackColorPalette::Instance()->GetColors(false).at(3);
        // One of the three selected tracks has the chosen colour beforehand. It needs no command,
        // so the step below holds two commands for three selected tracks.
        work->GetTrack(1)->SetColor(colour);
        const QByteArray before = Bytes();
        for (int row : {0, 1, 2}) {
            state->AddSelectedTrackIndex(row);
        }
        test::ModalAnswerer answer(
            [colour](QWidget* menu) {
                // Swatches carry their colour as accessible name. If none matches, the menu is
                // closed all the same: an open menu would block the test, while a closed one lets
                // the checks below fail.
                for (QAbstractButton* swatch : menu->findChildren<QAbstractButton*>()) {
                    if (swatch->accessibleName() == colour) {
                        QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
                        return;
                    }
                }
                menu->close();
            },
            test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Head(0), Qt::RightButton, {}, Blank(0));
        QVERIFY(answer.Answered());
        CheckOneStep(QStringLiteral("设置轨道颜色"), 2);
        for (int row : {0, 1, 2}) {
            QCOMPARE(work->GetTrack(row)->GetColor(), colour);
        }
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    void colourDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }
    void colourDialog() {
        QFETCH(bool, accept);
        state->AddSelectedTrackIndex(0);
        state->AddSelectedTrackIndex(2);
        const QByteArray before = Bytes();
        QStringList previewed;
        // Both answerers are in place before the click, since the menu opens first and its button
        // then leads to the dialog. The class names keep each to its own window, whichever is
        // open.
        test::ModalAnswerer dialog(
            [&](QWidget* modal) {
                auto* colours = qobject_cast<QColorDialog*>(modal);
                colours->setCurrentColor(QColor(QStringLiteral("#a1b2c3")));
                // Read while the dialog is still open, in the order 0, 2, 1: the two selected
                // tracks first, then the unselected one, which must keep its colour.
                previewed << work->GetTrack(0)->GetColor() << work->GetTrack(2)->GetColor()
                          << work->GetTrack(1)->GetColor();
                accept ? colours->accept() : colours->reject();
            },
            test::kViewWaitMs, "QColorDialog");
        test::ModalAnswerer menu(
            [](QWidget* modal) {
                auto* more = modal->findChild<QPushButton*>(QStringLiteral("more_bt_"));
                QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
            },
            test::kViewWaitMs, "QMenu");
        // Row 0 is selected already, so the right press keeps rows 0 and 2 selected and the dialog
        // works on both.
        QTest::mouseClick(Head(0), Qt::RightButton, Qt::ControlModifier, Blank(0));
        QVERIFY(menu.Answered());
        // The dialog may open only after the menu has closed and the click has returned, so it is
        // waited for and not just asked about.
        QVERIFY(dialog.WaitAnswered());
        // While the dialog was open the selected tracks showed its colour.
        QCOMPARE(previewed, (QStringList{"#a1b2c3", "#a1b2c3", "#5995EC"}));
        // Cancelling has to undo the preview without leaving a trace in the history.
        if (!accept) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        CheckOneStep(QStringLiteral("设置轨道颜色"), 2);
        QCOMPARE(work->GetTrack(0)->GetColor(), QStringLiteral("#a1b2c3"));
        // The undo must lead to the colours from before the preview. A step that had recorded the
        // previewed colour as the old one would change nothing here.
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // ---- Icons ----

    void iconFileReadOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("once.png"));
        // The uneven size of 7 by 5 cannot be confused with the 1 by 1 pixmap that stands for a
        // failed read.
        QImage image(7, 5, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        QCOMPARE(ImageUtils::GetIconPixmap(path, -1, -1).size(), QSize(7, 5));
        QVERIFY(QFile::remove(path));
        // The file is gone, so the right size can only come from the cache.
        QCOMPARE(ImageUtils::GetIconPixmap(path, -1, -1).size(), QSize(7, 5));
        // Another size is another read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Error loading icon pixmap .*once.png")));
        // The requested size is part of what the cache goes by: 14 by 10 was never read, and the
        // missing file now gives the warning and the 1 by 1 pixmap. An expected message that does
        // not come would fail the test.
        QCOMPARE(ImageUtils::GetIconPixmap(path, 14, 10).size(), QSize(1, 1));
    }

    void unreadableIconWarnsEveryTime() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        for (int i = 0; i < 2; ++i) {
            // Each ignoreMessage covers one message, so it is set anew for both rounds. If the
            // failure were cached, the second warning would not come and the test would fail.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("LOG_CAT_IMG.*Error loading icon pixmap .*broken.png: ")));
            QCOMPARE(ImageUtils::GetIconPixmap(path, -1, -1).size(), QSize(1, 1));
        }
    }

    void avatarReloadsWhenItArrives() {
        const QString id = QStringLiteral("singer-pictured");
        // The singer needs a picture name for GetLocalImagePath to give a path, which is where the
        // test puts the file itself in place of a download.
        AddSinger(id, QStringLiteral("画像"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        const auto singer = SingerCenter::GetInstance()->GetSingerById(id);
        const QString picture = singer->GetLocalImagePath();
        QVERIFY(!picture.isEmpty());
        // A file left by an earlier run would be shown at once, and the size taken below would not
        // be that of the default picture.
        QFile::remove(picture);
        const auto track = Sing(2);
        track->SetAiSingerId(id);
        emit state->SnTrackParamsUpdate(track);
        auto* avatar = Part<QLabel>(2, "item_head_");
        const QSize default_size = avatar->pixmap().size();
        QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
        // Three pixels more each way than the default picture, so the size alone tells which of
        // the two the avatar shows.
        QImage image(default_size.width() + 3, default_size.height() + 3, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture, "PNG"));
        // Another singer's picture: nothing.
        emit SingerCenter::GetInstance()->SnPreparedSingerAvatarSuccess(kFirstSinger);
        QCOMPARE(avatar->pixmap().size(), default_size);
        // The file has been there since the save above, but the avatar changes only on the signal
        // with its own singer's id. So the file has to be written before the signal is sent.
        emit SingerCenter::GetInstance()->SnPreparedSingerAvatarSuccess(id);
        QCOMPARE(avatar->pixmap().size(), image.size());
        // The path lies outside any temporary folder of this test, so the file is removed by hand.
        QFile::remove(picture);
    }
};

QTEST_MAIN(TestSingerHead)
#include "test_singer_head.moc"
