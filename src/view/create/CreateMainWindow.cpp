#include "view/create/CreateMainWindow.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QDebug>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/log/AppLogLine.h"
#include "models/module/CreateModuleService.h"
#include "models/module/HomeModuleService.h"
#include "models/module/TopBarModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/ScreenUtil.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/common/WindowScreenFit.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/DockToolBar.h"
#include "view/create/EditorExitSequence.h"
#include "view/create/EditorFileFlow.h"
#include "view/create/EditorMenuBar.h"
#include "view/create/HostedViews.h"
#include "view/create/SideDock.h"
#include "view/create/SideDockRoom.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr char kLogCategory[] = "LOG_CAT_CREATE";
constexpr int kTopBarHeight = 31;
// Asks the layout for all the height it can give.
constexpr int kMaxDockSize = 32767;
// What the docks leave the editing views, whatever the window's size: the
// window's least size grows instead, and the piano dock gives way first.
// Maximising the piano dock leaves the track view one row.
constexpr int kMinTrackRows = 3;
constexpr int kLeastTrackRows = 1;
// The piano dock's share once maximised: all the shared height (but the
// track rows' least height).
constexpr double kMaximisedShare = 1.0;
// The share a split gets back that was never laid out before it was
// maximised.
constexpr double kEvenShare = 0.5;
constexpr int kMinPianoKeys = PianoWidget::kKeysInSight;
// Where the screen has no room for more: one track row, one octave.
constexpr int kLeastPianoKeys = 12;
constexpr int kMinSideDockWidth = 160;
const QByteArray kNoGeometry = QByteArrayLiteral("empty");

// The least height the window's layout gives `widget`: its own least height
// when it has one, else its layout's.
int LeastHeight(const QWidget* widget) {
    return widget->minimumHeight() > 0 ? widget->minimumHeight() : widget->minimumSizeHint().height();
}

// Initialises a view made by one of the hosted-view functions.
void InitHostedView(QWidget* widget) {
    if (auto* view = qobject_cast<BaseViewInterface*>(widget)) {
        view->InitView();
        view->InitConnect();
    }
}

}  // namespace

const char CreateMainWindow::kGeometryGroup[] = "preferences";
const char CreateMainWindow::kGeometryKey[] = "preferences_geometry1";

CreateMainWindow::CreateMainWindow(QWidget* parent) : QMainWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Dropped project files are taken by the track view, which hands them
    // back through CreateModuleService::SnOpenDropWorks.
    setAcceptDrops(true);
    setObjectName(QStringLiteral("create_main_window"));
    // Toasts are placed over the editor from now on.
    ScreenUtil::GetInstance()->SetAnchorWidget(this);
    presenter_ = std::make_unique<CreateMainPresenter>(this, this);
    presenter_->InitSn();
    file_flow_ = new EditorFileFlow(this, this,
                                    {[this] { return presenter_->IsWorkModified(); },
                                     [this] { presenter_->SetWorkModified(false); },
                                     [this] { presenter_->KeepModifiedUntilSaved(); }});
    // A work saved for the first time gets its name in the title.
    file_flow_->on_saved = [this] { UpdateWindowTitle(); };
    file_flow_->on_edits_given_up = [this] { presenter_->GiveUpEdits(); };
    file_flow_->GetExitSequence()->steps.save_geometry = [this] { SaveWindowGeometry(); };
    seams.frame_margins = [this] { return windowHandle() ? windowHandle()->frameMargins() : QMargins(); };
    fitting_track_rows_ = kMinTrackRows;
    fitting_piano_keys_ = kMinPianoKeys;
    screen_fit_ = new WindowScreenFit(this, [this](const QSize& room) { return MakeRoom(room); });
    side_room_ = new SideDockRoom(this);
    // A side dock opened, closed or docked again: the window fitted to its
    // screen again (its docks give way or stand again); a window its layout
    // grew past the screen's free area comes back inside, one that fits
    // stays where the user put it.
    side_room_->on_docks_changed = [this] { screen_fit_->Refit(); };
    screen_fit_->seams.frame_margins = [this] { return seams.frame_margins(); };
    file_flow_->AddFileActions();
    // A close that waited while the window was busy takes the road its
    // close event takes (the window never closes by itself).
    VNLoading::Of(this)->SetCloseReplay([this] { file_flow_->Close(); });
    connect(HomeModuleService::GetInstance(), &HomeModuleService::SnOpenProgramWorkPath, this,
            &CreateMainWindow::SlOpenProgramWorkPath);
}

