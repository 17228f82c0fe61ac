/*
 * Exercises how Work keeps rendering results: a reply of frames, 200 a second, is resampled onto
 * one value per pattern tick and read back with GetParameterValue, where -1 stands for no value.
 * The tests describe the rendered stretch with Span, hand frames to SetBaseParameter (index 0,
 * pitch in Hz) or SetAdditionParameter (index 1), then probe single ticks. ResetParams fits the
 * vectors to the patterns in the work, so it follows every change of pattern geometry here. At 120
 * BPM a second is 960 ticks, which makes a frame 4.8 ticks wide.
 */
#include "util/PitchUtil.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vynoa;

namespace {

// One 2 s pattern at tick 0. The reset comes last in the constructor because it can only size
// vectors for a pattern that is already in the work.
struct Rendered {
    std::shared_ptr<Work> work = std::make_shared<Work>();
    std::shared_ptr<SingTrack> track = std::make_shared<SingTrack>(QString(), QStringLiteral("s"));
    std::shared_ptr<SingPattern> pattern = std::make_shared<SingPattern>(0, 1920);

    Rendered() {
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        work->AddTrack(track);
        track->AddPattern(pattern);
        work->ResetParams();
    }
    // A fragment from `start` to its last syllable at `last` seconds.
    FragmentSpan Span(double start, double last, double lead_in = 0.0) const {
        FragmentSpan span;
        span.pattern_id = pattern->GetPatternId();
        span.pattern_start_tick = pattern->GetRealPos();
        span.pattern_length = pattern->GetRealDur();
        span.start_time = start;
        // Filling ends at `last`, not at end_time: Span(0.0, 1.0) has an end_time of 1.3 s, yet
        // resampledLinearly finds tick 961 unfilled.
        span.end_time = last + 0.3;
        // 0.0 means no lead-in rather than one from the pattern start: spanStopsAtThePatternEnd
        // passes it with a start of 1.5 s, and tick 1439 still reads -1.
        span.lead_in_start = lead_in;
        return span;
    }
    float Power(int tick) const { return work->GetParameterValue(pattern->GetPatternId(), 1, tick); }
};

// 201 frames of one second: value = 100 + frame.
std::vector<float> Ramp() {
    std::vector<float> values;
    for (int i = 0; i <= 200; ++i) {
        values.push_back(100.0f + i);
    }
    return values;
}

}  // namespace

class TestRenderResults : public QObject {
    Q_OBJECT

private slots:
    void resetSizesVectors() {
        Rendered r;
        const PatternID id = r.pattern->GetPatternId();
        // Both ends of the pattern have a value, ticks 0 to 1920, hence the duration plus one.
        // Ticks -1 and 1921 lie just outside and read like unfilled ones.
        QCOMPARE(r.work->GetParameterCount(id, 0), 1921);
        QCOMPARE(r.work->GetParameterCount(id, 1), 1921);
        QCOMPARE(r.Power(0), -1.0f);
        QCOMPARE(r.work->GetParameterValue(id, 2, 0), -1.0f);
        QCOMPARE(r.work->GetParameterValue(id, 1, -1), -1.0f);
        QCOMPARE(r.work->GetParameterValue(id, 1, 1921), -1.0f);
    }

    void resampledLinearly() {
        Rendered r;
        r.work->SetAdditionParameter(r.Span(0.0, 1.0), Ramp());
        QCOMPARE(r.Power(0), 100.0f);
        QCOMPARE(r.Power(480), 200.0f);                         // 0.5 s = frame 100
        // Tick 1 is 1 / 4.8 = 0.2083 of a frame, and the ramp rises by 1 a frame.
        QCOMPARE(r.Power(1), float(0.2083333333 + 100.0));       // between frames 0 and 1
        QCOMPARE(r.Power(960), 300.0f);                         // the last frame
        QCOMPARE(r.Power(961), -1.0f);                          // past the fragment
    }

    void pastTheLastFrameTakesTheLastValue() {
        Rendered r;
        // Three frames reach only to tick 9.6, while the span runs to tick 1440; the ticks between
        // hold the last value instead of staying at -1.
        r.work->SetAdditionParameter(r.Span(0.0, 1.5), std::vector<float>{1.0f, 2.0f, 3.0f});
        QCOMPARE(r.Power(0), 1.0f);
        // Tick 5 is frame 1.04, so it reads 2.04, between the second and third values.
        QCOMPARE(r.Power(5), 1.0f + 5 / 4.8f);
        QCOMPARE(r.Power(1000), 3.0f);
        QCOMPARE(r.Power(1440), 3.0f);
    }

    void leadInTakesTheFirstValue() {
        Rendered r;
        // The fragment starts at tick 960 and its lead-in at tick 480. Ticks 480 to 959 have no
        // frame of their own and repeat frame 0; interpolation begins at 960.
        r.work->SetAdditionParameter(r.Span(1.0, 1.5, 0.5), std::vector<float>{7.0f, 8.0f});
        QCOMPARE(r.Power(479), -1.0f);
        QCOMPARE(r.Power(480), 7.0f);
        QCOMPARE(r.Power(959), 7.0f);
        QCOMPARE(r.Power(961), 7.0f + 0.2083333f);  // between the two frames
        QCOMPARE(r.Power(1000), 8.0f);
    }

