// The track view of the real editor window asks for its numbers through the
// editor's dialogs: each built without a parent and run with exec(); the
// answer is the confirmed value, nothing when the dialog is cancelled or the
// transposition left unchanged. Settings of the test's own give the dialogs
// their starting values.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>

#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/CreateMainWindow.h"
#include "view/support/EditorWindows.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackState.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

// Runs each number request of the track view, tempo, time signature and transposition, and checks
// both the answer and the dialog that produced it. A table row names the request, an optional menu
// entry and the button or key that ends the dialog. Since the request blocks inside the dialog, a
// ModalAnswerer is set up first and works the dialog from within that wait. The values written to
// the settings in initTestCase must agree with the answers in the table. Every row gets a new
// editor window, while the services and settings last for the whole run.
constexpr char kGroup[] = "preferences";

// An answer as text: "none" for nothing, else the value ("6/8" for a time
// signature).
QString Text(const std::optional<double>& answer) {
    // 96.5 becomes "96.5". The overloads let one text column hold the expected answer of all three
    // requests.
    return answer ? QString::number(*answer) : QStringLiteral("none");
}
QString Text(const std::optional<std::pair<int, int>>& answer) {
    // The pair (6, 8) gives "6/8": the first number fills %1, the second %2.
    return answer ? QStringLiteral("%1/%2").arg(answer->first).arg(answer->second) : QStringLiteral("none");
}
QString Text(const std::optional<int>& answer) {
    return answer ? QString::number(*answer) : QStringLiteral("none");
}

}  // namespace

class TestTrackNumberDialogs : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    // Filled in through the address handed to Entry() when the editor services start.
    test::FakeRenderingProvider* rendering_ = nullptr;
    // A QPointer turns null if the window is destroyed elsewhere, so the delete in tidyUp() then
    // does nothing.
    QPointer<CreateMainWindow> window_;

protected:
    void tidyUp() override { delete window_.data(); }
    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
        ModelProvider* settings = ModelProvider::GetInstance();
        // These three values come back unedited as "96.5" and "6/8" in the confirmed rows of
        // answers_data(); change them together.
        settings->SetValue(kGroup, "preferences_bpm", 96.5);
        settings->SetValue(kGroup, "preferences_beat_x", 6);
        settings->SetValue(kGroup, "preferences_beat_y", 8);
    }

    void init() {
        QVERIFY(test::LogInForEditor(false));
        window_ = test::BuildEditorWindow();
    }

    void answers_data() {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("pick");  // an entry of the transpose list, or none
        QTest::addColumn<QString>("end");   // the button that ends the dialog, or "Escape"
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("answer");

        QTest::newRow("tempo confirmed") << "tempo" << "" << "post_bt" << "vynoa::BPMSettingDialog" << "96.5";
        QTest::newRow("tempo cancelled") << "tempo" << "" << "cancel_bt" << "vynoa::BPMSettingDialog" << "none";
        QTest::newRow("time signature confirmed")
            << "signature" << "" << "post_bt" << "vynoa::TimeSignatureSettingDialog" << "6/8";
        QTest::newRow("time signature closed")
            << "signature" << "" << "close_bt" << "vynoa::TimeSignatureSettingDialog" << "none";
        QTest::newRow("transpose from 2, -3 picked, confirmed")
            << "transpose" << "-3" << "post_bt" << "vynoa::RisingFallingToneDialog" << "-3";
        // The request starts at 2 and nothing is picked, so confirming yields "none" rather than
        // "2".
        QTest::newRow("transpose from 2, unchanged, confirmed")
            << "transpose" << "" << "post_bt" << "vynoa::RisingFallingToneDialog" << "none";
        // Escape discards a picked value too: -3 was chosen, yet the answer is "none".
        QTest::newRow("transpose from 2, -3 picked, Escape")
            << "transpose" << "-3" << "Escape" << "vynoa::RisingFallingToneDialog" << "none";
    }
    void answers() {
        QFETCH(QString, ask);
        QFETCH(QString, pick);
        QFETCH(QString, end);
        QFETCH(QString, dialog);
        QFETCH(QString, answer);

        auto* area = window_->findChild<TrackArea*>();
        QVERIFY(area);
        TrackState* state = area->GetState();
        QVERIFY(state);

        QPointer<QDialog> shown;
        bool parentless = false;
        // Must exist before the request below, because exec() does not return until something ends
        // the dialog. The lambda works on locals by reference, which outlive the answerer's wait.
        test::ModalAnswerer answerer(
            [&](QWidget* modal) {
                shown = static_cast<QDialog*>(modal);
                // Recorded here, while the dialog is alive; it can't be asked once exec() has
                // returned.
                parentless = modal->parentWidget() == nullptr;
                // An offscreen window is not activated by a user, so the test does it itself
                // before sending keys and clicks.
                QApplication::setActiveWindow(modal);
                QVERIFY(QTest::qWaitForWindowActive(modal));
                if (!pick.isEmpty()) {
                    // The menu is a second modal wait inside the first. Its answerer has to be
                    // ready before the click that opens it, and is limited to "QMenu" so that it
                    // doesn't take the dialog for its target.
                    test::ModalAnswerer list(test::ModalAnswerer::ChooseEntry(pick), kViewWaitMs, "QMenu");
                    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("tone_sel_click")),
                                      Qt::LeftButton);
                    QVERIFY(list.Answered());
                    // The menu was the active popup; the dialog is made active again so that
                    // Escape or the button click reaches it.
                    QApplication::setActiveWindow(modal);
                    QVERIFY(QTest::qWaitForWindowActive(modal));
                }
                if (end == QLatin1String("Escape")) {
                    QTest::keyClick(modal, Qt::Key_Escape);
                } else {
                    QTest::mouseClick(modal->findChild<QPushButton*>(end), Qt::LeftButton);
                }
            },
            kViewWaitMs, qPrintable(dialog));

        QString got;
        if (ask == QLatin1String("tempo")) {
            got = Text(state->seams.ask_tempo());
        } else if (ask == QLatin1String("signature")) {
            got = Text(state->seams.ask_time_signature());
        } else {
            // 2 is the current transposition that the "transpose from 2" rows refer to.
            got = Text(state->seams.ask_transpose(2));
        }
        // Checked first: without an answered dialog the class name, the parent flag and the answer
        // mean nothing.
        QVERIFY(answerer.Answered());
        QCOMPARE(answerer.ClassName(), dialog);
        QVERIFY(parentless);
        QCOMPARE(got, answer);
        QVERIFY(shown.isNull());  // deleted once exec() returned
    }
};

QTEST_MAIN(TestTrackNumberDialogs)
#include "test_track_number_dialogs.moc"
