// The note boundary dialog: real clicks on its radio buttons and buttons,
// the choice read from its button group.
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "view/common/QuietOffscreen.h"
#include "view/create/CoverFrameNoteDialog.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

// Each data row runs on its own dialog: init() opens one and attaches a spy to its finished
// signal, the test clicks child widgets found by object name, and Results() turns the recorded
// signals into result codes. The dialog is expected to delete itself once finished, so confirm()
// and reject() end by waiting for dialog_ to become null, and nothing may use it after that.
class TestCoverFrameNoteDialog : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override {
        finished_.reset();
        // After confirm() or reject() the pointer is normally null already, and deleting null does
        // nothing; this covers opens() and tests that stop early.
        delete dialog_.data();
    }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void init() {
        dialog_ = new CoverFrameNoteDialog;
        // Attached before any click, so no finished signal is missed.
        finished_ = std::make_unique<QSignalSpy>(dialog_.data(), &QDialog::finished);
        dialog_->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.data()));
    }

    // Opens with nothing checked, in its look.
    void opens() {
        QCOMPARE(Group()->checkedId(), -1);
        QCOMPARE(dialog_->objectName(), QStringLiteral("vynoa__CoverFrameNoteDialog"));
        QCOMPARE(dialog_->size(), QSize(360, 273));
        QCOMPARE(dialog_->findChild<QLabel*>(QStringLiteral("label"))->text(),
                 QStringLiteral("<html><head/><body><p>音符位于Frame边界</p></body></html>"));
        QCOMPARE(Radio("rb1")->text(), QStringLiteral("保持现状"));
        QCOMPARE(Radio("rb2")->text(), QStringLiteral("缩短"));
        QCOMPARE(Radio("rb3")->text(), QStringLiteral("拆分"));
        QVERIFY(dialog_->windowFlags() & Qt::FramelessWindowHint);
        const QImage image = dialog_->grab().toImage();
        QVERIFY(!image.isNull());
        // Something is painted: the body is not one colour.
        QVERIFY(image.pixel(180, 15) != image.pixel(180, 150));
    }

    // Each pick leaves only itself checked; "确认" accepts with it, or with
    // nothing (-1).
    void confirm_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("id");
        QTest::newRow("nothing") << QStringList() << -1;
        QTest::newRow("keep") << QStringList{"rb1"} << 0;
        QTest::newRow("shorten after keep") << QStringList{"rb1", "rb2"} << 1;
        QTest::newRow("split after shorten") << QStringList{"rb2", "rb3"} << 2;
    }
    void confirm() {
        QFETCH(QStringList, clicks);
        QFETCH(int, id);
        for (const QString& name : clicks) {
            // A radio button reacts only on its indicator and text, so the click goes near the
            // left edge; the default, the widget's centre, could miss both.
            QTest::mouseClick(Radio(name.toLatin1().constData()), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        }
        QCOMPARE(Group()->checkedId(), id);
        // Counted button by button because checkedId() names a single button: for "shorten after
        // keep" the id is 1 and the count must be 1, so rb1 has been unchecked.
        int checked = 0;
        for (const char* name : {"rb1", "rb2", "rb3"}) {
            checked += Radio(name)->isChecked() ? 1 : 0;
        }
        QCOMPARE(checked, id < 0 ? 0 : 1);
        Click("post_bt");
        // Comparing the whole list also proves that finished came exactly once.
        QCOMPARE(Results(), QList<int>{QDialog::Accepted});
        // Retries while events run, since the deletion may come only after the click returns.
        QTRY_VERIFY(dialog_.isNull());
    }

    // "取消", the close button and Escape reject.
    void reject_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel_bt";
        QTest::newRow("close") << "close_bt";
        QTest::newRow("escape") << "escape";
    }
    void reject() {
        QFETCH(QString, how);
        // A choice is made first, so rejecting is tested with a button checked.
        QTest::mouseClick(Radio("rb2"), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        if (how == QLatin1String("escape")) {
            QTest::keyClick(dialog_.data(), Qt::Key_Escape);
        } else {
            // Apart from "escape", each row's text is the object name of the button to click.
            Click(how.toLatin1().constData());
        }
        QCOMPARE(Results(), QList<int>{QDialog::Rejected});
        QTRY_VERIFY(dialog_.isNull());
    }

private:
    QButtonGroup* Group() const { return dialog_->findChild<QButtonGroup*>(QStringLiteral("rb_group")); }
    QRadioButton* Radio(const char* name) const { return dialog_->findChild<QRadioButton*>(QString::fromLatin1(name)); }
    void Click(const char* name) const {
        QTest::mouseClick(dialog_->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    QList<int> Results() const {
        QList<int> results;
        for (const QList<QVariant>& call : *finished_) {
            results << call.at(0).toInt();
        }
        return results;
    }

    // Becomes null by itself when the dialog is deleted, which the tests wait for.
    QPointer<CoverFrameNoteDialog> dialog_;
    std::unique_ptr<QSignalSpy> finished_;
};

QTEST_MAIN(TestCoverFrameNoteDialog)
#include "test_cover_frame_note_dialog.moc"
