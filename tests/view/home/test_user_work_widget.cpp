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
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "models/ModelsTestSupport.h"
#include "models/database/DatabaseProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/RenameLineEdit.h"
#include "view/common/VNMenu.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/UserWorkWidget.h"
#include "view/home/UserWorkWidgetPresenter.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;
using test::kViewWaitMs;

Q_DECLARE_METATYPE(vynoa::UserWorkCenter::WorkOpenType)

namespace {

// Receives the URLs QDesktopServices is asked to open for "file".
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

}  // namespace

class TestUserWorkWidget : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ModelProvider> hub_;
    std::unique_ptr<SingerListCache> cache_;
    std::unique_ptr<SingerCenter> singers_;
    std::unique_ptr<UserWorkCenter> centre_;

    QString FilePath(const QString& name) const { return dir_->filePath(name); }

    // Saves a blank work at `relative` (folders made) and opens it by path
    // through the centre, which gives it its record; the record's id.
    int AddWork(const QString& relative) {
        const QString path = FilePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path)) {
            return -1;
        }
        QSignalSpy added(centre_.get(), &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        QSignalSpy opened(centre_.get(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        centre_->OpenWork(UserWorkCenter::FILE_WORK, -1, path);
        if (!QTest::qWaitFor([&] { return !added.isEmpty() && !opened.isEmpty(); }, kViewWaitMs)) {
            return -1;
        }
        // Distinct modification times, however fast the machine.
        QTest::qWait(5);
        return added[0][0].toInt();
    }

    // The list as its panel builds it, shown and loaded with `rows` rows.
    std::unique_ptr<UserWorkWidget> MakeList(int rows) {
        auto list = std::make_unique<UserWorkWidget>(nullptr, centre_.get());
        list->InitView();
        list->InitConnect();
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()) ||
            !QTest::qWaitFor([&] { return list->ListWidget()->count() == rows; }, kViewWaitMs)) {
            return nullptr;
        }
        return list;
    }

    static QStringList RowNames(const UserWorkWidget& list) {
        QStringList names;
        for (int i = 0; i < list.ListWidget()->count(); ++i) {
            names << list.RowAt(i)->WorkNameText();
        }
        return names;
    }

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
        const QPoint pos = view->visualItemRect(view->item(row)).center();
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pos);
        QStringList texts;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            VNMenu* menu = list.OpenMenu();
            if (!menu || !menu->isVisible()) {
                return;
            }
            poll.stop();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    texts << action->text();
                    if (action->text() == text) {
                        chosen = action;
                    }
                }
            }
            if (chosen) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            } else {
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
        ChooseInMenu(list, row, QStringLiteral("重命名"));
        RenameLineEdit* edit = list.RowAt(row)->RenameEdit();
        QVERIFY(QTest::qWaitFor([&] { return edit->isVisible(); }, kViewWaitMs));
        QVERIFY(list.IsRenaming());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!list.IsRenaming());
    }

    // Deletes through the dialog, answered with "确认" (ticking the box when
    // `local_files`).
    static void ConfirmDelete(UserWorkWidget& list, bool local_files) {
        QPointer<DeleteWorkDialog> dialog;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = list.findChild<DeleteWorkDialog*>()) != nullptr; },
                                kViewWaitMs));
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        if (local_files) {
            dialog->DeleteLocalFileBox()->setChecked(true);
        }
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kViewWaitMs);
    }

    QString TrashedFile(const QString& name) const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Trash/files/") + name);
    }

    QList<std::shared_ptr<UserWorkInfo>> DatabaseList() {
        QSignalSpy reply(hub_.get(), &ModelProvider::SnRepGetUserWorksSuccessByDB);
        emit hub_->SnReqGetUserWorkInfoListByDB();
        if (!reply.wait(kViewWaitMs)) {
            return {};
        }
        return reply[0][0].value<QList<std::shared_ptr<UserWorkInfo>>>();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        qRegisterMetaType<UserWorkCenter::WorkOpenType>();
        QVERIFY(QDir().mkpath(QDir::homePath()));
    }

    void init() {
        // Under the test's home, so the trash is the one of its data folder.
        dir_ = std::make_unique<QTemporaryDir>(QDir::home().filePath(QStringLiteral("works-XXXXXX")));
        QVERIFY(dir_->isValid());
        QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                          .filePath(QStringLiteral("Trash")));
        const QString config_dir = FilePath(QStringLiteral("config"));
        QDir().mkpath(config_dir);
        hub_ = std::make_unique<ModelProvider>();
        hub_->Init({test::SettingsIn(config_dir),
                    {ModelProvider::PROVIDER_DATABASE, true,
                     [&] { return new DatabaseProvider(FilePath(QStringLiteral("db")), config_dir); }}});
        cache_ = std::make_unique<SingerListCache>();
        singers_ = std::make_unique<SingerCenter>(hub_.get(), cache_.get());
        centre_ = std::make_unique<UserWorkCenter>(hub_.get(), singers_.get());
        centre_->SetAutoBackupInterval(3600 * 1000);
        test::ClearToasts();
    }

    void cleanup() {
        test::ClearToasts();
        if (!hub_) {
            return;
        }
        QVERIFY(centre_->WaitForJobs(kViewWaitMs));
        centre_.reset();
        singers_.reset();
        cache_.reset();
        QVERIFY(test::ReleaseProviders(*hub_, kViewWaitMs));
        hub_.reset();
        dir_.reset();
    }

    void rowsNewestFirst() {
        const int a = AddWork(QStringLiteral("a/a.vynp3"));
        const int b = AddWork(QStringLiteral("b/b.vynp3"));
        const int c = AddWork(QStringLiteral("c/c.vynp3"));
        QVERIFY(a >= 0 && b >= 0 && c >= 0);
        auto list = MakeList(3);
        QVERIFY(list);
        QCOMPARE(RowNames(*list), (QStringList{"c", "b", "a"}));
        QVERIFY(list->ListWidget()->isVisible());
        QVERIFY(list->WelcomeLabel()->isHidden());

        // A save changes the record's time in place; the centre's signal
        // re-sorts without rebuilding the rows.
        ItemUserWorkListWidget* row_a = list->RowAt(2);
        centre_->GetUserWorkInfo(a)->SetModifyTime(QDateTime::currentDateTime().addSecs(60));
        emit centre_->SnWorkModifyTimeChanged();
        QCOMPARE(RowNames(*list), (QStringList{"a", "c", "b"}));
        QCOMPARE(list->RowAt(0), row_a);

        // A work opened by path while the list is up joins it at its place.
        const int d = AddWork(QStringLiteral("d/d.vynp3"));
        QVERIFY(d >= 0);
        QCOMPARE(RowNames(*list), (QStringList{"a", "d", "c", "b"}));
    }

    void emptyList() {
        auto list = std::make_unique<UserWorkWidget>(nullptr, centre_.get());
        QSignalSpy counts(list.get(), &UserWorkWidget::SlNotifyUserWorksCountChange);
        list->InitView();
        list->InitConnect();
        list->show();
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
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
        QCOMPARE(jump.count(), 1);
        QCOMPARE(jump[0][0].value<UserWorkCenter::WorkOpenType>(), UserWorkCenter::USER_WORK);
        QCOMPARE(jump[0][1].toInt(), a);
        QCOMPARE(jump[0][2].toString(), FilePath(QStringLiteral("a/a.vynp3")));

        // A file deleted behind the program's back: the toast, nothing opens.
        QVERIFY(QFile::remove(FilePath(QStringLiteral("b/b.vynp3"))));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
        QCOMPARE(jump.count(), 1);
        QCOMPARE(test::ShownToast(), QStringLiteral("指定工程文件不存在!"));
        QCOMPARE(RowOf(*list, b), 0);
    }

    void selectionMode() {
        AddWork(QStringLiteral("a/a.vynp3"));
        AddWork(QStringLiteral("b/b.vynp3"));
        auto list = MakeList(2);
        QVERIFY(list);
        QSignalSpy jump(list.get(), &UserWorkWidget::SlJumpCreation);
        QCheckBox* all = list->SelectAllBox();
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        QVERIFY(all->isChecked());
        QVERIFY(list->RowAt(0)->IsChecked() && list->RowAt(1)->IsChecked());

        // A click toggles the row's box instead of opening; the select-all box
        // stays as it was.
        QListWidget* view = list->ListWidget();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
        QCOMPARE(jump.count(), 0);
        QVERIFY(!list->RowAt(0)->IsChecked());
        QVERIFY(all->isChecked());
        QCOMPARE(ChooseInMenu(*list, 1, QString()), QStringList{"删除"});

        // A row's box clicked by hand: the select-all box follows.
        QTest::mouseClick(list->RowAt(0)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(all->isChecked());
        QTest::mouseClick(list->RowAt(1)->CheckBox(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!all->isChecked());
        QCOMPARE(ChooseInMenu(*list, 1, QString()), (QStringList{"重命名", "删除", "查看文件"}));
    }
};

QTEST_MAIN(TestUserWorkWidget)
#include "test_user_work_widget.moc"
