// What a work may hold (WorkLimits): a work at each limit saves and opens
// again; one just past it is not written at all, and the save says which
// limit. The loader and the saver read the same limits, so nothing the
// saver writes is refused when it is opened.

#include "ProjectFixtures.h"

#include "works/bean/Beat.h"
#include "works/bean/Master.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>

using namespace vynoa;
using Breach = WorkLimits::Breach;

namespace {

using Edit = std::function<void(Work&)>;

}  // namespace

Q_DECLARE_METATYPE(WorkLimits::Breach)
Q_DECLARE_METATYPE(Edit)

namespace {

constexpr int kPatternTicks = 1920;

std::shared_ptr<SingTrack> FirstTrack(Work& work) {
    return std::static_pointer_cast<SingTrack>(work.GetTrack(0));
}

std::shared_ptr<SingPattern> FirstPattern(Work& work) {
    return std::static_pointer_cast<SingPattern>(FirstTrack(work)->GetPattern(0));
}

// 120 BPM, 4/4, C major; one singing track with one pattern of one note.
std::shared_ptr<Work> BaseWork() {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    work->SetDuration(7680);
    work->GetMaster().SetVolume(1.0f);
    auto track = std::make_shared<SingTrack>();
    auto pattern = std::make_shared<SingPattern>(0, kPatternTicks);
    pattern->AddNote(std::make_shared<Note>(0, 480, 60));
    track->AddPattern(pattern);
    work->AddTrack(track);
    return work;
}

// `count` more singing patterns on a track of their own, each `ticks` long.
void AddPatterns(Work& work, int count, int ticks) {
    auto track = std::make_shared<SingTrack>();
    for (int i = 0; i < count; ++i) {
        track->AddPattern(std::make_shared<SingPattern>(0, ticks));
    }
    work.AddTrack(track);
}

// Tempo marks up to `count` in all, one per tick after the first.
void AddTempos(Work& work, int count) {
    QList<std::shared_ptr<Tempo>> tempos;
    for (int i = work.GetTempoCount(); i < count; ++i) {
        tempos << std::make_shared<Tempo>(i, 120.0f);
    }
    work.AddTempos(tempos);
}

int PatternCount(const Work& work) {
    int count = 0;
    for (const auto& track : work.GetTracks()) {
        count += std::static_pointer_cast<PatternTrack>(track)->GetPatternCount();
    }
    return count;
}

qint64 CurveTicks(const Work& work) {
    qint64 ticks = 0;
    for (const auto& pattern : work.GetAllSingPatterns()) {
        ticks += pattern->GetRealDur() + 1;
    }
    return ticks;
}

}  // namespace

