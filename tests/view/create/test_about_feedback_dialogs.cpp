// The about and feedback dialogs with real clicks and presses: the version
// and logos, the licence notice copied once and opened as a local file, the
// online documents, the group number copied (one toast) and the feedback
// form, the presses that pass on, the ways out; both opened from the real
// editor window's menu; and that each paints something.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <set>

#include "common/Constants.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/FeedbackDialog.h"
#include "view/support/EditorWindows.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

// An unreadable file and an empty one both give an empty array, so callers who compare contents
// must make sure that the expected bytes aren't empty. Resource paths such as ":/about/license"
// work as well.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Write permission is added before opening, because a file copied out of a Qt resource can be
// read-only and would then refuse to open. A short write counts as failure.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Records the mouse presses a widget receives (a press its child ignored
// reaches it).
class PressRecorder : public QObject {
public:
    // Watches through an event filter, so the widget needs no subclass. Qt drops the filter when
    // the recorder is destroyed.
    explicit PressRecorder(QWidget* widget) { widget->installEventFilter(this); }
    int presses = 0;

protected:
    // Returning false lets the event go on to the widget, so recording doesn't change what a press
    // does.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            ++presses;
        }
        return false;
    }
};

// More than a background: the number of distinct colours painted.
int ColourCount(QWidget* widget) {
    // Looks at every second pixel in both directions, so the result is a lower bound: a colour
    // found only on skipped pixels isn't counted.
    const QImage image = widget->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

}  // namespace

// The editor services start once for the whole class, while dialogs and the editor window belong
// to single tests. Dialogs are held in QPointers because many of them delete themselves on
// closing.
class TestAboutFeedbackDialogs : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    // Set only by openedFromTheEditorMenu() and null in the other tests.
    QPointer<CreateMainWindow> window_;
    // The application version from before the tests, which tidyUp() puts back.
    QString version_;

    // A shown about dialog over `parent`.
    AboutVnDialog* ShowAbout(QWidget* parent) {
        // The dialog deletes itself when closed, so callers keep the result in a QPointer. It is
        // shown without waiting for exposure; a test that sends keys has to wait for that itself.
        auto* dialog = new AboutVnDialog(parent);
        dialog->show();
        return dialog;
    }

