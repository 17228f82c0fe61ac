// The home works panel on a provider hub and works centre of the test's own:
// the recent works and the templates arrive as the providers' replies on the
// hub (a template fixture of three, one whose project file is missing), or
// once from the real resource provider unpacking the real template archive
// into the test's data folder. Driven with real clicks, keys and typing;
// rows, buttons and the panel's open requests are checked afterwards.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/support/WorksCentreRig.h"
#include "models/provider/ResourceProvider.h"
#include "models/records/TemplateWorkInfo.h"
#include "models/records/UserWorkInfo.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/StyleConstants.h"
#include "view/common/VNLoading.h"
#include "view/common/VynoaSearch.h"
#include "view/home/HomeWorksWidget.h"
#include "view/home/ItemTemplateWorkListWidget.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/TemplateWorkWidget.h"
#include "view/home/UserWorkWidget.h"
#include "view/support/AccessibleNames.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using test::kViewWaitMs;

Q_DECLARE_METATYPE(vynoa::UserWorkCenter::WorkOpenType)

namespace {

using Templates = QList<std::shared_ptr<TemplateWorkInfo>>;

std::shared_ptr<TemplateWorkInfo> Template(const QString& file, const QStringList& singers, int duration,
                                           const QStringList& key_points) {
    auto work = std::make_shared<TemplateWorkInfo>();
    work->SetFile(file);
    work->SetSingers(singers);
    work->SetDuration(duration);
    work->SetKeyPoints(key_points);
    return work;
}

bool Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("project") == 7;
}

QStringList VisibleTemplateNames(const TemplateWorkWidget& list) {
    QStringList names;
    for (int i = 0; i < list.ListWidget()->count(); ++i) {
        if (!list.ListWidget()->item(i)->isHidden()) {
            names << list.RowAt(i)->WorkNameText();
        }
    }
    return names;
}

QStringList VisibleRecentNames(const UserWorkWidget& list) {
    QStringList names;
    for (int i = 0; i < list.ListWidget()->count(); ++i) {
        if (!list.ListWidget()->item(i)->isHidden()) {
            names << list.RowAt(i)->WorkNameText();
        }
    }
    return names;
}

// Typed as a user would: keys for ASCII text, the input method's commit
// for Chinese.
void TypeText(QLineEdit* line, const QString& text) {
    bool ascii = true;
    for (const QChar c : text) {
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii) {
        QTest::keyClicks(line, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(line, &commit);
}

// "<open type> <work id> <path>" of one SlJumpCreation.
QString Jump(const QList<QVariant>& args) {
    return QStringLiteral("%1 %2 %3")
        .arg(static_cast<int>(args.at(0).value<UserWorkCenter::WorkOpenType>()))
        .arg(args.at(1).toInt())
        .arg(args.at(2).toString());
}

void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

}  // namespace

class TestHomeWorks : public test::ViewTestCase {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::WorksCentreRig> rig_;
    ModelProvider* hub_ = nullptr;
    UserWorkCenter* centre_ = nullptr;

    QString FilePath(const QString& name) const { return dir_->filePath(name); }

    void UseRig(std::unique_ptr<test::WorksCentreRig> rig) {
        rig_ = std::move(rig);
        hub_ = rig_ ? rig_->Hub() : nullptr;
        centre_ = rig_ ? rig_->Centre() : nullptr;
    }

    // Catalogue order: a folder named unlike its file, a template whose file
    // is gone, one named like its file.
    Templates Fixture() const {
        return {Template(FilePath("晴天/sunny_day.vynp3"), {"晴", "云", "雨", "雪"}, 95, {"转音", "气声"}),
                Template(FilePath("Gone/Gone.vynp3"), {"晴"}, 30, {"颤音"}),
                Template(FilePath("Rain/Rain.vynp3"), {}, 3600, {})};
    }

    // The panel as the home window builds it, shown.
    std::unique_ptr<HomeWorksWidget> MakePanel() {
        auto panel = std::make_unique<HomeWorksWidget>(nullptr, centre_, hub_);
        panel->InitView();
        panel->InitConnect();
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get())) {
            return nullptr;
        }
        return panel;
    }

    // The works database's answer to the recent list's first load.
    void DeliverRecentWorks(const QStringList& relative_paths) {
        QList<std::shared_ptr<UserWorkInfo>> works;
        int id = 1;
        for (const QString& relative : relative_paths) {
            auto work = std::make_shared<UserWorkInfo>();
            work->SetId(id);
            work->SetPath(FilePath(relative));
            work->SetModifyTime(QDateTime::currentDateTime().addSecs(-id));
            ++id;
            works << work;
            Touch(work->GetPath());
        }
        emit hub_->SnRepGetUserWorksSuccessByDB(works);
    }

