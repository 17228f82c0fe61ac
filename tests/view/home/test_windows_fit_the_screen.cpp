// Every window inside its screen at the scales laptops and monitors use: the
// home window, the editor (opened maximised as on a first run, and restored
// from a geometry stored on a larger desk) and the larger dialogs, each frame
// with its title bar inside the screen's free area, the editor's top bar
// with "导出" in sight. With the editor's side docks open (history, chat,
// the works list) the docks give way to a narrow screen: the window still
// inside the screen, every dock still open, and once the window is on a
// larger screen again the docks stand as they stood there before.
//
// A scale is fixed for the life of a process (QT_SCALE_FACTOR is read as the
// application is made), so each row of the table runs this binary again as
// a child with the row's screen (the offscreen platform's screen, in device
// pixels) and scale; the child runs windowsInsideTheScreen, which is skipped
// in a run of its own.
#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <algorithm>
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
// The side docks the child opens in the editor (object names, comma
// separated), and a larger screen right of the first, "2560x1440", the
// window is moved to and back from.
constexpr char kDocksVariable[] = "VYNOA_TEST_FIT_DOCKS";
constexpr char kLargerVariable[] = "VYNOA_TEST_FIT_LARGER";
constexpr int kChildWaitMs = 120000;

QSize SizeIn(const char* variable) {
    const QStringList parts = qEnvironmentVariable(variable).split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The screen the child is given, else none (a run of its own).
QSize ChildScreen() {
    return SizeIn(kScreenVariable);
}

QStringList ChildDocks() {
    return qEnvironmentVariable(kDocksVariable).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// How the editor's side docks stand: from left to right, the docks of one
// stack together (the one in sight first), each with its width.
QString DocksStand(QMainWindow* window) {
    QList<QDockWidget*> shown;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock->objectName() != QLatin1String("dock_piano") && !dock->isHidden() &&
            dock->geometry().right() >= 0 && dock->geometry().bottom() >= 0) {
            shown.append(dock);
        }
    }
    std::sort(shown.begin(), shown.end(), [](QDockWidget* a, QDockWidget* b) { return a->x() < b->x(); });
    QStringList stand;
    for (QDockWidget* dock : shown) {
        QStringList stack{dock->objectName()};
        for (QDockWidget* tab : window->tabifiedDockWidgets(dock)) {
            if (!tab->isHidden()) {
                stack.append(tab->objectName());
            }
        }
        std::sort(stack.begin() + 1, stack.end());
        stand.append(stack.join(QLatin1Char('+')) + QStringLiteral(" %1").arg(dock->width()));
    }
    return stand.join(QStringLiteral(" | "));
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
        const QSize larger = SizeIn(kLargerVariable);
        if (screen.isValid() && larger.isValid()) {
            test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(QPoint(), screen)},
                                       {QStringLiteral("larger"), QRect(QPoint(screen.width(), 0), larger)}});
        } else if (screen.isValid()) {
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

    // The editor's "导出" (and the chat switch, where the account has chat
    // partners) in sight: inside the window and not cut off by the window's
    // edge or the top bar.
    static void CheckExportInSight(CreateMainWindow* window) {
        CheckButtonInSight(window, QStringLiteral("export_btn_"));
        if (window->GetChatDock()) {
            CheckButtonInSight(window, QStringLiteral("chat_btn"));
        }
    }

    static void CheckButtonInSight(CreateMainWindow* window, const QString& name) {
        auto* button = window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), test::kViewWaitMs);
        const QRect shown(button->mapTo(window, QPoint()), button->size());
        QVERIFY2(window->rect().contains(shown),
                 qPrintable(name + QLatin1Char(' ') + Shown(shown) + QStringLiteral(" in ") + Shown(window->rect())));
        // All of its width (the top bar has always cut a few pixels off its
        // height).
        const QRect seen = button->visibleRegion().boundingRect();
        QVERIFY2(seen.left() == 0 && seen.width() == button->width() && seen.height() > button->height() / 2,
                 qPrintable(name + QLatin1Char(' ') + Shown(button->visibleRegion().boundingRect()) +
                            QStringLiteral(" of ") + Shown(button->rect())));
    }

    // The side docks named, as the user opens them: history and chat from
    // the menu "视图", the works list (which has no item there) shown.
    static void OpenDocks(CreateMainWindow* window, const QStringList& names) {
        for (const QString& name : names) {
            auto* dock = window->findChild<QDockWidget*>(name);
            QVERIFY2(dock, qPrintable(name));
            const QString item = name == QLatin1String("dock_undo_list") ? QStringLiteral("action_view_history")
                                 : name == QLatin1String("dock_chat")    ? QStringLiteral("action_view_chat")
                                                                         : QString();
            if (item.isEmpty()) {
                dock->show();
            } else {
                auto* action = window->findChild<QAction*>(item);
                QVERIFY2(action && !action->isChecked(), qPrintable(item));
                action->trigger();
            }
            QVERIFY2(!dock->isHidden(), qPrintable(name));
        }
    }

    // Every dock named is still open, docked inside the window: in sight,
    // or a tab of a stack in sight; the menu's check marks say so.
    static void CheckDocksOpen(CreateMainWindow* window, const QStringList& names) {
        for (const QString& name : names) {
            auto* dock = window->findChild<QDockWidget*>(name);
            QVERIFY2(dock && !dock->isHidden() && !dock->isFloating(), qPrintable(name));
            QList<QDockWidget*> stack = window->tabifiedDockWidgets(dock);
            stack.prepend(dock);
            const auto in_sight = [window](const QDockWidget* shown) {
                return !shown->isHidden() && shown->width() > 0 && window->rect().contains(shown->geometry());
            };
            QTRY_VERIFY2_WITH_TIMEOUT(std::any_of(stack.begin(), stack.end(), in_sight),
                                      qPrintable(name + QLatin1Char(' ') + Shown(dock->geometry()) +
                                                 QStringLiteral(" in ") + Shown(window->rect()) +
                                                 QStringLiteral(": ") + DocksStand(window)),
                                      test::kViewWaitMs);
        }
        const QStringList items = {QStringLiteral("action_view_history"), QStringLiteral("action_view_chat")};
        for (const QString& item : items) {
            auto* action = window->findChild<QAction*>(item);
            const QString dock =
                item == items[0] ? QStringLiteral("dock_undo_list") : QStringLiteral("dock_chat");
            if (action && names.contains(dock)) {
                QVERIFY2(action->isChecked(), qPrintable(item));
            }
        }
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
        // Side docks opened in the editor.
        QTest::addColumn<QString>("docks");
        // A larger screen the editor goes to and comes back from.
        QTest::addColumn<QSize>("larger");
        QTest::newRow("1366x768 at 150 %") << QSize(1366, 768) << "1.5" << QString() << QSize();
        QTest::newRow("1920x1080 at 200 %") << QSize(1920, 1080) << "2" << QString() << QSize();
        QTest::newRow("1280x720 at 150 %") << QSize(1280, 720) << "1.5" << QString() << QSize();
        QTest::newRow("1366x768 at 125 %") << QSize(1366, 768) << "1.25" << QString() << QSize();
        QTest::newRow("1280x800 at 150 %") << QSize(1280, 800) << "1.5" << QString() << QSize();
        QTest::newRow("1920x1200 at 200 %") << QSize(1920, 1200) << "2" << QString() << QSize();
        QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << "1" << QString() << QSize();
        QTest::newRow("2560x1440 at 200 %") << QSize(2560, 1440) << "2" << QString() << QSize();
        const QString history_chat = QStringLiteral("dock_undo_list,dock_chat");
        const QString all = QStringLiteral("dock_undo_list,dock_chat,dock_works_list");
        QTest::newRow("1366x768 at 150 %, history and chat") << QSize(1366, 768) << "1.5" << history_chat << QSize();
        QTest::newRow("1366x768 at 150 %, history, chat, works") << QSize(1366, 768) << "1.5" << all << QSize();
        QTest::newRow("1280x720 at 150 %, history, chat, works") << QSize(1280, 720) << "1.5" << all << QSize();
        QTest::newRow("1280x720 at 100 %, history, chat, works") << QSize(1280, 720) << "1" << all << QSize();
        QTest::newRow("1366x768 at 125 %, history and chat") << QSize(1366, 768) << "1.25" << history_chat << QSize();
        QTest::newRow("1366x768 at 125 %, history, chat, works") << QSize(1366, 768) << "1.25" << all << QSize();
        QTest::newRow("1366x768 at 150 %, docks, to a larger screen and back")
            << QSize(1366, 768) << "1.5" << all << QSize(2560, 1440);
    }

    void windowsFitTheScreen() {
        if (ChildScreen().isValid()) {
            QSKIP("the child runs windowsInsideTheScreen only");
        }
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QString, docks);
        QFETCH(QSize, larger);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kScreenVariable),
                           QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        environment.insert(QLatin1String(kDocksVariable), docks);
        if (larger.isValid()) {
            environment.insert(QLatin1String(kLargerVariable),
                               QStringLiteral("%1x%2").arg(larger.width()).arg(larger.height()));
        }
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
        CheckEveryWindow(QStringLiteral("editor maximised"));
        CheckExportInSight(editor);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList docks = ChildDocks();
        if (!docks.isEmpty()) {
            // The side docks opened in the maximised window.
            OpenDocks(editor, docks);
            CheckEveryWindow(QStringLiteral("editor maximised, docks open"));
            CheckExportInSight(editor);
            CheckDocksOpen(editor, docks);
            QVERIFY(!QTest::currentTestFailed());
        }
        if (SizeIn(kLargerVariable).isValid()) {
            CheckDocksOnALargerScreen(editor);
            QVERIFY(!QTest::currentTestFailed());
        }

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
        if (!docks.isEmpty()) {
            OpenDocks(editor, docks);
            CheckEveryWindow(QStringLiteral("editor restored, docks open"));
            CheckExportInSight(editor);
            CheckDocksOpen(editor, docks);
        }
        delete editor.data();
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
    }