class TestWorkLimits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void saveAndReopenAtAndPastEachLimit_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Breach>("breach");  // kNone: at the limit, saved and opened again
        const int last_tick = WorkLimits::kMaxTick;
        const int last_bar = WorkLimits::kMaxBar;

        QTest::newRow("tempo 30") << Edit([](Work& w) { w.ModifyTempo(0, 30.0f); }) << Breach::kNone;
        QTest::newRow("tempo 29.99") << Edit([](Work& w) { w.ModifyTempo(0, 29.99f); }) << Breach::kTempo;
        QTest::newRow("tempo 400") << Edit([](Work& w) { w.ModifyTempo(0, 400.0f); }) << Breach::kNone;
        QTest::newRow("tempo 400.01") << Edit([](Work& w) { w.ModifyTempo(0, 400.01f); }) << Breach::kTempo;
        QTest::newRow("tempo mark at the last tick")
            << Edit([=](Work& w) { w.AddTempo(last_tick, 90.0f); }) << Breach::kNone;
        QTest::newRow("tempo mark past the last tick")
            << Edit([=](Work& w) { w.AddTempo(last_tick + 1, 90.0f); }) << Breach::kLength;
        QTest::newRow("most tempo marks")
            << Edit([](Work& w) { AddTempos(w, WorkLimits::kMaxTempoMarks); }) << Breach::kNone;
        QTest::newRow("one tempo mark too many")
            << Edit([](Work& w) { AddTempos(w, WorkLimits::kMaxTempoMarks + 1); }) << Breach::kTempoMarks;

        QTest::newRow("time signature 32/16 at the last bar")
            << Edit([=](Work& w) { w.AddBeat(last_bar, 32, 16); }) << Breach::kNone;
        QTest::newRow("time signature past the last bar")
            << Edit([=](Work& w) { w.AddBeat(last_bar + 1, 3, 4); }) << Breach::kMarkBar;
        QTest::newRow("numerator 33") << Edit([](Work& w) { w.ModifyBeat(0, 33, 4); }) << Breach::kTimeSignature;
        QTest::newRow("denominator 3") << Edit([](Work& w) { w.ModifyBeat(0, 4, 3); }) << Breach::kTimeSignature;
        QTest::newRow("denominator 32") << Edit([](Work& w) { w.ModifyBeat(0, 4, 32); }) << Breach::kTimeSignature;
        QTest::newRow("key at the last bar") << Edit([=](Work& w) { w.AddTone(last_bar, QStringLiteral("D大调")); })
                                             << Breach::kNone;
        QTest::newRow("key past the last bar")
            << Edit([=](Work& w) { w.AddTone(last_bar + 1, QStringLiteral("D大调")); }) << Breach::kMarkBar;

        QTest::newRow("pattern ending at the last tick")
            << Edit([=](Work& w) { FirstPattern(w)->SetRealPos(last_tick - kPatternTicks); }) << Breach::kNone;
        QTest::newRow("pattern starting past the last tick")
            << Edit([=](Work& w) { FirstPattern(w)->SetRealPos(last_tick + 1); }) << Breach::kLength;
        QTest::newRow("note at the last tick")
            << Edit([=](Work& w) { FirstPattern(w)->AddNote(std::make_shared<Note>(last_tick, 480, 60)); })
            << Breach::kNone;
        QTest::newRow("note past the last tick")
            << Edit([=](Work& w) { FirstPattern(w)->AddNote(std::make_shared<Note>(last_tick + 1, 480, 60)); })
            << Breach::kLength;
        // The song's length and loop are set by the views outside any edit:
        // they are written clamped.
        QTest::newRow("song length and loop past the last tick") << Edit([=](Work& w) {
            w.SetDuration(std::numeric_limits<int>::max());
            w.SetLoopEnd(last_tick + 1);
        }) << Breach::kNone;

        // Once a limit of 2^22 ticks for one pattern: now one pattern may
        // take all the curve ticks of the work.
        QTest::newRow("one pattern of every curve tick") << Edit([](Work& w) {
            FirstTrack(w)->RemovePattern(FirstPattern(w));
            AddPatterns(w, 1, WorkLimits::kMaxPatternTicks);
        }) << Breach::kNone;
        QTest::newRow("one pattern a tick longer") << Edit([](Work& w) {
            FirstTrack(w)->RemovePattern(FirstPattern(w));
            AddPatterns(w, 1, WorkLimits::kMaxPatternTicks + 1);
        }) << Breach::kCurveTicks;
        // Once a limit of 2^24 curve ticks for the work.
        QTest::newRow("patterns of every curve tick together") << Edit([](Work& w) {
            AddPatterns(w, 1, WorkLimits::kMaxCurveTicks - (kPatternTicks + 1) - 1);
        }) << Breach::kNone;
        QTest::newRow("patterns a curve tick longer together") << Edit([](Work& w) {
            AddPatterns(w, 1, WorkLimits::kMaxCurveTicks - (kPatternTicks + 1));
        }) << Breach::kCurveTicks;
        QTest::newRow("most patterns") << Edit([](Work& w) { AddPatterns(w, WorkLimits::kMaxPatterns - 1, 0); })
                                       << Breach::kNone;
        QTest::newRow("one pattern too many") << Edit([](Work& w) { AddPatterns(w, WorkLimits::kMaxPatterns, 0); })
                                              << Breach::kPatterns;

        QTest::newRow("track volume NaN")
            << Edit([](Work& w) { FirstTrack(w)->SetVolume(std::numeric_limits<float>::quiet_NaN()); })
            << Breach::kValue;
        QTest::newRow("master volume infinite")
            << Edit([](Work& w) { w.GetMaster().SetVolume(std::numeric_limits<float>::infinity()); })
            << Breach::kValue;
        // An infinite curve value is saved as a tick nobody edited.
        QTest::newRow("infinite pitch value")
            << Edit([](Work& w) {
                   FirstPattern(w)->GetCurveList(kCurvePitch)[10] = std::numeric_limits<float>::infinity();
               })
            << Breach::kNone;
    }
    void saveAndReopenAtAndPastEachLimit() {
        QFETCH(Edit, edit);
        QFETCH(Breach, breach);

        const std::shared_ptr<Work> work = BaseWork();
        edit(*work);
        QCOMPARE(WorkLimits::CheckWhole(*work), breach);

        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString path = dir_.filePath(name + QStringLiteral(".vynp3"));
        ProjectFileManager files;
        Breach reported = Breach::kTempo;
        const bool saved = files.SaveProjectFile(work, path, &reported);
        QCOMPARE(reported, breach);
        if (breach != Breach::kNone) {
            QVERIFY(!saved);
            QVERIFY(!QFile::exists(path));  // nothing written, not even a part
            QVERIFY(files.SerializeProject(work, path).isEmpty());
            QVERIFY(!WorkLimits::Text(breach).isEmpty());
            return;
        }
        QVERIFY(saved);
        WorksParseError error(-1);
        const std::shared_ptr<Work> opened = files.LoadProjectFile(path, &error);
        QCOMPARE(error.GetCode(), 0);
        QVERIFY(opened);
        QCOMPARE(opened->TakeLoadNotice(), QString());
        QCOMPARE(WorkLimits::CheckWhole(*opened), Breach::kNone);
        QCOMPARE(opened->GetTempoCount(), work->GetTempoCount());
        QCOMPARE(opened->GetBeatCount(), work->GetBeatCount());
        QCOMPARE(opened->GetToneCount(), work->GetToneCount());
        QCOMPARE(PatternCount(*opened), PatternCount(*work));
        QCOMPARE(CurveTicks(*opened), CurveTicks(*work));
        QVERIFY(WorkLimits::IsTick(opened->GetDuration()) && WorkLimits::IsTick(opened->GetLoopEnd()));
    }

    // A failed check leaves the file saved before as it was.
    void refusedSaveKeepsThePreviousFile() {
        const QString path = dir_.filePath(QStringLiteral("kept.vynp3"));
        const std::shared_ptr<Work> work = BaseWork();
        ProjectFileManager files;
        QVERIFY(files.SaveProjectFile(work, path));
        const QByteArray before = test::ReadBytes(path);
        work->ModifyBeat(0, 33, 4);
        QVERIFY(!files.SaveProjectFile(work, path));
        QCOMPARE(test::ReadBytes(path), before);
    }

    // The marks of a work (Check) are read without a note: the editor runs
    // it after each edit. A note past the last tick is found by the whole
    // check a save runs.
    void checkLeavesNotesToTheSave() {
        const std::shared_ptr<Work> work = BaseWork();
        FirstPattern(*work)->AddNote(std::make_shared<Note>(WorkLimits::kMaxTick + 1, 480, 60));
        QCOMPARE(WorkLimits::Check(*work), Breach::kNone);
        QCOMPARE(WorkLimits::CheckWhole(*work), Breach::kLength);
    }
};

QTEST_GUILESS_MAIN(TestWorkLimits)
#include "test_work_limits.moc"
