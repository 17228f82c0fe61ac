// The editor window's presenter through a recording view: the home page's
// open request (the window only with the work), the open replies,
// "already open", the recent works without the open work (exact texts), and
// the modified flag as the undo stack's clean state.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/module/CreateModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainPresenter.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// Records every call of the presenter, in order, as "Name(args)".
class RecordingView : public CreateMainContract::ViewInterface {
public:
    QStringList calls;

    void InitView() override {}
    void InitConnect() override {}
    void ShowToast(const QString& text, int kind) override {
        calls << QStringLiteral("ShowToast(%1,%2)").arg(text).arg(kind);
    }
    void ShowLoading() override { calls << QStringLiteral("ShowLoading()"); }
    void HideLoading() override { calls << QStringLiteral("HideLoading()"); }
    void UpdateRecentWorks(QList<std::shared_ptr<UserWorkInfo>> list) override {
        QStringList paths;
        for (const auto& info : list) {
            paths << info->GetPath();
        }
        calls << QStringLiteral("UpdateRecentWorks(%1)").arg(paths.join(QLatin1Char('|')));
    }
    void AddRecentWork(std::shared_ptr<UserWorkInfo> info) override {
        calls << QStringLiteral("AddRecentWork(%1)").arg(info->GetPath());
    }
    void ShowMainWindow() override { calls << QStringLiteral("ShowMainWindow()"); }
    void FirstOpenFail(QString tips) override { calls << QStringLiteral("FirstOpenFail(%1)").arg(tips); }
    void OpenWorkSuccess(std::shared_ptr<Work> work) override {
        calls << QStringLiteral("OpenWorkSuccess(%1)").arg(work == UserWorkCenter::GetInstance()->GetCurrentWork());
    }
    void OpenWorkFail(QString tips) override { calls << QStringLiteral("OpenWorkFail(%1)").arg(tips); }
    void SaveWorkSuccess(bool is_save_as) override { calls << QStringLiteral("SaveWorkSuccess(%1)").arg(is_save_as); }
    void SaveWorkFail(QString file_path, QString tips) override {
        calls << QStringLiteral("SaveWorkFail(%1,%2)").arg(file_path, tips);
    }
    void RequestOpenWork(bool from_list, int work_id, QString path) override {
        calls << QStringLiteral("RequestOpenWork(%1,%2,%3)").arg(from_list).arg(work_id).arg(path);
    }
    void MaxPianoArea() override { calls << QStringLiteral("MaxPianoArea()"); }
};

// The calls but the recent works' full updates.
QStringList OtherThanRecent(const QStringList& calls) {
    QStringList others;
    for (const QString& call : calls) {
        if (!call.startsWith(QLatin1String("UpdateRecentWorks("))) {
            others << call;
        }
    }
    return others;
}

std::shared_ptr<UserWorkInfo> Record(int id, const QString& path) {
    auto info = std::make_shared<UserWorkInfo>();
    info->SetId(id);
    info->SetPath(path);
    return info;
}

// A stand-in edit: the stack's position moves, nothing else.
QUndoCommand* Edit() {
    return new QUndoCommand(QStringLiteral("edit"));
}

}  // namespace

class TestCreateMainPresenter : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    QTemporaryDir works_dir_;
    test::FakeWorksDatabase* database_ = nullptr;
    std::unique_ptr<RecordingView> view_;
    std::unique_ptr<CreateMainPresenter> presenter_;

    // Opens the project file at `path` (saved first) through the works
    // centre, as a work of the list; true when it became the current work.
    bool OpenFile(const QString& path) {
        if (!ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path)) {
            return false;
        }
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy success(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        centre->OpenWork(UserWorkCenter::FILE_WORK, -1, path);
        return success.wait(test::kViewWaitMs) && centre->GetCurrentWork() &&
               centre->GetCurrentWork()->GetProjectFilePath() == path;
    }

    void CloseCurrentWork() {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        if (centre->GetCurrentWorkId() != -1) {
            centre->SlCloseWorkById(centre->GetCurrentWorkId(), true);
        }
    }

