/*
 * Checks the data rules of notes, their vibrato and the per-frame curve lists. Qt Test runs the
 * private slots one by one, and a slot such as segments() is run once for each row that
 * segments_data() adds. The slots share no state, since each builds its own notes and containers,
 * so they can be reordered or run alone. The note tests cover defaults, effective lengths,
 * continuation marks and copying, while the curve tests cover clipping, resizing and the sharing
 * of unedited values, where -1.0f marks a frame nobody edited.
 */
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"

#include <QtTest>

#include <algorithm>

using namespace vynoa;

class TestNotesCurves : public QObject {
    Q_OBJECT

private slots:
    void newNote() {
        Note note(120, 480, 60);
        QCOMPARE(note.GetLyric(), QStringLiteral("啦"));
        QCOMPARE(note.GetPronouncing(), QStringLiteral("la"));
        QCOMPARE(note.GetStatus(), int(Note::kUnchecked));
        QVERIFY(!note.HasVibrato());
        // The vibrato object exists even though HasVibrato() is false, so the tests below call
        // through GetVibrato() without a null check.
        QVERIFY(note.GetVibrato());
        QCOMPARE(note.GetConsonantLen(), 0);
        QCOMPARE(note.GetSpLen(), 0);
        // The end tick is start plus length: 120 + 480 = 600.
        QCOMPARE(note.EndTick(), 600);
        QVERIFY(!note.IsSelected());
    }

    // Column names tie this table to the QFETCH calls below, which look values up by variable name
    // and type, so a column and its variable must be renamed together.
    void effectiveLengths_data() {
        QTest::addColumn<int>("userConsonant");
        QTest::addColumn<int>("computedConsonant");
        QTest::addColumn<int>("consonant");
        QTest::addColumn<int>("userSp");
        QTest::addColumn<int>("computedSp");
        QTest::addColumn<int>("sp");
        // A user length of 0 means not set, so the computed 30 and 40 come through.
        QTest::newRow("computed only") << 0 << 30 << 30 << 0 << 40 << 40;
        QTest::newRow("user wins") << 20 << 30 << 20 << 25 << 40 << 25;
        // A negative user breath (breath removed) wins; a negative consonant does not.
        QTest::newRow("negative user") << -5 << 30 << 30 << -1 << 40 << -1;
    }
    void effectiveLengths() {
        QFETCH(int, userConsonant);
        QFETCH(int, computedConsonant);
        QFETCH(int, consonant);
        QFETCH(int, userSp);
        QFETCH(int, computedSp);
        QFETCH(int, sp);
        Note note(0, 480, 60);
        note.SetUserConsonantLen(userConsonant);
        note.SetComputedConsonantLen(computedConsonant);
        note.SetUserSpLen(userSp);
        note.SetComputedSpLen(computedSp);
        QCOMPARE(note.GetConsonantLen(), consonant);
        QCOMPARE(note.GetSpLen(), sp);
    }

    // The mark is a dash at the front of either the lyric or the pronunciation. One of the two is
    // enough, and a dash at the end, as in "la-", does not count.
    void continuation_data() {
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<QString>("pronunciation");
        QTest::addColumn<bool>("continuation");
        QTest::addColumn<bool>("empty");
        QTest::newRow("dash lyric") << "-" << "la" << true << false;
        QTest::newRow("dash pronunciation") << "啦" << "-la" << true << false;
        QTest::newRow("trailing dash") << "la-" << "la-" << false << false;
        QTest::newRow("plain") << "啦" << "la" << false << false;
        // An empty lyric is a case of its own and not a continuation.
        QTest::newRow("empty") << "" << "" << false << true;
    }
    void continuation() {
        QFETCH(QString, lyric);
        QFETCH(QString, pronunciation);
        QFETCH(bool, continuation);
        QFETCH(bool, empty);
        Note note(0, 480, 60);
        note.SetLyric(lyric);
        note.SetPronouncing(pronunciation);
        QCOMPARE(note.IsContinuation(), continuation);
        QCOMPARE(note.IsEmptyLyric(), empty);
    }

