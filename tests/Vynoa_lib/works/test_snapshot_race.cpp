// One thread edits a singing pattern the way the editors do (note fields,
// lyrics, vibratos, curves, geometry, singer, engine ids, notes added and
// removed) while others take rendering snapshots and reset the rendering
// results. Every snapshot must hold whole edits only. Built as a normal test
// and, on demand, under ThreadSanitizer (label "tsan", tests/README.md),
// which reports any field read while it is written.

#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QtTest>

#include <glog/logging.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vynoa;

namespace {

constexpr int kNotes = 24;
constexpr int kNoteTicks = 480;
constexpr int kBaseTicks = kNotes * kNoteTicks;

// What a snapshot may hold: values written together stay together.
QString CheckSnapshot(const SingPattern::RenderSnapshot& snapshot) {
    for (int type = 0; type < kCurveCount; ++type) {
        if (snapshot.curves.GetCurve(type).size() != snapshot.real_dur + 1) {
            return QStringLiteral("curve %1 of %2 values for real_dur %3")
                .arg(type)
                .arg(snapshot.curves.GetCurve(type).size())
                .arg(snapshot.real_dur);
        }
    }
    // Each edit writes one value over the whole pitch curve (its first
    // kBaseTicks ticks are always there).
    const QList<float> pitch = snapshot.curves.GetCurve(kCurvePitch).first(kBaseTicks);
    if (pitch.count(pitch.first()) != pitch.size()) {
        return QStringLiteral("pitch curve holds half an edit");
    }
    for (const auto& note : snapshot.notes) {
        const Vibrato& v = *note->GetVibrato();
        const float x = v.GetStartPercent();
        if (v.GetEndPercent() != x || v.GetFreq() != x || v.GetAmp() != x || v.GetPhase() != x ||
            v.GetAttackLen() != x || v.GetAttackVol() != x || v.GetReleaseLen() != x || v.GetReleaseVol() != x) {
            return QStringLiteral("vibrato holds half an edit");
        }
    }
    if (snapshot.pattern_id.audio_track_id != snapshot.pattern_id.audio_pattern_id) {
        return QStringLiteral("engine ids hold half an edit");
    }
    return QString();
}

}  // namespace

class TestSnapshotRace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FLAGS_minloglevel = 2; }  // each reset and resize logs a line

    void snapshotsHoldWholeEdits() {
        auto work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("singer"));
        work->AddTrack(track);
        auto pattern = std::make_shared<SingPattern>(0, kBaseTicks);
        for (int i = 0; i < kNotes; ++i) {
            pattern->AddNote(std::make_shared<Note>(i * kNoteTicks, kNoteTicks, 60));
        }
        track->AddPattern(pattern);

        std::atomic<bool> editing{true};
        std::atomic<int> snapshots{0};
        std::vector<QString> failures(3);
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&, r] {
                while (editing.load()) {
                    if (r == 0) {
                        work->ResetParams();
                    }
                    const QString failure = CheckSnapshot(pattern->TakeRenderSnapshot());
                    if (!failure.isEmpty() && failures[size_t(r)].isEmpty()) {
                        failures[size_t(r)] = failure;
                    }
                    volatile int real_dur = pattern->GetRealDur();
                    (void)real_dur;
                    ++snapshots;
                }
            });
        }

        // The editing thread (the UI thread in the program).
        const QStringList lyrics{QStringLiteral("啦"), QStringLiteral("一二三四五六七八九十")};
        std::shared_ptr<Note> extra;
        for (int k = 1; k <= 400; ++k) {
            const float v = float(k);
            for (int i = 0; i < kNotes; ++i) {
                const auto& note = pattern->GetNote(i);
                note->SetStart(i * kNoteTicks + k % 2);
                note->SetWidth(kNoteTicks - k % 7);
                note->SetKey(40 + k % 40);
                note->SetLyric(lyrics[k % 2]);
                note->SetPronouncing(lyrics[(k + 1) % 2]);
                note->SetUserSpLen(k % 50);
                note->SetUserConsonantLen(k % 30);
                note->SetComputedSpLen(k % 20);
                note->SetComputedConsonantLen(k % 10);
                note->SetStatus(k % 6);
                note->SetSelected(k % 2 == 0);
                note->GetVibrato()->Set(v, v, v, v, v, v, v, v, v);
            }
            pattern->set_real_dur(kBaseTicks + k % 3);
            pattern->SetCurveValues(kCurvePitch, 0,
                                    QList<float>(pattern->GetRealDur() + 1, 40.0f + float(k % 40)));
            pattern->SetPlayPos(k % 5);
            pattern->SetPlayDur(kBaseTicks - k % 5);
            pattern->SetSingerId(QString::number(k));
            PatternID id = pattern->GetPatternId();
            id.audio_track_id = k;
            id.audio_pattern_id = k;
            pattern->SetPatternId(id);
            if (extra) {
                pattern->RemoveNote(extra);
                extra.reset();
            } else {
                extra = std::make_shared<Note>(kBaseTicks, 1, 60);
                pattern->AddNote(extra);
            }
            if (k % 50 == 0) {
                QTRY_VERIFY(snapshots.load() > 0);  // the readers really run alongside
            }
        }
        editing = false;
        for (auto& reader : readers) {
            reader.join();
        }
        for (const QString& failure : failures) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
    }
};

QTEST_GUILESS_MAIN(TestSnapshotRace)
#include "test_snapshot_race.moc"
