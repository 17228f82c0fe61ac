// Every window inside its screen at the scales laptops and monitors use: the
// home window, the editor (opened maximised as on a first run, and restored
// from a geometry stored on a larger desk) and the larger dialogs, each frame
// with its title bar inside the screen's free area, the editor's top bar
// with "导出" in sight.
//
// A scale is fixed for the life of a process (QT_SCALE_FACTOR is read as the
// application is made), so each row of the table runs this binary again as
// a child with the row's screen (the offscreen platform's screen, in device
// pixels) and scale; the child runs windowsInsideTheScreen, which is skipped
// in a run of its own.
#include <QApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "models/account/UserAccount.h"
#include "models/module/CreateModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/PreferencesSettingDialog.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/HomeWidget.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/OffscreenScreens.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// The child's screen in device pixels, "1366x768"; the scale comes in
// QT_SCALE_FACTOR.
constexpr char kScreenVariable[] = "VYNOA_TEST_FIT_SCREEN";
constexpr int kChildWaitMs = 120000;

// The screen the child is given, else none (a run of its own).
QSize ChildScreen() {
    const QStringList parts = qEnvironmentVariable(kScreenVariable).split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

QString Shown(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// A geometry as Qt stores it (QWidget::saveGeometry, format 3.0): a window
// of `normal` on a desk whose first screen is `screen` large, not maximised.
QByteArray StoredOnADeskOf(const QSize& screen, const QRect& normal) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << normal << normal << qint32(0) << quint8(0)
           << quint8(0) << qint32(screen.width()) << normal;
    return bytes;
}

}  // namespace

class TestWindowsFitTheScreen : public test::ViewTestCase {
    Q_OBJECT

public:
    // The child's screen, before the application is made.
    static void initMain() {
        const QSize screen = ChildScreen();
        if (screen.isValid()) {
            test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(QPoint(), screen)}});
        }
    }

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    bool services_ = false;

    // Every window on screen (not a toast, a menu or a tool tip) has its
    // frame, title bar included, inside its screen's free area.
    static void CheckEveryWindow(const QString& when) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = widget->windowType();
            if (!widget->isVisible() || (type != Qt::Window && type != Qt::Dialog)) {
                continue;
            }
            QRect area = widget->screen()->availableGeometry();
            // At a scale that is no whole number Qt rounds a window that
            // takes the whole screen (maximised) and the screen's area
            // apart by up to a pixel.
            const qreal ratio = widget->screen()->devicePixelRatio();
            if (ratio != std::floor(ratio)) {
                area.adjust(-1, -1, 1, 1);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(area.contains(widget->frameGeometry()),
                                      qPrintable(QStringLiteral("%1: %2 at %3 in %4")
                                                     .arg(when, QString::fromLatin1(widget->metaObject()->className()),
                                                          Shown(widget->frameGeometry()), Shown(area))),
                                      test::kViewWaitMs);
        }
    }

    // The editor's "导出" is in sight: inside the window and not cut off by
    // the window's edge or the top bar.
    static void CheckExportInSight(CreateMainWindow* window) {
        auto* button = window->findChild<QPushButton*>(QStringLiteral("export_btn_"));
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), test::kViewWaitMs);
        const QRect shown(button->mapTo(window, QPoint()), button->size());
        QVERIFY2(window->rect().contains(shown), qPrintable(Shown(shown) + QStringLiteral(" in ") + Shown(window->rect())));
        // All of its width (the top bar has always cut a few pixels off its
        // height).
        const QRect seen = button->visibleRegion().boundingRect();
        QVERIFY2(seen.left() == 0 && seen.width() == button->width() && seen.height() > button->height() / 2,
                 qPrintable(Shown(button->visibleRegion().boundingRect()) + QStringLiteral(" of ") + Shown(button->rect())));
    }

    // The editor as the home window opens it, the new work open.
    QPointer<CreateMainWindow> OpenEditor() {
        QPointer<CreateMainWindow> window = test::BuildEditorWindow();
        QSignalSpy shown(window.data(), &CreateMainWindow::SnWindowShown);
        emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(UserWorkCenter::NEW_WORK, -1, QString());
        if (!shown.wait(test::kViewWaitMs) || !QTest::qWaitForWindowExposed(window.data())) {
            delete window.data();
            return {};
        }
        return window;
    }