    // Presence needs the end to exceed the start by more than a tiny margin. The rows place that
    // margin between about 0.0000001 and 0.0000003, so float noise does not count as a vibrato.
    void vibratoPresence_data() {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::addColumn<bool>("present");
        QTest::newRow("equal") << 0.2f << 0.2f << false;
        QTest::newRow("within epsilon") << 0.2f << 0.2000001f << false;
        QTest::newRow("past epsilon") << 0.2f << 0.2000003f << true;
        QTest::newRow("clearly") << 0.2f << 0.21f << true;
        // The difference is signed: an end before the start means no vibrato, however far apart
        // they are.
        QTest::newRow("reversed") << 0.5f << 0.2f << false;
    }
    void vibratoPresence() {
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(bool, present);
        Note note(0, 480, 60);
        note.GetVibrato()->SetStartPercent(start);
        note.GetVibrato()->SetEndPercent(end);
        QCOMPARE(note.HasVibrato(), present);
    }

    void copyVibratoKeepsObjects() {
        auto source = std::make_shared<Note>(0, 480, 60);
        source->GetVibrato()->Set(0.1f, 0.9f, 5.0f, 0.5f, 1.0f, 0.2f, 0.3f, 0.4f, 0.5f);
        Note target(0, 480, 60);
        // The raw pointer remembers which object the target owned, so the test can tell copying
        // values into it from swapping in another object. Code holding the target's vibrato stays
        // valid across a copy.
        const Vibrato* own = target.GetVibrato().get();
        target.CopyVibrato(source);
        QCOMPARE(target.GetVibrato().get(), own);
        QCOMPARE(*target.GetVibrato(), *source->GetVibrato());
        // Changing the source after the copy shows that the two notes do not share one vibrato:
        // the target keeps 0.5.
        source->GetVibrato()->SetAmp(2.0f);
        QCOMPARE(target.GetVibrato()->GetAmp(), 0.5f);

        // A null source leaves the earlier values in place and does not reset them.
        target.CopyVibrato(nullptr);
        QCOMPARE(target.GetVibrato()->GetFreq(), 5.0f);
    }

    void cloneIsDeep() {
        Note note(10, 480, 60);
        note.SetLyric(QStringLiteral("你"));
        note.SetStatus(Note::kOk);
        note.GetVibrato()->SetEndPercent(0.5f);
        const auto copy = note.Clone();
        QCOMPARE(copy->GetLyric(), QStringLiteral("你"));
        QCOMPARE(copy->GetStatus(), int(Note::kOk));
        // The first check compares pointers and the next one compares values: the clone has its
        // own vibrato object with equal content.
        QVERIFY(copy->GetVibrato() != note.GetVibrato());
        QCOMPARE(*copy->GetVibrato(), *note.GetVibrato());
        // Identity is the one thing a clone must not take over, so a note and its clone can still
        // be told apart.
        QVERIFY(copy->GetIdentity() != note.GetIdentity());
    }

    void newContainerNotEdited() {
        CurveContainer curves(5);
        QCOMPARE(curves.Size(), 5);
        for (int type = 0; type < kCurveCount; ++type) {
            QCOMPARE(curves.GetCurve(type), QList<float>(5, -1.0f));
        }
        QVERIFY(CurveContainer(0).IsEmpty());
        // A negative size gives an empty container, just like 0.
        QVERIFY(CurveContainer(-3).IsEmpty());
    }

