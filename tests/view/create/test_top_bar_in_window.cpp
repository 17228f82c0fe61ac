// The top toolbar inside the real editor window, offscreen, over the real
// works centre, the settings in the test's folder, the fake rendering
// provider and the engine on the null device: the window's top bar holds
// the toolbar, Space anywhere in the window plays and pauses, the dock
// switches follow the docks however they are shown or hidden, and the
// toolbar paints inside the window.
#include <QDockWidget>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/TopToolBar.h"
#include "view/support/AppQuit.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "works/bean/Work.h"

using namespace vynoa;

class TestTopBarInWindow : public test::ViewTestCase {
    Q_OBJECT

    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    std::unique_ptr<test::FixtureWork> fixture_;
    QPointer<CreateMainWindow> window_;
    TopToolBar* bar_ = nullptr;

    QDockWidget* Dock(const char* name) const { return window_->findChild<QDockWidget*>(QLatin1String(name)); }

    // The window as the home window builds it, shown, with the fixture work.
    void Build(bool chatters) {
        QVERIFY(test::LogInForEditor(chatters));
        window_ = test::BuildEditorWindow();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        bar_ = window_->findChild<TopToolBar*>();
        QVERIFY(bar_);
    }

protected:
    void tidyUp() override {
        AudioControl::GetInstance()->Pause();
        delete window_.data();
        bar_ = nullptr;
        fixture_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
        QVERIFY(rendering_);
    }

    void init() {
        fixture_ = std::make_unique<test::FixtureWork>();
        QVERIFY2(fixture_->Open(test::MakeBlankWork()), qPrintable(fixture_->Error()));
    }

    void toolbarSitsInTheTopBar() {
        Build(false);
        auto* top_bar = window_->findChild<QToolBar*>(QStringLiteral("top_bar"));
        QVERIFY(top_bar);
        QVERIFY(top_bar->isAncestorOf(bar_));
        QCOMPARE(bar_->objectName(), QStringLiteral("vynoa__TopToolBar"));
        QVERIFY(qobject_cast<TopBarContract::ViewInterface*>(bar_));
        QVERIFY(bar_->isVisible());
        // The chat switch is absent without chat partners.
        QVERIFY(bar_->findChild<QPushButton*>(QStringLiteral("chat_btn"))->isHidden());

        // Space anywhere in the window plays and pauses.
        AudioControl* control = AudioControl::GetInstance();
        QTest::keyClick(window_, Qt::Key_Space);
        QVERIFY(control->is_play());
        QVERIFY(bar_->findChild<QPushButton*>(QStringLiteral("play_or_pause_btn_"))->isChecked());
        QTest::keyClick(window_, Qt::Key_Space);
        QVERIFY(!control->is_play());
    }

    void singerSwitchFollowsTheDock() {
        Build(false);
        auto* singer = bar_->findChild<QCheckBox*>(QStringLiteral("singer_widget_switch_"));
        QDockWidget* dock = Dock("dock_singer");
        QVERIFY(dock && dock->isVisible());
        QTRY_VERIFY(singer->isChecked());
        // Hidden by other means (its close button, the view menu): the
        // switch follows.
        dock->close();
        QTRY_VERIFY(!singer->isChecked());
        // The switch shows the dock again, and hides it.
        QTest::mouseClick(singer, Qt::LeftButton);
        QTRY_VERIFY(dock->isVisible());
        QTRY_VERIFY(singer->isChecked());
        QTest::mouseClick(singer, Qt::LeftButton);
        QTRY_VERIFY(!dock->isVisible());
        QVERIFY(!singer->isChecked());
        // Shown by other means.
        dock->show();
        QTRY_VERIFY(singer->isChecked());
    }

    void chatSwitchFollowsTheDock() {
        Build(true);
        auto* chat = bar_->findChild<QPushButton*>(QStringLiteral("chat_btn"));
        QDockWidget* dock = Dock("dock_chat");
        QVERIFY(dock);
        QVERIFY(!chat->isHidden());
        QVERIFY(!dock->isVisible());
        QVERIFY(!chat->isChecked());
        QTest::mouseClick(chat, Qt::LeftButton);
        QTRY_VERIFY(dock->isVisible());
        QVERIFY(chat->isChecked());
        dock->close();
        QTRY_VERIFY(!chat->isChecked());
    }

    void grabInTheWindow() {
        Build(false);
        const QImage image = bar_->grab().toImage();
        QCOMPARE(image.size(), bar_->size() * image.devicePixelRatio());
        QVERIFY(bar_->height() > 0 && bar_->height() <= 34);
        QVERIFY(bar_->width() >= 1035);
        QSet<QRgb> colours;
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, image.height() / 2));
        }
        QVERIFY2(colours.size() > 3, "the toolbar painted nothing");
    }
};

QTEST_MAIN(TestTopBarInWindow)
#include "test_top_bar_in_window.moc"