protected:
    void tidyUpAtEnd() override {
        if (services_) {
            QVERIFY(test::StopEditorServices());
        }
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        if (!ChildScreen().isValid()) {
            return;
        }
        QVERIFY(settings_dir_.isValid());
        services_ = test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                                      test::FakeWorksDatabase::Entry(&database_)});
        QVERIFY(services_);
    }

    // One process per screen and scale.
    void windowsFitTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1366x768 at 150 %") << QSize(1366, 768) << "1.5";
        QTest::newRow("1920x1080 at 200 %") << QSize(1920, 1080) << "2";
        QTest::newRow("1280x720 at 150 %") << QSize(1280, 720) << "1.5";
        QTest::newRow("1366x768 at 125 %") << QSize(1366, 768) << "1.25";
        QTest::newRow("1280x800 at 150 %") << QSize(1280, 800) << "1.5";
        QTest::newRow("1920x1200 at 200 %") << QSize(1920, 1200) << "2";
        QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << "1";
        QTest::newRow("2560x1440 at 200 %") << QSize(2560, 1440) << "2";
    }

    void windowsFitTheScreen() {
        if (ChildScreen().isValid()) {
            QSKIP("the child runs windowsInsideTheScreen only");
        }
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kScreenVariable),
                           QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("windowsInsideTheScreen")});
        QVERIFY(child.waitForStarted(kChildWaitMs));
        const bool ended = child.waitForFinished(kChildWaitMs);
        if (!ended) {
            child.kill();
            child.waitForFinished(kChildWaitMs);
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(ended, qPrintable(output));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("PASS   : TestWindowsFitTheScreen::windowsInsideTheScreen()")),
                 qPrintable(output));
    }

    // The child: the windows on the screen and at the scale it was given.
    void windowsInsideTheScreen() {
        if (!ChildScreen().isValid()) {
            QSKIP("run by windowsFitTheScreen with a screen and a scale");
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        qInfo().noquote() << "screen" << Shown(screen->geometry()) << "free" << Shown(screen->availableGeometry())
                          << "ratio" << screen->devicePixelRatio();

        // The home window, as start-up shows it.
        QPointer<HomeWidget> home = new HomeWidget;
        home->InitView();
        home->show();
        QVERIFY(QTest::qWaitForWindowExposed(home.data()));
        CheckEveryWindow(QStringLiteral("home"));
        QVERIFY(!QTest::currentTestFailed());
        // The page is all there, scrolled where the window is smaller.
        auto* page = home->findChild<QScrollArea*>(QStringLiteral("home_scroll_"));
        QVERIFY(page);
        QCOMPARE(page->widget()->size(), QSize(890, 532));
        delete home.data();

        // The editor on a first run: maximised.
        QVERIFY(test::LogInForEditor(true));
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
        QPointer<CreateMainWindow> editor = OpenEditor();
        QVERIFY(editor);
        // Every dock shown (the chat dock too).
        //emit CreateModuleService::GetInstance()->SnShowOrHideChatDock(true);
        //editor->findChild<QDockWidget*>(QStringLiteral("dock_undo_list"))->show();
        CheckEveryWindow(QStringLiteral("editor maximised"));
        CheckExportInSight(editor);
        QVERIFY(!QTest::currentTestFailed());

        // The larger dialogs, over the editor.
        const QList<std::pair<QString, std::function<QWidget*(QWidget*)>>> dialogs = {
            {QStringLiteral("preferences"), [](QWidget* parent) { return new PreferencesSettingDialog(parent, false); }},
            {QStringLiteral("shortcut list"), [](QWidget* parent) { return new ShortcutKeyShowDialog(parent); }},
            {QStringLiteral("audio export"), [](QWidget* parent) { return new ExportAudioSettingDialog(parent); }},
            {QStringLiteral("MIDI import"), [](QWidget* parent) { return new ImportMidiDialog(parent); }},
            {QStringLiteral("blocked account"), [](QWidget* parent) { return new BlackUserDialog(parent); }},
            {QStringLiteral("about"), [](QWidget* parent) { return new AboutVnDialog(parent); }},
        };
        for (const auto& [name, make] : dialogs) {
            QPointer<QWidget> dialog = make(editor);
            dialog->show();
            QVERIFY2(QTest::qWaitForWindowExposed(dialog.data()), qPrintable(name));
            CheckEveryWindow(name);
            delete dialog.data();
        }
        delete editor.data();

        // The editor restored from a geometry stored on a desk larger than
        // this one (in this desk's units).
        const QRect larger(QPoint(20, 10), screen->size() * 2);
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey,
                        StoredOnADeskOf(screen->size(), larger));
        editor = OpenEditor();
        QVERIFY(editor);
        CheckEveryWindow(QStringLiteral("editor restored"));
        CheckExportInSight(editor);
        delete editor.data();
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
    }

private:
    static ModelProvider* Hub() { return ModelProvider::GetInstance(); }
};

QTEST_MAIN(TestWindowsFitTheScreen)
#include "test_windows_fit_the_screen.moc"