    // Unedited curves share one block of -1 values; a write anywhere copies
    // only the list written to, whichever way it reaches the values, and a
    // longer container later on does not disturb the shorter ones.
    void uneditedCurvesShareUntilWritten() {
        CurveContainer a(1000);
        CurveContainer b(1000);
        QVERIFY(CurveContainer::IsSharedUnedited(a.GetCurve(kCurvePitch)));
        // The next three writes reach the values by index, by raw pointer and by iterator. Each
        // has to detach the list from the shared block first, or the write would show up in all
        // other unedited curves.
        a.GetCurve(kCurvePitch)[10] = 60.0f;
        b.GetCurve(kCurvePower).data()[999] = 0.5f;
        std::fill(b.GetCurve(kCurveVolume).begin(), b.GetCurve(kCurveVolume).end(), 1.0f);
        QVERIFY(!CurveContainer::IsSharedUnedited(a.GetCurve(kCurvePitch)));
        QVERIFY(CurveContainer::IsSharedUnedited(a.GetCurve(kCurvePower)));
        const CurveContainer longer(1 << 18);  // replaces the shared block
        const CurveContainer fresh(1000);
        for (const CurveContainer* c : std::initializer_list<const CurveContainer*>{&a, &b, &longer, &fresh}) {
            for (int type = 0; type < kCurveCount; ++type) {
                const QList<float>& curve = c->GetCurve(type);
                // Counting through const iterators matters, since a read through non-const ones
                // would itself detach a shared list.
                const qsizetype edited = std::count_if(curve.cbegin(), curve.cend(), [](float v) { return v != -1.0f; });
                const bool expect_edit = (c == &a && type == 0) || (c == &b && type > 0);
                // Expected edits are 1 for the pitch of a, 1 for the power of b and all 1000 for
                // the volume of b (type 2). Everything else must still be unedited. The casts are
                // there because QCOMPARE wants the same type on both sides.
                QCOMPARE(edited, expect_edit ? (type == 2 ? qsizetype(1000) : qsizetype(1)) : qsizetype(0));
            }
        }
        QCOMPARE(a.GetCurve(kCurvePitch)[10], 60.0f);
        QCOMPARE(b.GetCurve(kCurvePower).last(), 0.5f);
        QCOMPARE(fresh.Size(), 1000);
        QCOMPARE(longer.Size(), 1 << 18);
        // A copy of a written list owns its values as before.
        CurveContainer copy(std::make_shared<CurveContainer>(a));
        QCOMPARE(copy, a);
    }

