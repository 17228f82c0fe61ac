// The edit-operation router: which operation reaches which focused view,
// behind the selection probes and the editing gate.
#include <QSignalSpy>
#include <QtTest>

#include "models/audio/AudioControl.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/VNClipBoard.h"

using namespace vynoa;

namespace {

using Focus = VNClipBoard::FocusType;
using Operate = VNClipBoard::OperateType;

// A probe as a test sets it: -1 none (an empty function), 0 "nothing
// selected", 1 "something selected".
std::function<bool()> Probe(int answer) {
    if (answer < 0) {
        return {};
    }
    return [answer] { return answer == 1; };
}

}  // namespace

class TestClipBoard : public test::ViewTestCase {
    Q_OBJECT

    VNClipBoard* Clip() const { return VNClipBoard::GetInstance(); }

protected:
    void tidyUp() override {
        Clip()->SetTrackSelectionFunc({});
        Clip()->SetPatternSelectionFunc({});
        Clip()->SetNoteSelectionFunc({});
        Clip()->set_focus_type(0);
    }

private slots:
    // First, while no view has installed a probe in this process.
    void probesNeverInstalledAnswerNothingSelected() {
        for (int focus = 0; focus <= 3; ++focus) {
            Clip()->set_focus_type(focus);
            QVERIFY(!Clip()->HasSelection());
            QVERIFY(!Clip()->CanPaste());
            QVERIFY(!Clip()->CanSplit());
        }
        QSignalSpy operate(Clip(), &VNClipBoard::ExcuteOperate);
        Clip()->set_focus_type(3);
        Clip()->Cut();
        Clip()->Split();
        QCOMPARE(operate.count(), 0);
    }

    void slotsAndGates_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("patterns");
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("emitted");  // the operation, -1 for none