CreateMainWindow::~CreateMainWindow() {
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("exit create main windows"));
}

void CreateMainWindow::InitView() {
    setStyleSheet(QStringLiteral("QMainWindow::separator{background:#101216;width:1px;height:1px;}"));
    QWidget* track_view = CreateTrackView(this);
    InitHostedView(track_view);
    setCentralWidget(track_view);
    InitTopBar();
    InitDocks();
    InitDockTitleBars();
    InitDockConnections();
    InitMenuBar();
}

void CreateMainWindow::InitConnect() {
    presenter_->InitData();
}

void CreateMainWindow::InitTopBar() {
    auto* top_bar = new QToolBar(this);
    top_bar->setObjectName(QStringLiteral("top_bar"));
    top_bar->setFixedHeight(kTopBarHeight);
    top_bar->setMovable(false);
    top_bar->setFloatable(false);
    top_bar->setStyleSheet(
        QStringLiteral("background-color:#282C30;\nborder-top:1px solid #101216;border-bottom:1px solid #101216;"));
    QWidget* tool_bar = CreateTopToolBar();
    InitHostedView(tool_bar);
    top_bar->addWidget(tool_bar);
    addToolBar(Qt::TopToolBarArea, top_bar);
}

QDockWidget* CreateMainWindow::MakeSideDock(const QString& title, QWidget* (*make_content)(QWidget*),
                                            const QString& object_name, Qt::DockWidgetArea area) {
    auto* dock = new SideDock();
    dock->setWindowTitle(title);
    QWidget* content = make_content(dock);
    InitHostedView(content);
    // A panel without a layout has no least size; the dock would then have
    // a negative one and never be placed in the window.
    if (!content->minimumSizeHint().isValid()) {
        content->setMinimumSize(content->minimumSize().expandedTo(QSize(kMinSideDockWidth, 1)));
    }
    dock->setWidget(content);
    dock->setObjectName(object_name);
    // It gives way where the screen is narrow.
    side_room_->Add(dock);
    addDockWidget(area, dock, Qt::Horizontal);
    return dock;
}

void CreateMainWindow::InitDocks() {
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    piano_dock_ = new QDockWidget();
    piano_dock_->setWindowTitle(tr("钢琴卷帘"));
    PianoArea* piano_area = CreatePianoArea(piano_dock_);
    InitHostedView(piano_area);
    piano_dock_->setWidget(piano_area);
    piano_dock_->setObjectName(QStringLiteral("dock_piano"));
    addDockWidget(Qt::BottomDockWidgetArea, piano_dock_);

    singer_dock_ = MakeSideDock(tr("歌手列表"), &CreateSingerListView, QStringLiteral("dock_singer"),
                                Qt::LeftDockWidgetArea);
    works_dock_ = MakeSideDock(tr("工程列表"), &CreateWorkListView, QStringLiteral("dock_works_list"),
                               Qt::LeftDockWidgetArea);
    history_dock_ = MakeSideDock(tr("历史记录"), &CreateUndoView, QStringLiteral("dock_undo_list"),
                                 Qt::RightDockWidgetArea);
    // Only an account with chat partners gets the chat dock, for the life of
    // the window.
    if (!UserAccount::GetInstance()->GetChatterList().isEmpty()) {
        chat_dock_ = MakeSideDock(tr("聊天"), &CreateChatView, QStringLiteral("dock_chat"), Qt::RightDockWidgetArea);
    }

    piano_dock_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    piano_dock_->setTitleBarWidget(CreatePianoToolBar(piano_area));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        resizeDocks({piano_dock_}, {screen->availableGeometry().height() / 2}, Qt::Vertical);
    }
    KeepRoomForViews(piano_area);
    piano_dock_->installEventFilter(this);
    if (QWidget* middle = centralWidget()) {
        middle->installEventFilter(this);
    }
    // A dock floated by the user is a window of its own: kept inside its
    // screen as every window is.
    for (QDockWidget* dock : {piano_dock_, singer_dock_, works_dock_, history_dock_, chat_dock_}) {
        if (dock) {
            WindowScreenFit::FitWhileFloating(dock);
        }
    }
}

