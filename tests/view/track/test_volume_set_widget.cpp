// The volume fader, shown offscreen and driven with real mouse and key
// events, against the real engine on the null device: each gesture writes
// the model and the engine and leaves exactly one command on a stack
// connected to the undo hub, whose undo and redo restore both. Also the
// decibel scale it shares with the reverb bar.
#include <QtTest>

#include <QLineEdit>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>
#include <limits>

#include "audio/AudioContext.h"
#include "audio/GainNode.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/PlaybackTestSupport.h"
#include "models/module/UndoModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/DecibelScale.h"
#include "view/common/FocusClearLineEdit.h"
#include "view/common/VnToast.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/WidgetValueIndicator.h"
#include "view/support/ToastReader.h"
#include "view/support/UndoSteps.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/VolumeSetWidget.h"
#include "view/undo/VNUndoCmd.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

constexpr QSize kFaderSize(200, 12);
// The fader's scale at 200 pixels: L = 183, m = 3.
constexpr double kLength = 183.0;
constexpr double kMargin = 3.0;
constexpr float kTrackDb = -6.0f;
constexpr float kMasterDb = -3.0f;

float FaderDb(int x) {
    return ClampDb(PosToDb(x, kLength, kMargin));
}

// The handle's middle for a value, where a press leaves the value alone.
int HandleX(float db) {
    return std::max(DbToPos(db, kLength, kMargin) - 6, 3);
}

float MasterGain() {
    auto* master = dynamic_cast<audio::GainNode*>(audio::AudioContext::getInstance()->getMasterGain());
    return master ? master->getGain() : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

class TestVolumeSetWidget : public test::ViewTestCase {
    Q_OBJECT

    std::shared_ptr<Work> work_;
    std::shared_ptr<SingTrack> track_;
    std::unique_ptr<WorkServices::Scoped> services_;
    std::unique_ptr<QUndoStack> stack_;

    float TrackGain() const {
        audio::PanoramaNode* node = PanNode(track_->GetAudioTrackId());
        return node ? node->getGain() : std::numeric_limits<float>::quiet_NaN();
    }

    // The model and the engine both carry `db`.
    bool TrackAt(float db) const {
        return track_->GetVolume() == db && qFuzzyCompare(TrackGain(), AudioBridge::DbToGain(db));
    }
    bool MasterAt(float db) const {
        return work_->GetMaster().GetVolume() == db && qFuzzyCompare(MasterGain(), AudioBridge::DbToGain(db));
    }

    // One command on the stack, named for `db`, whose undo gives `before`
    // back and whose redo `db` again, in the model and in the engine.
    void CheckOneTrackStep(float before, float db) {
        QCOMPARE(stack_->count(), 1);
        QCOMPARE(stack_->text(0), QStringLiteral("设置响度：") + QString::number(db, 'g', 6));
        QVERIFY(TrackAt(db));
        stack_->undo();
        QVERIFY2(TrackAt(before), qPrintable(QString::number(track_->GetVolume())));
        stack_->redo();
        QVERIFY(TrackAt(db));
    }

    static bool Show(QWidget* widget) {
        if (!ShowAtSize(widget, kFaderSize)) {
            return false;
        }
        widget->activateWindow();
        return QTest::qWaitForWindowActive(widget, kPlaybackWaitMs);
    }

    // Double-clicks on the handle, types `text` and presses Enter.
    static void Type(VolumeSetWidget& fader, float shown, const QString& text) {
        DoubleClick(&fader, QPoint(HandleX(shown), 6));
        auto* edit = fader.findChild<FocusClearLineEdit*>();
        QVERIFY(edit);
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kPlaybackWaitMs);
        QCOMPARE(edit->selectedText(), QString::number(shown, 'f', 1));
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!edit->isVisible());
    }

protected:
    void tidyUp() override {
        stack_.reset();
        AudioBridge::GetInstance()->RemoveTrack(track_);
        services_.reset();
        track_.reset();
        work_.reset();
    }

    void tidyUpAtEnd() override { AudioBridge::GetInstance()->ReleaseAudioEngine(); }

