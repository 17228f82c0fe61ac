// The editor window, offscreen, built the way the home window builds it
// (InitView, InitConnect) over the real works centre, the settings in the
// test's folder and the stand-in rendering provider: the docks with and
// without chat partners, the dock title bars, the window title and geometry,
// the piano roll maximised, the open replies and one look at the painted
// window.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUndoView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/module/TopBarModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/chat/ChatWidget.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/DockToolBar.h"
#include "view/create/WorkListWidget.h"
#include "view/home/HomeManager.h"
#include "view/home/HomeWidget.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoToolBar.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/singer/SingerListWidget.h"
#include "view/support/AppQuit.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/OffscreenScreens.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewPlace.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackWidget.h"
#include "view/undo/UndoWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// The title bar and borders a window manager puts around a window (openbox's).
const QMargins kWindowManagerFrame(1, 20, 1, 5);

// A geometry as Qt stores it (QWidget::saveGeometry, format 3.0) for a
// window on the first screen of a desk whose screen is `screen` large: its
// normal geometry, and whether it was maximised then.
QByteArray StoredOnAScreenOf(const QSize& screen, const QRect& normal, bool maximised) {
    const QRect shown = maximised ? QRect(QPoint(0, kWindowManagerFrame.top()),
                                          screen.shrunkBy(QMargins(0, kWindowManagerFrame.top(), 0, 0)))
                                  : normal;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << shown.marginsAdded(kWindowManagerFrame) << normal
           << qint32(0) << quint8(maximised ? Qt::WindowMaximized : 0) << quint8(0) << qint32(screen.width()) << shown;
    return bytes;
}

}  // namespace

// The screens of the run, as initMain gives them to the offscreen platform.
constexpr int kLaptop = 0;
constexpr int kMonitor = 1;

class TestCreateMainWindow : public test::ViewTestCase {
    Q_OBJECT

public:
    // Before the application is made: a desk of two screens side by side, a
    // laptop's 1280 x 720 (the primary) and a 1920 x 1080 monitor at its
    // right, in place of the offscreen platform's one screen.
    static void initMain() {
        test::UseOffscreenScreens({{QStringLiteral("laptop"), QRect(0, 0, 1280, 720)},
                                   {QStringLiteral("monitor"), QRect(1280, 0, 1920, 1080)}});
    }

private:
    QTemporaryDir settings_dir_;
    QTemporaryDir works_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    QPointer<CreateMainWindow> window_;

    // A window built as the home window builds it; not shown.
    CreateMainWindow* Build() {
        window_ = test::BuildEditorWindow();
        return window_.data();
    }

    QDockWidget* Dock(const char* name) const { return window_->findChild<QDockWidget*>(QLatin1String(name)); }

    // The open work's first singing pattern (into *shown) shown in the piano
    // roll; the roll's area.
    PianoArea* ShowFirstPattern(std::shared_ptr<SingPattern>* shown = nullptr) {
        const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        auto pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
        if (shown) {
            *shown = pattern;
        }
        return qobject_cast<PianoArea*>(Dock("dock_piano")->widget());
    }

    // The window's geometry whose frame, title bar included, is `frame`: a
    // window the window manager makes as large as a screen's free area
    // (nothing of it past the area, where the fit would bring it back).
    QRect FramedAs(const QRect& frame) const {
        return frame.marginsRemoved(window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins());
    }

    // The track rows the user sees: as much of the track view's viewport as
    // nothing cuts off or covers, in rows.
    int TrackRowsInSight() const {
        auto* tracks = qobject_cast<TrackArea*>(window_->centralWidget())->GetTrackWidget();
        // Below the song-lane band, when it is open.
        const int band = static_cast<int>(std::ceil(tracks->GetYAxis()->tracks_top()));
        return std::max(tracks->viewport()->visibleRegion().boundingRect().height() - band, 0) /
               tracks->GetYAxis()->TrackHeight();
    }

    // The window manager's `frame`, told only once the window is on screen,
    // as X11 tells it (null margins: the platform's own frame). The platform
    // then draws none of its own: the frame is the test's.
    void FrameToldOnScreen(const QMargins& frame) {
        if (frame.isNull()) {
            return;
        }
        window_->setWindowFlag(Qt::FramelessWindowHint);
        window_->seams.frame_margins = [window = window_.data(), frame] {
            return window->windowHandle() && window->windowHandle()->isExposed() ? frame : QMargins();
        };
    }

    // The window's frame on screen: `frame` around it, or the platform's.
    QRect Framed(const QMargins& frame) const {
        return frame.isNull() ? window_->frameGeometry() : window_->geometry().marginsAdded(frame);
    }

    // The home page's request on the built window; true once the works
    // centre's answer has reached the window.
    bool OpenThroughHub(UserWorkCenter::WorkOpenType type, const QString& path) {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy success(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QSignalSpy fail(centre, &UserWorkCenter::SnOpenWorkFailByWorkCenter);
        emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(type, -1, path);
        return QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, test::kViewWaitMs) &&
               !success.isEmpty();
    }

    // A project file saved at `name` in the test's folder.
    QString SavedFile(const QString& name) {
        const QString path = works_dir_.filePath(name);
        return ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path) ? path : QString();
    }

    // A project file saved at `name` whose one singing pattern spans `span`
    // and holds `notes` (start tick, key), each 480 ticks long and sung "啦".
    QString SavedFileWithNotes(const QString& name, std::pair<int, int> span,
                               const QList<std::pair<int, int>>& notes) {
        auto blank = test::MakeBlankWork(96000);
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {span});
        auto sing = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        for (const auto& [start, key] : notes) {
            auto note = std::make_shared<Note>(start, 480, key);
            note->SetLyric(QStringLiteral("啦"));
            sing->AddNote(note);
        }
        const QString path = works_dir_.filePath(name);
        return ProjectFileManager().SaveProjectFile(blank, path) ? path : QString();
    }

    QUndoStack* Stack() const {
        auto* history = qobject_cast<UndoWidget*>(Dock("dock_undo_list")->widget());
        return history->GetUndoView()->stack();
    }

