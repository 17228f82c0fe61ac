// The recent works list on a works centre and works database of the test's
// own: records are made by opening project files through the centre, the
// list is driven with real clicks, keys and its context menu, and files,
// records and rows are checked afterwards.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <optional>

#include "models/ModelsTestSupport.h"
#include "models/database/DatabaseProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/support/WorksCentreRig.h"
#include "models/works/UserWorkCenter.h"
#include "support/SyncCallLog.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/RenameLineEdit.h"
#include "view/common/VNMenu.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/home/HomeWorksWidget.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/UserWorkWidget.h"
#include "view/home/UserWorkWidgetPresenter.h"
#include "view/home/WorkRowStyle.h"
#include "view/support/AccessibleNames.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;
using test::kViewWaitMs;

// Lets a QVariant hold the enum, so that a QSignalSpy can record it and clickOpensWork() can read
// it back with value(). The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(vynoa::UserWorkCenter::WorkOpenType)

namespace {

// Receives the URLs QDesktopServices is asked to open for "file".
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, given as text in showFile(), so it must stay a slot
    // taking one QUrl, and renaming it means changing that text too.
    void Open(const QUrl& url) { urls.append(url); }
};

}  // namespace

// Each test gets a fresh folder, database and works centre from init(), and tidyUp() takes them
// down again. The usual path is AddWork() for the records, MakeList() for the widget loaded with
// them, then ChooseInMenu(), RenameRow() or ConfirmDelete() for what a user would do. The outcome
// is compared in up to four places that have to agree: the rows, the centre's records, the files
// and, through DatabaseList(), the stored records.
class TestUserWorkWidget : public test::ViewTestCase {
    Q_OBJECT

private:
    // Declared before the rig so that it is destroyed after it: the database's files lie in this
    // folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::WorksCentreRig> rig_;
    // This and the centre belong to the rig and are borrowed here; they are null when no rig
    // exists.
    ModelProvider* hub_ = nullptr;
    UserWorkCenter* centre_ = nullptr;

    QString FilePath(const QString& name) const { return dir_->filePath(name); }

    // Saves a blank work at `relative` (folders made) and opens it by path
    // through the centre, which gives it its record; the record's id.
    int AddWork(const QString& relative) {
        const QString path = FilePath(relative);
        // The folder has to exist before the project file can be saved into it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path)) {
            return -1;
        }
        // Both spies are set up before OpenWork() so that a quick answer is not missed. The two
        // signals may come in either order, and the function goes on when it has seen both; on
        // failure or timeout it returns -1, which callers rule out with `id >= 0`.
        QSignalSpy added(centre_, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        QSignalSpy opened(centre_, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        // There is no id yet, hence -1; the path alone says which work is meant.
        centre_->OpenWork(UserWorkCenter::FILE_WORK, -1, path);
        if (!QTest::qWaitFor([&] { return !added.isEmpty() && !opened.isEmpty(); }, kViewWaitMs)) {
            return -1;
        }
        // Distinct modification times, however fast the machine.
        QTest::qWait(5);
        // The first argument of the first signal is the id the new record was given.
        return added[0][0].toInt();
    }

    // The list as its panel builds it, shown and loaded with `rows` rows.
    std::unique_ptr<UserWorkWidget> MakeList(int rows) {
        // Goes through the same steps as the panel: the view first, then the connections, then
        // showing. The records arrive later, so the row count is waited for.
        auto list = std::make_unique<UserWorkWidget>(nullptr, centre_);
        list->InitView();
        list->InitConnect();
        list->show();
        list->activateWindow();
        // Active and not just visible, because the rename tests type into an edit that needs the
        // keyboard focus. Null is returned when either wait runs out, so callers check the pointer
        // before using it.
        if (!QTest::qWaitForWindowActive(list.get()) ||
            !QTest::qWaitFor([&] { return list->ListWidget()->count() == rows; }, kViewWaitMs)) {
            return nullptr;
        }
        return list;
    }

    // RowAt() makes a row's widget if it does not exist yet, so this reads rows in view and out of
    // view alike, at the cost of making them.
    static QStringList RowNames(const UserWorkWidget& list) {
        QStringList names;
        for (int i = 0; i < list.ListWidget()->count(); ++i) {
            names << list.RowAt(i)->WorkNameText();
        }
        return names;
    }

    // -1 means that no row shows this record, which deleteWorks() uses to prove that a row is
    // gone.
    static int RowOf(const UserWorkWidget& list, int id) {
        for (int i = 0; i < list.ListWidget()->count(); ++i) {
            if (list.RowAt(i)->GetWorkId() == id) {
                return i;
            }
        }
        return -1;
    }

    // Right-clicks the row, then clicks `text` in the menu that opens (an
    // empty text closes it); the menu's action texts.
    static QStringList ChooseInMenu(UserWorkWidget& list, int row, const QString& text) {
        QListWidget* view = list.ListWidget();
        // visualItemRect() is in the viewport's coordinates, so the events go to the viewport and
        // not to the list around it.
        const QPoint pos = view->visualItemRect(view->item(row)).center();
        // A simulated right click brings no context menu event with it, so that event is sent
        // separately at the end.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pos);
        QStringList texts;
        QTimer poll;
        // The texts are returned right after sendEvent(), so the menu opens and closes within that
        // call. A timer started beforehand is what can still act during it; an interval of 0 makes
        // it look on every round of the event loop.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            VNMenu* menu = list.OpenMenu();
            // The menu may not exist or not be shown yet; the timer then simply tries again.
            if (!menu || !menu->isVisible()) {
                return;
            }
            // Stopped before the menu is used, because a chosen action may run an event loop of
            // its own, in which the timer would fire again.
            poll.stop();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Separators are left out, so the returned list holds just the entries a user can
                // read.
                if (!action->isSeparator()) {
                    texts << action->text();
                    if (action->text() == text) {
                        chosen = action;
                    }
                }
            }
            if (chosen) {
                // Clicked where the entry is drawn, so the choice takes the way of a real one and
                // the menu closes by itself.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            } else {
                // Reached when the text is empty or not among the entries. Without closing the
                // menu, sendEvent() would not come back.
                menu->close();
            }
        });
        poll.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &event);
        return texts;
    }

    // Renames the row through its menu and edit: types `name` and Enter.
    static void RenameRow(UserWorkWidget& list, int row, const QString& name) {
        // Row numbers are those at the time of the call. A failed check leaves this helper but not
        // the test that called it; the failure is recorded and the test goes on.
        ChooseInMenu(list, row, QStringLiteral("重命名"));
        RenameLineEdit* edit = list.RowAt(row)->RenameEdit();
        QVERIFY(QTest::qWaitFor([&] { return edit->isVisible(); }, kViewWaitMs));
        QVERIFY(list.IsRenaming());
        // The edit opens with the old name in it, so it is emptied first. That way an empty `name`
        // can be entered as well.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        // The edit is closed as soon as Enter is handled, but the files and the record may follow
        // later, so callers wait for those.
        QVERIFY(!list.IsRenaming());
    }

    // Deletes through the dialog, answered with "确认" (ticking the box when
    // `local_files`).
    static void ConfirmDelete(UserWorkWidget& list, bool local_files) {
        // Turns null when the dialog is deleted, which serves below as the sign that it is done.
        QPointer<DeleteWorkDialog> dialog;
        // The dialog appears some time after the menu entry was chosen. The condition stores what
        // it finds, so the pointer is set once the wait succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = list.findChild<DeleteWorkDialog*>()) != nullptr; },
                                kViewWaitMs));
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        if (local_files) {
            dialog->DeleteLocalFileBox()->setChecked(true);
        }
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        // Waiting for the dialog's end lets the callers look at rows, records and files straight
        // afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kViewWaitMs);
    }

    // The home trash keeps the files themselves under "Trash/files", by their plain names. A name
    // already taken there would get another one, so init() empties the trash for the names to be
    // predictable.
    QString TrashedFile(const QString& name) const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Trash/files/") + name);
    }

    // What the database holds. It answers on its own thread, possibly before
    // a QSignalSpy::wait() would start counting, so the reply is taken on
    // this thread and waited for.
    QList<std::shared_ptr<UserWorkInfo>> DatabaseList() {
        // An optional tells "no reply yet" from a reply with no records; a plain list would be
        // empty in both cases.
        std::optional<QList<std::shared_ptr<UserWorkInfo>>> stored;
        // Lives on this thread, so the reply is delivered here and `stored` needs no lock. It also
        // ends the connection when the function returns, before the captured variable goes out of
        // scope.
        QObject receiver;
        connect(hub_, &ModelProvider::SnRepGetUserWorksSuccessByDB, &receiver,
                [&](const QList<std::shared_ptr<UserWorkInfo>>& list) { stored = list; });
        emit hub_->SnReqGetUserWorkInfoListByDB();
        if (!QTest::qWaitFor([&] { return stored.has_value(); }, kViewWaitMs)) {
            // No reply in time gives an empty list too.
            return {};
        }
        return *stored;
    }