private slots:
    void initTestCase() {
        QuietOffscreenWarnings();
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
    }

    void init() {
        work_ = MakePlaybackWork();
        work_->GetMaster().SetVolume(kMasterDb);
        track_ = AddSingingTrack(*work_);
        track_->SetVolume(kTrackDb);
        services_ = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work_));
        AudioBridge::GetInstance()->AddTrack(track_, false);
        AudioBridge::GetInstance()->ModifyMasterVolume();
        QVERIFY(track_->GetAudioTrackId() >= 0);
        QVERIFY(TrackAt(kTrackDb));
        stack_ = std::make_unique<QUndoStack>();
        connect(UndoModuleService::GetInstance(), &UndoModuleService::PushCommand, stack_.get(),
                [stack = stack_.get()](QUndoCommand* command) { stack->push(command); });
        UndoModuleService::GetInstance()->SetStackOwner(stack_.get());
    }

    // ---- The scale, for both controls (fader: L = W − 17, m = 3; reverb
    // bar: L = W, m = 0), at 200 pixels ----
    void dbToPos_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("db");
        QTest::addColumn<int>("x");
        // Fader: Z = 165.67, T = 23.33, K = 84.33.
        QTest::newRow("fader 0 dB at Z") << 183.0 << 3.0 << 0.0 << 165;
        QTest::newRow("fader +6 dB at Z + T") << 183.0 << 3.0 << 6.0 << 189;
        QTest::newRow("fader -24 dB at the knee") << 183.0 << 3.0 << -24.0 << 84;
        QTest::newRow("fader just below 0 dB at 2K = Z + 3") << 183.0 << 3.0 << -1e-6 << 168;
        QTest::newRow("fader -72 dB at x 1") << 183.0 << 3.0 << -72.0 << 1;
        QTest::newRow("fader -100 dB (no level)") << 183.0 << 3.0 << -100.0 << 0;
        QTest::newRow("fader NaN as no level") << 183.0 << 3.0 << std::nan("") << 0;
        // Reverb bar: Z = 177.78, T = 22.22, K = 88.89.
        QTest::newRow("reverb 0 dB at Z") << 200.0 << 0.0 << 0.0 << 177;
        QTest::newRow("reverb +6 dB at the right end") << 200.0 << 0.0 << 6.0 << 200;
        QTest::newRow("reverb -24 dB at the knee") << 200.0 << 0.0 << -24.0 << 88;
        QTest::newRow("reverb -72 dB at x 1") << 200.0 << 0.0 << -72.0 << 1;
    }
    void dbToPos() {
        QFETCH(double, length);
        QFETCH(double, margin);
        QFETCH(double, db);
        QFETCH(int, x);
        QCOMPARE(DbToPos(db, length, margin), x);
    }

    void posToDb_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("margin");
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("db");  // clamped, as every caller does
        QTest::newRow("fader zero point snaps") << 183.0 << 3.0 << 165 << 0.0;
        QTest::newRow("fader snap left edge") << 183.0 << 3.0 << 164 << 0.0;
        QTest::newRow("fader left of snap") << 183.0 << 3.0 << 163 << 24.0 * (163 - 84.0 - 1.0 / 3) / (84.0 + 1.0 / 3) - 24;
        QTest::newRow("fader snap right edge") << 183.0 << 3.0 << 167 << 0.0;
        QTest::newRow("fader right of snap") << 183.0 << 3.0 << 168 << 6.0 * (168 - 165.0 - 2.0 / 3) / (23.0 + 1.0 / 3);
        QTest::newRow("fader knee") << 183.0 << 3.0 << 84 << 48.0 * std::log(84.0) / std::log(84.0 + 1.0 / 3) - 72;
        QTest::newRow("fader x 0 is -70") << 183.0 << 3.0 << 0 << -70.0;
        QTest::newRow("fader left of the widget is -70") << 183.0 << 3.0 << -15 << -70.0;
        QTest::newRow("fader past the right end is +6") << 183.0 << 3.0 << 260 << 6.0;
        QTest::newRow("reverb zero point snaps") << 200.0 << 0.0 << 179 << 0.0;
        QTest::newRow("reverb right of snap") << 200.0 << 0.0 << 180 << 6.0 * (180 - 1600.0 / 9) / (200.0 / 9);
        QTest::newRow("reverb x 0 is -70") << 200.0 << 0.0 << 0 << -70.0;
        QTest::newRow("reverb past the right end is +6") << 200.0 << 0.0 << 240 << 6.0;
    }
    void posToDb() {
        QFETCH(double, length);
        QFETCH(double, margin);
        QFETCH(int, x);
        QFETCH(double, db);
        const float got = ClampDb(PosToDb(x, length, margin));
        QVERIFY2(std::abs(got - db) < 1e-4, qPrintable(QString::number(got)));
    }

    void minus72AtOne() {
        // Unclamped, the logarithmic stretch meets −72 dB at x = 1.
        QCOMPARE(PosToDb(1, kLength, kMargin), -72.0);
        QCOMPARE(PosToDb(1, 200.0, 0.0), -72.0);
    }

    // ---- Gestures on a track fader ----

    void clickAwayFromHandle() {
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(40, 6));
        CheckOneTrackStep(kTrackDb, FaderDb(40));
        // One step holding the fader's one command.
        const auto* command = test::OnlyCommandOfLastStep<VNUndoCmd>(stack_.get());
        QVERIFY(command);
        QVERIFY(!command->NeedResetAi());
        QVERIFY(!command->NeedResetPlay());
    }

    // A click on the handle leaves the volume where it was: no step (the
    // history shows only edits that change something).
    void clickOnHandleMakesNoStep() {
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(HandleX(kTrackDb), 6));
        QCOMPARE(stack_->count(), 0);
        QVERIFY(TrackAt(kTrackDb));
    }

    void drag_data() {
        QTest::addColumn<int>("to");
        QTest::addColumn<float>("db");
        QTest::newRow("past the left end") << -30 << -70.0f;
        QTest::newRow("past the right end") << 260 << 6.0f;
        QTest::newRow("near the zero point") << 167 << 0.0f;
        QTest::newRow("inside") << 100 << FaderDb(100);
    }
    void drag() {
        QFETCH(int, to);
        QFETCH(float, db);
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        const QPoint from(HandleX(kTrackDb), 6);
        QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, from);
        auto* label = fader.findChild<WidgetValueIndicator*>();
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->Text(), QStringLiteral("-6.0"));
        QTest::mouseMove(&fader, (from + QPoint(to, 6)) / 2);
        QTest::mouseMove(&fader, QPoint(to, 6));
        // The model and the engine follow the pointer; nothing is pushed yet.
        QVERIFY(TrackAt(db));
        QCOMPARE(stack_->count(), 0);
        QCOMPARE(label->Text(), to < 2 ? QStringLiteral("-∞") : QString::number(db, 'f', 1));
        QCOMPARE(fader.CurrentValue(), db);
        QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(to, 6));
        QVERIFY(!label->isVisible());
        CheckOneTrackStep(kTrackDb, db);
    }

    // A second button during a drag neither opens a second gesture nor
    // moves the old value: one command, whose undo gives the level back.
    void secondButtonDuringDrag() {
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(40, 6));
        QTest::mouseMove(&fader, QPoint(60, 6));
        QTest::mousePress(&fader, Qt::RightButton, Qt::NoModifier, QPoint(80, 6));
        QTest::mouseMove(&fader, QPoint(90, 6));
        QCOMPARE(stack_->count(), 0);
        QTest::mouseRelease(&fader, Qt::RightButton, Qt::NoModifier, QPoint(90, 6));
        QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(90, 6));
        CheckOneTrackStep(kTrackDb, FaderDb(90));
    }

    // What is typed is taken as the number fields take it: a value out of
    // range clamped, keys that make no number refused (the value shown
    // stays), a second decimal refused; each told by a toast. An entry that
    // leaves the value shown (refused, or typed as it was) makes no step.
    void typed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("db");
        QTest::addColumn<QString>("toast");  // empty: none
        const QString range = QStringLiteral("数字调节范围为：-70~6，最多1位小数");
        QTest::newRow("a number") << QStringLiteral("-3.5") << -3.5f << "";
        QTest::newRow("letters refused") << QStringLiteral("abc") << kTrackDb << range;
        QTest::newRow("12 clamps to +6") << QStringLiteral("12") << 6.0f << range;
        QTest::newRow("-100 clamps to -70") << QStringLiteral("-100") << -70.0f << range;
        QTest::newRow("nan refused") << QStringLiteral("nan") << kTrackDb << range;
        QTest::newRow("inf refused") << QStringLiteral("inf") << kTrackDb << range;
        QTest::newRow("-inf refused") << QStringLiteral("-inf") << kTrackDb << range;
        QTest::newRow("a second decimal refused") << QStringLiteral("-3.55") << -3.5f << range;
        QTest::newRow("the value shown") << QStringLiteral("-6") << kTrackDb << "";
    }
    void typed() {
        QFETCH(QString, text);
        QFETCH(float, db);
        QFETCH(QString, toast);
        VnToast::GetInstance()->SetShowTime(60000);
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        Type(fader, kTrackDb, text);
        QCOMPARE(test::ShownToast(), toast);
        // The double-click's own click on the handle changed nothing; the
        // typed value is the one step when it changed the volume.
        if (db == kTrackDb) {
            QCOMPARE(stack_->count(), 0);
            QVERIFY(TrackAt(kTrackDb));
            return;
        }
        QCOMPARE(stack_->count(), 1);
        QCOMPARE(stack_->text(0), QStringLiteral("设置响度：") + QString::number(db, 'g', 6));
        QVERIFY(TrackAt(db));
        QVERIFY(!std::isnan(TrackGain()));
        stack_->undo();
        QVERIFY(TrackAt(kTrackDb));
        stack_->redo();
        QVERIFY(TrackAt(db));
    }

    // A double-click that moved the fader, then a typed value: each undo
    // step gives back the level from before its own edit.
    void typedAfterMovingClick() {
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        const float clicked = FaderDb(40);
        DoubleClick(&fader, QPoint(40, 6));
        auto* edit = fader.findChild<FocusClearLineEdit*>();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kPlaybackWaitMs);
        QTest::keyClicks(edit, QStringLiteral("-2"));
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(stack_->count(), 2);
        QVERIFY(TrackAt(-2.0f));
        stack_->undo();
        QVERIFY(TrackAt(clicked));
        stack_->undo();
        QVERIFY(TrackAt(kTrackDb));
    }

    // Closing the header while typing drops the typing: nothing reaches the
    // half-destroyed fader.
    void destroyedWhileTyping() {
        auto fader = std::make_unique<VolumeSetWidget>(nullptr, track_);
        QVERIFY(Show(fader.get()));
        DoubleClick(fader.get(), QPoint(HandleX(kTrackDb), 6));
        auto* edit = fader->findChild<FocusClearLineEdit*>();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kPlaybackWaitMs);
        QTest::keyClicks(edit, QStringLiteral("3"));
        fader.reset();
        QCOMPARE(stack_->count(), 0);  // the double-click on the handle changed nothing
        QVERIFY(TrackAt(kTrackDb));
    }

    // ---- The master fader ----

    void masterWithWork() {
        VolumeSetWidget fader(nullptr, nullptr);
        QVERIFY(Show(&fader));
        QCOMPARE(fader.CurrentValue(), kMasterDb);
        Drag(&fader, QPoint(HandleX(kMasterDb), 6), QPoint(120, 6));
        const float db = FaderDb(120);
        QCOMPARE(stack_->count(), 1);
        QCOMPARE(stack_->text(0), QStringLiteral("设置整体响度：") + QString::number(db, 'g', 6));
        QVERIFY(MasterAt(db));
        QCOMPARE(track_->GetVolume(), kTrackDb);
        stack_->undo();
        QVERIFY(MasterAt(kMasterDb));
        stack_->redo();
        QVERIFY(MasterAt(db));
    }

    void masterWithoutWork() {
        WorkServices::Scoped none(WorkServices::WithOpenWork(nullptr));
        VolumeSetWidget fader(nullptr, nullptr);
        QVERIFY(Show(&fader));
        QCOMPARE(fader.CurrentValue(), 0.0f);
        QSignalSpy pushed(UndoModuleService::GetInstance(), &UndoModuleService::PushCommand);
        Drag(&fader, QPoint(40, 6), QPoint(120, 6));
        DoubleClick(&fader, QPoint(40, 6));
        // The inert fader never opened its typing box.
        QVERIFY(!fader.findChild<FocusClearLineEdit*>());
        QCOMPARE(pushed.size(), 0);
        QCOMPARE(fader.CurrentValue(), 0.0f);
        QVERIFY(!fader.grab().isNull());
        QCOMPARE(work_->GetMaster().GetVolume(), kMasterDb);
    }

    // ---- Painting ----

    void meterAndClippingLight() {
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        fader.SetRms(0.5f, 1.01f);
        // Pixels: a meter and its clipping light are only what they paint.
        const QImage image = fader.grab().toImage();
        const QColor clip = image.pixelColor(kFaderSize.width() - 6, 6);
        QCOMPARE(clip, QColor(0xD1, 0x3D, 0x19));
        const QColor meter = image.pixelColor(10, 3);  // left channel, near the start
        QVERIFY2(meter.green() > 150 && meter.red() < 120, qPrintable(meter.name()));
        // The right channel's bar (+0.09 dB) reaches past −6 dB; the left
        // one (−6 dB) stops there.
        const int past = DbToPos(-6.0, kLength, kMargin) + 8;
        QVERIFY(image.pixelColor(past, 7) != QColor(0x10, 0x12, 0x16));
        QCOMPARE(image.pixelColor(past, 3), QColor(0x10, 0x12, 0x16));

        fader.SetRms(0.5f, 0.5f);
        QCOMPARE(fader.grab().toImage().pixelColor(kFaderSize.width() - 6, 6), QColor(0x10, 0x12, 0x16));
    }

    void silentTrackMeterIsGrey() {
        track_->SetMute(true);
        VolumeSetWidget fader(nullptr, track_);
        QVERIFY(Show(&fader));
        fader.SetRms(0.5f, 0.5f);
        // Pixels: a muted track's meter turns grey; the colour is the behaviour.
        QCOMPARE(fader.grab().toImage().pixelColor(10, 3), QColor(0x53, 0x56, 0x59));
    }
};

QTEST_MAIN(TestVolumeSetWidget)
#include "test_volume_set_widget.moc"