void CreateMainWindow::KeepRoomForViews(PianoArea* piano_area) {
    if (auto* tracks = qobject_cast<TrackArea*>(centralWidget())) {
        // The middle's least height is that of its layout (the track view's
        // below), not the fixed one of its form: with that, a window smaller
        // than the views need (one restored on a smaller screen) cut the
        // track rows off and the window's least size kept no room for them.
        tracks->setMinimumHeight(0);
        track_view_ = tracks->GetTrackWidget();
        // Known before the first layout, so that a restored window is fitted
        // to its screen with the least size it will have.
        KeepTrackRows(kMinTrackRows);
        track_view_->viewport()->installEventFilter(this);
        // The band opened or closed, the rows zoomed: the room the rows
        // need changes with them.
        connect(track_view_->GetYAxis(), &TrackScaleYAxis::TrackHeightChanged, this,
                [this] { KeepTrackRows(least_track_rows_); });
    }
    if (PianoWidget* piano = piano_area ? piano_area->GetPianoWidget() : nullptr) {
        piano_view_ = piano;
        KeepPianoKeys();
        piano->viewport()->installEventFilter(this);
    }
}

void CreateMainWindow::KeepPianoKeys() {
    if (!piano_view_) {
        return;
    }
    // What else the view needs below the ruler (its scroll bar) it asks for
    // once laid out (eventFilter).
    piano_view_->setMinimumHeight(
        piano_view_->HeightForViewport(fitting_piano_keys_ * static_cast<int>(PianoScaleYAxis::kMinKeyHeight)));
}

bool CreateMainWindow::MakeRoom(const QSize& room) {
    // The side docks give way to the width first (stacked, then narrower).
    const bool docks = side_room_->GiveWay(room.width(), [this] { return screen_fit_->LeastSize().width(); });
    const int rows = fitting_track_rows_;
    const int keys = fitting_piano_keys_;
    // All of it, where it fits (the least size as last laid out).
    const int least_height = docks ? screen_fit_->LeastSize().height() : minimumSizeHint().height();
    if (rows == kMinTrackRows && keys == kMinPianoKeys && least_height <= room.height()) {
        return docks;
    }
    fitting_track_rows_ = kMinTrackRows;
    fitting_piano_keys_ = kMinPianoKeys;
    KeepTrackRows(least_track_rows_);
    KeepPianoKeys();
    // The track rows give way first, then the second octave.
    while (screen_fit_->LeastSize().height() > room.height()) {
        if (fitting_track_rows_ > kLeastTrackRows) {
            --fitting_track_rows_;
            KeepTrackRows(least_track_rows_);
        } else if (fitting_piano_keys_ > kLeastPianoKeys) {
            fitting_piano_keys_ = kLeastPianoKeys;
            KeepPianoKeys();
        } else {
            break;
        }
    }
    return true;
}

void CreateMainWindow::KeepTrackRows(int rows) {
    least_track_rows_ = rows;
    if (!track_view_) {
        return;
    }
    // Laid out, the view's ruler, frame and scroll bar are known; before,
    // its margins and frame are.
    const int around = track_view_->viewport()->height() > 0
                           ? track_view_->height() - track_view_->viewport()->height()
                           : track_view_->HeightForViewport(0);
    track_view_->setMinimumHeight(around + TrackRowsRoom());
}

int CreateMainWindow::TrackRowsRoom() const {
    const TrackScaleYAxis* rows = track_view_->GetYAxis();
    // The rows begin below the song-lane band: one of them at least is in
    // sight under it.
    const int below_band = static_cast<int>(std::ceil(rows->tracks_top())) + rows->TrackHeight();
    return std::max(std::min(least_track_rows_, fitting_track_rows_) * rows->TrackHeight(), below_band);
}

