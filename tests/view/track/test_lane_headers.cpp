// The song lanes' headers in row 0 of the track header column, over a shown
// track view with a fixture work of two singing tracks: the band's height
// rule, the band opened and closed with the header column's band button
// (animated: the tracks top, row 0 and the headers move together), the lane
// menu (answered as a modal menu) showing and hiding single lanes, and the
// add buttons, whose lanes add a mark at the play position. The engine runs on the null device.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <array>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/VNMenu.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/TrackTestBase.h"
#include "view/track/ControlArea.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"

using namespace vynoa;

namespace {

constexpr char kGroup[] = "preferences";
// Longer than an animation (150 ms).
constexpr int kAnimationWaitMs = 200;
const std::array<QString, kLaneCount> kEntries = {QStringLiteral(" 曲速"), QStringLiteral(" 拍号"),
                                                               QStringLiteral(" 调号")};

ModelProvider* Settings() {
    return ModelProvider::GetInstance();
}

void SetLanes(bool tempo, bool beat, bool tone) {
    const std::array<bool, kLaneCount> shown = {tempo, beat, tone};
    for (int lane = 0; lane < kLaneCount; ++lane) {
        Settings()->SetValue(kGroup, LaneKey(static_cast<SongLane>(lane)), shown[lane]);
    }
}

QList<bool> LaneSettings() {
    QList<bool> shown;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        shown << Settings()->GetBoolValue(kGroup, LaneKey(static_cast<SongLane>(lane)), true);
    }
    return shown;
}

// What the lane menu showed when it was answered.
struct SeenMenu {
    QStringList checked;
    int width = 0;
    int kind = -1;
};

}  // namespace

class TestLaneHeaders : public test::TrackTestBase {
    Q_OBJECT

    QTemporaryDir settings_dir;

    TrackSingerList* List() const { return area->GetSingerWidget()->List(); }
    ControlArea* Lanes() const { return qobject_cast<ControlArea*>(List()->LaneHeader()); }
    QWidget* Row(int lane) const { return Lanes()->Row(static_cast<SongLane>(lane)); }
    QPushButton* BandButton() const {
        return area->GetSingerWidget()->findChild<QPushButton*>(QStringLiteral("control_area_btn"));
    }
    int Top() const { return static_cast<int>(state->GetYAxis()->tracks_top()); }
    int RowZero() const { return List()->item(0)->sizeHint().height(); }

    // Every change of the tracks top while it lives, with row 0's height and
    // the lane headers' height at that moment.
    struct TopTrace {
        ~TopTrace() { QObject::disconnect(connection); }
        QList<int> tops;
        QList<int> row_zero;
        QList<int> headers;
        QMetaObject::Connection connection;
    };
    std::unique_ptr<TopTrace> TraceTop() {
        auto trace = std::make_unique<TopTrace>();
        TopTrace* raw = trace.get();
        trace->connection = connect(state->GetYAxis(), &TrackScaleYAxis::TrackHeightChanged, this, [this, raw] {
            raw->tops << Top();
            raw->row_zero << RowZero();
            raw->headers << List()->LaneHeader()->height();
        });
        return trace;
    }
    // A move from `from` to `to`: it takes steps (its first lies between
    // the two ends), never turns back, ends at `to`, and row 0 and the
    // headers are as high as the tracks top at every step.
    static void CheckMove(const TopTrace& trace, int from, int to) {
        QVERIFY(trace.tops.size() >= 2);
        QVERIFY2(qAbs(trace.tops.first() - from) < qAbs(to - from), qPrintable(QString::number(trace.tops.first())));
        QCOMPARE(trace.tops.last(), to);
        for (int step = 1; step < trace.tops.size(); ++step) {
            QVERIFY2(to >= from ? trace.tops[step] >= trace.tops[step - 1] : trace.tops[step] <= trace.tops[step - 1],
                     qPrintable(QString::number(trace.tops[step])));
        }
        QCOMPARE(trace.row_zero, trace.tops);
        QCOMPARE(trace.headers, trace.tops);
    }

    // Stores the lane settings and rebuilds the rows, whose headers take
    // their heights from the settings when they are made.
    void RebuildWithLanes(const QList<bool>& shown) {
        SetLanes(shown[0], shown[1], shown[2]);
        List()->SyncTracks();
        QVERIFY(Lanes());
    }