protected:
    // Undoes what single tests change outside themselves: the application version and the editor
    // window. Deleting a null window does nothing, so this fits tests that never built one.
    void tidyUp() override {
        QCoreApplication::setApplicationVersion(version_);
        delete window_.data();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        // Read before any test sets a version of its own.
        version_ = QCoreApplication::applicationVersion();
        // Checked first because the services are given this directory's path.
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
    }

    // QtTest calls this before each test function and each data row. Starting without the licence
    // file lets one test watch it being created and aboutWaysOut() prove that the other buttons
    // don't create it. Removing a missing file merely returns false, which is ignored.
    void init() {
        QFile::remove(AboutVnDialog::LicenseFilePath());
    }

    // ---- About ----

    void aboutShowsVersionAndLogos() {
        // Has to come before the dialog is built, as the label is read straight after
        // construction.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        QPointer<AboutVnDialog> dialog = new AboutVnDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__AboutVnDialog"));
        // Equal minimum and maximum sizes mean that the dialog can't be resized.
        QCOMPARE(dialog->minimumSize(), QSize(360, 254));
        QCOMPARE(dialog->maximumSize(), QSize(360, 254));
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("version_name_text_label"))->text(),
                 QStringLiteral("当前版本 9.8.7"));
        const struct {
            const char* name;
            QSize size;
        } logos[] = {{"logo_img", {48, 48}}, {"logo_v", {15, 32}}, {"logo_n", {68, 32}}};
        for (const auto& logo : logos) {
            const QLabel* label = dialog->findChild<QLabel*>(QLatin1String(logo.name));
            QVERIFY2(label, logo.name);
            QCOMPARE(label->size(), logo.size);
            const QPixmap pixmap = label->pixmap();
            QVERIFY2(!pixmap.isNull(), logo.name);
            // The size is compared after dividing by the pixmap's device pixel ratio: at ratio 2,
            // a pixmap of 96 x 96 pixels counts as 48 x 48.
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), logo.size);
        }
        // The dialog was never shown or closed, so delete-on-close doesn't apply and it is deleted
        // by hand.
        delete dialog.data();
    }

    // The notice is copied once, byte for byte; a file already there is kept
    // as it is and opened.
    void licenseNoticeCopiedOnceAndOpened() {
        const QString path = AboutVnDialog::LicenseFilePath();
        QVERIFY(!QFile::exists(path));
        const QByteArray notice = ReadAll(QStringLiteral(":/about/license"));
        // ReadAll() returns nothing on failure. Without this check, two failed reads would compare
        // equal further down.
        QVERIFY(!notice.isEmpty());
        test::UrlRecorder recorder(QStringLiteral("file"));
        QWidget parent;
        parent.show();

        QPointer<AboutVnDialog> first = ShowAbout(&parent);
        // Connected before the click, since finished() is emitted during it. The spy keeps its
        // records even after the dialog is gone.
        QSignalSpy first_end(first.data(), &QDialog::finished);
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("bt3")), Qt::LeftButton);
        QCOMPARE(first_end.count(), 1);
        QCOMPARE(first_end.first().at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(ReadAll(path), notice);
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(QFileInfo::exists(recorder.urls.first().toLocalFile()));
        // Delete-on-close goes through the event loop, so the dialog disappears a little later
        // than the click.
        QTRY_VERIFY(first.isNull());

        const QByteArray changed("changed by the test\n");
        // Makes the file differ from the notice. If the second dialog copied again, the contents
        // would be back to the notice and the comparison with `changed` would fail.
        QVERIFY(WriteAll(path, changed));
        QPointer<AboutVnDialog> second = ShowAbout(&parent);
        QSignalSpy second_end(second.data(), &QDialog::finished);
        QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("bt3")), Qt::LeftButton);
        QCOMPARE(second_end.count(), 1);
        QCOMPARE(second_end.first().at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(ReadAll(path), changed);
        // The outer parentheses keep the commas inside the braces from being read as extra macro
        // arguments.
        QCOMPARE(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
    }

    // `way` is a button's object name, except for "escape", which stands for the key. An empty
    // address means that nothing may be opened.
    void aboutWaysOut_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("result");
        QTest::newRow("用户协议") << "bt1" << URL_USER_AGREEMENT << int(QDialog::Accepted);
        QTest::newRow("隐私政策") << "bt2" << URL_PRIVACY_POLICY << int(QDialog::Accepted);
        QTest::newRow("close button") << "close_bt" << QString() << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << QString() << int(QDialog::Rejected);
    }
    void aboutWaysOut() {
        QFETCH(QString, way);
        QFETCH(QString, address);
        QFETCH(int, result);
        test::UrlRecorder recorder(QStringLiteral("https"));
        QWidget parent;
        parent.show();
        QPointer<AboutVnDialog> dialog = ShowAbout(&parent);
        // The window has to be up before the Escape key is sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        if (way == QLatin1String("escape")) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(way), Qt::LeftButton);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), result);
        QCOMPARE(recorder.urls, address.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(address)});
        // Only the licence button, bt3, may create the file, and init() removed it before this
        // row.
        QVERIFY(!QFile::exists(AboutVnDialog::LicenseFilePath()));
        QTRY_VERIFY(dialog.isNull());
    }

    // ---- Feedback ----

    void feedbackTexts() {
        QPointer<FeedbackDialog> dialog = new FeedbackDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__FeedbackDialog"));
        QCOMPARE(dialog->minimumSize(), QSize(360, 200));
        QCOMPARE(dialog->maximumSize(), QSize(360, 200));
        QVERIFY(dialog->windowFlags().testFlag(Qt::Tool));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        const QString invitation = dialog->findChild<QLabel*>(QStringLiteral("label_2"))->text();
        QVERIFY(invitation.contains(QStringLiteral("如果在使用过程中遇到问题，您可以加入本群和我们沟通")));
        // Including the closing tag pins down the end of the number: extra digits after it would
        // fail the check.
        QVERIFY(invitation.contains(QStringLiteral("Vynoa 3 公测群: ") + FEEDBACK_GROUP_NUMBER + QStringLiteral("</p>")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("form_label"))->text(), QStringLiteral("<u>填写表单</u>"));
        delete dialog.data();
    }

    // `copied`, `form` and `passed_on` describe the three possible outcomes of a press; exactly
    // one is true in each row. Right clicks and the labels beside the link must do nothing
    // themselves and let the press through to the parent.
    void feedbackPresses_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("passed_on");
        QTest::newRow("left on the invitation") << "label_2" << int(Qt::LeftButton) << 1 << true << false << false;
        QTest::newRow("left twice on the invitation") << "label_2" << int(Qt::LeftButton) << 2 << true << false << false;
        QTest::newRow("right on the invitation") << "label_2" << int(Qt::RightButton) << 1 << false << false << true;
        QTest::newRow("left on the form link") << "form_label" << int(Qt::LeftButton) << 1 << false << true << false;
        QTest::newRow("right on the form link") << "form_label" << int(Qt::RightButton) << 1 << false << false << true;
        QTest::newRow("left before the link") << "label_6" << int(Qt::LeftButton) << 1 << false << false << true;
        QTest::newRow("left after the link") << "label_4" << int(Qt::LeftButton) << 1 << false << false << true;
    }
    void feedbackPresses() {
        QFETCH(QString, label);
        QFETCH(int, button);
        QFETCH(int, presses);
        QFETCH(bool, copied);
        QFETCH(bool, form);
        QFETCH(bool, passed_on);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text, so that a press which must not copy can be told from one that did.
        clipboard->setText(QStringLiteral("before"), QClipboard::Clipboard);
        test::UrlRecorder recorder(QStringLiteral("https"));
        QPointer<FeedbackDialog> dialog = new FeedbackDialog;
        QVERIFY(test::ShowAtSize(dialog.data(), QSize(360, 200)));
        auto* target = dialog->findChild<QLabel*>(label);
        QVERIFY(target);
        // Qt offers a mouse press that a widget ignores to its parent. A press seen here was
        // therefore not taken by the label.
        PressRecorder parent(target->parentWidget());
        for (int i = 0; i < presses; ++i) {
            QTest::mouseClick(target, Qt::MouseButton(button));
        }
        QCOMPARE(clipboard->text(QClipboard::Clipboard), copied ? FEEDBACK_GROUP_NUMBER : QStringLiteral("before"));
        QCOMPARE(test::ShownToast(), copied ? QStringLiteral("复制号码成功") : QString());
        // -1 is the kind reported when no toast is shown.
        QCOMPARE(test::ShownToastKind(), copied ? int(VnToast::kSuccess) : -1);
        // A repeated press asks again, but nothing waits behind the one shown.
        test::CloseShownToast();
        QVERIFY(test::ShownToast().isEmpty());
        QCOMPARE(recorder.urls, form ? QList<QUrl>{QUrl(URL_FEEDBACK_SHEET)} : QList<QUrl>());
        // Only whether a press came through matters here, not how many did.
        QCOMPARE(parent.presses > 0, passed_on);
        // No press may close the dialog, not even one that opens the form.
        QVERIFY(dialog->isVisible());
        delete dialog.data();
    }

    void feedbackCloseButtonRejects() {
        QPointer<FeedbackDialog> dialog = new FeedbackDialog;
        // Set up before exec(), which blocks until the dialog is finished. The click on the close
        // button has to come from inside that call.
        test::ModalAnswerer answer(
            [](QWidget* modal) {
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("close_bt")), Qt::LeftButton);
            },
            kViewWaitMs, "vynoa::FeedbackDialog");
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(answer.Answered());
        // Once exec() has returned, no event loop is running to carry out a pending deletion, so
        // it is flushed here before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    // ---- From the editor window ----

    // "关于Vynoa 3" returns at once with the dialog shown, modal, over the
    // window; "用户反馈" runs its dialog until it is answered.
    void openedFromTheEditorMenu() {
        QVERIFY(test::LogInForEditor(false));
        // Kept in the member, not a local, so that tidyUp() deletes the window even when a check
        // below fails and leaves the test early.
        window_ = test::BuildEditorWindow();
        QVERIFY(test::ShowAtSize(window_.data(), QSize(1200, 800)));

        window_->findChild<QAction*>(QStringLiteral("action_about"))->trigger();
        // Works right after trigger() because that call doesn't block for this dialog, and because
        // the dialog is a child of the window.
        QPointer<AboutVnDialog> about = window_->findChild<AboutVnDialog*>();
        QVERIFY(about);
        QCOMPARE(about->parentWidget(), window_.data());
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), about.data());
        about->close();
        QTRY_VERIFY(about.isNull());

        // Must exist before the action is triggered: this dialog runs its own loop, and trigger()
        // returns only after it has been answered.
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(0), kViewWaitMs, "vynoa::FeedbackDialog");
        window_->findChild<QAction*>(QStringLiteral("action_feedback"))->trigger();
        QVERIFY(answer.Answered());
        QCOMPARE(answer.ClassName(), QStringLiteral("vynoa::FeedbackDialog"));
        // Deleted when exec() returned.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Going through all top-level widgets also finds a leftover dialog that has no parent,
            // which a search below the window would miss.
            QVERIFY(!qobject_cast<FeedbackDialog*>(widget));
        }
    }

    // Something is painted: the title strip, the body and the texts.
    void dialogsPaint() {
        QPointer<AboutVnDialog> about = new AboutVnDialog;
        QVERIFY(test::ShowAtSize(about.data(), QSize(360, 254)));
        // A few flat areas alone give only a handful of colours, while the smoothed edges of text
        // and logos add many more. More than four therefore means that contents were drawn as
        // well.
        QVERIFY(ColourCount(about.data()) > 4);
        delete about.data();
        QPointer<FeedbackDialog> feedback = new FeedbackDialog;
        QVERIFY(test::ShowAtSize(feedback.data(), QSize(360, 200)));
        QVERIFY(ColourCount(feedback.data()) > 4);
        delete feedback.data();
    }
};

QTEST_MAIN(TestAboutFeedbackDialogs)
#include "test_about_feedback_dialogs.moc"
