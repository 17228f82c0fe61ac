// The view-test support itself: a fixture work becomes the works centre's
// current work and is closed with its fixture; modal boxes are answered; the
// fixture's reset ends what a test left of the process state.
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "models/audio/AudioControl.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/MenuEditObj.h"
#include "view/common/VnToast.h"
#include "view/piano/EditWordManager.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

class TestViewTestSupport : public test::ViewTestCase {
    Q_OBJECT
private slots:
    // A toast on screen and one waiting, and a rendering pass holding the
    // editing gate closed: the reset closes both toasts and opens the gate.
    void resetProcessStateEndsWhatATestLeft() {
        VnToast::GetInstance()->ShowToast(VnToast::kInfo, QStringLiteral("第一条"));
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("第二条"));
        test::StartRenderingPass();
        QCOMPARE(test::ShownToast(), QStringLiteral("第一条"));
        QVERIFY(!AudioControl::GetInstance()->IsPassFinished());

        test::ResetProcessState();
        QVERIFY(test::ShownToast().isEmpty());
        QVERIFY(AudioControl::GetInstance()->IsPassFinished());
    }

    // A test chose other tools, focused and filled the clipboard and left the
    // lyric edit mode on: the reset gives back the palette's starting tools,
    // a clipboard without focus, content or saved contents, and ends the edit
    // mode.
    void resetProcessStateRestoresToolsClipboardAndLyricMode() {
        MenuEditObj* palette = MenuEditObj::GetInstance();
        palette->SetTool(MenuEditObj::kGeneralKind, kToolMute);
        palette->SetTool(MenuEditObj::kNoteKind, kToolCut);
        palette->SetTool(MenuEditObj::kPitchKind, kToolVibrato);
        palette->SetTool(MenuEditObj::kParamsKind, kToolFader);
        VNClipBoard* clipboard = VNClipBoard::GetInstance();
        const std::shared_ptr<Work> work = test::MakeBlankWork();
        const std::shared_ptr<SingTrack> track = test::AddSingTrack(*work, QStringLiteral("#EC8E59"), {{0, 1920}});
        clipboard->CopyTracks({track});
        clipboard->PushContent();
        clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackView));
        EditWordManager* words = EditWordManager::GetInstance();
        words->SetEditMode(true);
        QSignalSpy mode(words, &EditWordManager::EditModeChanged);

        test::ResetProcessState();
        QCOMPARE(palette->GetTool(MenuEditObj::kGeneralKind), int(kToolPointer));
        QCOMPARE(palette->GetTool(MenuEditObj::kNoteKind), int(kToolPointer));
        QCOMPARE(palette->GetTool(MenuEditObj::kPitchKind), int(kToolPen));
        QCOMPARE(palette->GetTool(MenuEditObj::kParamsKind), int(kToolPen));
        QCOMPARE(clipboard->focus_type(), VNClipBoard::FocusType::None);
        QCOMPARE(clipboard->content_type(), 0);
        QCOMPARE(clipboard->ContentStackSize(), 0);
        QVERIFY(!words->IsEditMode());
        QCOMPARE(mode.count(), 1);
    }

    void fixtureBecomesTheCurrentWork() {
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        auto built = test::MakeBlankWork(9600);
        test::AddSingTrack(*built, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 960}});
        test::AddSingTrack(*built, QStringLiteral("#3A7BFF"));
        {
            test::FixtureWork fixture;
            const std::shared_ptr<Work> work = fixture.Open(built);
            QVERIFY2(work, qPrintable(fixture.Error()));
            QCOMPARE(centre->GetCurrentWork(), work);
            QCOMPARE(centre->GetCurrentWorkId(), fixture.GetWorkId());
            QVERIFY(work != built);  // parsed from the saved file
            QCOMPARE(work->GetDuration(), 9600);
            QCOMPARE(work->GetTrackCount(), 2);
            QCOMPARE(work->GetTrack(0)->GetColor(), QStringLiteral("#EC8E59"));
            QCOMPARE(work->GetTrack(1)->GetColor(), QStringLiteral("#3A7BFF"));
            const auto first = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
            QVERIFY(first);
            QCOMPARE(first->GetPatternCount(), 2);
            // Opened as a new work: no project file of its own.
            QVERIFY(centre->IsNewWork(fixture.GetWorkId()));

            // A second open replaces the first, as in the program.
            const std::shared_ptr<Work> second = fixture.Open(test::MakeBlankWork(4800));
            QVERIFY2(second, qPrintable(fixture.Error()));
            QCOMPARE(centre->GetCurrentWork(), second);
            QCOMPARE(second->GetTrackCount(), 0);
        }
        // Closed with its fixture.
        QVERIFY(!centre->GetCurrentWork());
    }

    void fixtureReportsAFolderItCannotUse() {
        test::FixtureWork fixture(QStringLiteral("/nonexistent/vynoa-fixture"));
        QVERIFY(!fixture.Open(test::MakeBlankWork()));
        QVERIFY(!fixture.Error().isEmpty());
        QVERIFY(!UserWorkCenter::GetInstance()->GetCurrentWork());
    }

    void answersMessageBox_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }
    void answersMessageBox() {
        QFETCH(int, button);
        test::ModalAnswerer answer(test::ModalAnswerer::ClickButton(QMessageBox::StandardButton(button)));
        const int result = QMessageBox::question(nullptr, QStringLiteral("提示"), QStringLiteral("是否保存？"),
                                                 QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(result, button);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QStringLiteral("提示"));
        QCOMPARE(answer.Text(), QStringLiteral("是否保存？"));
        QCOMPARE(answer.ClassName(), QStringLiteral("QMessageBox"));
    }

    void answersByButtonTextAndDialogResult() {
        {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("错误信息"), QStringLiteral("text"));
            box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            test::ModalAnswerer answer(test::ModalAnswerer::ClickButtonWithText(QStringLiteral("取消")));
            box.exec();
            QVERIFY(answer.Answered());
            QCOMPARE(box.clickedButton(), cancel);
        }
        {
            QDialog dialog;
            test::ModalAnswerer answer(test::ModalAnswerer::Finish(QDialog::Accepted));
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            QVERIFY(answer.Answered());
        }
    }

    void waitsForABoxOpenedLater() {
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(QDialog::Rejected));
        int result = -1;
        QTimer::singleShot(50, this, [&result] {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("later"));
            result = dialog.exec();
        });
        QVERIFY(answer.WaitAnswered());
        QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Rejected), test::kViewWaitMs);
        QCOMPARE(answer.Title(), QStringLiteral("later"));
    }

    // A modal overlay shown over the box (as the busy overlay may be) is
    // passed over when a class is asked for.
    void answersOnlyTheClassAskedFor() {
        QDialog overlay;
        overlay.setModal(true);
        QTimer::singleShot(0, &overlay, [&overlay] { overlay.show(); });
        test::ModalAnswerer answer(test::ModalAnswerer::ClickButton(QMessageBox::No), test::kViewWaitMs,
                                   "QMessageBox");
        const int result = QMessageBox::question(nullptr, QStringLiteral("提示"), QStringLiteral("是否保存？"),
                                                 QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(result, int(QMessageBox::No));
        QVERIFY(overlay.isVisible());
        QCOMPARE(answer.ClassName(), QStringLiteral("QMessageBox"));
    }

    void givesUpWithoutABox() {
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(QDialog::Accepted), 100);
        QVERIFY(!answer.WaitAnswered(300));
        QVERIFY(!answer.Answered());
    }
};

QTEST_MAIN(TestViewTestSupport)
#include "test_view_test_support.moc"