// ---- The split between the track view and the piano dock ----

void CreateMainWindow::TakeSplit() {
    QWidget* middle = centralWidget();
    if (!middle || !piano_dock_ || piano_dock_->isFloating() || !piano_dock_->isVisible()) {
        return;
    }
    const int piano = piano_dock_->height();
    const int tracks = middle->height();
    if (piano <= LeastHeight(piano_dock_) || tracks <= LeastHeight(middle)) {
        return;
    }
    piano_share_ = static_cast<double>(piano) / (piano + tracks);
    // Given three rows again after the piano dock took their room: three
    // rows are kept from now on.
    if (least_track_rows_ < kMinTrackRows && track_view_ &&
        track_view_->viewport()->height() >= kMinTrackRows * track_view_->GetYAxis()->TrackHeight()) {
        KeepTrackRows(kMinTrackRows);
    }
}

void CreateMainWindow::FollowSplit() {
    if (piano_share_ < 0) {
        TakeSplit();
        return;
    }
    QWidget* middle = centralWidget();
    if (!middle || !piano_dock_ || piano_dock_->isFloating() || !piano_dock_->isVisible()) {
        return;
    }
    const int piano = piano_dock_->height();
    const int room = piano + middle->height();
    const int wanted = static_cast<int>(std::lround(piano_share_ * room));
    const int target = std::max(std::min(wanted, room - LeastHeight(middle)), LeastHeight(piano_dock_));
    if (target == piano) {
        return;
    }
    resizeDocks({piano_dock_}, {target}, Qt::Vertical);
}

void CreateMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (event->size().height() != event->oldSize().height()) {
        // Once the layout has placed the docks for the new height (the
        // middle took all of the change).
        QMetaObject::invokeMethod(this, &CreateMainWindow::FollowSplit, Qt::QueuedConnection);
    }
}

bool CreateMainWindow::event(QEvent* event) {
    const bool taken = QMainWindow::event(event);
    if (event->type() == QEvent::MouseButtonPress) {
        dragging_split_ = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        dragging_split_ = false;
    }
    return taken;
}

bool CreateMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (dragging_split_ && event->type() == QEvent::Resize && (watched == piano_dock_ || watched == centralWidget())) {
        TakeSplit();
    }
    // When a view's rows get less room than they need, its least height
    // grows by what is missing (its margins and scroll bar are known only
    // once laid out). It only grows, so the layout settles.
    const auto keep_room = [watched, event](QAbstractScrollArea* view, int needed) {
        if (view && watched == view->viewport() && event->type() == QEvent::Resize &&
            view->viewport()->height() < needed) {
            view->setMinimumHeight(view->height() + needed - view->viewport()->height());
        }
    };
    if (track_view_) {
        keep_room(track_view_, TrackRowsRoom());
    }
    // The piano roll itself shrinks its keys to keep two octaves in sight.
    keep_room(piano_view_, fitting_piano_keys_ * static_cast<int>(PianoScaleYAxis::kMinKeyHeight));
    return QMainWindow::eventFilter(watched, event);
}

void CreateMainWindow::PlaceInside(QDockWidget* dock) {
    if (!dock->isFloating()) {
        return;
    }
    // A floating dock shown again comes back inside the window, wherever it
    // was left (another screen, off screen), below the window's title bar
    // and top bar (its own buttons, "导出").
    QRect room = geometry();
    const QRect bars = WindowScreenFit::BarsOf(this);
    if (!bars.isNull() && bars.bottom() < room.bottom()) {
        room.setTop(std::max(room.top(), bars.bottom() + 1));
    }
    QRect placed = dock->geometry();
    placed.setSize(placed.size().boundedTo(room.size()));
    if (!room.contains(placed)) {
        placed.moveCenter(room.center());
    }
    dock->setGeometry(placed);
}