        const int none = -1;
        const auto op = [](Operate o) { return int(o); };
        QTest::newRow("cut, track list, tracks selected") << QByteArray("Cut") << 1 << 1 << 0 << 0 << false
                                                           << op(Operate::Cut);
        QTest::newRow("cut, track list, nothing selected") << QByteArray("Cut") << 1 << 0 << 1 << 1 << false << none;
        QTest::newRow("cut during a pass") << QByteArray("Cut") << 1 << 1 << 1 << 1 << true << none;
        QTest::newRow("copy, track view, patterns selected") << QByteArray("Copy") << 2 << 0 << 1 << 0 << false
                                                              << op(Operate::Copy);
        QTest::newRow("copy, track view asks the pattern probe") << QByteArray("Copy") << 2 << 1 << 0 << 1 << false
                                                                  << none;
        QTest::newRow("clone, piano roll, notes selected") << QByteArray("Clone") << 3 << 0 << 0 << 1 << false
                                                            << op(Operate::Clone);
        QTest::newRow("clone, piano roll, probe not installed") << QByteArray("Clone") << 3 << 1 << 1 << -1 << false
                                                                 << none;
        QTest::newRow("delete, piano roll") << QByteArray("Delete") << 3 << 0 << 0 << 1 << false
                                             << op(Operate::Delete);
        QTest::newRow("delete during a pass") << QByteArray("Delete") << 3 << 0 << 0 << 1 << true << none;
        QTest::newRow("delete, no focus") << QByteArray("Delete") << 0 << 1 << 1 << 1 << false << none;
        QTest::newRow("paste, nothing copied") << QByteArray("Paste") << 3 << 1 << 1 << 1 << false << none;
        QTest::newRow("paste, no focus") << QByteArray("Paste") << 0 << 1 << 1 << 1 << false << none;
        QTest::newRow("split, track view") << QByteArray("Split") << 2 << 0 << 1 << 0 << false
                                            << op(Operate::Split);
        QTest::newRow("split, piano roll") << QByteArray("Split") << 3 << 0 << 0 << 1 << false
                                            << op(Operate::Split);
        QTest::newRow("split, track list: tracks do not split") << QByteArray("Split") << 1 << 1 << 1 << 1 << false
                                                                 << none;
        QTest::newRow("split, track view, probe not installed") << QByteArray("Split") << 2 << 1 << -1 << 1 << false
                                                                 << none;
        QTest::newRow("split during a pass") << QByteArray("Split") << 3 << 0 << 0 << 1 << true << none;
        QTest::newRow("select all, no focus") << QByteArray("SelectAll") << 0 << 1 << 1 << 1 << false << none;
        QTest::newRow("select all during a pass") << QByteArray("SelectAll") << 1 << -1 << -1 << -1 << true
                                                   << op(Operate::SelectAll);
        QTest::newRow("deselect during a pass") << QByteArray("DeSelect") << 3 << 0 << 0 << 0 << true
                                                 << op(Operate::DeSelect);
        QTest::newRow("deselect, no focus") << QByteArray("DeSelect") << 0 << 1 << 1 << 1 << false << none;
    }
    void slotsAndGates() {
        QFETCH(QByteArray, slot);
        QFETCH(int, focus);
        QFETCH(int, tracks);
        QFETCH(int, patterns);
        QFETCH(int, notes);
        QFETCH(bool, pass);
        QFETCH(int, emitted);

        Clip()->set_focus_type(focus);
        Clip()->SetTrackSelectionFunc(Probe(tracks));
        Clip()->SetPatternSelectionFunc(Probe(patterns));
        Clip()->SetNoteSelectionFunc(Probe(notes));
        if (pass) {
            test::StartRenderingPass();
        }
        QSignalSpy operate(Clip(), &VNClipBoard::ExcuteOperate);
        QVERIFY(QMetaObject::invokeMethod(Clip(), slot.constData()));
        if (emitted < 0) {
            QCOMPARE(operate.count(), 0);
            return;
        }
        QCOMPARE(operate.count(), 1);
        QCOMPARE(operate.at(0).at(0).value<Focus>(), Focus(focus));
        QCOMPARE(operate.at(0).at(1).value<Operate>(), Operate(emitted));
    }

    void gatesReadThePassFlagAtEachCall() {
        Clip()->set_focus_type(3);
        Clip()->SetNoteSelectionFunc(Probe(1));
        QVERIFY(Clip()->HasSelection());
        QVERIFY(Clip()->CanSplit());
        test::StartRenderingPass();
        QVERIFY(!Clip()->HasSelection());
        QVERIFY(!Clip()->CanSplit());
        test::EndRenderingPass();
        QVERIFY(Clip()->HasSelection());
        QVERIFY(Clip()->CanSplit());
    }

    void focusChangeThenRefresh() {
        QStringList order;
        QList<Focus> focuses;
        auto changed = connect(Clip(), &VNClipBoard::FocusChanged, this, [&](Focus focus) {
            order << QStringLiteral("focus");
            focuses << focus;
        });
        auto refresh = connect(Clip(), &VNClipBoard::RefreshOperateCanUse, this,
                               [&] { order << QStringLiteral("refresh"); });
        Clip()->set_focus_type(2);
        Clip()->set_focus_type(0);
        disconnect(changed);
        disconnect(refresh);
        QCOMPARE(order, (QStringList{"focus", "refresh", "focus", "refresh"}));
        QCOMPARE(focuses, (QList<Focus>{Focus::TrackView, Focus::None}));
        QCOMPARE(Clip()->focus_type(), Focus::None);
    }

    void onlyCopyRefreshesAfterItsOperation() {
        Clip()->set_focus_type(3);
        Clip()->SetNoteSelectionFunc(Probe(1));
        QStringList order;
        auto operate = connect(Clip(), &VNClipBoard::ExcuteOperate, this,
                               [&](Focus, Operate o) { order << QString::number(int(o)); });
        auto refresh = connect(Clip(), &VNClipBoard::RefreshOperateCanUse, this,
                               [&] { order << QStringLiteral("refresh"); });
        Clip()->Copy();
        Clip()->Cut();
        disconnect(operate);
        disconnect(refresh);
        QCOMPARE(order, (QStringList{"1", "refresh", "0"}));
    }
};

QTEST_MAIN(TestClipBoard)
#include "test_clip_board.moc"