    void pitchIsReadAsPitchNumber() {
        Rendered r;
        r.work->SetBaseParameter(r.Span(0.0, 0.1), std::vector<float>{220.0f, 0.0f}, {});
        const PatternID id = r.pattern->GetPatternId();
        // 220 Hz is MIDI key 57, and a key's centre on the pitch line's scale is half a step up.
        QCOMPARE(r.work->GetParameterValue(id, 0, 0), 57.5f);
        QCOMPARE(r.work->GetParameterValue(id, 0, 96), -1.0f);  // 0 Hz: no pitch, never NaN
        QCOMPARE(r.work->GetParameterValue(id, 0, 500), -1.0f);  // unfilled
    }

    // A fragment the way rendering builds it: frame 0 is its leading silence
    // (`start` seconds into the pattern), then notes of keys 60, 61, 62 of
    // 0.5 s each from 0.5 s, with the pitch on the frames of each note. Every
    // note's ticks read its key on the pitch line's scale (key k centred on
    // k + 0.5); the ticks of the silence take no pitch.
    void notesReadAtTheirKeys_data() {
        QTest::addColumn<double>("start");
        QTest::newRow("silence from the pattern start") << 0.0;
        QTest::newRow("silence 0.2 s in") << 0.2;
        QTest::newRow("silence off the frame grid") << 0.2031;
        QTest::newRow("silence before the pattern") << -0.3;
    }
    void notesReadAtTheirKeys() {
        QFETCH(double, start);
        Rendered r;
        constexpr double kFirstNote = 0.5;
        // Enough frames to reach the span's end_time of 2.3 s, plus four: 464 for a start of 0.0,
        // 524 for -0.3. Frames left at 0 Hz are the silence.
        std::vector<float> f0s(static_cast<size_t>(std::lround((kFirstNote + 1.5 + 0.3 - start) * 200)) + 4, 0.0f);
        for (int key = 60; key <= 62; ++key) {
            const double from = kFirstNote + (key - 60) * 0.5 - start;
            // `from` is relative to the fragment, so it may fall between frames. With a start of
            // 0.2031 the first note begins at frame 59.38 and gets frames 60 to 159, exactly 100
            // of them.
            for (auto f = static_cast<size_t>(std::ceil(from * 200)); f < f0s.size() && f < from * 200 + 100; ++f) {
                // MidiToHz takes the pitch line's scale here, so the half step goes in and comes
                // back out unchanged.
                f0s[f] = MidiToHz(key + 0.5);
            }
        }
        r.work->SetBaseParameter(r.Span(start, kFirstNote + 1.5), f0s, {});
        const PatternID id = r.pattern->GetPatternId();
        for (int key = 60; key <= 62; ++key) {
            const int first = 480 + (key - 60) * 480;
            // The 5 ticks left out at each end are just over one frame, the reach over which
            // interpolation mixes a note with its neighbour or with silence.
            for (int tick = first + 5; tick < first + 475; ++tick) {
                QVERIFY2(std::abs(r.work->GetParameterValue(id, 0, tick) - (key + 0.5f)) < 1e-3f,
                         qPrintable(QStringLiteral("tick %1 reads %2").arg(tick).arg(
                             r.work->GetParameterValue(id, 0, tick))));
            }
        }
        // Just inside the silence. A fragment that starts before the pattern is probed from tick
        // 0, as negative ticks have no value.
        QCOMPARE(r.work->GetParameterValue(id, 0, std::max(0, static_cast<int>(start * 960)) + 5), -1.0f);
        QCOMPARE(r.work->GetParameterValue(id, 0, 470), -1.0f);
    }

    void spanStopsAtThePatternEnd() {
        Rendered r;
        // The span asks for ticks 1440 to 4800, but the vector ends at 1920, so the write has to
        // be cut there.
        r.work->SetAdditionParameter(r.Span(1.5, 5.0), std::vector<float>{4.0f});
        QCOMPARE(r.Power(1920), 4.0f);
        r.work->RemoveAdditionParameter(r.Span(1.5, 5.0));
        // Removing writes 0 and does not restore -1; ticks outside the span keep their -1.
        QCOMPARE(r.Power(1920), 0.0f);
        QCOMPARE(r.Power(1439), -1.0f);
    }

    void removeBaseZeroesSpanAndConsonants() {
        Rendered r;
        auto note = std::make_shared<Note>(0, 480, 60);
        r.pattern->AddNote(note);
        r.work->ResetParams();
        FragmentSpan span = r.Span(0.0, 0.5);
        span.syllables = {{0.0, false, note->GetIdentity()}};
        r.work->SetBaseParameter(span, std::vector<float>(101, 440.0f), {-0.05, 0.0, 0.1});
        // The first phone starts 0.05 s ahead of the syllable: 0.05 * 960 = 48 ticks.
        QCOMPARE(r.work->GetConsonantLen(r.pattern->GetIdentity(), note), 48);
        r.work->RemoveBaseParameter(span);
        const PatternID id = r.pattern->GetPatternId();
        QCOMPARE(r.work->GetParameterValue(id, 0, 0), -1.0f);  // 0 Hz reads as no pitch
        QCOMPARE(r.work->GetConsonantLen(r.pattern->GetIdentity(), note), 0);
    }