protected:
    // Taken down in the order of dependence: the rig lets go of its work first, then it is
    // destroyed, then the borrowed pointers are cleared, and the folder goes last because the
    // database lies in it. The rig is missing if init() stopped before making it.
    void tidyUp() override {
        if (rig_) {
            QVERIFY(rig_->Release(kViewWaitMs));
        }
        rig_.reset();
        hub_ = nullptr;
        centre_ = nullptr;
        dir_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        // Registered by its type at run time, so the enum can travel through signals that are
        // queued or recorded.
        qRegisterMetaType<UserWorkCenter::WorkOpenType>();
        // init() makes its folders under the home folder, and QTemporaryDir does not create
        // missing parents.
        QVERIFY(QDir().mkpath(QDir::homePath()));
    }

    void init() {
        // Beside the test's trash: a work on another file system would go to
        // that file system's own trash folder instead.
        dir_ = std::make_unique<QTemporaryDir>(QDir::home().filePath(QStringLiteral("works-XXXXXX")));
        QVERIFY(dir_->isValid());
        const QString trash = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                  .filePath(QStringLiteral("Trash"));
        // Both forms are cleared: deleteKeepsRecordWhenTrashFails() puts a regular file in this
        // place, while the other deletions leave a folder. The call that does not fit fails
        // without harm.
        QFile::remove(trash);
        QDir(trash).removeRecursively();
        const QString config_dir = FilePath(QStringLiteral("config"));
        QDir().mkpath(config_dir);
        // The hub gets two providers, the settings and a database in this test's folder. The
        // lambda holds `config_dir` by reference, so the database provider has to be made before
        // init() returns.
        rig_ = std::make_unique<test::WorksCentreRig>(QList<ModelProvider::ProviderEntry>{
            test::SettingsIn(config_dir),
            {ModelProvider::PROVIDER_DATABASE, true,
             [&] { return new DatabaseProvider(FilePath(QStringLiteral("db")), config_dir); }}});
        hub_ = rig_->Hub();
        centre_ = rig_->Centre();
    }

    void rowsNewestFirst() {
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        const int c = AddWork(QStringLiteral("c/c.vynp3"));
        // Checked together before the list is made, since a missing work would otherwise show up
        // as a confusing timeout in MakeList().
        QVERIFY(a >= 0 && b >= 0 && c >= 0);
        auto list = MakeList(3);
        QVERIFY(list);
        QCOMPARE(RowNames(*list), (QStringList{"c", "b", "a"}));
        QVERIFY(list->ListWidget()->isVisible());
        QVERIFY(list->WelcomeLabel()->isHidden());

        // A save changes the record's time in place; the centre's signal
        // re-sorts without rebuilding the rows.
        ItemUserWorkListWidget* row_a = list->RowAt(2);
        // A minute ahead puts this work before the other two, whatever time the machine took to
        // make them.
        centre_->GetUserWorkInfo(a)->SetModifyTime(QDateTime::currentDateTime().addSecs(60));
        emit centre_->SnWorkModifyTimeChanged();
        QCOMPARE(RowNames(*list), (QStringList{"a", "c", "b"}));
        // The same pointer at a new place shows that the row moved with its widget and was not
        // built again.
        QCOMPARE(list->RowAt(0), row_a);

        // A work opened by path while the list is up joins it at its place.
        const int d = AddWork(QStringLiteral("d/d.vynp3"));
        QVERIFY(d >= 0);
        // The new work is stamped with the present time, so it comes after "a", which was put a
        // minute ahead, and before "c" and "b".
        QCOMPARE(RowNames(*list), (QStringList{"a", "d", "c", "b"}));
    }

    // A screen reader reads each row as it shows: the list items carry the
    // rows' texts (read through the list's accessible interface), kept in
    // step as a save changes a record and the order, and as a row is
    // renamed.
    void rowsReadAsTheyShow() {
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        QVERIFY(a >= 0 && b >= 0);
        auto list = MakeList(2);
        QVERIFY(list);
        // Stands in for a save: the record is changed where it lies and the signal is emitted by
        // hand, so the time and duration can be chosen exactly.
        const auto save = [&](int id, const QDateTime& time, int duration) {
            std::shared_ptr<UserWorkInfo> record = centre_->GetUserWorkInfo(id);
            record->SetModifyTime(time);
            record->SetDuration(duration);
            record->SetSingers({QStringLiteral("小岚")});
            emit centre_->SnWorkModifyTimeChanged();
        };
        // What the list reads as, "" when it is `expected` and each row
        // shows what it reads as.
        const auto misread = [&](const QStringList& expected) {
            // Compared in two steps: the spoken texts with the expected ones, then each text with
            // what the row's own labels show. Returning the text that was read, and not just
            // false, puts it into the failure message.
            const QStringList read = test::AccessibleRowNames(list->ListWidget());
            if (read != expected) {
                return read.join(QLatin1Char('|'));
            }
            for (int i = 0; i < read.size(); ++i) {
                const ItemUserWorkListWidget* row = list->RowAt(i);
                if (!read[i].startsWith(row->WorkNameText() + QStringLiteral("，")) ||
                    !read[i].contains(QStringLiteral("时长 ") + row->DurationText()) ||
                    !read[i].endsWith(QStringLiteral("最后修改时间 ") + row->ModifyTimeText())) {
                    return QStringLiteral("row %1 shows %2 %3 %4").arg(i).arg(row->WorkNameText(),
                                                                          row->DurationText(), row->ModifyTimeText());
                }
            }
            return QString();
        };
        // 125 seconds show as 02:05 and 30 seconds as 00:30. "b" is dated a day later, so it is
        // expected first.
        save(a, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 125);
        save(b, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), 30);
        QCOMPARE(misread({"b，歌手 小岚，时长 00:30，最后修改时间 03-02", "a，歌手 小岚，时长 02:05，最后修改时间 03-01"}),
                 QString());
        // 61 seconds show as 01:01, and the new date, 3 March, moves "a" ahead of "b". Text and
        // order change with the same signal.
        save(a, QDateTime(QDate(2024, 3, 3), QTime(9, 0)), 61);
        QCOMPARE(misread({"a，歌手 小岚，时长 01:01，最后修改时间 03-03", "b，歌手 小岚，时长 00:30，最后修改时间 03-02"}),
                 QString());
        // Row 1 is "b" by now. The rename leaves its modification time alone, so the row is
        // expected to keep its place and change its name alone.
        RenameRow(*list, 1, QStringLiteral("tune"));
        QTRY_COMPARE_WITH_TIMEOUT(
            misread({"a，歌手 小岚，时长 01:01，最后修改时间 03-03", "tune，歌手 小岚，时长 00:30，最后修改时间 03-02"}),
            QString(), kViewWaitMs);
    }

    void emptyList() {
        // Made by hand and not with MakeList(), because the spy has to be attached before the
        // records are loaded.
        auto list = std::make_unique<UserWorkWidget>(nullptr, centre_);
        QSignalSpy counts(list.get(), &UserWorkWidget::SlNotifyUserWorksCountChange);
        list->InitView();
        list->InitConnect();
        list->show();
        // An empty load adds no row to wait for, so the count signal is what tells that the answer
        // has come.
        QVERIFY(counts.wait(kViewWaitMs));
        QCOMPARE(counts[0][0].toInt(), 0);
        QVERIFY(list->ListWidget()->isHidden());
        QVERIFY(list->WelcomeLabel()->isVisible());
        QCOMPARE(list->WelcomeLabel()->text(), QStringLiteral("Hi，欢迎使用Vynoa 3，这将是一次全新的创作体验！"));
    }

    void clickOpensWork() {
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        auto list = MakeList(2);
        QVERIFY(list);
        QSignalSpy jump(list.get(), &UserWorkWidget::SlJumpCreation);
        QListWidget* view = list->ListWidget();
        // Item 1 is "a", the older of the two works.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
        QCOMPARE(jump.count(), 1);
        // The signal carries the kind of opening, the record's id and the file's path, so the
        // receiver can open the work without asking the list again.
        QCOMPARE(jump[0][0].value<UserWorkCenter::WorkOpenType>(), UserWorkCenter::USER_WORK);
        QCOMPARE(jump[0][1].toInt(), a);
        QCOMPARE(jump[0][2].toString(), FilePath(QStringLiteral("a/a.vynp3")));

        // A file deleted behind the program's back: the toast, nothing opens.
        QVERIFY(QFile::remove(FilePath(QStringLiteral("b/b.vynp3"))));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
        QCOMPARE(jump.count(), 1);
        QCOMPARE(test::ShownToast(), QStringLiteral("指定工程文件不存在!"));
        // The record of the missing file stays in the list at its place; a failed opening is no
        // reason to drop it.
        QCOMPARE(RowOf(*list, b), 0);
    }

    void selectionMode() {
        AddWork(QStringLiteral("a/a.vynp3"));
        AddWork(QStringLiteral("b/b.vynp3"));
        auto list = MakeList(2);
        QVERIFY(list);
        QSignalSpy jump(list.get(), &UserWorkWidget::SlJumpCreation);
        QCheckBox* all = list->SelectAllBox();
        // Clicked near the left edge, since 8 pixels lie within the 16-pixel indicator. The middle
        // of a wide check box may lie beside its text, where a click does nothing.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        QVERIFY(all->isChecked());
        QVERIFY(list->RowAt(0)->IsChecked() && list->RowAt(1)->IsChecked());

        // A click toggles the row's box instead of opening; the select-all box
        // stays as it was.
        QListWidget* view = list->ListWidget();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
        QCOMPARE(jump.count(), 0);
        QVERIFY(!list->RowAt(0)->IsChecked());
        // While ticked, this box stands for the selection mode and not for "everything is ticked",
        // so it stays on with row 0 unticked.
        QVERIFY(all->isChecked());
        // In the selection mode the menu offers deleting alone; renaming and showing a file
        // concern a single work.
        QCOMPARE(ChooseInMenu(*list, 1, QString()), QStringList{"删除"});

        // A row's box clicked by hand: the select-all box follows.
        QTest::mouseClick(list->RowAt(0)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
        // Both rows are ticked again after this click, and the select-all box agrees.
        QVERIFY(all->isChecked());
        QTest::mouseClick(list->RowAt(1)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
        // Unticking through the row's own box clears the select-all box, unlike the click on the
        // row above. That ends the selection mode, and the next line finds the full menu again.
        QVERIFY(!all->isChecked());
        QCOMPARE(ChooseInMenu(*list, 1, QString()), (QStringList{"重命名", "删除", "查看文件"}));
    }
    // Through the row's edit: the work's own folder follows the name; a
    // folder shared with other files keeps its name and its files.
    void renameInPlace_data() {
        QTest::addColumn<bool>("own_folder");
        QTest::newRow("own folder") << true;
        QTest::newRow("shared folder") << false;
    }
    void renameInPlace() {
        QFETCH(bool, own_folder);
        const QString old_rel = own_folder ? QStringLiteral("song/song.vynp3") : QStringLiteral("shared/song.vynp3");
        const int id = AddWork(old_rel);
        QVERIFY(id >= 0);
        if (!own_folder) {
            // A second file makes the folder a shared one. The work must then be renamed inside
            // it, because moving the folder would move this file too.
            QFile other(FilePath(QStringLiteral("shared/notes.txt")));
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        auto list = MakeList(1);
        QVERIFY(list);
        // The folders the moves changed, synced off the UI thread before the
        // database is asked to store the new path: after a power cut it never
        // names a path the disk lacks.
        const QStringList moved_in = own_folder ? QStringList{dir_->path(), FilePath(QStringLiteral("tune"))}
                                                : QStringList{FilePath(QStringLiteral("shared"))};
        // Set up before the rename so that it sees the syncs belonging to it.
        test::SyncCallLog log;
        // Asked from a pool thread: counted there, read here once asked.
        std::atomic<int> asked{0};
        std::atomic<int> not_synced{0};
        QObject receiver;
        // The direct connection runs this on the thread that emits, at the moment the path is
        // handed on. A queued one would run later, when a sync that came too late could already be
        // in the log. It must therefore touch nothing that belongs to the UI thread.
        connect(
            hub_, &ModelProvider::SnReqUpdateUserWorkInfoPathByDB, &receiver,
            [&](int, const QString&) {
                for (const QString& folder : moved_in) {
                    // Counts the folders without a sync so far, so 0 means that both moves were on
                    // disk before the request.
                    not_synced += log.FolderSyncedOffOwnThread(folder) ? 0 : 1;
                }
                // Raised last, so once the waiting thread reads 1, the other counter has its final
                // value.
                ++asked;
            },
            Qt::DirectConnection);
        RenameRow(*list, 0, QStringLiteral("tune"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.load(), 1, kViewWaitMs);
        // On failure the message lists the recorded calls, which shows what was synced and in
        // which order.
        QVERIFY2(not_synced.load() == 0, qPrintable(log.Describe()));
        const QString new_path =
            FilePath(own_folder ? QStringLiteral("tune/tune.vynp3") : QStringLiteral("shared/tune.vynp3"));
        QVERIFY(QFileInfo::exists(new_path));
        QVERIFY(!QFileInfo::exists(FilePath(old_rel)));
        if (own_folder) {
            // The old folder must be gone: it was moved, not copied.
            QVERIFY(!QFileInfo::exists(FilePath(QStringLiteral("song"))));
        } else {
            QVERIFY(QFileInfo::exists(FilePath(QStringLiteral("shared/notes.txt"))));
        }
        // The record holds the path in the platform's own notation, so the expected one is
        // converted as well.
        QCOMPARE(centre_->GetUserWorkInfo(id)->GetPath(), QDir::toNativeSeparators(new_path));
        QCOMPARE(list->RowAt(0)->WorkNameText(), QStringLiteral("tune"));
        QCOMPARE(test::ShownToast(), QString());

        // The database keeps the new path.
        list.reset();
        const auto stored = DatabaseList();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]->GetPath(), QDir::toNativeSeparators(new_path));
    }

    void renameEscape() {
        AddWork(QStringLiteral("song/song.vynp3"));
        auto list = MakeList(1);
        QVERIFY(list);
        ChooseInMenu(*list, 0, QStringLiteral("重命名"));
        RenameLineEdit* edit = list->RowAt(0)->RenameEdit();
        QVERIFY(QTest::qWaitFor([&] { return edit->isVisible(); }, kViewWaitMs));
        // Typed without clearing the edit, so there is a changed text for Escape to throw away.
        QTest::keyClicks(edit, QStringLiteral("other"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!list->IsRenaming(), kViewWaitMs);
        // The file, the shown name and the absence of a toast together tell a cancelled rename
        // from one that was tried and refused.
        QVERIFY(QFileInfo::exists(FilePath(QStringLiteral("song/song.vynp3"))));
        QCOMPARE(list->RowAt(0)->WorkNameText(), QStringLiteral("song"));
        QCOMPARE(test::ShownToast(), QString());
    }

    // Refused names and taken targets: a toast, and nothing moves.
    void renameRefused_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toast");
        // "song/song.vynp3" lies in a folder of its own name, so renaming it would move the
        // folder; the last row uses a shared folder, where the file alone would be renamed.
        const QString own = QStringLiteral("song/song.vynp3");
        const QString fail = QStringLiteral("重命名失败，请重新尝试更换名称～");
        // The empty name has its own message. The malformed names below share the general one.
        QTest::newRow("empty") << own << QString() << QString() << "名称不能为空";
        QTest::newRow("slash") << own << QString() << "a/b" << fail;
        QTest::newRow("backslash") << own << QString() << "a\\b" << fail;
        QTest::newRow("control character") << own << QString() << "a\tb" << fail;
        // "." and ".." name existing folders and so cannot serve as a new name.
        QTest::newRow("dot") << own << QString() << "." << fail;
        QTest::newRow("dot dot") << own << QString() << ".." << fail;
        // 86 characters of three UTF-8 bytes each make 258 bytes. Counted in characters the name
        // looks short, so the length has to be taken in bytes.
        QTest::newRow("256 bytes") << own << QString() << QString(86, QChar(0x6B4C)) << fail;
        // The work's own folder would become "taken", which exists already, so the message speaks
        // of a folder. In the next row the clash is with a file inside the shared folder, and the
        // message says so.
        QTest::newRow("folder taken") << own << "taken/x.txt" << "taken" << "taken目录已存在，请更换名称。";
        QTest::newRow("file taken") << "shared/song.vynp3" << "shared/taken.vynp3" << "taken"
                                    << "taken文件已存在，请更换名称。";
    }
    void renameRefused() {
        QFETCH(QString, work);
        QFETCH(QString, taken);
        QFETCH(QString, name);
        QFETCH(QString, toast);
        const int id = AddWork(work);
        QVERIFY(id >= 0);
        if (!taken.isEmpty()) {
            // `taken` names a file, but making its folder is what creates the clash in the row
            // about a folder.
            QDir().mkpath(QFileInfo(FilePath(taken)).absolutePath());
            QFile file(FilePath(taken));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto list = MakeList(1);
        QVERIFY(list);
        // Listed before the attempt and compared afterwards, so a file added, lost or renamed by a
        // half-done rename would be noticed.
        const QStringList before = QDir(FilePath(QFileInfo(work).path())).entryList(QDir::Files);
        // Asked of the presenter directly, so the name arrives as written here, whatever the row's
        // edit would do with a tab or a slash.
        list->Presenter()->RenameUserWork(id, name);
        QCOMPARE(test::ShownToast(), toast);
        QVERIFY(QFileInfo::exists(FilePath(work)));
        QCOMPARE(QDir(FilePath(QFileInfo(work).path())).entryList(QDir::Files), before);
        // The file and the record are both checked, because a refusal must leave them in
        // agreement.
        QCOMPARE(centre_->GetUserWorkInfo(id)->GetPath(), FilePath(work));
        QCOMPARE(list->RowAt(0)->WorkNameText(), QStringLiteral("song"));
    }

    void renameMissing() {
        const int id = AddWork(QStringLiteral("song/song.vynp3"));
        auto list = MakeList(1);
        QVERIFY(list);
        // The one record has the id `id`, so `id + 100` belongs to none.
        list->Presenter()->RenameUserWork(id + 100, QStringLiteral("x"));
        QCOMPARE(test::ShownToast(), QStringLiteral("工程不存在，重命名失败"));
        // Cleared so that the next check reads the toast of the second attempt.
        test::ClearToasts();
        QVERIFY(QFile::remove(FilePath(QStringLiteral("song/song.vynp3"))));
        list->Presenter()->RenameUserWork(id, QStringLiteral("x"));
        QCOMPARE(test::ShownToast(), QStringLiteral("指定工程文件不存在!"));
        // The missing file has to be noticed before the folder is touched; otherwise a folder "x"
        // would be found here.
        QVERIFY(!QFileInfo::exists(FilePath(QStringLiteral("x"))));
    }

    // The file rename fails after the folder moved: the folder goes back;
    // if that fails too, the record follows the file.
    void renameSecondStepFails_data() {
        QTest::addColumn<bool>("undo_fails");
        QTest::newRow("folder put back") << false;
        QTest::newRow("put back fails") << true;
    }
    void renameSecondStepFails() {
        QFETCH(bool, undo_fails);
        const int id = AddWork(QStringLiteral("song/song.vynp3"));
        auto list = MakeList(1);
        QVERIFY(list);
        int folder_moves = 0;
        // The first call is the move from "song" to "tune" and is really carried out. The second
        // is the attempt to put the folder back, which the row lets through or makes fail without
        // moving anything.
        list->Presenter()->seams.rename_folder = [&](const QString& from, const QString& to) {
            ++folder_moves;
            return (folder_moves == 2 && undo_fails) ? false : QDir().rename(from, to);
        };
        // The file's rename always fails here, which is what forces the way back.
        list->Presenter()->seams.rename_file = [](const QString&, const QString&) { return false; };
        list->Presenter()->RenameUserWork(id, QStringLiteral("tune"));
        QCOMPARE(test::ShownToast(), QStringLiteral("重命名失败，请重新尝试更换名称～"));
        QCOMPARE(folder_moves, 2);
        const QString path = centre_->GetUserWorkInfo(id)->GetPath();
        // The rule that holds in both rows: after a failure the record still names a file that
        // exists.
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // When the folder could not be put back, it is already "tune" while the file still has its
        // old name, hence "tune/song.vynp3".
        QCOMPARE(path, QDir::toNativeSeparators(
                           FilePath(undo_fails ? QStringLiteral("tune/song.vynp3") : QStringLiteral("song/song.vynp3"))));
    }

    void showFile() {
        const int id = AddWork(QStringLiteral("song/song.vynp3"));
        Q_UNUSED(id);
        auto list = MakeList(1);
        QVERIFY(list);
        UrlSink sink;
        // From here on the whole application sends "file" URLs to the sink. It is taken out again
        // at the end, because the sink is a local object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Open");
        ChooseInMenu(*list, 0, QStringLiteral("查看文件"));
        // The folder is opened, not the project file, which the desktop might otherwise start the
        // program with.
        QCOMPARE(sink.urls, QList<QUrl>{QUrl::fromLocalFile(FilePath(QStringLiteral("song")))});

        QVERIFY(QFile::remove(FilePath(QStringLiteral("song/song.vynp3"))));
        ChooseInMenu(*list, 0, QStringLiteral("查看文件"));
        QCOMPARE(test::ShownToast(), QStringLiteral("文件不存在，无法查看"));
        // Still the one URL from before: with the file gone the desktop is not asked, although the
        // folder exists.
        QCOMPARE(sink.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void deleteWorks_data() {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("local_files");
        QTest::newRow("single, records only") << false << false;
        QTest::newRow("single, with files") << false << true;
        QTest::newRow("selection, records only") << true << false;
        QTest::newRow("selection, with files") << true << true;
    }
    // Covers both ways to choose, one row by its menu or a ticked selection, each with the box for
    // the local files off and on. Records and rows go in all four cases; files go when the box is
    // ticked.
    void deleteWorks() {
        QFETCH(bool, selection);
        QFETCH(bool, local_files);
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        const int c = AddWork(QStringLiteral("c/c.vynp3"));
        auto list = MakeList(3);
        QVERIFY(list);
        QList<int> gone;
        if (selection) {
            // Rows c, b, a: tick c and a.
            QCheckBox* all = list->SelectAllBox();
            QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
            // Unticks "b" through its own box, which also clears the select-all box and ends the
            // selection mode.
            QTest::mouseClick(list->RowAt(1)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
            QVERIFY(!all->isChecked());
            // Ticks all three rows again and returns to the selection mode.
            QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
            QListWidget* view = list->ListWidget();
            // A click on the row itself unticks "b" but leaves the mode on. The result is "c" and
            // "a" ticked, with the select-all box still set.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
            QVERIFY(all->isChecked() && !list->RowAt(1)->IsChecked());
            gone = {c, a};
        } else {
            gone = {b};
        }
        // The menu is opened on row 1, which is "b", in both cases. Without a selection "b" is
        // what gets deleted; with one, the ticked rows go and "b" stays although it was clicked.
        ChooseInMenu(*list, 1, QStringLiteral("删除"));
        ConfirmDelete(*list, local_files);
        // 3 - 1 = 2 rows remain after a single deletion and 3 - 2 = 1 after the selection.
        QCOMPARE(list->ListWidget()->count(), 3 - gone.size());
        QVERIFY(!list->SelectAllBox()->isChecked());
        for (int id : {a, b, c}) {
            // Turns the id back into the work's letter: for b it is 'a' + 1, which gives "b.vynp3"
            // and below "b/b.vynp3".
            const QString name = QString(QChar('a' + (id == a ? 0 : id == b ? 1 : 2))) + QStringLiteral(".vynp3");
            const QString path = FilePath(name.left(1) + QLatin1Char('/') + name);
            const bool deleted = gone.contains(id);
            QCOMPARE(centre_->GetUserWorkInfo(id) == nullptr, deleted);
            QCOMPARE(RowOf(*list, id) < 0, deleted);
            // The file is missing in one case alone: its work was deleted and the box was ticked.
            QCOMPARE(QFileInfo::exists(path), !(deleted && local_files));
            // Found in the trash and not just absent, so a user can still get it back.
            QCOMPARE(QFileInfo::exists(TrashedFile(name)), deleted && local_files);
            // The folder stays either way.
            QVERIFY(QFileInfo::exists(QFileInfo(path).absolutePath()));
        }
        // As in renameInPlace(), the list goes before the database is asked.
        list.reset();
        QCOMPARE(DatabaseList().size(), 3 - gone.size());
    }

    void deleteKeepsRecordWhenTrashFails() {
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        QVERIFY(QFile::remove(FilePath(QStringLiteral("b/b.vynp3"))));  // skipped: nothing to trash
        // A regular file where the trash folder belongs.
        const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(data_dir);
        QDir(QDir(data_dir).filePath(QStringLiteral("Trash"))).removeRecursively();
        // With a plain file of this name in the way, the trash folder cannot be made and moving a
        // file there fails.
        QFile blocker(QDir(data_dir).filePath(QStringLiteral("Trash")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto list = MakeList(2);
        QVERIFY(list);
        QCheckBox* all = list->SelectAllBox();
        // Ticks both rows, so one deletion meets a file that cannot be moved and a file that is
        // already gone.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        ChooseInMenu(*list, 0, QStringLiteral("删除"));
        ConfirmDelete(*list, true);
        QCOMPARE(test::ShownToast(), QStringLiteral("本地文件删除失败，已保留工程记录"));
        // Decided work by work: "a" keeps its record because its file is still there, while "b"
        // had nothing left to move and loses its record.
        QVERIFY(centre_->GetUserWorkInfo(a));
        QVERIFY(!centre_->GetUserWorkInfo(b));
        QCOMPARE(list->ListWidget()->count(), 1);
        QCOMPARE(list->RowAt(0)->GetWorkId(), a);
        QVERIFY(QFileInfo::exists(FilePath(QStringLiteral("a/a.vynp3"))));
        // Nothing strayed into the working folder.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/a.vynp3"))));
        // Removed at the end so that the trash works again for later tests.
        QVERIFY(QFile::remove(blocker.fileName()));
        // Qt leaves the two folders it made for the failed move.
        QDir().rmdir(QStringLiteral("files"));
        QDir().rmdir(QStringLiteral("info"));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // The expected names run from the newest to the oldest, the reverse of the order in which
        // search() adds the works.
        QTest::newRow("empty") << QString() << QStringList{"Moon", "Lake", "moonlight"};
        QTest::newRow("part of a name") << "oon" << QStringList{"Moon", "moonlight"};
        QTest::newRow("case-sensitive") << "Moon" << QStringList{"Moon"};
        QTest::newRow("wrong case") << "LAKE" << QStringList{};
        // The text is looked for in the file name with its suffix, so ".vynp3" finds every work
        // and "Lake.vy" finds one across the dot. The folder "dir1" is not looked at.
        QTest::newRow("suffix") << ".vynp3" << QStringList{"Moon", "Lake", "moonlight"};
        QTest::newRow("name and suffix") << "Lake.vy" << QStringList{"Lake"};
        QTest::newRow("folder name") << "dir" << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        AddWork(QStringLiteral("dir1/moonlight.vynp3"));
        AddWork(QStringLiteral("dir2/Lake.vynp3"));
        AddWork(QStringLiteral("dir3/Moon.vynp3"));
        auto list = MakeList(3);
        QVERIFY(list);
        list->SearchWorks(text);
        QStringList visible;
        for (int i = 0; i < list->ListWidget()->count(); ++i) {
            // A search hides rows and does not remove them, so the count stays 3 and the hidden
            // flag tells the result.
            if (!list->ListWidget()->item(i)->isHidden()) {
                visible << list->RowAt(i)->WorkNameText();
            }
        }
        QCOMPARE(visible, shown);
        // The list gives way to the welcome text when nothing matches, the same as when there are
        // no works.
        QCOMPARE(list->WelcomeLabel()->isVisible(), shown.isEmpty());
        QCOMPARE(list->ListWidget()->isVisible(), !shown.isEmpty());
    }

    // A long list makes the widgets of the rows in view only; scrolling,
    // searching and asking make the others as they are needed, with the
    // selection ticks the list holds for them.
    void longListMakesRowsInView() {
        // The records are made in memory and given to the list directly, because saving and
        // opening a thousand files would take far too long.
        constexpr int kWorks = 1000;
        QList<std::shared_ptr<UserWorkInfo>> works;
        const QDateTime base = QDateTime::currentDateTime();
        for (int i = 0; i < kWorks; ++i) {
            auto work = std::make_shared<UserWorkInfo>();
            work->SetId(i + 1);
            // The number is padded to four digits, so the names are equally long and the search
            // for "song 0500" fits one work.
            work->SetPath(FilePath(QStringLiteral("song %1/song %1.vynp3").arg(i, 4, 10, QLatin1Char('0'))));
            work->SetModifyTime(base.addSecs(i));  // the last one is the newest
            works << work;
        }
        UserWorkWidget list(nullptr, centre_);
        list.InitView();
        list.ShowUserWorks(works);
        // The works are handed over oldest first. After sorting, row r shows song 999 - r, and the
        // row numbers below follow from this: row 300 is "song 0699" and row 499 is "song 0500".
        list.SortUserWorks();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QListWidget* view = list.ListWidget();
        // Uses MadeRowAt(), which gives null for a row without a widget. RowAt() would make each
        // widget it is asked for and so spoil the count.
        const auto made = [&] {
            QList<int> rows;
            for (int i = 0; i < view->count(); ++i) {
                if (list.MadeRowAt(i)) {
                    rows << i;
                }
            }
            return rows;
        };
        // 185 pixels of 40-pixel rows: the first five, newest first.
        QTRY_COMPARE_WITH_TIMEOUT(made(), (QList<int>{0, 1, 2, 3, 4}), kViewWaitMs);
        QCOMPARE(list.MadeRowAt(0)->WorkNameText(), QStringLiteral("song 0999"));
        QCOMPARE(list.MadeRowAt(4)->WorkNameText(), QStringLiteral("song 0995"));

        // Everything ticked, then the end of the list scrolled into view: its
        // rows are made ticked; unticking one unticks the select-all box.
        QCheckBox* all = list.SelectAllBox();
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // Checked right after the scroll, so the row has to be made while the new position is
        // handled.
        QVERIFY(list.MadeRowAt(kWorks - 1));
        QVERIFY(list.MadeRowAt(kWorks - 1)->IsChecked());
        QCOMPARE(list.MadeRowAt(kWorks - 1)->WorkNameText(), QStringLiteral("song 0000"));
        // Five rows from the start and about as many from the end exist by now; the bound fails if
        // scrolling past the middle makes the rows there too.
        QVERIFY(made().size() < 20);
        QTest::mouseClick(list.MadeRowAt(kWorks - 1)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!all->isChecked());

        // A search shows a row far from the view: it is made when shown.
        list.SearchWorks(QStringLiteral("song 0500"));
        // With the others hidden, row 499 moves into view while keeping its number.
        QTRY_VERIFY_WITH_TIMEOUT(list.MadeRowAt(499) != nullptr, kViewWaitMs);
        QCOMPARE(list.MadeRowAt(499)->WorkNameText(), QStringLiteral("song 0500"));
        // It had no widget when everything was ticked, so its tick comes from the list's own
        // record and survives the unticking of another row.
        QVERIFY(list.MadeRowAt(499)->IsChecked());
        QVERIFY(made().size() < 20);

        // A reader finds every row, made or not.
        QVERIFY(!list.MadeRowAt(300));
        const QStringList read = test::AccessibleRowNames(view);
        QCOMPARE(read.size(), kWorks);
        QVERIFY2(read.at(300).startsWith(QStringLiteral("song 0699，")), qPrintable(read.at(300)));

        // Asked for, any row is made.
        QVERIFY(!list.MadeRowAt(300));
        QCOMPARE(list.RowAt(300)->WorkNameText(), QStringLiteral("song 0699"));
        // Asking twice gives the same widget; a row is made once and then kept.
        QCOMPARE(list.MadeRowAt(300), list.RowAt(300));
    }

    // The home panel's "最近使用" button counts the works list through each
    // change of it: the load, the only record deleted (with the menu and
    // the dialog), a work saved for the first time (listed then, also after
    // the list was emptied), and a save as (a copy, not listed).
    void recentCountFollowsTheList_data() {
        // Each row is a sequence of actions followed by the names expected at the end. "save as"
        // has to come after "save", because it copies the work that step saved.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("load") << QStringList{} << QStringList{"only"};
        QTest::newRow("delete the only record") << QStringList{"delete"} << QStringList{};
        QTest::newRow("save") << QStringList{"save"} << QStringList{"saved", "only"};
        QTest::newRow("save after the only record was deleted")
            << QStringList{"delete", "save"} << QStringList{"saved"};
        QTest::newRow("save as") << QStringList{"save", "save as"} << QStringList{"saved", "only"};
    }
    void recentCountFollowsTheList() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        const int only = AddWork(QStringLiteral("only/only.vynp3"));
        QVERIFY(only >= 0);
        // The whole panel is built, not the list alone, because the number on its button is what
        // is tested.
        auto panel = std::make_unique<HomeWorksWidget>(nullptr, centre_, hub_);
        panel->InitView();
        panel->InitConnect();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        UserWorkWidget* list = panel->RecentList();
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentButton()->text(), QStringLiteral("最近使用（1）"), kViewWaitMs);
        // Set by the "save" step and used by "save as"; -1 means that nothing has been saved yet.
        int saved = -1;
        for (const QString& step : std::as_const(steps)) {
            if (step == QLatin1String("delete")) {
                ChooseInMenu(*list, 0, QStringLiteral("删除"));
                ConfirmDelete(*list, false);
                QVERIFY(!centre_->GetUserWorkInfo(only));
            } else if (step == QLatin1String("save")) {
                // A new work, saved for the first time: it gets its record.
                QSignalSpy opened(centre_, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
                // A new work has neither a record nor a path yet, hence -1 and the empty text.
                centre_->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
                QVERIFY(opened.wait(kViewWaitMs));
                QSignalSpy done(centre_, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
                const QString path = FilePath(QStringLiteral("saved/saved.vynp3"));
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
                // The last argument is false for an ordinary save and true for the copy in the
                // "save as" step.
                centre_->SaveWork(centre_->GetCurrentWorkId(), path, false);
                QVERIFY(done.wait(kViewWaitMs));
                // The success signal tells about the file. The record may be entered after it, so
                // that is waited for separately, and the id is read once it exists.
                QTRY_VERIFY_WITH_TIMEOUT(centre_->GetUserWorkInfo(centre_->GetCurrentWorkId()), kViewWaitMs);
                saved = centre_->GetCurrentWorkId();
                QCOMPARE(centre_->GetUserWorkInfo(saved)->GetPath(), path);
            } else {
                QSignalSpy done(centre_, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
                // The copy gets its file but no record, so neither the rows nor the number on the
                // button may change.
                centre_->SaveWork(saved, FilePath(QStringLiteral("copy.vynp3")), true);
                QVERIFY(done.wait(kViewWaitMs));
                QVERIFY(QFileInfo::exists(FilePath(QStringLiteral("copy.vynp3"))));
            }
        }
        // Zero is shown as a number too, so the same text pattern fits the row where the last
        // record was deleted.
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentButton()->text(), QStringLiteral("最近使用（%1）").arg(rows.size()),
                                  kViewWaitMs);
        QCOMPARE(RowNames(*list), rows);
        QCOMPARE(list->ListWidget()->isVisible(), !rows.isEmpty());
        QCOMPARE(list->WelcomeLabel()->isVisible(), rows.isEmpty());
        // The database holds what the list showed.
        panel.reset();
        // Asked after the panel and its list are gone, so the reply changes no rows.
        QCOMPARE(DatabaseList().size(), rows.size());
    }

    void secondDeliveryAppends() {
        AddWork(QStringLiteral("a/a.vynp3"));
        auto list = MakeList(1);
        QVERIFY(list);
        QSignalSpy counts(list.get(), &UserWorkWidget::SlNotifyUserWorksCountChange);
        // Loads the same records again while the list already shows them. The rows are added to
        // the present ones, which gives two for one work, so a caller that wants a fresh list must
        // not simply load once more.
        centre_->LoadUserWorkInfos();
        QTRY_COMPARE_WITH_TIMEOUT(list->ListWidget()->count(), 2, kViewWaitMs);
        QCOMPARE(counts.count(), 1);
        // The signal says 1 while the list holds 2 rows: it does not report the list's total here.
        QCOMPARE(counts[0][0].toInt(), 1);
    }

    // The rows' and the select-all box's look names its pictures with their
    // suffix: the same pictures as under the names without one, pixel for
    // pixel (the pixels are the look), ticked and not.
    void checkBoxPictures() {
        // The reference style, equal in size and states but naming the pictures without their
        // suffix. Drawing both and comparing the pixels shows whether the same pictures are found.
        const QString unsuffixed = QStringLiteral(
            "QCheckBox::indicator{width:16px;height:16px;}"
            "QCheckBox::indicator:unchecked{image:url(:img/tips/uncheck_fade1);}"
            "QCheckBox::indicator:checked{image:url(:img/tips/cb_checked_openmusic);}");
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #101216;"));
        QCheckBox row(&window);
        QCheckBox reference(&window);
        row.setStyleSheet(kWorkRowCheckBoxStyle);
        reference.setStyleSheet(unsuffixed);
        // Placed below the first box so that the two do not cover each other.
        reference.move(0, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Different sizes would make the images differ for a reason that has nothing to do with
        // the pictures.
        QCOMPARE(row.sizeHint(), reference.sizeHint());
        for (const bool checked : {false, true}) {
            row.setChecked(checked);
            reference.setChecked(checked);
            // Checked for content before the comparison, because two empty images would be equal.
            const QImage shown = row.grab().toImage();
            QVERIFY(!shown.isNull());
            QCOMPARE(shown, reference.grab().toImage());
        }
        // Both pictures differ: the comparison above sees the indicator.
        row.setChecked(false);
        reference.setChecked(true);
        // Guards the loop above: if the pictures were not drawn at all, ticked and unticked boxes
        // would look the same and this check would fail.
        QVERIFY(row.grab().toImage() != reference.grab().toImage());
    }
};

QTEST_MAIN(TestUserWorkWidget)
#include "test_user_work_widget.moc"
