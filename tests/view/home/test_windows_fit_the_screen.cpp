// Every window inside its screen at the scales laptops and monitors use: the
// home window, the editor (opened maximised as on a first run, and restored
// from a geometry stored on a larger desk) and the larger dialogs, each frame
// with its title bar inside the screen's free area (in device pixels too,
// after Qt's rounding at a scale that is no whole number), the editor's top
// bar with "导出" in sight. With the editor's side docks open (history, chat,
// the works list) the docks give way to a narrow screen: the window still
// inside the screen, every dock still open, and once the window is on a
// larger screen again the docks stand as they stood there before.
//
// Rows that change things under the shown windows: the maximised editor
// restored by its window system after docks were opened (it comes back
// inside the screen), the screen's mode or scale changed while the editor
// and a dialog are up (both fitted again, the docks giving way; with the
// room back the docks stand as before), the editor moved to a screen of
// another size and scale; the history dock floated by the user (a window
// of its own then) through a change of mode or moved to a smaller screen
// (fitted inside it as every window is, clear of the editor's title bar and
// top bar), then docked again (no native window of its own left, the docks
// standing as before); the editor of a first run restored by a window
// manager as large as the screen, the state or the size told first (a
// restored size inside the screen; maximised again, the docks as wide as
// the user left them).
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
#include <QWindow>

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
// What the row changes under the shown windows: "restore" (the maximised
// editor restored), "mode:1366x768" (the screen's mode, and back),
// "dpi:144" (the screen's scale, and back), "move:1366x768@144" (the editor
// moved to a second screen of that size and dots per inch, and back),
// "wm-restore:state-first" / "wm-restore:size-first" (the editor of a first
// run, maximised from the start, restored by a window manager as large as
// the screen, telling the state or the size first; then maximised again).
constexpr char kChangeVariable[] = "VYNOA_TEST_FIT_CHANGE";
constexpr char kRestore[] = "restore";
constexpr char kWmRestorePrefix[] = "wm-restore:";
constexpr char kStateFirst[] = "state-first";
constexpr char kModePrefix[] = "mode:";
constexpr char kDpiPrefix[] = "dpi:";
constexpr char kMovePrefix[] = "move:";
// Before the change (a mode or a move) the history dock is floated.
constexpr char kFloatPrefix[] = "float/";
constexpr int kChildWaitMs = 120000;
// How far the user drags the edge of a dock.
constexpr int kEdgeDrag = 40;