    // A got of -1 stands for no segment at all. A start inside the container is cut to what is
    // left, so start 8 with length 10 gives 10 - 8 = 2 frames, while a start equal to the size
    // already yields null.
    void segments_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("got");
        QTest::newRow("inside") << 2 << 3 << 3;
        QTest::newRow("cut at end") << 8 << 10 << 2;
        QTest::newRow("at end") << 10 << 1 << -1;
        QTest::newRow("negative start") << -1 << 3 << -1;
    }
    void segments() {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, got);
        CurveContainer curves(10);
        for (int i = 0; i < 10; ++i) {
            // Each frame holds its own index divided by 10, so the first value of a segment tells
            // where it was cut from.
            curves.GetCurve(kCurvePower)[i] = i / 10.0f;
        }
        const auto segment = curves.GetSegment(start, length);
        if (got < 0) {
            QVERIFY(!segment);
            return;
        }
        QVERIFY(segment);
        QCOMPARE(segment->Size(), got);
        QCOMPARE(segment->GetCurve(kCurvePower).first(), start / 10.0f);
        QCOMPARE(segment->GetCurve(kCurveVolume).size(), got);
    }

    void setSegmentClipsAtEnd() {
        CurveContainer curves(10);
        auto segment = std::make_shared<CurveContainer>(10);
        segment->GetCurve(kCurvePitch).fill(60.0f);
        // The return value is the number of frames written: from frame 7 of 10 only 3 fit, and
        // frame 6 stays at -1.
        QCOMPARE(curves.SetSegment(segment, 7), 3);
        QCOMPARE(curves.GetCurve(kCurvePitch).mid(6),
                 (QList<float>{-1.0f, 60.0f, 60.0f, 60.0f}));
        // Nothing to write is reported as 0: a start at the end, a null segment, an empty segment
        // or an empty target.
        QCOMPARE(curves.SetSegment(segment, 10), 0);
        QCOMPARE(curves.SetSegment(nullptr, 0), 0);
        QCOMPARE(curves.SetSegment(std::make_shared<CurveContainer>(0), 0), 0);
        QCOMPARE(CurveContainer(0).SetSegment(segment, 0), 0);
    }

    // A stretch of curves nobody edited is read and written back (as a note
    // move does with the curves under its notes) without a copy: its segment
    // shares the unedited block and the curve written stays on it. An edited
    // curve beside them is copied and written as ever.
    void uneditedSegmentsStayShared() {
        CurveContainer curves(1000);
        curves.GetCurve(kCurvePower)[500] = 0.5f;
        // The segment covers frames 400 to 599, so the edit at frame 500 lands at index 100 within
        // it.
        const auto segment = curves.GetSegment(400, 200);
        QVERIFY(segment);
        QVERIFY(CurveContainer::IsSharedUnedited(segment->GetCurve(kCurvePitch)));
        QVERIFY(CurveContainer::IsSharedUnedited(segment->GetCurve(kCurveVolume)));
        QVERIFY(!CurveContainer::IsSharedUnedited(segment->GetCurve(kCurvePower)));
        QCOMPARE(segment->GetCurve(kCurvePitch), QList<float>(200, -1.0f));
        QCOMPARE(segment->GetCurve(kCurvePower).at(100), 0.5f);

        // Written 100 ticks later, and a blank stretch where it was.
        QCOMPARE(curves.SetSegment(std::make_shared<CurveContainer>(200), 400), 200);
        QCOMPARE(curves.SetSegment(segment, 500), 200);
        QVERIFY(CurveContainer::IsSharedUnedited(curves.GetCurve(kCurvePitch)));
        QVERIFY(CurveContainer::IsSharedUnedited(curves.GetCurve(kCurveVolume)));
        const QList<float>& power = curves.GetCurve(kCurvePower);
        // A count of one shows that the old value at 500 is gone, and the next check finds it at
        // 500 + 100 = 600.
        QCOMPARE(std::count_if(power.cbegin(), power.cend(), [](float v) { return v != -1.0f; }), qsizetype(1));
        QCOMPARE(power.at(600), 0.5f);

        // An edited curve takes an unedited segment's values.
        CurveContainer edited(10);
        edited.GetCurve(kCurvePitch).fill(60.0f);
        QCOMPARE(edited.SetSegment(std::make_shared<CurveContainer>(4), 3), 4);
        // Frames 3 to 6 are now unedited. The slice starts at frame 2 and ends at frame 7, so it
        // also shows both neighbours untouched.
        QCOMPARE(edited.GetCurve(kCurvePitch).mid(2, 6), (QList<float>{60.0f, -1.0f, -1.0f, -1.0f, -1.0f, 60.0f}));
    }

    void copyFromShorterSourceStaysInBounds() {
        CurveContainer curves(10);
        auto shorter = std::make_shared<CurveContainer>(4);
        shorter->GetCurve(kCurveVolume).fill(0.5f);
        // Only the 4 frames the source has are copied. The target keeps its size of 10, and frame
        // 4 onward keeps its old values.
        curves.CopyFrom(shorter);
        QCOMPARE(curves.Size(), 10);
        QCOMPARE(curves.GetCurve(kCurveVolume).count(0.5f), 4);
        QCOMPARE(curves.GetCurve(kCurveVolume).at(4), -1.0f);

        const CurveContainer copy(std::make_shared<CurveContainer>(curves));
        QVERIFY(copy == curves);
    }

    void resize() {
        CurveContainer curves(3);
        curves.Resize(5, -1.0f);
        QCOMPARE(curves.GetCurve(kCurvePitch), QList<float>(5, -1.0f));
        curves.Resize(2);
        QCOMPARE(curves.Size(), 2);
        // Without a fill value new frames become 0.0f, not -1.0f, so they would read as edited.
        // Pass -1.0f, as above, to grow a container with unedited frames.
        curves.Resize(3);
        QCOMPARE(curves.GetCurve(kCurveVolume).last(), 0.0f);
    }
};

// The generated main creates no application object. The moc file included after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestNotesCurves)
#include "test_notes_curves.moc"
