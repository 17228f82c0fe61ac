#pragma once
// The editor's one main window: the track view in the middle, the top tool
// bar above it, the piano roll docked below, the singer list at the left,
// the history (and, for an account with chat partners, the chat) at the
// right, and the works dock, which stays hidden. It is the view of the
// CreateMainContract module; its presenter relays the works centre's replies.
//
// The home window makes it with a null parent, calls InitView and emits
// CreateModuleService::SnOpenProjectByCreateService, on which the work is
// opened; the window shows itself once it has (SnWindowShown), and the home
// window then calls InitConnect. A first work that does not open leaves it
// hidden (SnFirstOpenFailed): the home window stays and deletes it. Shown, it
// lives until the program ends. UI thread only.

#include <QMainWindow>
#include <QMargins>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "view/create/CreateMainContract.h"
#include "view/create/EditorFileFlow.h"

class QDockWidget;

namespace vynoa {

class CreateMainPresenter;
class DockToolBar;
class EditorMenuBar;
class PianoArea;
class PianoWidget;
class SideDockRoom;
class TrackWidget;
class WindowScreenFit;

class CreateMainWindow : public QMainWindow, public CreateMainContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::CreateMainContract::ViewInterface)
public:
    // Settings key of the window's geometry (group "preferences").
    static const char kGeometryGroup[];  // "preferences"
    static const char kGeometryKey[];    // "preferences_geometry1"

    explicit CreateMainWindow(QWidget* parent = nullptr);
    ~CreateMainWindow() override;

    struct Seams {
        // The frame the window manager puts around the window: the window
        // system's answer by default, which some (X11) give only once the
        // window is on screen (null margins until then).
        std::function<QMargins()> frame_margins;
    };
    Seams seams;

    // Builds the central track view, the top tool bar, the docks and their
    // title bars, the docks' connections and the menu bar, in this order.
    void InitView() override;
    // Asks the presenter for the works list.
    void InitConnect() override;

    void UpdateRecentWorks(QList<std::shared_ptr<UserWorkInfo>> user_work_list) override;
    void AddRecentWork(std::shared_ptr<UserWorkInfo> work_info) override;
    void ShowMainWindow() override;
    void FirstOpenFail(QString tips) override;
    void OpenWorkSuccess(std::shared_ptr<Work> work) override;
    void OpenWorkFail(QString tips) override;
    void SaveWorkSuccess(bool is_save_as) override;
    void SaveWorkFail(QString file_path, QString tips) override;
    void RequestOpenWork(bool from_list, int work_id, QString path) override;
    void MaxPianoArea() override;

    // Stores the window's geometry for the next run (the exit sequence).
    void SaveWindowGeometry();

    CreateMainPresenter* GetPresenter() const { return presenter_.get(); }
    // Null when the account had no chat partners when the window was built.
    QDockWidget* GetChatDock() const { return chat_dock_; }
    QDockWidget* GetPianoDock() const { return piano_dock_; }
    // New, open, save, the save prompt and the exit (its file actions, its
    // dialogs and the exit sequence are reached through it).
    EditorFileFlow* GetFileFlow() const { return file_flow_; }
    // The menus; null before InitView.
    EditorMenuBar* GetMenuBar() const { return menu_bar_; }

signals:
    // The window came up (with its first work).
    void SnWindowShown();
    // The first work asked for did not open; the window was never shown.
    void SnFirstOpenFailed(QString tips);

protected:
    // Never closes by itself: the exit sequence ends the program, after the
    // save prompt when the work has unsaved edits.
    void closeEvent(QCloseEvent* event) override;
    // Keeps three track rows and two octaves of the piano roll in sight
    // (fewer where the screen has no room for them); takes the split while a
    // separator is dragged.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press of the mouse on the window itself (not on a view or dock) is
    // one on a dock's separator: while it is held, the split is taken as the
    // user moves it.
    bool event(QEvent* event) override;
    // The split between the track view and the piano dock follows the
    // window's height as a share.
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void SlOpenProgramWorkPath(QString path);

