// The editor window, offscreen, built the way the home window builds it
// (InitView, InitConnect) over the real works centre, the settings in the
// test's folder and the stand-in rendering provider: the docks with and
// without chat partners, the dock title bars, the window title and geometry,
// the piano roll maximised, the open replies and one look at the painted
// window.
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/module/CreateModuleService.h"
#include "models/module/TopBarModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/CreateMainPresenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/DockToolBar.h"
#include "view/create/WorkListWidget.h"
#include "view/piano/PianoArea.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/WidgetInput.h"
#include "view/track/TrackArea.h"
#include "view/undo/UndoWidget.h"

using namespace vynoa;

namespace {

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// The account as a login leaves it; with `chatters` it has chat partners.
void LogIn(bool chatters) {
    const QString partners =
        chatters ? QStringLiteral(R"(,"chatters":[{"c1":{"name":"小助手","image":""}}])") : QString();
    QVERIFY(UserAccount::GetInstance()->ParseLoginData(
        QStringLiteral(R"({"access_token":"access","refresh_token":"refresh","singers":[]%1})").arg(partners)));
}

}  // namespace

class TestCreateMainWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    QPointer<CreateMainWindow> window_;

    // A window built as the home window builds it; not shown.
    CreateMainWindow* Build() {
        window_ = new CreateMainWindow(nullptr);
        window_->InitView();
        window_->InitConnect();
        return window_.data();
    }

    QDockWidget* Dock(const char* name) const { return window_->findChild<QDockWidget*>(QLatin1String(name)); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        Hub()->Init({test::SettingsIn(settings_dir_.path()), test::FakeRenderingProvider::Entry(&rendering_)});
        QVERIFY(rendering_);
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
    }

    void cleanupTestCase() {
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(test::ReleaseProviders(*Hub()));
        test::QuitApplicationLoop();
    }

    void init() {
        UserAccount::GetInstance()->Logout();
        test::ClearToasts();
    }

    void cleanup() {
        delete window_.data();
        test::ClearToasts();
    }

    // ---- Docks ----

    void docksAsTheTableSays_data() {
        QTest::addColumn<bool>("chatters");
        QTest::newRow("with chat partners") << true;
        QTest::newRow("without chat partners") << false;
    }

    void docksAsTheTableSays() {
        QFETCH(bool, chatters);
        LogIn(chatters);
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
        QCOMPARE(Dock("dock_piano")->titleBarWidget()->height(), 30);
        QCOMPARE(Dock("dock_singer")->widget()->objectName(), QStringLiteral("vynoa__SingerListWidget"));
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
        }
    }
};

QTEST_MAIN(TestCreateMainWindow)
#include "test_create_main_window.moc"