void CreateMainWindow::InitDockTitleBars() {
    // An empty widget: the singer dock shows no title bar at all. Without a
    // height of its own (no layout, no size hint) the dock had no valid
    // least size and was never placed.
    auto* no_title = new QWidget();
    no_title->setFixedHeight(0);
    singer_dock_->setTitleBarWidget(no_title);
    SetupDockTitleBar(works_dock_, new DockToolBar());
    SetupDockTitleBar(history_dock_, new DockToolBar());
    if (chat_dock_) {
        SetupDockTitleBar(chat_dock_, new DockToolBar());
    }
    singer_dock_->show();
}

void CreateMainWindow::SetupDockTitleBar(QDockWidget* dock, DockToolBar* bar) {
    dock->setStyleSheet(QStringLiteral("border:none;"));
    bar->SetDock(dock);
    dock->setTitleBarWidget(bar);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->hide();
}

void CreateMainWindow::InitDockConnections() {
    TopBarModuleService* top_bar = TopBarModuleService::GetInstance();
    CreateModuleService* hub = CreateModuleService::GetInstance();
    for (QDockWidget* dock : {singer_dock_, history_dock_, chat_dock_, piano_dock_}) {
        if (dock) {
            // The argument is not used: a dock shown at negative coordinates
            // reports false.
            connect(dock, &QDockWidget::visibilityChanged, this, [this, dock] {
                if (dock->isVisible()) {
                    PlaceInside(dock);
                }
            });
        }
    }
    // The switches follow whether the dock is shown. visibilityChanged's own
    // argument is not used: a dock shown again reports false, because the
    // layout has not placed it yet when it is shown.
    connect(singer_dock_, &QDockWidget::visibilityChanged, singer_dock_,
            [top_bar, dock = singer_dock_] { emit top_bar->SingerDockShowOrHide(dock->isVisible()); });
    connect(hub, &CreateModuleService::SnShowOrHideSingerDock, singer_dock_, &QDockWidget::setVisible);
    if (chat_dock_) {
        connect(chat_dock_, &QDockWidget::visibilityChanged, chat_dock_,
                [top_bar, dock = chat_dock_] { emit top_bar->ChatDockShowOrHide(dock->isVisible()); });
        connect(hub, &CreateModuleService::SnShowOrHideChatDock, chat_dock_, &QDockWidget::setVisible);
    }
}

void CreateMainWindow::InitMenuBar() {
    menu_bar_ = new EditorMenuBar(this, file_flow_, {singer_dock_, history_dock_, chat_dock_, piano_dock_},
                                  [this](bool from_list, int work_id, const QString& path) {
                                      RequestOpenWork(from_list, work_id, path);
                                  });
}

void CreateMainWindow::ShowMainWindow() {
    // Toasts over the editor (the home window had them while the first work
    // was opened).
    ScreenUtil::GetInstance()->SetAnchorWidget(this);
    PlaceAndShow();
    emit SnWindowShown();
}

void CreateMainWindow::PlaceAndShow() {
    const QByteArray geometry =
        ModelProvider::GetInstance()->GetByteArrayValue(kGeometryGroup, kGeometryKey, kNoGeometry);
    // Qt restores nothing of a geometry stored on a screen of another size
    // (a laptop's after a monitor's): the window then opens as on a first
    // run, maximised.
    const bool restored = geometry != kNoGeometry && restoreGeometry(geometry);
    if (geometry != kNoGeometry && !restored) {
        qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                           QStringLiteral("stored geometry not restored on this screen; maximised"));
    }
    // Fitted, title bar included, to the screen it opens on, again once the
    // window system tells the frame (X11: once on screen); a maximised
    // window its least size, and the geometry a restore gives it.
    if (restored) {
        screen_fit_->Fit();
        show();
    } else {
        screen_fit_->FitLeastSize();
        screen_fit_->PlaceRestored();
        showMaximized();
    }
}

void CreateMainWindow::SaveWindowGeometry() {
    ModelProvider::GetInstance()->SetValue(kGeometryGroup, kGeometryKey, saveGeometry());
}