private:
    static ModelProvider* Hub() { return ModelProvider::GetInstance(); }

    // The editor, its docks open on the small screen, goes to the larger
    // screen: its docks stand side by side there; the user makes the
    // history wider; back on the small screen they give way, and on the
    // larger one again they stand as they stood there.
    void CheckDocksOnALargerScreen(CreateMainWindow* editor) {
        // The small screen at the desk's origin, the larger one right of it
        // (whichever the platform made its primary one).
        QList<QScreen*> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        if (screens[0]->geometry().topLeft() != QPoint()) {
            std::swap(screens[0], screens[1]);
        }
        const QStringList docks = ChildDocks();
        const QRect small = screens[0]->availableGeometry();
        const QRect large = screens[1]->availableGeometry();
        const QRect normal(large.topLeft() + QPoint(40, 40), large.size() - QSize(80, 80));
        editor->showNormal();
        editor->setGeometry(normal);
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[1], test::kViewWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), normal, test::kViewWaitMs);
        for (const QString& name : docks) {
            auto* dock = editor->findChild<QDockWidget*>(name);
            QTRY_VERIFY2_WITH_TIMEOUT(editor->tabifiedDockWidgets(dock).isEmpty(),
                                      qPrintable(name + QStringLiteral(": ") + DocksStand(editor)), test::kViewWaitMs);
        }
        CheckDocksOpen(editor, docks);
        auto* history = editor->findChild<QDockWidget*>(QStringLiteral("dock_undo_list"));
        editor->resizeDocks({history}, {history->width() + 60}, Qt::Horizontal);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->findChild<QDockWidget*>(QStringLiteral("dock_undo_list"))
                                      ->visibleRegion()
                                      .isEmpty(),
                                 test::kViewWaitMs);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        qInfo().noquote() << "on the larger screen:" << before;

        // Moved there as it is, then made the size of that screen.
        editor->move(small.topLeft());
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[0], test::kViewWaitMs);
        editor->setGeometry(small);
        QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), small, test::kViewWaitMs);
        CheckEveryWindow(QStringLiteral("editor back on the small screen"));
        CheckExportInSight(editor);
        CheckDocksOpen(editor, docks);
        qInfo().noquote() << "on the small screen:" << DocksStand(editor);
        QVERIFY(!QTest::currentTestFailed());

        editor->move(normal.topLeft());
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[1], test::kViewWaitMs);
        editor->setGeometry(normal);
        QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), normal, test::kViewWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DocksStand(editor), before, test::kViewWaitMs);
        CheckDocksOpen(editor, docks);
    }
};

QTEST_MAIN(TestWindowsFitTheScreen)
#include "test_windows_fit_the_screen.moc"