private:
    void InitTopBar();
    void InitDocks();
    void InitDockTitleBars();
    // The singer and chat docks follow the top tool bar's switches, and the
    // switches follow the docks.
    void InitDockConnections();
    void InitMenuBar();
    void SetupDockTitleBar(QDockWidget* dock, DockToolBar* bar);
    // The least heights that keep three track rows and two octaves of the
    // piano roll; the window's least size follows from them.
    void KeepRoomForViews(PianoArea* piano_area);
    // What the views keep in sight at least, lowered as far as needed (to
    // one track row and one octave) for the window to fit `room`, the room a
    // screen leaves inside the window's frame; all of it where it fits. The
    // side docks give way to the width first (SideDockRoom). False when
    // nothing changed.
    bool MakeRoom(const QSize& room);
    // The piano roll keeps the keys the screen leaves room for in sight.
    void KeepPianoKeys();
    // The track view keeps `rows` rows in sight at least (three; one once
    // the piano dock was maximised, until the user gives the view three
    // again).
    void KeepTrackRows(int rows);
    // The height of the track view's viewport that keeps those rows in
    // sight, and one row below the song-lane band in any case.
    int TrackRowsRoom() const;
    // The docked piano dock's share of the height it shares with the track
    // view, taken from the split as it is now; nothing while either is at
    // its least height (a split the layout forced, not one the user chose).
    void TakeSplit();
    // The split made again from the share for the window's height now,
    // neither view below its least height.
    void FollowSplit();
    // A floating dock that is shown comes back inside the window.
    void PlaceInside(QDockWidget* dock);
    void UpdateWindowTitle();
    // The stored geometry restored and fitted (else maximised), then shown.
    void PlaceAndShow();
    // A new dock with that title, object name and the content `make_content`
    // makes with the dock as parent (initialised), added to `area` beside the
    // docks already there.
    QDockWidget* MakeSideDock(const QString& title, QWidget* (*make_content)(QWidget*), const QString& object_name,
                              Qt::DockWidgetArea area);

    std::unique_ptr<CreateMainPresenter> presenter_;
    QDockWidget* singer_dock_ = nullptr;
    QDockWidget* history_dock_ = nullptr;
    QDockWidget* works_dock_ = nullptr;
    QDockWidget* chat_dock_ = nullptr;
    QDockWidget* piano_dock_ = nullptr;
    // Holds the recent-works submenu.
    EditorMenuBar* menu_bar_ = nullptr;
    PianoWidget* piano_view_ = nullptr;
    TrackWidget* track_view_ = nullptr;
    EditorFileFlow* file_flow_ = nullptr;
    // Fits the window, frame and title bar included, to the free area of
    // its screen: its least size (MakeRoom) and a restored geometry.
    WindowScreenFit* screen_fit_ = nullptr;
    // Makes the side docks give way on a narrow screen (MakeRoom).
    SideDockRoom* side_room_ = nullptr;
    // The rows the track view keeps in sight at least.
    int least_track_rows_ = 0;
    // The rows and piano keys the screen leaves room for.
    int fitting_track_rows_ = 0;
    int fitting_piano_keys_ = 0;
    // The piano dock's share of the height it shares with the track view
    // (its height over theirs), negative until first laid out.
    double piano_share_ = -1.0;
    // A separator is being dragged.
    bool dragging_split_ = false;
    // The split and the rows kept before the piano dock was maximised
    // (docked), so that maximising again gives them back; none while not
    // maximised.
    struct SplitBeforeMax {
        double share = -1.0;
        int rows = 0;
        // The piano dock's height and the height it shared with the middle.
        int piano = 0;
        int room = 0;
    };
    std::optional<SplitBeforeMax> split_before_max_;
};

}  // namespace vynoa