void CreateMainWindow::UpdateWindowTitle() {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    const QString path = work ? work->GetProjectFilePath() : QString();
    if (path.isEmpty()) {
        setWindowTitle(QStringLiteral("Vynoa 3 - ") + tr("未命名工程"));
    } else {
        setWindowTitle(QStringLiteral("Vynoa 3 - ") + QFileInfo(path).fileName());
    }
}

void CreateMainWindow::OpenWorkSuccess(std::shared_ptr<Work> work) {
    Q_UNUSED(work);
    file_flow_->OpenWorkEnded();
    UpdateWindowTitle();
    // The new work starts clean at once: the bridge drops the previous work's
    // history as it is asked to load this one into the engine.
    AudioBridge::GetInstance()->RequestInitWorks();
    presenter_->SetWorkModified(false);
}

void CreateMainWindow::FirstOpenFail(QString tips) {
    // The busy overlay is the home window's: it takes it down.
    emit SnFirstOpenFailed(tips);
}

void CreateMainWindow::OpenWorkFail(QString tips) {
    file_flow_->OpenWorkEnded();
    // It says why the open was refused (most often naming the file), after a
    // wait that may have been long: it stays until the user closes it.
    ShowToast(tips, VnToast::kInfo | VnToast::kUntilClosed);
}

void CreateMainWindow::MaxPianoArea() {
    if (piano_dock_->isFloating()) {
        // Pressed again: the floating roll's window as it was.
        if (piano_dock_->isMaximized()) {
            piano_dock_->showNormal();
        } else {
            piano_dock_->showMaximized();
        }
        return;
    }
    if (split_before_max_ && piano_share_ >= kMaximisedShare) {
        // Pressed again, the split untouched since: the track rows get their
        // room back, the split as it was.
        const SplitBeforeMax before = *split_before_max_;
        split_before_max_.reset();
        KeepTrackRows(before.rows);
        piano_share_ = before.share >= 0 ? before.share : kEvenShare;
        // The same room as then: the heights as they were (also a split
        // the least heights had forced); else the share for the room now.
        if (centralWidget() && piano_dock_->height() + centralWidget()->height() == before.room) {
            resizeDocks({piano_dock_}, {before.piano}, Qt::Vertical);
        } else {
            FollowSplit();
        }
        return;
    }
    // The user gives the piano roll the track rows' room too, but for one
    // row; the split keeps so whatever the window's height.
    TakeSplit();
    const int room = piano_dock_->height() + (centralWidget() ? centralWidget()->height() : 0);
    split_before_max_ = SplitBeforeMax{piano_share_, least_track_rows_, piano_dock_->height(), room};
    KeepTrackRows(kLeastTrackRows);
    piano_share_ = kMaximisedShare;
    resizeDocks({piano_dock_}, {kMaxDockSize}, Qt::Vertical);
}

// ---- Recent works (the menu bar's submenu) ----

void CreateMainWindow::UpdateRecentWorks(QList<std::shared_ptr<UserWorkInfo>> user_work_list) {
    if (menu_bar_) {
        menu_bar_->UpdateRecentWorks(user_work_list);
    }
}

void CreateMainWindow::AddRecentWork(std::shared_ptr<UserWorkInfo> work_info) {
    if (menu_bar_) {
        menu_bar_->AddRecentWork(work_info);
    }
}

// ---- Leaving the open work, saving ----

void CreateMainWindow::SlOpenProgramWorkPath(QString path) {
    RequestOpenWork(false, -1, path);
}

void CreateMainWindow::RequestOpenWork(bool from_list, int work_id, QString path) {
    file_flow_->RequestOpenWork(from_list, work_id, path);
}

void CreateMainWindow::SaveWorkSuccess(bool is_save_as) {
    file_flow_->SaveWorkSuccess(is_save_as);
}

void CreateMainWindow::SaveWorkFail(QString file_path, QString tips) {
    file_flow_->SaveWorkFail(file_path, tips);
}

void CreateMainWindow::closeEvent(QCloseEvent* event) {
    VNLoading::LogClose(this, event->spontaneous() ? QStringLiteral("reached the window (spontaneous)")
                                                   : QStringLiteral("reached the window (sent)"));
    event->ignore();
    file_flow_->Close();
}

}  // namespace vynoa
