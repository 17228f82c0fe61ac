// The singer list dock inside the real editor window, over the real works
// centre, the stand-in works database and rendering provider and the engine
// on the null device: the dock holds the catalogue's singers, and a
// double-click on a row adds one singing track sung by that singer as one
// history entry, which one undo takes away.
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUndoView>

#include <memory>

#include "models/account/UserAccount.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/CreateMainWindow.h"
#include "view/singer/ItemSingerListWidget.h"
#include "view/singer/SingerListWidget.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/undo/UndoWidget.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;
using test::kViewWaitMs;

// Starts the editor services and loads two singers once, then gives each test a fresh window and
// an opened work holding one singing track. The tests find the dock and the undo stack through the
// window's child widgets, and compare them with the work the fixture opened. A double-click on a
// row is therefore followed through to the work's track list and the undo stack. Window and work
// are torn down after each test, while the services and the catalogue last until the end.
class TestSingerListInWindow : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    std::unique_ptr<test::FixtureWork> fixture_;
    std::shared_ptr<Work> work_;
    // Turns null by itself when the window is destroyed, so the delete in tidyUp() does nothing if
    // the window is already gone.
    QPointer<CreateMainWindow> window_;

    // Null both when the window has no such dock and when the dock holds another kind of widget.
    SingerListWidget* Dock() const {
        auto* dock = window_->findChild<QDockWidget*>(QStringLiteral("dock_singer"));
        return dock ? qobject_cast<SingerListWidget*>(dock->widget()) : nullptr;
    }
    // Unlike Dock(), checks nothing on the way: a window without the history dock would crash here
    // instead of failing a check.
    QUndoStack* Stack() const {
        auto* history = qobject_cast<UndoWidget*>(window_->findChild<QDockWidget*>("dock_undo_list")->widget());
        return history->GetUndoView()->stack();
    }

protected:
    void tidyUp() override {
        // The window goes first, while the work it shows and the fixture that opened it are still
        // held.
        delete window_.data();
        work_.reset();
        fixture_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                                 test::FakeWorksDatabase::Entry(&database_)}));
        // The catalogue as a login fills it (pictures with no MD5 name: nothing
        // to download).
        SingerCenter::GetInstance()->LoadSingerByUserJsonData(QJsonArray{
            // The order matters: the tests expect s-one in row 0 and s-two in row 1.
            QJsonObject{{"id", "s-one"}, {"font", "one"}, {"name", "一号"}, {"gender", "Female"},
                        {"track_image_url", "https://pictures.invalid/one.png"}},
            QJsonObject{{"id", "s-two"}, {"font", "two"}, {"name", "二号"}, {"gender", "Male"},
                        {"track_image_url", "https://pictures.invalid/two.png"}},
        });
    }

    void init() {
        QVERIFY(test::LogInForEditor(false));
        window_ = test::BuildEditorWindow();
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        auto blank = test::MakeBlankWork();
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        fixture_ = std::make_unique<test::FixtureWork>();
        work_ = fixture_->Open(blank);
        QVERIFY2(work_, qPrintable(fixture_->Error()));
    }

    void dockHoldsTheCatalogue() {
        SingerListWidget* dock = Dock();
        QVERIFY(dock);
        QCOMPARE(dock->objectName(), QStringLiteral("vynoa__SingerListWidget"));
        QCOMPARE(dock->ListWidget()->count(), 2);
        QCOMPARE(dock->RowAt(0)->GetSinger()->GetId(), QStringLiteral("s-one"));
        QCOMPARE(dock->RowAt(1)->GetSinger()->GetId(), QStringLiteral("s-two"));
        QVERIFY(dock->isVisible());
    }

    void doubleClickAddsATrack() {
        ItemSingerListWidget* row = Dock()->RowAt(1);
        // Rows may be placed only once events run, so wait until there is a visible one to click.
        QTRY_VERIFY_WITH_TIMEOUT(row->isVisible(), kViewWaitMs);
        const int tracks = work_->GetTrackCount();
        // Also the index of the next entry: with 3 entries before, the new one is number 3 and the
        // count becomes 4.
        const int steps = Stack()->count();
        test::DoubleClick(row, QPoint(60, 30));
        QTRY_COMPARE_WITH_TIMEOUT(work_->GetTrackCount(), tracks + 1, kViewWaitMs);
        // The work already had a singing track, so the new one is looked for at the end of the
        // list.
        auto track = std::dynamic_pointer_cast<SingTrack>(work_->GetTracks().last());
        QVERIFY(track);
        QCOMPARE(track->GetAiSingerId(), QStringLiteral("s-two"));
        QCOMPARE(Stack()->count(), steps + 1);
        QCOMPARE(Stack()->text(steps), QStringLiteral("添加轨道"));
        Stack()->undo();
        // The track count is what shows the undo, because QUndoStack::count() still includes
        // undone entries.
        QCOMPARE(work_->GetTrackCount(), tracks);
    }
};

QTEST_MAIN(TestSingerListInWindow)
#include "test_singer_list_in_window.moc"