protected:
    void tidyUp() override {
        presenter_.reset();
        view_.reset();
    }

    void tidyUpAtEnd() override {
        CloseCurrentWork();
        QVERIFY(UserWorkCenter::GetInstance()->WaitForJobs(test::kViewWaitMs));
        QVERIFY(test::ReleaseProviders(*Hub()));
    }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir_.isValid() && works_dir_.isValid());
        Hub()->Init({test::SettingsIn(settings_dir_.path()), test::FakeWorksDatabase::Entry(&database_)});
        QVERIFY(database_);
    }

    void init() {
        view_ = std::make_unique<RecordingView>();
        presenter_ = std::make_unique<CreateMainPresenter>(view_.get(), nullptr);
        presenter_->InitSn();
    }

    // The home page's request: the centre is asked exactly as the home page
    // said, and the window comes up only with the work. The centre's answer
    // to it decides: opened (newly, or it was the open work already) shows
    // the window first and then the work; not opened tells the home page
    // and shows nothing. Later answers are the open window's again.
    void openFromTheHomePageShowsTheWindowWithTheWork_data() {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("opened") << 0 << QStringList{"ShowMainWindow()", "OpenWorkSuccess(1)"};
        QTest::newRow("already the open work") << 1 << QStringList{"ShowMainWindow()", "OpenWorkSuccess(1)"};
        QTest::newRow("not opened") << 2 << QStringList{"FirstOpenFail(打开工程失败，请重试：/t/a.vynp3)"};
    }
    void openFromTheHomePageShowsTheWindowWithTheWork() {
        QFETCH(int, reply);
        QFETCH(QStringList, expected);
        presenter_->seams.open_work = [this](UserWorkCenter::WorkOpenType type, int id, const QString& path) {
            view_->calls << QStringLiteral("OpenWork(%1,%2,%3)").arg(type).arg(id).arg(path);
        };
        emit CreateModuleService::GetInstance()->SnOpenProjectByCreateService(UserWorkCenter::TEMPLATE_WORK, -1,
                                                                             QStringLiteral("/t/a.vynp3"));
        QCOMPARE(view_->calls, QStringList{"OpenWork(2,-1,/t/a.vynp3)"});
        view_->calls.clear();
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        const auto answer = [centre](int kind) {
            if (kind == 2) {
                emit centre->SnOpenWorkFailByWorkCenter(QStringLiteral("/t/a.vynp3"),
                                                        QStringLiteral("打开工程失败，请重试：/t/a.vynp3"));
            } else {
                emit centre->SnOpenWorkSuccessByWorkCenter(3, centre->GetCurrentWork(), kind == 1);
            }
        };
        answer(reply);
        QCOMPARE(OtherThanRecent(view_->calls), expected);
        view_->calls.clear();
        answer(reply);
        QCOMPARE(OtherThanRecent(view_->calls),
                 QStringList{reply == 0   ? QStringLiteral("OpenWorkSuccess(1)")
                             : reply == 1 ? QStringLiteral("OpenWorkFail(当前工程已打开)")
                                          : QStringLiteral("OpenWorkFail(打开工程失败，请重试：/t/a.vynp3)")});
    }

    // The centre's replies as the window receives them; the hub's requests.
    void repliesAndRequests_data() {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("opened") << 0 << QStringLiteral("OpenWorkSuccess(1)");
        QTest::newRow("already open") << 1 << QStringLiteral("OpenWorkFail(当前工程已打开)");
        QTest::newRow("open failed") << 2 << QStringLiteral("OpenWorkFail(坏文件)");
        QTest::newRow("saved as") << 3 << QStringLiteral("SaveWorkSuccess(1)");
        QTest::newRow("save failed") << 4 << QStringLiteral("SaveWorkFail(/w/x.vynp3,已存在)");
        QTest::newRow("dropped file") << 5 << QStringLiteral("RequestOpenWork(0,-1,/w/d.vynp3)");
        QTest::newRow("piano roll maximised") << 6 << QStringLiteral("MaxPianoArea()");
    }

    void repliesAndRequests() {
        QFETCH(int, reply);
        QFETCH(QString, expected);
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        CreateModuleService* hub = CreateModuleService::GetInstance();
        switch (reply) {
            case 0:
            case 1:
                emit centre->SnOpenWorkSuccessByWorkCenter(3, centre->GetCurrentWork(), reply == 1);
                break;
            case 2:
                emit centre->SnOpenWorkFailByWorkCenter(QStringLiteral("/w/x.vynp3"), QStringLiteral("坏文件"));
                break;
            case 3:
                emit centre->SnSaveWork2FileSuccessByWorkCenter(true);
                break;
            case 4:
                emit centre->SnSaveWork2FileFailByWorkCenter(QStringLiteral("/w/x.vynp3"), QStringLiteral("已存在"),
                                                             true);
                break;
            case 5:
                emit hub->SnOpenDropWorks(QStringLiteral("/w/d.vynp3"));
                break;
            case 6:
                emit hub->SnMaxPianoArea();
                break;
        }
        // An open reply lists the recent works again (below).
        QCOMPARE(OtherThanRecent(view_->calls), QStringList{expected});
    }

    // What the loader mended in the file (marks out of range it dropped) is
    // told once, after the work is shown; a work already open tells nothing.
    void openedWorkTellsWhatTheLoaderMended_data() {
        QTest::addColumn<bool>("is_opened");
        QTest::newRow("newly opened") << false;
        QTest::newRow("already open") << true;
    }
    void openedWorkTellsWhatTheLoaderMended() {
        QFETCH(bool, is_opened);
        auto work = test::MakeBlankWork();
        const QString notice = QStringLiteral("工程中有2个超出范围的曲速、拍号或调号，已移除");
        work->SetLoadNotice(notice);
        emit UserWorkCenter::GetInstance()->SnOpenWorkSuccessByWorkCenter(3, work, is_opened);
        emit UserWorkCenter::GetInstance()->SnOpenWorkSuccessByWorkCenter(3, work, is_opened);
        const QStringList calls = OtherThanRecent(view_->calls);
        if (is_opened) {
            QCOMPARE(calls, (QStringList{"OpenWorkFail(当前工程已打开)", "OpenWorkFail(当前工程已打开)"}));
            return;
        }
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls.at(0).startsWith(QLatin1String("OpenWorkSuccess(")));
        QCOMPARE(calls.at(1), QStringLiteral("ShowToast(%1,%2)").arg(notice).arg(int(VnToast::kNotice | VnToast::kUntilClosed)));
        QVERIFY(calls.at(2).startsWith(QLatin1String("OpenWorkSuccess(")));
    }

    // The recent works leave out the open work's own record, compared as
    // exact texts; with no open work nothing is left out.
    void recentWorksLeaveOutTheOpenWork_data() {
        QTest::addColumn<bool>("work_open");
        QTest::newRow("a work is open") << true;
        QTest::newRow("no work is open") << false;
    }

    void recentWorksLeaveOutTheOpenWork() {
        QFETCH(bool, work_open);
        const QString path = works_dir_.filePath(QStringLiteral("Song.vynp3"));
        if (work_open) {
            QVERIFY(OpenFile(path));
        } else {
            CloseCurrentWork();
            QVERIFY(!UserWorkCenter::GetInstance()->GetCurrentWork());
        }
        view_->calls.clear();
        QString upper = path;
        upper.replace(QStringLiteral("Song"), QStringLiteral("SONG"));
        QString backslashes = path;
        backslashes.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QString other = works_dir_.filePath(QStringLiteral("other.vynp3"));
        emit UserWorkCenter::GetInstance()->SnLoadUserWorkInfosSuccessByWorkCenter(
            {Record(101, other), Record(102, path), Record(103, upper), Record(104, backslashes)});
        const QStringList kept = work_open ? QStringList{other, upper, backslashes}
                                           : QStringList{other, path, upper, backslashes};
        QCOMPARE(view_->calls, QStringList{QStringLiteral("UpdateRecentWorks(%1)").arg(kept.join(QLatin1Char('|')))});

        // A new record of the open work itself is not added.
        view_->calls.clear();
        emit UserWorkCenter::GetInstance()->SnAddNewWorkInfoByWorkCenter(8, Record(8, path));
        emit UserWorkCenter::GetInstance()->SnAddNewWorkInfoByWorkCenter(9, Record(9, upper));
        const QStringList added = work_open ? QStringList{QStringLiteral("AddRecentWork(%1)").arg(upper)}
                                            : QStringList{QStringLiteral("AddRecentWork(%1)").arg(path),
                                                          QStringLiteral("AddRecentWork(%1)").arg(upper)};
        QCOMPARE(view_->calls, added);
    }

    // A listed work restored without its file (the file could not take the
    // backup) is open under its list id: its record is left out too.
    void recentWorksLeaveOutTheOpenWorksId() {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy success(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        centre->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
        QVERIFY(success.wait(test::kViewWaitMs));
        const int id = centre->GetCurrentWorkId();
        QVERIFY(centre->IsNewWork(id));
        view_->calls.clear();
        const QString listed = works_dir_.filePath(QStringLiteral("listed.vynp3"));
        const QString other = works_dir_.filePath(QStringLiteral("other.vynp3"));
        const int other_id = id == 1 ? 2 : 1;
        emit centre->SnLoadUserWorkInfosSuccessByWorkCenter({Record(id, listed), Record(other_id, other)});
        QCOMPARE(view_->calls, QStringList{QStringLiteral("UpdateRecentWorks(%1)").arg(other)});
    }

    // Whenever another work becomes the open one, the recent works are the
    // works centre's list again without it: a work saved for the first time
    // is left out while it is open (its new record announced too), and
    // offered once a new work replaces it.
    void recentWorksFollowTheOpenWork() {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        const QString listed = works_dir_.filePath(QStringLiteral("listed.vynp3"));
        QVERIFY(OpenFile(listed));
        const auto open_new_work = [centre] {
            QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            centre->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
            return opened.wait(test::kViewWaitMs);
        };
        QVERIFY(open_new_work());
        const QString saved = works_dir_.filePath(QStringLiteral("saved.vynp3"));
        view_->calls.clear();
        QSignalSpy added(centre, &UserWorkCenter::SnAddNewWorkInfoByWorkCenter);
        centre->SaveWork(centre->GetCurrentWorkId(), saved, false);
        QVERIFY(added.wait(test::kViewWaitMs));
        QCOMPARE(added.first().at(1).value<std::shared_ptr<UserWorkInfo>>()->GetPath(), saved);
        QCOMPARE(view_->calls, QStringList{"SaveWorkSuccess(0)"});

        view_->calls.clear();
        QVERIFY(open_new_work());
        QCOMPARE(view_->calls.size(), 2);
        QVERIFY(view_->calls.at(0).startsWith(QLatin1String("OpenWorkSuccess(")));
        QVERIFY2(view_->calls.at(1).startsWith(QStringLiteral("UpdateRecentWorks(%1|").arg(saved)),
                 qPrintable(view_->calls.at(1)));
        QVERIFY(view_->calls.at(1).contains(listed));

        // Opened again, it leaves the list; the other is offered.
        view_->calls.clear();
        QVERIFY(OpenFile(saved));
        QCOMPARE(view_->calls.size(), 2);
        QVERIFY(!view_->calls.at(1).contains(saved));
        QVERIFY(view_->calls.at(1).contains(listed));
    }

    // Modified exactly while the undo stack is away from its saved position:
    // an undo back past a save is a change, a redo to it is none, and an
    // emptied stack is clean.
    void modifiedIsTheStacksCleanState() {
        QUndoStack stack;
        UndoModuleService* undo = UndoModuleService::GetInstance();
        QList<QMetaObject::Connection> links;
        links << connect(undo, &UndoModuleService::PushCommand, &stack, [&](QUndoCommand* c) { stack.push(c); });
        undo->SetStackOwner(&stack);
        links << connect(undo, &UndoModuleService::Undo, &stack, &QUndoStack::undo);
        links << connect(undo, &UndoModuleService::Redo, &stack, &QUndoStack::redo);
        links << connect(undo, &UndoModuleService::ClearUndoStack, &stack, &QUndoStack::clear);
        links << connect(undo, &UndoModuleService::SetClean, &stack, &QUndoStack::setClean);
        links << connect(&stack, &QUndoStack::cleanChanged, undo, &UndoModuleService::CleanChanged);
        links << connect(&stack, &QUndoStack::indexChanged, undo, &UndoModuleService::OccursChanged);

        QVERIFY(!presenter_->IsWorkModified());
        emit undo->PushCommand(Edit());
        QVERIFY(presenter_->IsWorkModified());
        QCOMPARE(presenter_->GetUndoIndex(), 1);
        // Saved at index 1.
        presenter_->SetWorkModified(false);
        QVERIFY(!presenter_->IsWorkModified());
        QVERIFY(stack.isClean());
        // Undone to index 0: the work differs from the saved file.
        emit undo->Undo();
        QCOMPARE(presenter_->GetUndoIndex(), 0);
        QVERIFY(presenter_->IsWorkModified());
        emit undo->Redo();
        QVERIFY(!presenter_->IsWorkModified());
        emit undo->PushCommand(Edit());
        QVERIFY(presenter_->IsWorkModified());
        // An open empties the stack and marks the work unmodified.
        emit undo->ClearUndoStack();
        presenter_->SetWorkModified(false);
        QVERIFY(!presenter_->IsWorkModified());
        emit undo->PushCommand(Edit());
        QVERIFY(presenter_->IsWorkModified());

        for (const auto& link : std::as_const(links)) {
            disconnect(link);
        }
    }
};

QTEST_MAIN(TestCreateMainPresenter)
#include "test_create_main_presenter.moc"