protected:
    void tidyUp() override {
        // The recent list's first load puts the process-wide busy overlay up;
        // no works database answers some of these tests.
        VNLoading::HideAll();
        QVERIFY(rig_->Release(kViewWaitMs));
        UseRig(nullptr);
        dir_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        qRegisterMetaType<UserWorkCenter::WorkOpenType>();
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(Touch(FilePath("晴天/sunny_day.vynp3")));
        QVERIFY(Touch(FilePath("Rain/Rain.vynp3")));
        UseRig(std::make_unique<test::WorksCentreRig>());
    }

    // Until templates arrive, and after an empty reply, the tips image stands
    // in for the list and its column titles; the fixture's rows keep the
    // catalogue's order and show folder name, singers, duration, key points.
    void templateReplies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("button");
        QTest::newRow("no reply") << "none" << "模版工程";
        QTest::newRow("empty reply") << "empty" << "模板工程（0）";
        QTest::newRow("three templates") << "fixture" << "模板工程（3）";
    }
    void templateReplies() {
        QFETCH(QString, reply);
        QFETCH(QString, button);
        QSignalSpy asked(hub_, &ModelProvider::SnReqLoadTemplateWorksByResource);
        auto panel = MakePanel();
        QVERIFY(panel);
        QCOMPARE(asked.count(), 1);
        TemplateWorkWidget* list = panel->TemplateList();
        QSignalSpy counts(list, &TemplateWorkWidget::SlNotifyTemplateWorksCountChange);
        if (reply == QLatin1String("empty")) {
            emit hub_->SnRepLoadTemplateWorksSuccessByResource({});
        } else if (reply == QLatin1String("fixture")) {
            emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        }
        QCOMPARE(panel->TemplateButton()->text(), button);
        QCOMPARE(counts.count(), reply == QLatin1String("none") ? 0 : 1);
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QVERIFY(list->isVisible());
        const bool rows = reply == QLatin1String("fixture");
        QCOMPARE(list->TipsLabel()->isVisible(), !rows);
        QVERIFY(!list->TipsLabel()->pixmap().isNull());
        QCOMPARE(list->TitleBar()->isVisible(), rows);
        QCOMPARE(list->ListWidget()->isVisible(), rows);
        if (!rows) {
            QCOMPARE(list->ListWidget()->count(), 0);
            return;
        }
        QCOMPARE(VisibleTemplateNames(*list), (QStringList{"晴天", "Gone", "Rain"}));
        const ItemTemplateWorkListWidget* first = list->RowAt(0);
        QCOMPARE(first->SingersText(), QStringLiteral("晴、云、雨等"));
        QCOMPARE(first->DurationText(), QStringLiteral("01:35"));
        QCOMPARE(first->KeyPointsText(), QStringLiteral("转音、气声"));
        QCOMPARE(list->RowAt(2)->DurationText(), QStringLiteral("60:00"));
        QCOMPARE(list->RowAt(2)->SingersText(), QString());
    }

    // Counts come with each list's full delivery (the recent one follows the
    // works list's changes too: test_user_work_widget); the recent list is
    // shown first, and each switch shows one list and swaps the two looks.
    void countsAndSwitching() {
        auto panel = MakePanel();
        QVERIFY(panel);
        QCOMPARE(panel->RecentButton()->text(), QStringLiteral("最近使用"));
        QCOMPARE(panel->TemplateButton()->text(), QStringLiteral("模版工程"));
        DeliverRecentWorks({"a/a.vynp3", "b/b.vynp3"});
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentButton()->text(), QStringLiteral("最近使用（2）"), kViewWaitMs);
        QCOMPARE(panel->TemplateButton()->text(), QStringLiteral("模板工程（3）"));

        auto shows_recent = [&](bool recent) {
            QCOMPARE(panel->RecentList()->isVisible(), recent);
            QCOMPARE(panel->TemplateList()->isVisible(), !recent);
            QVERIFY(panel->RecentButton()->isChecked() == recent);
            QCOMPARE(panel->RecentButton()->styleSheet(), recent ? kSwitchButtonChosenStyle : kSwitchButtonOtherStyle);
            QCOMPARE(panel->TemplateButton()->styleSheet(),
                     recent ? kSwitchButtonOtherStyle : kSwitchButtonChosenStyle);
        };
        shows_recent(true);
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        shows_recent(false);
        QTest::mouseClick(panel->RecentButton(), Qt::LeftButton);
        shows_recent(true);
        QVERIFY(!panel->grab().isNull());
    }

    // One search box filters both lists, whichever is shown; a template is
    // found by its project file's name, not by the folder name on its row.
    void searchFiltersBothLists_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QStringList>("templates");
        QTest::newRow("nothing typed") << "" << QStringList{"sunny", "Rain"} << QStringList{"晴天", "Gone", "Rain"};
        QTest::newRow("file name") << "sunny" << QStringList{"sunny"} << QStringList{"晴天"};
        QTest::newRow("folder name only") << "晴天" << QStringList{} << QStringList{};
        QTest::newRow("suffix") << ".vynp3" << QStringList{"sunny", "Rain"} << QStringList{"晴天", "Gone", "Rain"};
        QTest::newRow("wrong case") << "rain" << QStringList{} << QStringList{};
    }
    void searchFiltersBothLists() {
        QFETCH(QString, text);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, templates);
        auto panel = MakePanel();
        QVERIFY(panel);
        DeliverRecentWorks({"sunny/sunny.vynp3", "Rain/Rain.vynp3"});
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentList()->ListWidget()->count(), 2, kViewWaitMs);
        auto* line = panel->SearchBox()->findChild<QLineEdit*>();
        QVERIFY(line);
        // A text typed and erased first: erasing shows every row again.
        QTest::keyClicks(line, QStringLiteral("x"));
        QTest::keyClick(line, Qt::Key_Backspace);
        TypeText(line, text);
        QCOMPARE(panel->SearchBox()->text(), text);
        QCOMPARE(VisibleRecentNames(*panel->RecentList()), recent);
        QCOMPARE(panel->RecentList()->WelcomeLabel()->isVisible(), recent.isEmpty());
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QCOMPARE(VisibleTemplateNames(*panel->TemplateList()), templates);
        QCOMPARE(panel->TemplateList()->TipsLabel()->isVisible(), templates.isEmpty());
    }

    // The template rows are made when their list is first shown, or at once
    // for templates that arrive while it is shown: every row on screen
    // carries its template.
    void templateRowsOnScreen_data() {
        QTest::addColumn<bool>("shown_first");
        QTest::newRow("delivered while hidden") << false;
        QTest::newRow("delivered while shown") << true;
    }
    void templateRowsOnScreen() {
        QFETCH(bool, shown_first);
        auto panel = MakePanel();
        QVERIFY(panel);
        if (shown_first) {
            QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        }
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        if (!shown_first) {
            QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        }
        QListWidget* list = panel->TemplateList()->ListWidget();
        QVERIFY(list->isVisible());
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            const auto* row = qobject_cast<ItemTemplateWorkListWidget*>(list->itemWidget(list->item(i)));
            QVERIFY(row && row->isVisible());
            names << row->WorkNameText();
        }
        QCOMPARE(names, (QStringList{"晴天", "Gone", "Rain"}));
    }

    // A screen reader reads each row of both lists as the row shows it: the
    // name, then each other column that shows something with its title
    // (the rows are widgets over list items that would read as empty), read
    // through the lists' own accessible interfaces.
    void rowsReadAsTheyShow() {
        auto panel = MakePanel();
        QVERIFY(panel);
        QList<std::shared_ptr<UserWorkInfo>> works;
        const auto add = [&](int id, const QString& relative, const QStringList& singers, int duration, QDate day) {
            auto work = std::make_shared<UserWorkInfo>();
            work->SetId(id);
            work->SetPath(FilePath(relative));
            work->SetSingers(singers);
            work->SetDuration(duration);
            work->SetModifyTime(QDateTime(day, QTime(9, 0)));
            QVERIFY(Touch(work->GetPath()));
            works << work;
        };
        add(1, QStringLiteral("晚风/晚风.vynp3"), {QStringLiteral("小岚"), QStringLiteral("阿澈")}, 125,
            QDate(2024, 3, 5));
        add(2, QStringLiteral("demo.vynp3"), {}, 0, QDate(2024, 3, 1));
        emit hub_->SnRepGetUserWorksSuccessByDB(works);
        QListWidget* recent = panel->RecentList()->ListWidget();
        QTRY_COMPARE_WITH_TIMEOUT(recent->count(), 2, kViewWaitMs);
        QCOMPARE(test::AccessibleRowNames(recent),
                 (QStringList{"晚风，歌手 小岚、阿澈，时长 02:05，最后修改时间 03-05",
                              "demo，时长 00:00，最后修改时间 03-01"}));

        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QCOMPARE(test::AccessibleRowNames(panel->TemplateList()->ListWidget()),
                 (QStringList{"晴天，歌手 晴、云、雨等，时长 01:35，知识点 转音、气声",
                              "Gone，歌手 晴，时长 00:30，知识点 颤音", "Rain，时长 60:00"}));
    }

    // The home page opens on the recent works: the template list's form is
    // made when that list is first shown, with the rows delivered and the
    // search typed meanwhile.
    void templateFormMadeWhenFirstShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("templates");
        QTest::newRow("nothing typed") << "" << QStringList{"晴天", "Gone", "Rain"};
        QTest::newRow("file name") << "Rain" << QStringList{"Rain"};
        QTest::newRow("no match") << "none" << QStringList{};
    }
    void templateFormMadeWhenFirstShown() {
        QFETCH(QString, text);
        QFETCH(QStringList, templates);
        auto panel = MakePanel();
        QVERIFY(panel);
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        auto* line = panel->SearchBox()->findChild<QLineEdit*>();
        QVERIFY(line);
        TypeText(line, text);
        QCOMPARE(panel->TemplateButton()->text(), QStringLiteral("模板工程（3）"));
        TemplateWorkWidget* list = panel->TemplateList();
        QVERIFY(!list->IsFormMade());
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QVERIFY(list->IsFormMade());
        QCOMPARE(VisibleTemplateNames(*list), templates);
        QCOMPARE(list->ListWidget()->isVisible(), !templates.isEmpty());
        QCOMPARE(list->TitleBar()->isVisible(), !templates.isEmpty());
        QCOMPARE(list->TipsLabel()->isVisible(), templates.isEmpty());
        // Typed once the form is there, the search filters its rows.
        TypeText(line, QStringLiteral("x"));
        QCOMPARE(VisibleTemplateNames(*list), QStringList{});
        QVERIFY(list->TipsLabel()->isVisible());
    }

    // A click asks for the work through the panel: (0, id, path) for a
    // recent work, (2, -1, path) for a template; a template whose file is
    // gone gives the error toast and asks for nothing.
    void clicksOpenThroughThePanel() {
        auto panel = MakePanel();
        QVERIFY(panel);
        DeliverRecentWorks({"a/a.vynp3", "b/b.vynp3"});
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(Fixture());
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentList()->ListWidget()->count(), 2, kViewWaitMs);
        QSignalSpy jumps(panel.get(), &HomeWorksWidget::SlJumpCreation);
        ClickRow(panel->RecentList()->ListWidget(), 1);
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(Jump(jumps.takeFirst()), QStringLiteral("0 2 ") + FilePath("b/b.vynp3"));

        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        ClickRow(panel->TemplateList()->ListWidget(), 1);
        QCOMPARE(test::ShownToast(), QStringLiteral("指定工程文件不存在!"));
        QCOMPARE(jumps.count(), 0);
        ClickRow(panel->TemplateList()->ListWidget(), 0);
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(Jump(jumps.takeFirst()), QStringLiteral("2 -1 ") + FilePath("晴天/sunny_day.vynp3"));
    }

    // A row that the keyboard reached opens with Return or Enter as a click
    // opens it: Tab from the radio button above the list brings the focus to
    // the list (its first row current), Down moves to the second row.
    void keysOpenTheFocusedRow_data() {
        QTest::addColumn<bool>("templates");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opened");
        QTest::newRow("recent, Return") << false << int(Qt::Key_Return) << "0 2 b/b.vynp3";
        QTest::newRow("recent, Enter") << false << int(Qt::Key_Enter) << "0 2 b/b.vynp3";
        QTest::newRow("template, Return") << true << int(Qt::Key_Return) << "2 -1 Rain/Rain.vynp3";
        QTest::newRow("template, Enter") << true << int(Qt::Key_Enter) << "2 -1 Rain/Rain.vynp3";
    }
    void keysOpenTheFocusedRow() {
        QFETCH(bool, templates);
        QFETCH(int, key);
        QFETCH(QString, opened);
        auto panel = MakePanel();
        QVERIFY(panel);
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        DeliverRecentWorks({"a/a.vynp3", "b/b.vynp3"});
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(
            {Template(FilePath("晴天/sunny_day.vynp3"), {}, 95, {}), Template(FilePath("Rain/Rain.vynp3"), {}, 30, {})});
        QTRY_COMPARE_WITH_TIMEOUT(panel->RecentList()->ListWidget()->count(), 2, kViewWaitMs);
        QRadioButton* button = templates ? panel->TemplateButton() : panel->RecentButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QListWidget* list = templates ? panel->TemplateList()->ListWidget() : panel->RecentList()->ListWidget();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kViewWaitMs);
        QSignalSpy jumps(panel.get(), &HomeWorksWidget::SlJumpCreation);

        button->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 10 && !list->hasFocus(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(Jump(jumps.takeFirst()), opened.section(' ', 0, 1) + ' ' + FilePath(opened.section(' ', 2)));
    }

    // The real resource provider unpacks the real archive into the test's
    // data folder: its templates appear, and each opens an existing file.
    void realTemplates() {
        QVERIFY(rig_->Release(kViewWaitMs));
        QVERIFY(QDir(FileUtils::GetTemplateProjectsDir()).removeRecursively());
        UseRig(std::make_unique<test::WorksCentreRig>(QList<ModelProvider::ProviderEntry>{
            {ModelProvider::PROVIDER_RESOURCE, true, [] { return new ResourceProvider(); }}}));
        auto panel = MakePanel();
        QVERIFY(panel);
        TemplateWorkWidget* list = panel->TemplateList();
        QTRY_VERIFY_WITH_TIMEOUT(list->ListWidget()->count() > 0, kViewWaitMs);
        const int count = list->ListWidget()->count();
        QCOMPARE(count, 5);  // the archive's catalogue
        QCOMPARE(panel->TemplateButton()->text(), QStringLiteral("模板工程（%1）").arg(count));
        QTest::mouseClick(panel->TemplateButton(), Qt::LeftButton);
        QVERIFY(list->ListWidget()->isVisible());
        QSignalSpy jumps(panel.get(), &HomeWorksWidget::SlJumpCreation);
        for (int i = 0; i < count; ++i) {
            list->ListWidget()->scrollToItem(list->ListWidget()->item(i));
            ClickRow(list->ListWidget(), i);
            QCOMPARE(jumps.count(), i + 1);
            const QString path = jumps.at(i).at(2).toString();
            QCOMPARE(Jump(jumps.at(i)), QStringLiteral("2 -1 ") + path);
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            QCOMPARE(QFileInfo(path).absoluteDir().dirName(), list->RowAt(i)->WorkNameText());
        }
        QCOMPARE(test::ShownToast(), QString());
        panel.reset();
    }
};

QTEST_MAIN(TestHomeWorks)
#include "test_home_works.moc"
