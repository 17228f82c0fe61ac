// The focus given back when a dialog closes (DialogFocusReturn), offscreen,
// where nothing else gives it back: a window with two fields and a window
// shortcut, a dialog run with exec() from the second field and answered
// from the event loop. Afterwards the window is active again, the second
// field has the focus and the window's shortcut fires for a real key; also
// when a modal overlay shows and goes right after the dialog (the busy
// overlay a save starts), and when the dialog's answer opens another window
// (which keeps the focus).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "view/common/QuietOffscreen.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using test::kViewWaitMs;
using test::ModalAnswerer;

namespace {

// How the dialog ends, and what happens right after.
enum class Ending { kAccepted, kRejected, kOverlayAfter };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class TestDialogFocusReturn : public test::ViewTestCase {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QWidget> other_window_;
    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
    int shortcut_hits_ = 0;

    void Build() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        first_ = new QLineEdit(window_.get());
        second_ = new QLineEdit(window_.get());
        layout->addWidget(first_);
        layout->addWidget(second_);
        auto* shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_N), window_.get());
        shortcut->setContext(Qt::WindowShortcut);
        shortcut_hits_ = 0;
        connect(shortcut, &QShortcut::activated, window_.get(), [this] { ++shortcut_hits_; });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        second_->setFocus(Qt::TabFocusReason);
        QVERIFY(second_->hasFocus());
    }

    // A modal box like the busy overlay: frameless, without a parent.
    static QDialog* Overlay() {
        auto* overlay = new QDialog(nullptr, Qt::FramelessWindowHint);
        overlay->setAttribute(Qt::WA_DeleteOnClose);
        overlay->setModal(true);
        overlay->resize(50, 50);
        return overlay;
    }

protected:
    void tidyUp() override {
        other_window_.reset();
        window_.reset();
    }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void focusComesBack_data() {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("accepted") << Ending::kAccepted;
        QTest::newRow("rejected") << Ending::kRejected;
        QTest::newRow("overlay right after") << Ending::kOverlayAfter;
    }
    void focusComesBack() {
        QFETCH(Ending, ending);
        Build();
        QDialog dialog(window_.get());
        auto* field = new QLineEdit(&dialog);
        new QVBoxLayout(&dialog);
        dialog.layout()->addWidget(field);
        // The dialog's own answer comes from its loop, typed into its field
        // once the dialog is the active window, as a user answers it.
        ModalAnswerer answer([&](QWidget* modal) {
            QVERIFY(QTest::qWaitForWindowActive(modal));
            QTest::keyClicks(field, QStringLiteral("x"));
            static_cast<QDialog*>(modal)->done(ending == Ending::kRejected ? QDialog::Rejected : QDialog::Accepted);
        });
        dialog.exec();
        QVERIFY(answer.Answered());
        if (ending == Ending::kOverlayAfter) {
            // Shown as the dialog's exec() returns, closed a turn later.
            const QPointer<QDialog> overlay = Overlay();
            overlay->show();
            QTimer::singleShot(0, overlay, &QDialog::close);
            QTRY_VERIFY_WITH_TIMEOUT(!overlay || !overlay->isVisible(), kViewWaitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window_.get(), kViewWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), second_, kViewWaitMs);
        // A real key at the window reaches its shortcut.
        QTest::keyClick(window_->focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shortcut_hits_, 1);
    }

    void aWindowOpenedByTheAnswerKeepsTheFocus() {
        Build();
        QDialog dialog(window_.get());
        ModalAnswerer answer([](QWidget* modal) {
            QVERIFY(QTest::qWaitForWindowActive(modal));
            static_cast<QDialog*>(modal)->accept();
        });
        dialog.exec();
        QVERIFY(answer.Answered());
        // What the answer opens, in the same turn.
        other_window_ = std::make_unique<QLineEdit>();
        other_window_->show();
        QVERIFY(QTest::qWaitForWindowActive(other_window_.get()));
        // A few turns: nothing takes it back.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), other_window_.get());
    }
};

QTEST_MAIN(TestDialogFocusReturn)
#include "test_dialog_focus_return.moc"