    // Opens the band with the band button and waits for the move.
    void OpenBand() {
        QVERIFY(!BandButton()->isChecked());
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), ControlAreaHeight(false));
    }

    // A right click on a lane's caption (the release reaches the headers
    // through the row) answered with `entry` of the lane menu.
    SeenMenu ChooseFromLaneMenu(int lane, const QString& entry) {
        auto seen = std::make_shared<SeenMenu>();
        test::ModalAnswerer answer(
            [seen, entry](QWidget* modal) {
                if (auto* menu = qobject_cast<QMenu*>(modal)) {
                    for (QAction* action : menu->actions()) {
                        if (action->isCheckable() && action->isChecked()) {
                            seen->checked << action->text();
                        }
                    }
                    seen->width = menu->width();
                    seen->kind = menu->styleSheet() == VNMenu::StyleFor(VNMenu::kCheckable) ? VNMenu::kCheckable : -1;
                }
                test::ModalAnswerer::ChooseEntry(entry)(modal);
            },
            test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Row(lane)->findChild<QLabel*>(QStringLiteral("label")), Qt::RightButton);
        if (!answer.Answered()) {
            qWarning("the lane menu did not open");
        }
        return *seen;
    }

    std::shared_ptr<Work> TwoTracks() const {
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{1920, 1920}});
        return blank;
    }