protected:
    void tidyUp() override {
        delete window_.data();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(works_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                                 test::FakeWorksDatabase::Entry(&database_)}));
        QVERIFY(rendering_ && database_);
    }

    void init() {
    }

    // ---- Docks ----

    void docksAsTheTableSays_data() {
        QTest::addColumn<bool>("chatters");
        QTest::newRow("with chat partners") << true;
        QTest::newRow("without chat partners") << false;
    }

    void docksAsTheTableSays() {
        QFETCH(bool, chatters);
        QVERIFY(test::LogInForEditor(chatters));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));

        QVERIFY(qobject_cast<TrackArea*>(window_->centralWidget()));
        auto* top_bar = window_->findChild<QToolBar*>(QStringLiteral("top_bar"));
        QVERIFY(top_bar);
        QCOMPARE(window_->toolBarArea(top_bar), Qt::TopToolBarArea);
        QCOMPARE(top_bar->height(), 31);
        QVERIFY(top_bar->findChild<QWidget*>(QStringLiteral("vynoa__TopToolBar")));

        struct Row {
            const char* name;
            QString title;
            Qt::DockWidgetArea area;
            Qt::DockWidgetAreas allowed;
            bool visible;
        };
        const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
        QList<Row> rows = {
            {"dock_piano", QStringLiteral("钢琴卷帘"), Qt::BottomDockWidgetArea,
             Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea, true},
            {"dock_singer", QStringLiteral("歌手列表"), Qt::LeftDockWidgetArea, Qt::AllDockWidgetAreas, true},
            {"dock_works_list", QStringLiteral("工程列表"), Qt::LeftDockWidgetArea, sides, false},
            {"dock_undo_list", QStringLiteral("历史记录"), Qt::RightDockWidgetArea, sides, false},
        };
        if (chatters) {
            rows.append({"dock_chat", QStringLiteral("聊天"), Qt::RightDockWidgetArea, sides, false});
        }
        QCOMPARE(window_->findChildren<QDockWidget*>().size(), rows.size());
        for (const Row& row : std::as_const(rows)) {
            QDockWidget* dock = Dock(row.name);
            QVERIFY2(dock, row.name);
            QCOMPARE(dock->windowTitle(), row.title);
            QCOMPARE(window_->dockWidgetArea(dock), row.area);
            QCOMPARE(dock->allowedAreas(), row.allowed);
            QCOMPARE(dock->isVisible(), row.visible);
            QVERIFY2(dock->titleBarWidget(), row.name);
        }
        QCOMPARE(window_->GetChatDock() != nullptr, chatters);

        // Contents and title bars.
        QVERIFY(qobject_cast<PianoArea*>(Dock("dock_piano")->widget()));
        QVERIFY(qobject_cast<PianoToolBar*>(Dock("dock_piano")->titleBarWidget()));
        QCOMPARE(Dock("dock_piano")->titleBarWidget()->height(), 32);
        QCOMPARE(Dock("dock_singer")->widget()->objectName(), QStringLiteral("vynoa__SingerListWidget"));
        QVERIFY(qobject_cast<SingerListWidget*>(Dock("dock_singer")->widget()));
        QCOMPARE(Dock("dock_singer")->titleBarWidget()->metaObject(), &QWidget::staticMetaObject);
        QVERIFY(qobject_cast<WorkListWidget*>(Dock("dock_works_list")->widget()));
        QVERIFY(qobject_cast<UndoWidget*>(Dock("dock_undo_list")->widget()));
        for (const char* name : {"dock_works_list", "dock_undo_list", "dock_chat"}) {
            if (QDockWidget* dock = Dock(name)) {
                auto* bar = qobject_cast<DockToolBar*>(dock->titleBarWidget());
                QVERIFY2(bar, name);
                QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("title"))->text(), dock->windowTitle());
            }
        }
        if (chatters) {
            QCOMPARE(Dock("dock_chat")->widget()->objectName(), QStringLiteral("vynoa__ChatWidget"));
            QVERIFY(qobject_cast<ChatWidget*>(Dock("dock_chat")->widget()));
        }
    }

    // The top tool bar's switches show and hide the singer and chat docks,
    // and the docks tell the tool bar when they change; without chat
    // partners the chat switch has nothing to act on.
    void dockSwitches_data() { docksAsTheTableSays_data(); }

    void dockSwitches() {
        QFETCH(bool, chatters);
        QVERIFY(test::LogInForEditor(chatters));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        TopBarModuleService* top_bar = TopBarModuleService::GetInstance();
        CreateModuleService* hub = CreateModuleService::GetInstance();
        QSignalSpy singer_shown(top_bar, &TopBarModuleService::SingerDockShowOrHide);
        QSignalSpy chat_shown(top_bar, &TopBarModuleService::ChatDockShowOrHide);

        emit hub->SnShowOrHideSingerDock(false);
        QVERIFY(!Dock("dock_singer")->isVisible());
        QCOMPARE(singer_shown.count(), 1);
        QCOMPARE(singer_shown.last().at(0).toBool(), false);
        emit hub->SnShowOrHideSingerDock(true);
        QVERIFY(Dock("dock_singer")->isVisible());
        QCOMPARE(singer_shown.last().at(0).toBool(), true);

        const QList<QWidget*> before = window_->findChildren<QWidget*>();
        emit hub->SnShowOrHideChatDock(true);
        if (!chatters) {
            QCOMPARE(window_->findChildren<QWidget*>(), before);
            QCOMPARE(chat_shown.count(), 0);
            return;
        }
        QVERIFY(Dock("dock_chat")->isVisible());
        QCOMPARE(chat_shown.count(), 1);
        QCOMPARE(chat_shown.last().at(0).toBool(), true);
        // Closed with its own title bar: the tool bar's switch follows.
        auto* bar = qobject_cast<DockToolBar*>(Dock("dock_chat")->titleBarWidget());
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("close_btn")), Qt::LeftButton);
        QVERIFY(!Dock("dock_chat")->isVisible());
        QCOMPARE(chat_shown.last().at(0).toBool(), false);
        // Shown again, with the same title bar.
        emit hub->SnShowOrHideChatDock(true);
        QVERIFY(Dock("dock_chat")->isVisible());
        QCOMPARE(Dock("dock_chat")->titleBarWidget(), bar);
    }

    // The works dock stays hidden: nothing the window listens to shows it.
    void worksDockStaysHidden() {
        QVERIFY(test::LogInForEditor(true));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        CreateModuleService* hub = CreateModuleService::GetInstance();
        emit hub->SnShowOrHideSingerDock(true);
        emit hub->SnShowOrHideChatDock(true);
        emit hub->SnMaxPianoArea();
        QVERIFY(!Dock("dock_works_list")->isVisible());
        QVERIFY(!Dock("dock_works_list")->isFloating());
    }

    // At the size a restored window has and at the smallest the window
    // allows, every dock whose switch is on is on screen with room of its
    // own, the track view keeps three track rows, the piano roll two octaves,
    // and no field of the top toolbar is cut off.
    void docksOnScreenAtSmallSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("smallest") << QSize();
    }

    void docksOnScreenAtSmallSizes() {
        QFETCH(QSize, size);
        QVERIFY(test::LogInForEditor(true));
        Build();
        // On the monitor, where the window's frame has room round 1280 x 720.
        window_->move(QGuiApplication::screens().value(kMonitor)->availableGeometry().topLeft() + QPoint(40, 40));
        QVERIFY(test::ShowAtSize(window_, QSize(1280, 720)));
        // Every switch on: singer (on at start), chat, history.
        emit CreateModuleService::GetInstance()->SnShowOrHideChatDock(true);
        Dock("dock_undo_list")->show();
        if (!size.isValid()) {
            // The least size the laid-out window allows.
            QTest::qWait(50);
            size = window_->minimumSizeHint().expandedTo(window_->minimumSize());
            QVERIFY(test::ShowAtSize(window_, size));
        }
        QCOMPARE(window_->size(), size);
        const QRect inside = window_->rect();
        const auto on_screen = [this, &inside](QWidget* widget) {
            const QRect shown(widget->mapTo(window_, QPoint()), widget->size());
            return !shown.isEmpty() && inside.contains(shown);
        };
        QTRY_VERIFY_WITH_TIMEOUT(on_screen(Dock("dock_undo_list")), test::kViewWaitMs);
        for (const char* name : {"dock_piano", "dock_singer", "dock_undo_list", "dock_chat"}) {
            QDockWidget* dock = Dock(name);
            QVERIFY2(dock->isVisible() && !dock->isFloating(), name);
            QVERIFY2(on_screen(dock), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                     .arg(QLatin1String(name))
                                                     .arg(dock->x())
                                                     .arg(dock->y())
                                                     .arg(dock->width())
                                                     .arg(dock->height())));
            QVERIFY2(on_screen(dock->widget()), name);
        }
        auto* tracks = qobject_cast<TrackArea*>(window_->centralWidget())->GetTrackWidget();
        QVERIFY2(tracks->viewport()->height() >= 3 * tracks->GetYAxis()->TrackHeight(),
                 qPrintable(QString::number(tracks->viewport()->height())));
        // Nothing cuts them off: the window's least size keeps their room.
        QTRY_COMPARE_WITH_TIMEOUT(TrackRowsInSight(), 3, test::kViewWaitMs);
        auto* piano = qobject_cast<PianoArea*>(Dock("dock_piano")->widget())->GetPianoWidget();
        QTRY_VERIFY2_WITH_TIMEOUT(piano->viewport()->height() >= 24 * piano->GetYAxis()->KeyHeight() - 0.5,
                                  qPrintable(QStringLiteral("%1 px, keys of %2")
                                                 .arg(piano->viewport()->height())
                                                 .arg(piano->GetYAxis()->KeyHeight())),
                                  test::kViewWaitMs);
        // The top toolbar's fields lie wholly in the window, their texts
        // wholly in the fields.
        auto* bar = window_->findChild<QToolBar*>(QStringLiteral("top_bar"));
        for (QWidget* field : bar->findChildren<QWidget*>()) {
            if (!field->isVisible()) {
                continue;
            }
            QVERIFY2(on_screen(field), qPrintable(field->objectName()));
            if (auto* edit = qobject_cast<QLineEdit*>(field)) {
                const int text = edit->fontMetrics().horizontalAdvance(edit->text());
                QVERIFY2(text <= edit->contentsRect().width(), qPrintable(field->objectName()));
            }
        }
    }

    // A floating dock shown again comes back inside the window, below its
    // title bar and top bar (the window's own buttons, "导出"): from off the
    // screen, from over the top bar, and taller than the window.
    void floatingDockShownInsideTheWindow_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QSize>("size");
        QTest::newRow("off the screen") << QPoint(-3000, -3000) << QSize(300, 500);
        QTest::newRow("over the top bar") << QPoint(900, 4) << QSize(300, 200);
        QTest::newRow("taller than the window") << QPoint(900, 60) << QSize(300, 5000);
    }

    void floatingDockShownInsideTheWindow() {
        QFETCH(QPoint, offset);
        QFETCH(QSize, size);
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1280, 720)));
        QDockWidget* dock = Dock("dock_undo_list");
        dock->show();
        dock->setFloating(true);
        dock->setGeometry(QRect(window_->geometry().topLeft() + offset, size));
        dock->hide();
        dock->show();
        auto* top_bar = window_->findChild<QToolBar*>(QStringLiteral("top_bar"));
        QVERIFY(top_bar);
        QRect below_the_bars = window_->geometry();
        below_the_bars.setTop(top_bar->mapToGlobal(QPoint(0, top_bar->height())).y());
        const auto shown = [dock] {
            const QRect rect = dock->geometry();
            return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(below_the_bars.contains(dock->geometry()), qPrintable(shown()), test::kViewWaitMs);
        QVERIFY(!dock->geometry().isEmpty());
    }

    // ---- Dock title bars ----

    // The title is read once; the dock button floats and re-docks; the close
    // button hides.
    void dockTitleBar() {
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        QDockWidget* dock = Dock("dock_undo_list");
        dock->show();
        QVERIFY(dock->isVisible());
        auto* bar = qobject_cast<DockToolBar*>(dock->titleBarWidget());
        auto* title = bar->findChild<QLabel*>(QStringLiteral("title"));
        QCOMPARE(title->text(), QStringLiteral("历史记录"));
        dock->setWindowTitle(QStringLiteral("别的"));
        QCOMPARE(title->text(), QStringLiteral("历史记录"));

        auto* dock_btn = bar->findChild<QPushButton*>(QStringLiteral("dock_btn"));
        QTest::mouseClick(dock_btn, Qt::LeftButton);
        QVERIFY(dock->isFloating());
        QTest::mouseClick(dock_btn, Qt::LeftButton);
        QVERIFY(!dock->isFloating());
        QCOMPARE(window_->dockWidgetArea(dock), Qt::RightDockWidgetArea);

        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("close_btn")), Qt::LeftButton);
        QVERIFY(!dock->isVisible());
    }

    // Screen readers can name every control of every dock's title bar (the
    // side docks' float and close buttons, the piano roll's tools), docked
    // and floating, and the float button says what it does now.
    void everyDockTitleBarControlHasAName() {
        QVERIFY(test::LogInForEditor(true));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        const QList<QDockWidget*> docks = window_->findChildren<QDockWidget*>();
        QCOMPARE(docks.size(), 5);
        for (QDockWidget* dock : docks) {
            dock->show();
            for (const bool floating : {false, true}) {
                dock->setFloating(floating);
                QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible() && dock->isFloating() == floating, test::kViewWaitMs);
                QWidget* bar = dock->titleBarWidget();
                QVERIFY2(bar, qPrintable(dock->objectName()));
                QStringList nameless;
                int buttons = 0;
                for (QWidget* control : bar->findChildren<QWidget*>()) {
                    const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
                    if (!control->isVisibleTo(bar) || (!button && !(control->focusPolicy() & Qt::TabFocus))) {
                        continue;
                    }
                    buttons += button ? 1 : 0;
                    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                    QVERIFY(accessible);
                    if (accessible->text(QAccessible::Name).trimmed().isEmpty()) {
                        nameless << control->objectName();
                    }
                }
                QVERIFY2(nameless.isEmpty(), qPrintable(dock->objectName() + QStringLiteral(": ") +
                                                        nameless.join(QStringLiteral(", "))));
                if (auto* float_button = bar->findChild<QPushButton*>(QStringLiteral("dock_btn"))) {
                    QCOMPARE(float_button->accessibleName(), floating ? QStringLiteral("停靠") : QStringLiteral("浮动"));
                    QCOMPARE(bar->findChild<QPushButton*>(QStringLiteral("close_btn"))->accessibleName(),
                             QStringLiteral("关闭"));
                }
                // The singer dock's bar is an empty strip; every other has
                // buttons.
                QVERIFY2(dock->objectName() == QLatin1String("dock_singer") || buttons > 0,
                         qPrintable(dock->objectName()));
            }
            dock->setFloating(false);
        }
    }

    // ---- Title, geometry, piano roll ----

    // The title follows the opened work's file; a work never saved has none.
    void windowTitle_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("never saved") << QString() << QStringLiteral("Vynoa 3 - 未命名工程");
        QTest::newRow("inner dots") << QStringLiteral("my.song.vynp3") << QStringLiteral("Vynoa 3 - my.song.vynp3");
    }

    void windowTitle() {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QVERIFY(test::LogInForEditor(false));
        Build();
        if (file.isEmpty()) {
            QVERIFY(OpenThroughHub(UserWorkCenter::NEW_WORK, QString()));
        } else {
            const QString path = SavedFile(file);
            QVERIFY(!path.isEmpty());
            QVERIFY(OpenThroughHub(UserWorkCenter::FILE_WORK, path));
        }
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->windowTitle(), title);
    }

    // Opening the work that is open already changes nothing but says so.
    void openingTheOpenWorkAgain() {
        QVERIFY(test::LogInForEditor(false));
        Build();
        const QString path = SavedFile(QStringLiteral("again.vynp3"));
        QVERIFY(OpenThroughHub(UserWorkCenter::FILE_WORK, path));
        const std::shared_ptr<Work> open = UserWorkCenter::GetInstance()->GetCurrentWork();
        window_->setWindowTitle(QStringLiteral("marked"));
        test::ClearToasts();
        QVERIFY(OpenThroughHub(UserWorkCenter::FILE_WORK, path));
        QCOMPARE(test::ShownToast(), QStringLiteral("当前工程已打开"));
        QCOMPARE(UserWorkCenter::GetInstance()->GetCurrentWork(), open);
        QCOMPARE(window_->windowTitle(), QStringLiteral("marked"));
    }

    // An opened work starts clean at once, whatever the stack held.
    void openedWorkIsUnmodified() {
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(OpenThroughHub(UserWorkCenter::NEW_WORK, QString()));
        emit UndoModuleService::GetInstance()->PushCommand(new QUndoCommand(QStringLiteral("edit")));
        QCOMPARE(Stack()->count(), 1);
        QVERIFY(window_->GetPresenter()->IsWorkModified());
        QVERIFY(OpenThroughHub(UserWorkCenter::NEW_WORK, QString()));
        QCOMPARE(Stack()->count(), 0);
        QVERIFY(!window_->GetPresenter()->IsWorkModified());
    }

    // First run: maximised. After a stored geometry that fits the screen:
    // restored to it.
    void geometry() {
        Build();
        QCOMPARE(Hub()->GetByteArrayValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey,
                                          QByteArrayLiteral("empty")),
                 QByteArrayLiteral("empty"));
        window_->ShowMainWindow();
        QVERIFY(window_->isMaximized());
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        window_->showNormal();
        // Wider than the top toolbar's fixed controls, which set the
        // window's least width.
        const QRect normal(60, 40, 1200, 660);
        window_->setGeometry(normal);
        QTRY_COMPARE_WITH_TIMEOUT(window_->geometry(), normal, test::kViewWaitMs);
        window_->SaveWindowGeometry();
        delete window_.data();

        Build();
        window_->ShowMainWindow();
        QVERIFY(window_->isVisible());
        QVERIFY(!window_->isMaximized());
        QCOMPARE(window_->geometry(), normal);
        // The next run of this test starts as a first run again.
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
    }

    // A stored geometry is fitted to the screen the window opens on, its
    // frame and title bar included (a frame the window manager tells only
    // once the window is on screen, as X11 does): one from a larger screen
    // shrinks into it (centred), one partly off the screen moves into it,
    // one that fits stays as it was; three track rows, not cut off, and two
    // octaves stay in sight.
    void restoredGeometryFitsTheScreen_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("fitted");
        QTest::addColumn<QMargins>("frame");
        for (const QMargins& frame : {QMargins(), kWindowManagerFrame}) {
            const char* framed = frame.isNull() ? "" : ", framed";
            QTest::addRow("from a larger screen%s", framed) << QRect(100, 50, 1800, 1000) << kLaptop << "centred" << frame;
            QTest::addRow("partly off the bottom right%s", framed)
                << QRect(400, 300, 1100, 600) << kLaptop << "moved" << frame;
            QTest::addRow("partly off the top left%s", framed)
                << QRect(-300, -100, 1100, 600) << kLaptop << "moved" << frame;
            QTest::addRow("fits the larger screen%s", framed)
                << QRect(1400, 100, 1600, 900) << kMonitor << "as stored" << frame;
            QTest::addRow("below the larger screen%s", framed)
                << QRect(1500, 500, 1400, 800) << kMonitor << "moved" << frame;
        }
        QTest::addRow("small, at the top, framed") << QRect(200, 0, 1100, 480) << kLaptop << "grown" << kWindowManagerFrame;
    }

    void restoredGeometryFitsTheScreen() {
        QFETCH(QRect, stored);
        QFETCH(int, screen);
        QFETCH(QString, fitted);
        QFETCH(QMargins, frame);
        {
            // Any window stores its geometry alike; this one has no least size.
            QWidget window;
            window.setGeometry(stored);
            window.show();
            QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), stored, test::kViewWaitMs);
            Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, window.saveGeometry());
        }
        Build();
        FrameToldOnScreen(frame);
        window_->ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QCOMPARE(window_->screen(), QGuiApplication::screens().value(screen));
        const QRect area = window_->screen()->availableGeometry();
        const auto framed = [this, &frame] { return Framed(frame); };
        const auto shown = [&framed] {
            const QRect rect = framed();
            return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(framed()), qPrintable(shown()), test::kViewWaitMs);
        if (fitted == QStringLiteral("centred")) {
            QVERIFY2(std::abs(framed().center().x() - area.center().x()) <= 1, qPrintable(shown()));
            QVERIFY2(std::abs(framed().center().y() - area.center().y()) <= 1, qPrintable(shown()));
        } else if (fitted == QStringLiteral("moved")) {
            QCOMPARE(window_->size(), stored.size());
        } else if (fitted == QStringLiteral("grown")) {
            QVERIFY(window_->height() > stored.height());
        } else {
            QCOMPARE(window_->geometry(), stored);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(TrackRowsInSight() >= 3, qPrintable(QString::number(TrackRowsInSight())),
                                  test::kViewWaitMs);
        auto* piano = qobject_cast<PianoArea*>(Dock("dock_piano")->widget())->GetPianoWidget();
        QTRY_VERIFY2_WITH_TIMEOUT(piano->viewport()->height() >= 24 * piano->GetYAxis()->KeyHeight() - 0.5,
                                  qPrintable(QString::number(piano->viewport()->height())), test::kViewWaitMs);
        // Still there once everything is laid out.
        QVERIFY2(area.contains(framed()), qPrintable(shown()));
        // The next test starts as a first run again.
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
    }

    // A geometry stored on a larger screen than the one the program opens on
    // now (a maximised editor on a 1920 x 1080 desk, the program started
    // again on a 1280 x 720 one), which Qt does not restore: the window opens
    // as on a first run, maximised on the screen it has, with the track rows
    // in sight.
    void geometryFromALargerDesk_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised, unmaximised once before") << true;
        QTest::newRow("not maximised") << false;
    }

    void geometryFromALargerDesk() {
        QFETCH(bool, maximised);
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey,
                        StoredOnAScreenOf(QSize(1920, 1080), QRect(320, 187, 1280, 720), maximised));
        Build();
        FrameToldOnScreen(kWindowManagerFrame);
        window_->ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QCOMPARE(window_->screen(), QGuiApplication::screens().value(kLaptop));
        QVERIFY(window_->isMaximized());
        const QRect area = window_->screen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(area.contains(Framed(QMargins())), test::kViewWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(TrackRowsInSight() >= 1, qPrintable(QString::number(TrackRowsInSight())),
                                  test::kViewWaitMs);
        Hub()->SetValue(CreateMainWindow::kGeometryGroup, CreateMainWindow::kGeometryKey, QByteArrayLiteral("empty"));
    }

    // The piano roll keeps its place while docks open and close, the piano
    // dock takes the window's height and the window changes its size: the
    // same pitch at its vertical centre, the same tick at its left edge, the
    // notes in view still in view.
    void pianoRollKeepsItsPlaceAsTheWindowChanges() {
        QVERIFY(test::LogInForEditor(true));
        QList<std::pair<int, int>> notes;
        for (int key : {70, 72, 73}) {
            notes.append({2880 + (key - 70) * 480, key});
        }
        const QString path = SavedFileWithNotes(QStringLiteral("notes.vynp3"), {1920, 38400}, notes);
        QVERIFY(!path.isEmpty());
        Build();
        QVERIFY(OpenThroughHub(UserWorkCenter::FILE_WORK, path));
        window_->showNormal();
        // On the monitor, where each change below has room to change the
        // roll's size (on the laptop the chat gives way to the history).
        const QRect monitor = QGuiApplication::screens().value(kMonitor)->availableGeometry();
        window_->setGeometry(QRect(monitor.topLeft() + QPoint(40, 40), QSize(1280, 720)));
        QTRY_COMPARE_WITH_TIMEOUT(window_->size(), QSize(1280, 720), test::kViewWaitMs);
        std::shared_ptr<SingPattern> pattern;
        PianoArea* area = ShowFirstPattern(&pattern);
        PianoWidget* piano = area->GetPianoWidget();
        constexpr int kLeftTick = 2400;
        constexpr double kCentrePitch = 71.5;
        piano->ScrollTickToViewX(kLeftTick, 0);
        piano->AlignPitchToY(kCentrePitch, piano->viewport()->height() / 2.0);
        QCOMPARE(test::KeysOfNotesInView(piano, *pattern), (QList<int>{70, 72, 73}));

        CreateModuleService* hub = CreateModuleService::GetInstance();
        const QList<QPair<QString, std::function<void()>>> changes = {
            {QStringLiteral("history shown"), [this] { Dock("dock_undo_list")->show(); }},
            {QStringLiteral("singer list hidden"), [hub] { emit hub->SnShowOrHideSingerDock(false); }},
            {QStringLiteral("chat shown"), [hub] { emit hub->SnShowOrHideChatDock(true); }},
            {QStringLiteral("piano maximised"), [hub] { emit hub->SnMaxPianoArea(); }},
            {QStringLiteral("window larger"), [this] { window_->resize(1600, 900); }},
            {QStringLiteral("history and chat hidden"),
             [this, hub] {
                 Dock("dock_undo_list")->hide();
                 emit hub->SnShowOrHideChatDock(false);
             }},
            {QStringLiteral("window smaller"), [this] { window_->resize(1280, 720); }},
        };
        for (const auto& [what, change] : changes) {
            const QSize before = piano->viewport()->size();
            change();
            QTRY_VERIFY2_WITH_TIMEOUT(piano->viewport()->size() != before, qPrintable(what), test::kViewWaitMs);
            const QString miss = test::PianoPlaceMiss(piano, kLeftTick, kCentrePitch);
            QVERIFY2(miss.isEmpty(), qPrintable(what + QStringLiteral(": ") + miss));
            QVERIFY2(test::KeysOfNotesInView(piano, *pattern) == (QList<int>{70, 72, 73}), qPrintable(what));
        }
    }

    // Docked, the piano roll takes all the height the window gives, and
    // "最大化" pressed again (a click, or Space once Tab has reached it) gives
    // the track rows back as they were; floating, its own window is
    // maximised and pressed again comes back to its size.
    void maxPianoArea_data() {
        QTest::addColumn<bool>("by_key");
        QTest::addColumn<bool>("smallest");  // the window made as low as it goes
        QTest::newRow("clicked") << false << false;
        QTest::newRow("Space") << true << false;
        // The least heights force the split.
        QTest::newRow("clicked, the window at its least height") << false << true;
    }
    void maxPianoArea() {
        QFETCH(bool, by_key);
        QFETCH(bool, smallest);
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(OpenThroughHub(UserWorkCenter::NEW_WORK, QString()));
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        if (smallest) {
            const int height = window_->minimumSizeHint().expandedTo(window_->minimumSize()).height();
            window_->resize(1400, height);
            QTRY_COMPARE_WITH_TIMEOUT(window_->height(), height, test::kViewWaitMs);
            QCoreApplication::processEvents();  // the split follows, queued
        }
        QDockWidget* piano = Dock("dock_piano");
        auto* maximise = piano->findChild<QPushButton*>(QStringLiteral("expend_btn_"));
        QVERIFY(maximise);
        const auto press = [&] {
            if (by_key) {
                maximise->setFocus(Qt::TabFocusReason);
                QTest::keyClick(maximise, Qt::Key_Space);
            } else {
                QTest::mouseClick(maximise, Qt::LeftButton);
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(piano->height() > 0 && window_->centralWidget()->height() > 0, test::kViewWaitMs);
        const int before = piano->height();
        const int tracks_before = window_->centralWidget()->height();
        // At its least height the window has little to give.
        const int gain = smallest ? 20 : 100;
        press();
        QTRY_VERIFY_WITH_TIMEOUT(piano->height() > before + gain, test::kViewWaitMs);
        QVERIFY(!piano->isFloating());
        QVERIFY(window_->centralWidget()->height() < (smallest ? tracks_before - gain : 200));
        press();
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(piano->height() - before) <= 2 &&
                                      std::abs(window_->centralWidget()->height() - tracks_before) <= 2,
                                  qPrintable(QStringLiteral("%1 %2").arg(piano->height()).arg(
                                      window_->centralWidget()->height())),
                                  test::kViewWaitMs);
        // And once more: maximised again.
        press();
        QTRY_VERIFY_WITH_TIMEOUT(piano->height() > before + gain, test::kViewWaitMs);

        piano->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(piano));
        QVERIFY(!piano->isMaximized());
        emit CreateModuleService::GetInstance()->SnMaxPianoArea();
        QVERIFY(piano->isMaximized());
        QVERIFY(piano->isFloating());
        emit CreateModuleService::GetInstance()->SnMaxPianoArea();
        QVERIFY(!piano->isMaximized());
        QVERIFY(piano->isFloating());
    }

    // The split between the track rows and the piano roll follows the
    // window as a share of its height. On the monitor the user makes the
    // roll taller (the separator dragged up, the roll maximised, or both);
    // the window then goes to the laptop's smaller screen, smaller still,
    // and back: the roll gives way to keep the track rows in sight (three,
    // one once maximised), its toolbar and two octaves stay, the share
    // holds as far as both views' least heights let it, and back on the
    // monitor the user's split is there again.
    void splitFollowsTheWindow_data() {
        QTest::addColumn<bool>("maximised_first");
        QTest::addColumn<bool>("dragged");
        QTest::addColumn<int>("rows");  // kept in sight at least
        QTest::addColumn<bool>("lanes");  // the song-lane band open
        QTest::newRow("separator dragged") << false << true << 3 << false;
        QTest::newRow("roll maximised") << true << false << 1 << false;
        QTest::newRow("roll maximised, the lanes shown") << true << false << 1 << true;
        QTest::newRow("roll maximised and dragged back") << true << true << 3 << false;
    }

    void splitFollowsTheWindow() {
        QFETCH(bool, maximised_first);
        QFETCH(bool, dragged);
        QFETCH(int, rows);
        QFETCH(bool, lanes);
        Hub()->SetValue("preferences", kControlAreaOpenKey, lanes);
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(OpenThroughHub(UserWorkCenter::NEW_WORK, QString()));
        const QRect monitor = QGuiApplication::screens().value(kMonitor)->availableGeometry();
        const QRect laptop = QGuiApplication::screens().value(kLaptop)->availableGeometry();
        window_->showNormal();
        window_->setGeometry(FramedAs(monitor));
        QTRY_COMPARE_WITH_TIMEOUT(window_->geometry(), FramedAs(monitor), test::kViewWaitMs);
        QDockWidget* dock = Dock("dock_piano");
        QWidget* middle = window_->centralWidget();
        auto* piano = qobject_cast<PianoArea*>(dock->widget())->GetPianoWidget();
        QTRY_VERIFY_WITH_TIMEOUT(dock->height() > 0 && middle->height() > 0, test::kViewWaitMs);

        // The separator: the gap between the middle and the dock.
        const auto separator = [&] {
            return QPoint(middle->geometry().center().x(), (middle->geometry().bottom() + dock->geometry().top()) / 2);
        };
        constexpr int kTallerRoll = 619;
        if (maximised_first) {
            emit CreateModuleService::GetInstance()->SnMaxPianoArea();
            QTRY_VERIFY_WITH_TIMEOUT(TrackRowsInSight() == 1, test::kViewWaitMs);
        }
        if (dragged) {
            const QPoint from = separator();
            // The separator follows each move on a zero timer: every move
            // is let through before the next, as a hand's moves are.
            const QPoint to = from + QPoint(0, dock->height() - kTallerRoll);
            QWidget* handle = window_->childAt(from);
            QVERIFY(handle);
            QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFrom(window_.data(), from));
            constexpr int kMoves = 8;
            for (int move = 1; move <= kMoves; ++move) {
                QTest::mouseMove(handle, handle->mapFrom(window_.data(), from + (to - from) * move / kMoves));
                QCoreApplication::processEvents();
            }
            QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(window_.data(), to));
            QTRY_VERIFY2_WITH_TIMEOUT(std::abs(dock->height() - kTallerRoll) <= 2,
                                      qPrintable(QString::number(dock->height())), test::kViewWaitMs);
        }
        const int roll = dock->height();
        const double share = static_cast<double>(dock->height()) / (dock->height() + middle->height());
        // The roll's height for the share, as far as the least heights of
        // the two views let it.
        const auto follows = [&] {
            const int room = dock->height() + middle->height();
            const int wanted = static_cast<int>(std::lround(share * room));
            const int allowed = std::max(std::min(wanted, room - middle->minimumSizeHint().height()),
                                         dock->minimumSizeHint().height());
            return std::abs(dock->height() - allowed) <= 1;
        };
        const auto sizes = [&] {
            return QStringLiteral("tracks %1 px, roll %2 px, share %3 (was %4), rows %5")
                .arg(middle->height())
                .arg(dock->height())
                .arg(static_cast<double>(dock->height()) / (dock->height() + middle->height()))
                .arg(share)
                .arg(TrackRowsInSight());
        };
        // What stays in sight: the track rows, the roll's toolbar and two
        // octaves.
        const auto usable = [&] {
            QWidget* roll_bar = dock->titleBarWidget();
            return TrackRowsInSight() >= rows && roll_bar->isVisible() &&
                   roll_bar->height() == roll_bar->sizeHint().height() &&
                   piano->viewport()->height() >= 24 * piano->GetYAxis()->KeyHeight() - 0.5;
        };

        // The laptop's screen (the window maximised there by the window
        // manager), then smaller still (un-maximised), then the monitor.
        for (const QRect& frame : {laptop, QRect(laptop.topLeft() + QPoint(40, 40), QSize(1200, 640)), monitor}) {
            const QRect place = FramedAs(frame);
            window_->setGeometry(place);
            QTRY_COMPARE_WITH_TIMEOUT(window_->geometry(), place, test::kViewWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(follows() && usable(), qPrintable(sizes()), test::kViewWaitMs);
        }
        QVERIFY2(std::abs(dock->height() - roll) <= 1, qPrintable(sizes()));
    }

    // A change of the window's height (the split following it, the piano
    // roll and the track view resized) leaves the time scale as it was, and
    // so re-places no note: neither view's time axis is applied again (each
    // application re-places every note and pattern) nor the piano roll's key
    // axis, and every note item stays where it was. A wider window that
    // raises the least zoom (the song fills the view) changes the scale and
    // re-places the notes for it.
    void heightChangeMovesNoNote() {
        QVERIFY(test::LogInForEditor(false));
        QList<std::pair<int, int>> notes;
        for (int i = 0; i < 20; ++i) {
            notes.append({i * 960, 60 + i % 12});
        }
        const QString path = SavedFileWithNotes(QStringLiteral("heights.vynp3"), {0, 19200}, notes);
        QVERIFY(!path.isEmpty());
        Build();
        QVERIFY(OpenThroughHub(UserWorkCenter::FILE_WORK, path));
        const QRect monitor = QGuiApplication::screens().value(kMonitor)->availableGeometry();
        window_->showNormal();
        const QRect first = FramedAs(QRect(monitor.topLeft(), QSize(1200, 700)));
        window_->setGeometry(first);
        QTRY_COMPARE_WITH_TIMEOUT(window_->geometry(), first, test::kViewWaitMs);
        PianoArea* area = ShowFirstPattern();
        PianoWidget* piano = area->GetPianoWidget();
        PianoState* state = area->GetState();
        QTRY_COMPARE_WITH_TIMEOUT(state->NoteItemCount(), 20, test::kViewWaitMs);
        auto* tracks = qobject_cast<TrackArea*>(window_->centralWidget())->GetTrackWidget();
        QCoreApplication::processEvents();
        const auto places = [state] {
            QList<QPointF> list;
            for (SingNoteItem* item : state->SortedNoteItems()) {
                list.append(item->pos());
            }
            return list;
        };
        const QList<QPointF> before = places();
        QSignalSpy piano_time(piano->GetScaledXAxis(), &BaseScale::ScaleChanged);
        QSignalSpy piano_keys(state->GetYAxis(), &BaseScale::ScaleChanged);
        QSignalSpy track_time(tracks->GetScaledXAxis(), &BaseScale::ScaleChanged);
        const double factor = piano->GetScaledXAxis()->scale_factor();
        const int roll_before = piano->height();

        QWidget* middle = window_->centralWidget();
        QDockWidget* dock = Dock("dock_piano");
        for (const int height : {900, 760}) {
            const int shared = middle->height() + dock->height();
            const int change = height - window_->height();
            const int track_height = tracks->height();
            window_->resize(first.width(), height);
            // Laid out for the new height; the split then follows it.
            QTRY_COMPARE_WITH_TIMEOUT(middle->height() + dock->height(), shared + change, test::kViewWaitMs);
            QCoreApplication::processEvents();
            QVERIFY(tracks->height() != track_height || piano->height() != roll_before);
            QCOMPARE(piano_time.count(), 0);
            QCOMPARE(piano_keys.count(), 0);
            QCOMPARE(track_time.count(), 0);
            QCOMPARE(places(), before);
        }

        // At the least zoom (the song fills the roll), a wider window
        // raises it: the notes follow the new scale.
        piano->SetScaleX(0.0);
        const double least = piano->GetScaledXAxis()->scale_factor();
        QVERIFY2(least < factor, qPrintable(QString::number(least)));
        piano_time.clear();
        window_->resize(first.width() + 400, window_->height());
        QTRY_VERIFY_WITH_TIMEOUT(piano->GetScaledXAxis()->scale_factor() > least, test::kViewWaitMs);
        QVERIFY(piano_time.count() >= 1);
        ScaledXAxis* x_axis = piano->GetScaledXAxis();
        for (SingNoteItem* item : state->SortedNoteItems()) {
            QCOMPARE(item->pos().x(), x_axis->TickToSceneX(state->TickInSong(item->Start())));
        }
    }

    // ---- Looks ----

    // Something is painted, and the docks sit where the table puts them.
    void grabShowsTheDocksInPlace() {
        QVERIFY(test::LogInForEditor(false));
        Build();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        Dock("dock_undo_list")->show();
        QTRY_VERIFY_WITH_TIMEOUT(Dock("dock_undo_list")->isVisible(), test::kViewWaitMs);
        const QImage image = window_->grab().toImage();
        QVERIFY(!image.isNull());
        const QColor corner = image.pixelColor(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7) {
            for (int x = 0; x < image.width() && !varied; x += 7) {
                varied = image.pixelColor(x, y) != corner;
            }
        }
        QVERIFY2(varied, "the window painted one flat colour");
        const QRect central = window_->centralWidget()->geometry();
        QVERIFY(Dock("dock_piano")->geometry().top() >= central.bottom());
        QVERIFY(Dock("dock_singer")->geometry().right() <= central.left());
        QVERIFY(Dock("dock_undo_list")->geometry().left() >= central.right());
    }

    // ---- From the home page ----

    // A logged-in "开始创作" closes the home window for good and shows the
    // editor with a new work; the program keeps running.
    void startCreatingFromTheHomePage() {
        test::RecordingLifecycle lifecycle;
        HomeManager manager;
        manager.seams.start_engine = [] { return true; };
        QPointer<HomeWidget> home = new HomeWidget;
        manager.BindView(home);
        emit HomeModuleService::GetInstance()->SnShowHomePageByHomeService();
        emit Hub()->SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(false);
        QVERIFY(QTest::qWaitForWindowExposed(home.data()));
        QVERIFY(test::LogInForEditor(false));
        Hub()->SetValue("account", "account_is_have_show_create_agreement1", true);
        lifecycle.Clear();

        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        QTest::mouseClick(home->findChild<QPushButton*>(QStringLiteral("jump_studio_")), Qt::LeftButton);
        QVERIFY(opened.wait(test::kViewWaitMs));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<CreateMainWindow*>(widget)) {
                window_ = editor;
            }
        }
        QVERIFY(window_);
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vynoa 3 - 未命名工程"));
        QTRY_VERIFY_WITH_TIMEOUT(home.isNull(), test::kViewWaitMs);
        // The loop still turns, and nothing asked the program to end.
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(50);
        QVERIFY(fired.wait(test::kViewWaitMs));
        QCOMPARE(lifecycle.Calls(), QStringList{});
        VNLoading::HideAll();
    }
};

QTEST_MAIN(TestCreateMainWindow)
#include "test_create_main_window.moc"