    void consonantLengths() {
        Rendered r;
        auto a = std::make_shared<Note>(480, 480, 60);
        auto b = std::make_shared<Note>(960, 480, 62);
        r.pattern->AddNote(a);
        r.pattern->AddNote(b);
        r.work->ResetParams();
        FragmentSpan span = r.Span(0.5, 1.0);
        // The rest at 0.8 s belongs to no note but still uses up one phone; without it B would be
        // matched with the wrong phones.
        span.syllables = {{0.5, false, a->GetIdentity()}, {0.8, true, 0}, {1.0, false, b->GetIdentity()}};
        // Phone starts from the fragment start: three for A, one for the rest, three for B.
        const std::vector<double> phones{-0.05, 0.0, 0.1, 0.3, 0.4, 0.5, 0.6};
        r.work->SetBaseParameter(span, std::vector<float>(101, 220.0f), phones);

        auto late = std::make_shared<Note>(1440, 240, 64);  // added after the reply
        r.pattern->AddNote(late);
        // A leftover value, to show that applying overwrites notes without a stored length with 0
        // instead of skipping them.
        late->SetComputedConsonantLen(33);
        r.work->ApplyConsonantLens(r.pattern);
        QCOMPARE(a->GetComputedConsonantLen(), 48);  // 0.5 s - 0.45 s
        QCOMPARE(b->GetComputedConsonantLen(), 96);  // 1.0 s - 0.9 s
        QCOMPARE(late->GetComputedConsonantLen(), 0);

        // A reply with too few phones leaves the remaining notes alone.
        r.work->SetBaseParameter(span, std::vector<float>(101, 220.0f), {0.0});
        QCOMPARE(r.work->GetConsonantLen(r.pattern->GetIdentity(), b), 96);

        // Notes that left the pattern are dropped at the next reset.
        r.pattern->RemoveNote(a);
        r.work->ResetParams();
        QCOMPARE(r.work->GetConsonantLen(r.pattern->GetIdentity(), a), 0);
        QCOMPARE(r.work->GetConsonantLen(r.pattern->GetIdentity(), b), 96);
    }

    void deletedPatternLosesResults() {
        Rendered r;
        const PatternID id = r.pattern->GetPatternId();
        r.work->SetAdditionParameter(r.Span(0.0, 0.5), std::vector<float>{1.0f});
        QVERIFY(r.track->RemovePattern(r.pattern));
        r.work->ResetParams();
        // The reset drops the vectors of a pattern no longer in any track, so even its valid ticks
        // read -1.
        QCOMPARE(r.work->GetParameterCount(id, 0), 0);
        QCOMPARE(r.work->GetParameterCount(id, 1), 0);
        QCOMPARE(r.work->GetParameterValue(id, 1, 0), -1.0f);
    }

    void resizedPatternKeepsValues() {
        Rendered r;
        r.work->SetAdditionParameter(r.Span(0.0, 0.5), std::vector<float>{5.0f});
        r.pattern->set_real_dur(3840);
        // Values are indexed by tick within the pattern, so moving the pattern leaves them in
        // place; only the added ticks, up to 3840, start at -1.
        r.pattern->SetRealPos(960);
        r.work->ResetParams();
        const PatternID id = r.pattern->GetPatternId();
        QCOMPARE(r.work->GetParameterCount(id, 1), 3841);
        QCOMPARE(r.Power(0), 5.0f);
        QCOMPARE(r.Power(3840), -1.0f);
        QVERIFY(r.pattern->IsDirty());  // only the rendering pass takes the flag
        // Shrinking cuts the vectors as well: 100 ticks leave 101 values.
        r.pattern->set_real_dur(100);
        r.work->ResetParams();
        QCOMPARE(r.work->GetParameterCount(id, 0), 101);
    }

    void emptyReplyChangesNothing() {
        Rendered r;
        r.work->SetAdditionParameter(r.Span(0.0, 0.5), {});
        QCOMPARE(r.Power(0), -1.0f);
    }

    // A span whose start time is not a number never indexes the reply.
    void spanWithoutStartChangesNothing() {
        Rendered r;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        r.work->SetAdditionParameter(r.Span(nan, 1.0), std::vector<float>(201, 1.0f));
        r.work->SetBaseParameter(r.Span(nan, 1.0), std::vector<float>(201, 220.0f), {});
        QCOMPARE(r.Power(0), -1.0f);
        QCOMPARE(r.Power(480), -1.0f);
        QCOMPARE(r.work->GetParameterValue(r.pattern->GetPatternId(), 0, 480), -1.0f);
    }
};

QTEST_APPLESS_MAIN(TestRenderResults)
#include "test_render_results.moc"