protected:
    void tidyUp() override {
        CloseTrackRig();
        Settings()->SetValue(kGroup, kControlAreaOpenKey, false);
        SetLanes(true, true, true);
    }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir.path())});
        StartTrackCase();
    }

    void init() {
        Settings()->SetValue(kGroup, kControlAreaOpenKey, false);
        SetLanes(true, true, true);
        OpenTrackRig({1200, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(OpenTrackWork(TwoTracks()));
        QVERIFY(Lanes());
    }

    // ---- The band's height ----

    void bandHeight_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("height");
        const QList<bool> all = {true, true, true};
        const QList<bool> none = {false, false, false};
        QTest::newRow("closed") << false << all << false << 0;
        QTest::newRow("closed, no lane") << false << none << false << 0;
        QTest::newRow("closed, forced") << false << all << true << 98;
        QTest::newRow("open") << true << all << false << 98;
        QTest::newRow("open, forced") << true << all << true << 98;
        QTest::newRow("open, beat hidden") << true << QList<bool>{true, false, true} << false << 66;
        QTest::newRow("open, key only") << true << QList<bool>{false, false, true} << false << 34;
        QTest::newRow("open, no lane") << true << none << false << 2;
        QTest::newRow("closed, forced, no lane") << false << none << true << 2;
    }
    void bandHeight() {
        QFETCH(bool, open);
        QFETCH(QList<bool>, shown);
        QFETCH(bool, force);
        QFETCH(int, height);
        Settings()->SetValue(kGroup, kControlAreaOpenKey, open);
        SetLanes(shown[0], shown[1], shown[2]);
        QCOMPARE(ControlAreaHeight(force), height);
    }

    // A work opened with the band open starts with it at once: the tracks
    // top, row 0 and the headers, and each row as its lane's setting says.
    void openedWorkStartsWithTheStoredBand_data() {
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<int>("height");
        QTest::newRow("all lanes") << QList<bool>{true, true, true} << 98;
        QTest::newRow("beat hidden") << QList<bool>{true, false, true} << 66;
    }
    void openedWorkStartsWithTheStoredBand() {
        QFETCH(QList<bool>, shown);
        QFETCH(int, height);
        Settings()->SetValue(kGroup, kControlAreaOpenKey, true);
        SetLanes(shown[0], shown[1], shown[2]);
        QVERIFY(OpenTrackWork(TwoTracks()));
        QCOMPARE(Top(), height);
        QCOMPARE(RowZero(), height);
        QCOMPARE(Lanes()->height(), height);
        for (int lane = 0; lane < kLaneCount; ++lane) {
            QCOMPARE(Row(lane)->height(), shown[lane] ? kLaneHeight : 0);
        }
        QTRY_COMPARE(List()->HeadAt(0)->geometry().top(), height);
        QCOMPARE(Lanes()->sizeHint(), QSize(Lanes()->width(), 96));
    }

    // ---- Opening and closing ----

    void bandButtonAnimatesTheBand_data() {
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<int>("height");
        QTest::newRow("all lanes") << QList<bool>{true, true, true} << 98;
        QTest::newRow("two lanes") << QList<bool>{true, true, false} << 66;
    }
    void bandButtonAnimatesTheBand() {
        QFETCH(QList<bool>, shown);
        QFETCH(int, height);
        RebuildWithLanes(shown);
        QCOMPARE(Top(), 0);
        QCOMPARE(RowZero(), 0);

        auto opening = TraceTop();
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        // Moving, not there yet.
        QVERIFY(Top() < height);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), height);
        disconnect(opening->connection);
        CheckMove(*opening, 0, height);
        QTRY_COMPARE(List()->HeadAt(0)->geometry().top(), height);
        // The headers lie where their lanes are: one below the other from
        // the band's top.
        int y = 0;
        for (int lane = 0; lane < kLaneCount; ++lane) {
            QCOMPARE(Row(lane)->y(), y);
            y += Row(lane)->height();
        }

        auto closing = TraceTop();
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        QVERIFY(Top() > 0);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 0);
        disconnect(closing->connection);
        CheckMove(*closing, height, 0);
        QTRY_COMPARE(List()->HeadAt(0)->geometry().top(), 0);
    }

    // The lanes' own request (hiding the last lane) and the menu bar's lanes
    // entry click the band button as the user would.
    void requestsClickTheBandButton() {
        emit state->SnClickControlAreaButton();
        QVERIFY(BandButton()->isChecked());
        QVERIFY(Settings()->GetBoolValue(kGroup, kControlAreaOpenKey, false));
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 98);
        emit state->SnClickControlAreaButton();
        QVERIFY(!BandButton()->isChecked());
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 0);

        QSignalSpy clicks(state, &TrackState::SnClickControlAreaButton);
        emit TrackModuleService::GetInstance()->SnRefreshControlAreaTrack();
        QCOMPARE(clicks.count(), 1);
        QVERIFY(BandButton()->isChecked());
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 98);
        emit TrackModuleService::GetInstance()->SnRefreshControlAreaTrack();
        QCOMPARE(clicks.count(), 2);
        QVERIFY(!BandButton()->isChecked());
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 0);
    }

    // The rows rebuilt while the band moves (another work opened): the move
    // ends where it was going and the new headers take over.
    void rowsRebuiltWhileTheBandMoves() {
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        QVERIFY(Top() < 98);
        emit state->SnSyncTracksToSingerList();
        QCOMPARE(Top(), 98);
        QTest::qWait(kAnimationWaitMs);
        QCOMPARE(Top(), 98);
        QCOMPARE(RowZero(), 98);
        QCOMPARE(Lanes()->height(), 98);
        // Only the new headers follow the band button.
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 0);
        QCOMPARE(RowZero(), 0);
    }

    // ---- The lane menu ----

    void laneMenu_data() {
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QList<bool>>("after");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("closes");
        const QList<bool> all = {true, true, true};
        QTest::newRow("hide tempo") << all << 0 << 0 << QList<bool>{false, true, true} << 66 << false;
        QTest::newRow("hide beat") << all << 1 << 1 << QList<bool>{true, false, true} << 66 << false;
        QTest::newRow("hide key") << all << 2 << 2 << QList<bool>{true, true, false} << 66 << false;
        QTest::newRow("hide one of two") << QList<bool>{true, false, true} << 2 << 0 << QList<bool>{false, false, true}
                                         << 34 << false;
        QTest::newRow("show beat") << QList<bool>{true, false, true} << 0 << 1 << all << 98 << false;
        QTest::newRow("show beat beside the only lane")
            << QList<bool>{false, false, true} << 2 << 1 << QList<bool>{false, true, true} << 66 << false;
        QTest::newRow("hide the only lane") << QList<bool>{false, true, false} << 1 << 1
                                            << QList<bool>{false, true, false} << 0 << true;
    }
    void laneMenu() {
        QFETCH(QList<bool>, before);
        QFETCH(int, lane);
        QFETCH(int, entry);
        QFETCH(QList<bool>, after);
        QFETCH(int, top);
        QFETCH(bool, closes);
        RebuildWithLanes(before);
        OpenBand();
        QSignalSpy changed(state, &TrackState::SnControlAreaTypeChanged);
        QSignalSpy clicks(state, &TrackState::SnClickControlAreaButton);
        QSignalSpy opened(state, &TrackState::SnOpenControlArea);
        auto trace = TraceTop();
        const int from = Top();

        const SeenMenu seen = ChooseFromLaneMenu(lane, kEntries[entry]);
        QStringList checked;
        for (int shown = 0; shown < kLaneCount; ++shown) {
            if (before[shown]) {
                checked << kEntries[shown];
            }
        }
        QCOMPARE(seen.checked, checked);
        QCOMPARE(seen.width, 65);
        QCOMPARE(seen.kind, int(VNMenu::kCheckable));

        QCOMPARE(LaneSettings(), after);
        QCOMPARE(clicks.count(), closes ? 1 : 0);
        QCOMPARE(changed.count(), closes ? 0 : 1);
        QCOMPARE(BandButton()->isChecked(), !closes);
        QCOMPARE(opened.count(), closes ? 1 : 0);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), top);
        disconnect(trace->connection);
        CheckMove(*trace, from, top);
        if (!closes) {
            QCOMPARE(Row(entry)->height(), after[entry] ? kLaneHeight : 0);
            QCOMPARE(ControlAreaHeight(false), top);
            return;
        }
        // The lane comes back with the band.
        QTest::mouseClick(BandButton(), Qt::LeftButton);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 34);
        QCOMPARE(Row(entry)->height(), kLaneHeight);
    }

    // A hidden row shrinks over the move and a shown one grows; the band
    // follows row by row.
    void hidingALaneAnimatesItsRow() {
        OpenBand();
        QWidget* beat = Row(kBeatLane);
        auto heights = std::make_shared<QList<int>>();
        connect(state->GetYAxis(), &TrackScaleYAxis::TrackHeightChanged, beat,
                [heights, beat] { *heights << beat->height(); });
        ChooseFromLaneMenu(kBeatLane, kEntries[kBeatLane]);
        QVERIFY(beat->height() > 0);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(beat->height(), 0);
        QVERIFY(!heights->isEmpty());
        for (int step = 1; step < heights->size(); ++step) {
            QVERIFY(heights->at(step) <= heights->at(step - 1));
        }
        // The key row moved up to the second lane; the tempo row stayed.
        QCOMPARE(Row(kTempoLane)->y(), 0);
        QTRY_COMPARE(Row(kToneLane)->y(), kLaneHeight);
        disconnect(state->GetYAxis(), nullptr, beat, nullptr);

        ChooseFromLaneMenu(kToneLane, kEntries[kBeatLane]);
        QVERIFY(beat->height() < kLaneHeight);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(beat->height(), kLaneHeight);
        QTRY_COMPARE(Top(), 98);
    }

    // Two lanes hidden one right after the other, the first move still
    // running: the band ends two lanes lower, not where the first move
    // would have left it.
    void quickChangesEndAtTheBandHeight() {
        OpenBand();
        ChooseFromLaneMenu(kToneLane, kEntries[kTempoLane]);
        ChooseFromLaneMenu(kToneLane, kEntries[kBeatLane]);
        QTest::qWait(kAnimationWaitMs);
        QTRY_COMPARE(Top(), 34);
        QCOMPARE(ControlAreaHeight(false), 34);
        QCOMPARE(RowZero(), 34);
    }

    void otherButtonsOpenNoMenu() {
        OpenBand();
        QSignalSpy changed(state, &TrackState::SnControlAreaTypeChanged);
        QTest::mouseClick(Row(kTempoLane)->findChild<QLabel*>(QStringLiteral("label")), Qt::LeftButton);
        QTest::mouseClick(Row(kTempoLane)->findChild<QLabel*>(QStringLiteral("label")), Qt::MiddleButton);
        QTest::qWait(100);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Top(), 98);
    }

    // ---- The add buttons ----

    void addButtonsAskForTheirMark_data() {
        QTest::addColumn<int>("lane");
        QTest::addColumn<QString>("caption");
        QTest::newRow("tempo") << int(kTempoLane) << QStringLiteral("曲速");
        QTest::newRow("time signature") << int(kBeatLane) << QStringLiteral("拍号");
        QTest::newRow("key") << int(kToneLane) << QStringLiteral("调号");
    }
    void addButtonsAskForTheirMark() {
        QFETCH(int, lane);
        QFETCH(QString, caption);
        OpenBand();
        QCOMPARE(Row(lane)->findChild<QLabel*>(QStringLiteral("label"))->text(), caption);
        QSignalSpy tempo(state, &TrackState::SnInsertTempo);
        QSignalSpy beat(state, &TrackState::SnInsertBeat);
        QSignalSpy tone(state, &TrackState::SnInsertTone);
        auto* add = Row(lane)->findChild<QPushButton*>(QStringLiteral("add_btn"));
        QVERIFY(add);
        QVERIFY(add->isVisible());
        const auto marks = [&] {
            return lane == kTempoLane  ? work->GetTempoCount()
                   : lane == kBeatLane ? work->GetBeatCount()
                                                    : work->GetToneCount();
        };
        const int marks_before = marks();
        constexpr int kPlayTick = 9600;  // on a beat and on the start of bar 3
        AudioControl::GetInstance()->SeekByTick(kPlayTick);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(QList<int>({int(tempo.count()), int(beat.count()), int(tone.count())}),
                 QList<int>({lane == kTempoLane ? 1 : 0, lane == kBeatLane ? 1 : 0,
                             lane == kToneLane ? 1 : 0}));
        QCOMPARE(Top(), 98);
        // The lane below the header adds its mark at the play position, as
        // one step.
        QCOMPARE(marks(), marks_before + 1);
        QCOMPARE(stack->count(), 1);
        const int last = marks() - 1;
        const int place = lane == kTempoLane  ? work->GetTempo(last)->GetTick()
                          : lane == kBeatLane ? work->GetBeat(last)->GetBar()
                                                           : work->GetTone(last)->GetBar();
        QCOMPARE(place, lane == kTempoLane ? kPlayTick : work->TickToBar(kPlayTick));
    }
};

QTEST_MAIN(TestLaneHeaders)
#include "test_lane_headers.moc"