QSize SizeIn(const char* variable) {
    const QStringList parts = qEnvironmentVariable(variable).split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The screen the child is given, else none (a run of its own).
QSize ChildScreen() {
    return SizeIn(kScreenVariable);
}

QString ChildChange() {
    const QString change = qEnvironmentVariable(kChangeVariable);
    return change.startsWith(QLatin1String(kFloatPrefix)) ? change.mid(int(qstrlen(kFloatPrefix))) : change;
}

// Whether the history dock is floated before the change.
bool ChildFloatsADock() {
    return qEnvironmentVariable(kChangeVariable).startsWith(QLatin1String(kFloatPrefix));
}

QSize SizeOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The second screen of a "move:WxH@dpi" row (its size in device pixels and
// its dots per inch), else none.
std::pair<QSize, int> ChildOtherScreen() {
    const QString change = ChildChange();
    if (!change.startsWith(QLatin1String(kMovePrefix))) {
        return {QSize(), 0};
    }
    const QStringList parts = change.mid(int(qstrlen(kMovePrefix))).split(QLatin1Char('@'));
    return {SizeOf(parts.value(0)), parts.value(1).toInt()};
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
        const auto [other, other_dpi] = ChildOtherScreen();
        if (screen.isValid() && larger.isValid()) {
            test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(QPoint(), screen)},
                                       {QStringLiteral("larger"), QRect(QPoint(screen.width(), 0), larger)}});
        } else if (screen.isValid() && other.isValid()) {
            test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(QPoint(), screen)},
                                       {QStringLiteral("other"), QRect(QPoint(screen.width(), 0), other), other_dpi}});
        } else if (screen.isValid()) {
            test::UseOffscreenScreens({{QStringLiteral("screen"), QRect(QPoint(), screen)}});
        }
    }

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    bool services_ = false;

    // Every window on screen (not a toast, a menu or a tool tip; a floating
    // dock) has its frame, title bar included, inside its screen's free
    // area.
    static void CheckEveryWindow(const QString& when) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = widget->windowType();
            if (!widget->isVisible() ||
                (type != Qt::Window && type != Qt::Dialog && !qobject_cast<QDockWidget*>(widget))) {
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
            // Not a pixel past the screen's edge as the window system shows
            // it (in device pixels, after Qt's rounding).
            const QRect device_area = test::DeviceFreeArea(widget->screen());
            QTRY_VERIFY2_WITH_TIMEOUT(device_area.contains(test::DeviceFrame(widget)),
                                      qPrintable(QStringLiteral("%1: %2 at %3 in %4 (device pixels)")
                                                     .arg(when, QString::fromLatin1(widget->metaObject()->className()),
                                                          Shown(test::DeviceFrame(widget)), Shown(device_area))),
                                      test::kViewWaitMs);
        }
    }

    // The band of the editor's title bar (its minimise, maximise and close
    // buttons) and its top bar ("导出", the chat switch), on the screen.
    static QRect EditorBars(CreateMainWindow* editor) {
        auto* top_bar = editor->findChild<QToolBar*>(QStringLiteral("top_bar"));
        const QRect frame = editor->frameGeometry();
        const int bottom = top_bar ? top_bar->mapToGlobal(QPoint(0, top_bar->height() - 1)).y() : editor->y() - 1;
        return QRect(frame.topLeft(), QPoint(frame.right(), bottom));
    }

    // A floating dock covers nothing of the editor's title bar and top bar.
    static void CheckClearOfTheEditorsBars(CreateMainWindow* editor, QDockWidget* dock, const QString& when) {
        QTRY_VERIFY2_WITH_TIMEOUT(!dock->frameGeometry().intersects(EditorBars(editor)),
                                  qPrintable(QStringLiteral("%1: %2 at %3 over the editor's bars %4")
                                                 .arg(when, dock->objectName(), Shown(dock->frameGeometry()),
                                                      Shown(EditorBars(editor)))),
                                  test::kViewWaitMs);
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
        // What changes under the shown windows (kChangeVariable).
        QTest::addColumn<QString>("change");
        QTest::newRow("1366x768 at 150 %") << QSize(1366, 768) << "1.5" << QString() << QSize() << QString();
        QTest::newRow("1920x1080 at 200 %") << QSize(1920, 1080) << "2" << QString() << QSize() << QString();
        QTest::newRow("1280x720 at 150 %") << QSize(1280, 720) << "1.5" << QString() << QSize() << QString();
        QTest::newRow("1366x768 at 125 %") << QSize(1366, 768) << "1.25" << QString() << QSize() << QString();
        QTest::newRow("1280x800 at 150 %") << QSize(1280, 800) << "1.5" << QString() << QSize() << QString();
        QTest::newRow("1920x1200 at 200 %") << QSize(1920, 1200) << "2" << QString() << QSize() << QString();
        QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << "1" << QString() << QSize() << QString();
        QTest::newRow("2560x1440 at 200 %") << QSize(2560, 1440) << "2" << QString() << QSize() << QString();
        const QString history_chat = QStringLiteral("dock_undo_list,dock_chat");
        const QString all = QStringLiteral("dock_undo_list,dock_chat,dock_works_list");
        QTest::newRow("1366x768 at 150 %, history and chat")
            << QSize(1366, 768) << "1.5" << history_chat << QSize() << QString();
        QTest::newRow("1366x768 at 150 %, history, chat, works")
            << QSize(1366, 768) << "1.5" << all << QSize() << QString();
        QTest::newRow("1280x720 at 150 %, history, chat, works")
            << QSize(1280, 720) << "1.5" << all << QSize() << QString();
        QTest::newRow("1280x720 at 100 %, history, chat, works")
            << QSize(1280, 720) << "1" << all << QSize() << QString();
        QTest::newRow("1366x768 at 125 %, history and chat")
            << QSize(1366, 768) << "1.25" << history_chat << QSize() << QString();
        QTest::newRow("1366x768 at 125 %, history, chat, works")
            << QSize(1366, 768) << "1.25" << all << QSize() << QString();
        QTest::newRow("1366x768 at 150 %, docks, to a larger screen and back")
            << QSize(1366, 768) << "1.5" << all << QSize(2560, 1440) << QString();
        QTest::newRow("1366x768 at 150 %, history and chat, restored from maximised")
            << QSize(1366, 768) << "1.5" << history_chat << QSize() << QString::fromLatin1(kRestore);
        QTest::newRow("1366x768 at 100 %, history, chat, works, restored from maximised")
            << QSize(1366, 768) << "1" << all << QSize() << QString::fromLatin1(kRestore);
        QTest::newRow("1920x1080 at 150 %, history and chat, a dialog, the mode 1366x768 and back")
            << QSize(1920, 1080) << "1.5" << history_chat << QSize() << QStringLiteral("mode:1366x768");
        QTest::newRow("1920x1080 at 150 %, a dialog, the mode 1280x720 and back")
            << QSize(1920, 1080) << "1.5" << QString() << QSize() << QStringLiteral("mode:1280x720");
        QTest::newRow("1920x1080 at 100 %, history and chat, a dialog, the scale 200 % and back")
            << QSize(1920, 1080) << "1" << history_chat << QSize() << QStringLiteral("dpi:192");
        QTest::newRow("1920x1080 at 100 %, history and chat, to a 1366x768 screen at 150 % and back")
            << QSize(1920, 1080) << "1" << history_chat << QSize() << QStringLiteral("move:1366x768@144");
        QTest::newRow("1920x1080 at 150 %, history floated partly off the screen, the mode 1366x768 and back, docked")
            << QSize(1920, 1080) << "1.5" << history_chat << QSize() << QStringLiteral("float/mode:1366x768");
        QTest::newRow("1920x1080 at 100 %, history floated, to a 1366x768 screen at 150 %, docked")
            << QSize(1920, 1080) << "1" << history_chat << QSize() << QStringLiteral("float/move:1366x768@144");
        QTest::newRow("1920x1080 at 150 %, history and chat, restored by a window manager (state first), maximised")
            << QSize(1920, 1080) << "1.5" << history_chat << QSize() << QStringLiteral("wm-restore:state-first");
        QTest::newRow("1920x1080 at 200 %, history and chat, restored by a window manager (size first), maximised")
            << QSize(1920, 1080) << "2" << history_chat << QSize() << QStringLiteral("wm-restore:size-first");
        QTest::newRow("1920x1080 at 200 %, history and chat, restored by a window manager (state first), maximised")
            << QSize(1920, 1080) << "2" << history_chat << QSize() << QStringLiteral("wm-restore:state-first");
    }

    void windowsFitTheScreen() {
        if (ChildScreen().isValid()) {
            QSKIP("the child runs windowsInsideTheScreen only");
        }
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QString, docks);
        QFETCH(QSize, larger);
        QFETCH(QString, change);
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
        environment.insert(QLatin1String(kChangeVariable), change);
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
        // What went wrong first: the child's whole output is longer than a
        // message is shown.
        QStringList wrong;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            static const QStringList kinds = {QStringLiteral("FAIL!"), QStringLiteral("Loc:"), QStringLiteral("Actual"),
                                              QStringLiteral("Expected"), QStringLiteral("SUMMARY:"),
                                              QStringLiteral("ERROR:")};
            if (std::any_of(kinds.begin(), kinds.end(), [&line](const QString& kind) { return line.contains(kind); })) {
                wrong << line.trimmed();
            }
        }
        const QString told = wrong.join(QLatin1Char('\n')) + QStringLiteral("\n----\n") + output;
        QVERIFY2(ended, qPrintable(told));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(told));
        QVERIFY2(output.contains(QLatin1String("PASS   : TestWindowsFitTheScreen::windowsInsideTheScreen()")),
                 qPrintable(told));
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
        const QString change = ChildChange();
        if (ChildFloatsADock()) {
            CheckFloatingDock(editor, change);
        } else if (change == QLatin1String(kRestore)) {
            CheckRestoredFromMaximised(editor);
        } else if (change.startsWith(QLatin1String(kModePrefix))) {
            CheckScreenChanging(editor, SizeOf(change.mid(int(qstrlen(kModePrefix)))), test::kUnscaledDpi);
        } else if (change.startsWith(QLatin1String(kDpiPrefix))) {
            CheckScreenChanging(editor, ChildScreen(), change.mid(int(qstrlen(kDpiPrefix))).toInt());
        } else if (change.startsWith(QLatin1String(kMovePrefix))) {
            CheckMovedToAnotherScreen(editor);
        } else if (change.startsWith(QLatin1String(kWmRestorePrefix))) {
            const bool state_first = change.mid(int(qstrlen(kWmRestorePrefix))) == QLatin1String(kStateFirst);
            CheckRestoredByAWindowManager(editor, state_first ? test::RestoreOrder::kStateFirst
                                                              : test::RestoreOrder::kSizeFirst);
        }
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
    // history wider (drags its edge); back on the small screen they give
    // way, and on the larger one again they stand as they stood there.
    void CheckDocksOnALargerScreen(CreateMainWindow* editor) {
        // The small screen at the desk's origin, the larger one right of it
        // (whichever the platform made its primary one).
        const QList<QScreen*> screens = FirstAndOtherScreen();
        QCOMPARE(screens.size(), 2);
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
        QCoreApplication::processEvents();
        const int was = history->width();
        DragLeftEdge(editor, history, -kEdgeDrag);
        QTRY_VERIFY2_WITH_TIMEOUT(history->width() > was, qPrintable(DocksStand(editor)), test::kViewWaitMs);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        qInfo().noquote() << "on the larger screen:" << before;

        // Moved there as it is: fitted inside that screen.
        editor->move(small.topLeft());
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[0], test::kViewWaitMs);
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

    // The side docks stand side by side, none stacked.
    static void CheckDocksSideBySide(CreateMainWindow* editor) {
        for (const QString& name : ChildDocks()) {
            auto* dock = editor->findChild<QDockWidget*>(name);
            QTRY_VERIFY2_WITH_TIMEOUT(editor->tabifiedDockWidgets(dock).isEmpty(),
                                      qPrintable(name + QStringLiteral(": ") + DocksStand(editor)), test::kViewWaitMs);
        }
    }

    // The side docks closed from the menu "视图" (the works list hidden).
    static void CloseDocks(CreateMainWindow* editor) {
        for (const QString& name : ChildDocks()) {
            auto* dock = editor->findChild<QDockWidget*>(name);
            const QString item = name == QLatin1String("dock_undo_list") ? QStringLiteral("action_view_history")
                                 : name == QLatin1String("dock_chat")    ? QStringLiteral("action_view_chat")
                                                                         : QString();
            if (item.isEmpty()) {
                dock->hide();
            } else {
                auto* action = editor->findChild<QAction*>(item);
                QVERIFY2(action && action->isChecked(), qPrintable(item));
                action->trigger();
            }
            QVERIFY2(dock->isHidden(), qPrintable(name));
        }
    }

    // The editor put where a window manager puts a new window (in the
    // middle of the screen, two thirds of it large) and maximised by the
    // user, its docks opened while it is so, then restored by its window
    // system (a double click on the title bar): put back where it stood,
    // grown to the least size the docks gave it, it comes inside the screen
    // again, its docks open, "导出" in sight. Then without the docks,
    // maximised and restored once more: the same.
    void CheckRestoredFromMaximised(CreateMainWindow* editor) {
        const QRect area = editor->screen()->availableGeometry();
        CloseDocks(editor);
        editor->showNormal();
        // Laid out without the docks (a posted layout request).
        QCoreApplication::processEvents();
        const QMargins frame = editor->windowHandle()->frameMargins();
        const QSize size = (area.size() * 2 / 3).expandedTo(editor->minimumSize().grownBy(frame));
        editor->setGeometry(QRect(area.center() - QPoint(size.width(), size.height()) / 2, size).marginsRemoved(frame));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isMaximized() && area.contains(editor->frameGeometry()), test::kViewWaitMs);
        test::KeepLeastSizeAsWindowManagers(editor);
        editor->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(editor->isMaximized() && Near(editor->frameGeometry(), area), test::kViewWaitMs);
        OpenDocks(editor, ChildDocks());
        CheckDocksOpen(editor, ChildDocks());
        QVERIFY(!QTest::currentTestFailed());

        editor->showNormal();
        WaitRestored(editor, area);
        qInfo().noquote() << "restored:" << Shown(editor->frameGeometry()) << DocksStand(editor);
        CheckEveryWindow(QStringLiteral("editor restored from maximised, docks open"));
        CheckExportInSight(editor);
        CheckDocksOpen(editor, ChildDocks());
        QVERIFY(!QTest::currentTestFailed());

        CloseDocks(editor);
        editor->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(editor->isMaximized() && Near(editor->frameGeometry(), area), test::kViewWaitMs);
        editor->showNormal();
        WaitRestored(editor, area);
        qInfo().noquote() << "restored again, docks closed:" << Shown(editor->frameGeometry());
        CheckEveryWindow(QStringLiteral("editor restored again, docks closed"));
        CheckExportInSight(editor);
    }

    // The user drags the edge between `dock` (of the right dock area) and
    // what lies left of it by `dx` pixels (more than nought: the dock
    // narrower); the window moves the edge as it is told the mouse moved.
    static void DragLeftEdge(CreateMainWindow* editor, QDockWidget* dock, int dx) {
        const QPoint edge(dock->geometry().left() - 1, dock->geometry().center().y());
        const int was = dock->width();
        QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(editor, edge + QPoint(dx, 0));
        QTRY_VERIFY2_WITH_TIMEOUT(dock->width() != was, qPrintable(DocksStand(editor)), test::kViewWaitMs);
        QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, edge + QPoint(dx, 0));
    }

    // The restored editor has a restored size: smaller than its screen's
    // free area, no more than nine tenths of it each way where its least
    // size allows.
    static void CheckRestoredSize(CreateMainWindow* editor, const QString& when) {
        const QRect area = editor->screen()->availableGeometry();
        const QSize least = editor->minimumSize().grownBy(editor->windowHandle()->frameMargins());
        const QSize largest = (area.size() * 9 / 10).expandedTo(least);
        QTRY_VERIFY2_WITH_TIMEOUT(editor->frameGeometry().width() <= largest.width() &&
                                      editor->frameGeometry().height() <= largest.height() &&
                                      editor->frameGeometry().width() < area.width() &&
                                      editor->frameGeometry().height() < area.height(),
                                  qPrintable(QStringLiteral("%1: %2 in %3, least %4x%5")
                                                 .arg(when, Shown(editor->frameGeometry()), Shown(area))
                                                 .arg(least.width())
                                                 .arg(least.height())),
                                  test::kViewWaitMs);
    }

    // The editor of a first run (maximised from the start), its docks open
    // and the history's edge dragged by the user (narrower, or wider where
    // it can be no narrower), restored by a window manager where it was
    // first mapped: about as large as the screen and past its right and
    // bottom edges (2 and 5 device pixels), the state and the size told in
    // `order`. It comes back at a restored size inside the screen, its
    // docks open, "导出" in sight; maximised again, the docks stand as the
    // user left them. Then the same through the window system's own restore
    // and maximise.
    void CheckRestoredByAWindowManager(CreateMainWindow* editor, test::RestoreOrder order) {
        QScreen* screen = editor->screen();
        const QRect area = screen->availableGeometry();
        QVERIFY(editor->isMaximized());
        CheckDocksOpen(editor, ChildDocks());
        // The dock in sight of its stack where the screen stacked them.
        auto* history = editor->findChild<QDockWidget*>(QStringLiteral("dock_undo_list"));
        QVERIFY(history);
        for (QDockWidget* tab : editor->tabifiedDockWidgets(history)) {
            if (!tab->visibleRegion().isEmpty()) {
                history = tab;
            }
        }
        QCoreApplication::processEvents();
        // Narrower where it can be, else wider.
        const int spare = history->width() - history->minimumSizeHint().width();
        const int dx = spare > 0 ? std::min(spare, kEdgeDrag) : -kEdgeDrag;
        DragLeftEdge(editor, history, dx);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        qInfo().noquote() << "maximised, history's edge dragged:" << before;
        test::KeepLeastSizeAsWindowManagers(editor);

        for (const bool by_the_window_manager : {true, false}) {
            if (by_the_window_manager) {
                test::RestoreAsWindowManagers(editor, test::DeviceFreeArea(screen).adjusted(0, 0, 2, 5), order);
            } else {
                editor->showNormal();
            }
            QTRY_VERIFY_WITH_TIMEOUT(!editor->isMaximized(), test::kViewWaitMs);
            const QString when = by_the_window_manager ? QStringLiteral("restored by its window manager")
                                                       : QStringLiteral("restored again");
            CheckEveryWindow(when);
            CheckRestoredSize(editor, when);
            CheckExportInSight(editor);
            CheckDocksOpen(editor, ChildDocks());
            qInfo().noquote() << when << Shown(editor->frameGeometry()) << DocksStand(editor);
            QVERIFY(!QTest::currentTestFailed());

            editor->showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(editor->isMaximized() && Near(editor->frameGeometry(), area), test::kViewWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(DocksStand(editor), before, test::kViewWaitMs);
            QVERIFY(!QTest::currentTestFailed());
        }
    }

    // The window system has put the editor back from maximised (no longer
    // the screen's area) and grown it to its least size.
    static void WaitRestored(CreateMainWindow* editor, const QRect& area) {
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isMaximized() && !Near(editor->frameGeometry(), area) &&
                                     editor->width() >= editor->minimumWidth() &&
                                     editor->height() >= editor->minimumHeight(),
                                 test::kViewWaitMs);
    }

    // The maximised editor (its docks side by side) and a dialog over it; the
    // screen's mode or scale changes to `mode` at `dpi`, as when a laptop is
    // taken off its monitor: both windows fitted inside the screen again,
    // the docks open and given way. Then the screen as it was: the docks
    // stand as they stood before.
    void CheckScreenChanging(CreateMainWindow* editor, const QSize& mode, int dpi) {
        QScreen* screen = editor->screen();
        CheckDocksSideBySide(editor);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        QPointer<QWidget> dialog = new PreferencesSettingDialog(editor, false);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        qInfo().noquote() << "before:" << Shown(editor->frameGeometry()) << before << "; dialog"
                          << Shown(dialog->frameGeometry());

        QSignalSpy changed(screen, &QScreen::geometryChanged);
        QVERIFY(test::ChangeOffscreenScreen(QStringLiteral("screen"), QRect(QPoint(), mode), dpi));
        QVERIFY(changed.wait(test::kViewWaitMs));
        qInfo().noquote() << "screen now" << Shown(screen->geometry()) << "ratio" << screen->devicePixelRatio();
        CheckEveryWindow(QStringLiteral("screen changed"));
        CheckExportInSight(editor);
        CheckDocksOpen(editor, ChildDocks());
        if (ChildDocks().size() > 1) {
            auto* first = editor->findChild<QDockWidget*>(ChildDocks().first());
            QTRY_VERIFY2_WITH_TIMEOUT(!editor->tabifiedDockWidgets(first).isEmpty(), qPrintable(DocksStand(editor)),
                                      test::kViewWaitMs);
        }
        qInfo().noquote() << "changed:" << Shown(editor->frameGeometry()) << DocksStand(editor) << "; dialog"
                          << Shown(dialog->frameGeometry());
        QVERIFY(!QTest::currentTestFailed());

        changed.clear();
        QVERIFY(test::ChangeOffscreenScreen(QStringLiteral("screen"), QRect(QPoint(), ChildScreen()),
                                            test::kUnscaledDpi));
        QVERIFY(changed.wait(test::kViewWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(DocksStand(editor), before, test::kViewWaitMs);
        CheckEveryWindow(QStringLiteral("screen as it was"));
        CheckExportInSight(editor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->isMaximized() && Near(editor->frameGeometry(), screen->availableGeometry()),
                                 test::kViewWaitMs);
        delete dialog.data();
    }

    // The screens of a "move:" row, the one at the origin first.
    static QList<QScreen*> FirstAndOtherScreen() {
        QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() == 2 && screens[0]->geometry().topLeft() != QPoint()) {
            std::swap(screens[0], screens[1]);
        }
        return screens;
    }

    // The editor, not maximised, its docks side by side on the first
    // screen, is moved to the other one (smaller, another scale): fitted
    // inside it, the docks given way. Moved back and made as large as it
    // was: the docks stand as before.
    void CheckMovedToAnotherScreen(CreateMainWindow* editor) {
        const QList<QScreen*> screens = FirstAndOtherScreen();
        QCOMPARE(screens.size(), 2);
        const QRect first = screens[0]->availableGeometry();
        const QRect other = screens[1]->availableGeometry();
        const QRect normal(first.topLeft() + QPoint(40, 40), first.size() - QSize(80, 80));
        editor->showNormal();
        editor->setGeometry(normal);
        QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), normal, test::kViewWaitMs);
        CheckDocksSideBySide(editor);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        qInfo().noquote() << "on the first screen:" << Shown(editor->frameGeometry()) << before;

        editor->move(other.topLeft() + QPoint(20, 20));
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[1], test::kViewWaitMs);
        CheckEveryWindow(QStringLiteral("editor moved to the other screen"));
        CheckExportInSight(editor);
        CheckDocksOpen(editor, ChildDocks());
        qInfo().noquote() << "on the other screen:" << Shown(editor->frameGeometry()) << "in" << Shown(other)
                          << DocksStand(editor);
        QVERIFY(!QTest::currentTestFailed());

        editor->move(normal.topLeft());
        QTRY_COMPARE_WITH_TIMEOUT(editor->screen(), screens[0], test::kViewWaitMs);
        editor->setGeometry(normal);
        QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), normal, test::kViewWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DocksStand(editor), before, test::kViewWaitMs);
        CheckEveryWindow(QStringLiteral("editor back on the first screen"));
    }

    // The history dock floated by a double click on its title (docks side
    // by side in the maximised editor). "mode:": where it floated (as tall
    // as the editor's right side), the screen's mode changes under it: it
    // comes back inside the smaller screen, clear of the editor's title bar
    // and top bar; then the mode as it was; the same placed partly off the
    // screen (where a move alone leaves it), and with the dock closed by the
    // menu before the change and opened again after it (fitted as it
    // shows). "move:":
    // made larger than the other screen and moved there: fitted inside it.
    // Then docked again by a double click: no native window of its own
    // left, the docks standing as before.
    void CheckFloatingDock(CreateMainWindow* editor, const QString& change) {
        CheckDocksSideBySide(editor);
        QCoreApplication::processEvents();
        const QString before = DocksStand(editor);
        auto* dock = editor->findChild<QDockWidget*>(QStringLiteral("dock_undo_list"));
        QVERIFY(dock && dock->titleBarWidget());
        QVERIFY(!dock->testAttribute(Qt::WA_NativeWindow) && !dock->windowHandle());
        auto* title = dock->titleBarWidget()->findChild<QWidget*>(QStringLiteral("title"));
        QVERIFY(title);
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(dock->isFloating() && dock->isVisible(), test::kViewWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        // Its fit once on screen (posted as it was exposed) done.
        QCoreApplication::processEvents();
        CheckEveryWindow(QStringLiteral("history floated"));
        qInfo().noquote() << "floated:" << Shown(dock->frameGeometry()) << DocksStand(editor);
        QVERIFY(!QTest::currentTestFailed());

        if (change.startsWith(QLatin1String(kModePrefix))) {
            QScreen* screen = editor->screen();
            const QRect area = screen->availableGeometry();
            auto* history = editor->findChild<QAction*>(QStringLiteral("action_view_history"));
            QVERIFY(history && history->isChecked());
            // Shown through the change, where it floated and partly off the
            // screen; then closed by the menu before it and opened again
            // after (fitted as it shows).
            const std::pair<bool, bool> passes[] = {{false, false}, {true, false}, {true, true}};
            for (const auto& [moved, closed] : passes) {
                if (moved) {
                    const QPoint placed(area.right() - dock->width() / 2, area.bottom() - dock->height() / 2);
                    dock->move(placed);
                    QTRY_COMPARE_WITH_TIMEOUT(dock->pos(), placed, test::kViewWaitMs);
                    QCoreApplication::processEvents();
                    QCOMPARE(dock->pos(), placed);
                }
                if (closed) {
                    history->trigger();
                    QTRY_VERIFY_WITH_TIMEOUT(dock->isHidden() && dock->isFloating(), test::kViewWaitMs);
                }

                QSignalSpy changed(screen, &QScreen::geometryChanged);
                QVERIFY(test::ChangeOffscreenScreen(QStringLiteral("screen"),
                                                    QRect(QPoint(), SizeOf(change.mid(int(qstrlen(kModePrefix))))),
                                                    test::kUnscaledDpi));
                QVERIFY(changed.wait(test::kViewWaitMs));
                if (closed) {
                    history->trigger();
                    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible() && dock->isFloating(), test::kViewWaitMs);
                }
                const QString when = closed  ? QStringLiteral("floating history opened again on a smaller screen")
                                     : moved ? QStringLiteral("screen changed under the floating history")
                                             : QStringLiteral("screen changed under the history where it floated");
                CheckEveryWindow(when);
                CheckClearOfTheEditorsBars(editor, dock, when);
                qInfo().noquote() << when << Shown(dock->frameGeometry()) << "in" << Shown(screen->availableGeometry())
                                  << "; device" << Shown(test::DeviceFrame(dock)) << "in"
                                  << Shown(test::DeviceFreeArea(screen));
                QVERIFY(!QTest::currentTestFailed());
                changed.clear();
                QVERIFY(test::ChangeOffscreenScreen(QStringLiteral("screen"), QRect(QPoint(), ChildScreen()),
                                                    test::kUnscaledDpi));
                QVERIFY(changed.wait(test::kViewWaitMs));
                QTRY_VERIFY_WITH_TIMEOUT(editor->isMaximized() && Near(editor->frameGeometry(), area),
                                         test::kViewWaitMs);
            }
        } else {
            const QList<QScreen*> screens = FirstAndOtherScreen();
            QCOMPARE(screens.size(), 2);
            const QRect first = screens[0]->availableGeometry();
            const QRect other = screens[1]->availableGeometry();
            // Room on the first screen, more than the other one has.
            const QRect large(first.topLeft() + QPoint(40, 40), other.size() + QSize(80, 80));
            QVERIFY(first.contains(large));
            dock->setGeometry(large);
            QTRY_COMPARE_WITH_TIMEOUT(dock->geometry(), large, test::kViewWaitMs);
            dock->move(other.topLeft() + QPoint(20, 20));
            QTRY_COMPARE_WITH_TIMEOUT(dock->screen(), screens[1], test::kViewWaitMs);
            CheckEveryWindow(QStringLiteral("floating history moved to the other screen"));
            qInfo().noquote() << "on the other screen:" << Shown(dock->frameGeometry()) << "in" << Shown(other);
            QVERIFY(!QTest::currentTestFailed());
        }

        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!dock->isFloating() && dock->isVisible(), test::kViewWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DocksStand(editor), before, test::kViewWaitMs);
        QVERIFY(!dock->testAttribute(Qt::WA_NativeWindow));
        QVERIFY(!dock->windowHandle());
        CheckDocksOpen(editor, ChildDocks());
        CheckEveryWindow(QStringLiteral("history docked again"));
    }

    // Within a pixel of each other, edge by edge (the rounding of a scale
    // that is no whole number).
    static bool Near(const QRect& a, const QRect& b) {
        return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
               std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
    }
};

QTEST_MAIN(TestWindowsFitTheScreen)
#include "test_windows_fit_the_screen.moc"
