// Track and pattern operations through the flat interface: clamps, unknown
// tracks and patterns (their log lines and failure values), muted patterns,
// dropping fragments, piano samples that do not decode, and the clip queries
// answered on a pool thread while the UI thread removes the clip and then its
// track.
#include <QtTest>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <map>

#include "audio/AISingerNode.h"
#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/GainNode.h"
#include "audio/PanoramaNode.h"
#include "audio/PianoNode.h"
#include "audio/RawAudioNode.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"

namespace {

// Passed as a pattern id where a call must not find one, so it has to stay clear of the ids the
// engine hands out. The expected log lines in edgeCases_data spell the number as 12345, and
// changing it here means changing it there.
constexpr int64_t kNoPattern = 12345;
// The track counterpart of kNoPattern: expected log lines repeat it as the literal 9999, so both
// places have to change together.
constexpr int kNoTrack = 9999;

// Builds a fragment of n equal samples. The cases look at how many fragments a pattern holds and
// not at how they sound, so the level and length are arbitrary.
std::shared_ptr<audio::Fragment> dc(size_t n, float v)
{
    return audio::Fragment::fromSamples(std::vector<float>(n, v), 0, 0, 0, 0, 0);
}

// Gives an empty array when the file cannot be opened. A missing clip then shows up in loadPitch
// as a tone row whose sample did not load.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each data row runs against a newly created engine: init builds the same small song and cleanup
// tears it down, so a case may mute, drop or remove things without affecting the next. Only the
// tone file is shared by all of them.
class TestAudioTrackOps : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString clipFile_;  // 2 s, 440 Hz, mono

    // The song of each case: two singer tracks with a pattern and a fragment
    // each, and a clip track with one clip.
    int singerA_ = 0, singerB_ = 0, clipTrack_ = 0;
    // Ids as returned by the engine, assigned again in init for every row. patternA2_ is the
    // second pattern of singerA_, there to show that an operation on patternA_ leaves its
    // neighbour alone, and the other way round.
    int64_t patternA_ = 0, patternA2_ = 0, patternB_ = 0, clip_ = 0;

    // Null when the track has no processor of the singer kind. The cases dereference the result
    // directly, so they pass singerA_ or singerB_ and not clipTrack_ or kNoTrack.
    audio::AISingerNode* singer(int track) const
    {
        return dynamic_cast<audio::AISingerNode*>(audio::AudioContext::getInstance()->getNodeProcessor(track));
    }
    audio::RawAudioNode* clipNode() const
    {
        return dynamic_cast<audio::RawAudioNode*>(
            audio::AudioContext::getInstance()->getNodeProcessor(clipTrack_));
    }
    // Relies on the panorama node being the last node of a track of either kind; the user volume
    // and the track mute are read back from it. A node appended after it would make the cast give
    // null, which callers do not check.
    audio::PanoramaNode* pan(int track) const
    {
        auto nodes = audio::AudioContext::getInstance()->getTrackNodes(track);
        return nodes.empty() ? nullptr : dynamic_cast<audio::PanoramaNode*>(nodes.back());
    }
    // A pattern that is not found also counts as 0. The drop cases that expect 0 therefore show
    // that the fragments are gone, not that the pattern is still there.
    size_t fragments(int track, int64_t pattern) const
    {
        auto p = singer(track)->findPattern(pattern);
        return p ? p->fragmentCount() : 0;
    }

    // Replaces %a, %b, %c (the track ids) and %p (patternA_) in `text`.
    QString expand(QString text) const
    {
        // The text is taken by value, so replacing in place leaves the row's own string unchanged.
        // The ids are plain digits and cannot form a new placeholder for a later replace: with
        // singerA_ equal to 1, "Node id %a, volume 3" becomes "Node id 1, volume 3".
        return text.replace("%a", QString::number(singerA_))
            .replace("%b", QString::number(singerB_))
            .replace("%c", QString::number(clipTrack_))
            .replace("%p", QString::number(patternA_));
    }

private slots:
    // Runs once, before the first init. The tone file lies in tmp_, which deletes it when the test
    // object is destroyed, so every case can open it by path.
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        vynoa::test::ToneSpec spec;
        spec.seconds = 2.0;
        clipFile_ = tmp_.filePath("clip.wav");
        QString error;
        QVERIFY2(vynoa::test::MakeToneFile(clipFile_, spec, {}, &error), qPrintable(error));
    }

    // QtTest calls this before every data row. The engine has to exist before tracks are added,
    // and the tracks before their patterns, because each step uses the id returned by the one
    // before.
    void init()
    {
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        // Type 0 gives a singer track and type 1 a clip track. Both singer tracks are added before
        // the clip track, which the row about muting a clip track after the singer tracks depends
        // on.
        singerA_ = audio::addTrack(0);
        singerB_ = audio::addTrack(0);
        clipTrack_ = audio::addTrack(1);
        patternA_ = audio::addAISingerPattern(singerA_, 0.0, 1.0, 0.0, 1.0);
        patternA2_ = audio::addAISingerPattern(singerA_, 1.0, 2.0, 1.0, 2.0);
        patternB_ = audio::addAISingerPattern(singerB_, 0.0, 1.0, 0.0, 1.0);
        // Leaves exactly one fragment in each of the three patterns, the starting count that the
        // drop cases and the empty fragment case compare with. The first element spells out
        // std::pair because the list's element type is deduced from it; the bare braces that
        // follow could not supply it.
        for (auto [track, pattern] : {std::pair{singerA_, patternA_}, {singerA_, patternA2_}, {singerB_, patternB_}}) {
            QVERIFY(audio::AddAISingerFragment(track, pattern, dc(100, 0.5f)) > 0);
        }
        clip_ = audio::addRawAudioPattern(clipTrack_, 0.0, 2.0, 0.0, 2.0, clipFile_.toStdString());
        QVERIFY(clip_ > 0);
    }

    // Runs after every row and undoes init in reverse, stopping the engine before destroying it.
    // Node pointers and ids obtained during a case are of no use after this.
    void cleanup()
    {
        audio::stop();
        audio::destroy();
    }

    // Each row names a key of the map in edgeCases and the pieces of log text that must appear. A
    // piece matches anywhere within a logged line, so a row can leave out the parts that do not
    // matter to it.
    void edgeCases_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("lines");  // logged in this order (%a %b %c %p: ids)
        // The log shows the volume as it was passed, 3, while the gain that is applied ends at 2.
        // The row covers the first and the lambda in edgeCases the second.
        QTest::newRow("master volume above 2")
            << "master 3" << QStringList{"audio::AudioContext::setMasterVolume, volume 3"};
        QTest::newRow("master volume below 0")
            << "master -1" << QStringList{"audio::AudioContext::setMasterVolume, volume -1"};
        QTest::newRow("singer volume above 2") << "singer volume 3" << QStringList{"Node id %a, volume 3"};
        QTest::newRow("clip volume below 0")
            << "clip volume -1"
            << QStringList{"audio::AudioContext::setRawAudioUserVolume, track ID %c, volume -1"};
        QTest::newRow("source volume above 2")
            << "source volume" << QStringList{"Track ID %a, volume 2.5", "audio::AISingerNode::setSourceVolume, volume 2.5"};
        // Stops after "pattern " because there is no placeholder for the id of the clip. The
        // lambda checks the rest of the outcome, including the logged pitch.
        QTest::newRow("clip pitch 9 applies 6")
            << "pitch 9" << QStringList{"audio::AudioContext::SetRawAudioPatternPitch, track %c, pattern "};
        // Unlike the volume lines, the pitch line carries the value after clamping, so -9 is
        // expected to be logged as -6.
        QTest::newRow("clip pitch -9 applies -6") << "pitch -9" << QStringList{", pitch -6"};
        QTest::newRow("unknown track: singer volume") << "no track: singer volume" << QStringList{"Could not found node 9999"};
        QTest::newRow("unknown track: clip volume") << "no track: clip volume" << QStringList{"Could not found track 9999"};
        QTest::newRow("unknown track: singer pan") << "no track: singer pan" << QStringList{"Could not find track 9999"};
        QTest::newRow("unknown track: clip pan") << "no track: clip pan" << QStringList{"Could not find track 9999"};
        QTest::newRow("unknown track: mute") << "no track: mute" << QStringList{"Could not found track"};
        QTest::newRow("unknown track: reverb switch") << "no track: reverb switch" << QStringList{"Could not found node 9999"};
        QTest::newRow("unknown track: reverb") << "no track: reverb" << QStringList{"Could not found node 9999"};
        // An empty list means that the row stands on the return values checked in its lambda;
        // whatever is logged meanwhile is not compared.
        QTest::newRow("unknown track: pattern operations") << "no track: patterns" << QStringList{};
        QTest::newRow("a track of the other kind") << "wrong kind" << QStringList{};
        QTest::newRow("mute finds a clip track after the singer tracks")
            << "mute clip track" << QStringList{"audio::AudioContext::setTrackMute, track ID %c, mute 1"};
        QTest::newRow("unknown pattern: volume curve") << "no pattern: curve" << QStringList{"Pattern not found 12345"};
        QTest::newRow("volume curve read back, cut at its end") << "curve read back" << QStringList{};
        QTest::newRow("unknown pattern: clip pitch") << "no pattern: pitch" << QStringList{"Not found pattern!"};
        // The order matters: the failed lookup is logged first and the query line afterwards,
        // since that line includes the resulting duration of 0. The waveform row below has it the
        // other way round, with the call logged before the lookup.
        QTest::newRow("unknown pattern: clip duration")
            << "no pattern: duration"
            << QStringList{"Pattern 12345 not found",
                           "audio::AudioContext::getRawAudioPatternRealDuration, track %c, pattern 12345, duration 0"};
        QTest::newRow("unknown pattern: waveform")
            << "no pattern: waveform"
            << QStringList{"audio::AudioContext::getRawAudioPatternWaveform, track %c, pattern 12345", "Pattern 12345 not found"};
        QTest::newRow("unknown pattern: singer range") << "no pattern: range" << QStringList{"Pattern 12345 not found"};
        QTest::newRow("unknown pattern: add a fragment")
            << "no pattern: add fragment"
            << QStringList{"audio::AudioContext::AddAISingerFragment, track %a, pattern 12345", "Pattern not found 12345"};
        QTest::newRow("unknown pattern: remove a fragment")
            << "no pattern: remove fragment" << QStringList{"Pattern not found 12345"};
        QTest::newRow("unknown pattern: removals") << "no pattern: remove" << QStringList{};
        QTest::newRow("an empty fragment")
            << "empty fragment" << QStringList{"audio::AudioContext::AddAISingerFragment, track %a, pattern %p"};
        // The missing space in "track ID%a" is part of the logged text. Adding one here would make
        // the row fail.
        QTest::newRow("muting twice keeps one entry")
            << "mute twice" << QStringList{"audio::AudioContext::MuteAISingerPattern, track ID%a, pattern ID %p"};
        QTest::newRow("unmuting a clip that is not muted") << "unmute unmuted" << QStringList{", mute0"};
        QTest::newRow("drop every fragment of every singer track")
            << "drop all" << QStringList{"audio::AudioContext::RemoveAllFragments, track -1, pattern -1"};
        QTest::newRow("drop the fragments of one track") << "drop track" << QStringList{};
        QTest::newRow("drop the fragments of one pattern") << "drop pattern" << QStringList{};
    }

    // Runs the one operation named by the row, then looks for the row's expected lines among those
    // captured. State is checked inside the lambda, log text at the end, so a row passes only if
    // both agree.
    void edgeCases()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, lines);
        // These pointers are fetched before the capture is created, which keeps the lookups apart
        // from the operation whose lines are examined.
        auto* ctx = audio::AudioContext::getInstance();
        auto* master = dynamic_cast<audio::GainNode*>(ctx->getMasterGain());
        auto clip = clipNode()->findPattern(clip_);
        vynoa::test::LogCapture log;

        // The whole map is built for each row but a single entry is run. Capturing by reference is
        // fine because the lambda is called within this function, while the locals it uses are
        // still alive.
        const std::map<QString, std::function<void()>> cases = {
            {"master 3", [&] { audio::setMasterVolume(3.0f); QCOMPARE(master->getGain(), 2.0f); }},
            {"master -1", [&] { audio::setMasterVolume(-1.0f); QCOMPARE(master->getGain(), 0.0f); }},
            {"singer volume 3", [&] { audio::setAISingerUserVolume(singerA_, 3.0f); QCOMPARE(pan(singerA_)->getGain(), 2.0f); }},
            {"clip volume -1", [&] { audio::setRawAudioUserVolume(clipTrack_, -1.0f); QCOMPARE(pan(clipTrack_)->getGain(), 0.0f); }},
            {"source volume", [&] { audio::setAISingerSourceVolume(singerA_, 2.5f); QCOMPARE(singer(singerA_)->getSourceVolume(), 2.0f); }},
            {"pitch 9", [&] {
                 // The pitch is limited to 6 either way: 9 becomes 6 and, in the next case, -9
                 // becomes -6. Both the stored value and the logged one are checked.
                 audio::SetRawAudioPatternPitch(clipTrack_, clip_, 9.0f);
                 QCOMPARE(clip->getPitch(), 6.0f);
                 QVERIFY(!log.linesWith(", pitch 6").isEmpty());
             }},
            {"pitch -9", [&] { audio::SetRawAudioPatternPitch(clipTrack_, clip_, -9.0f); QCOMPARE(clip->getPitch(), -6.0f); }},
            {"no track: singer volume", [&] { audio::setAISingerUserVolume(kNoTrack, 1.0f); }},
            {"no track: clip volume", [&] { audio::setRawAudioUserVolume(kNoTrack, 1.0f); }},
            {"no track: singer pan", [&] { audio::setAISingerPanorama(kNoTrack, 1.0f); }},
            {"no track: clip pan", [&] { audio::setRawAudioPanorama(kNoTrack, 1.0f); }},
            {"no track: mute", [&] { audio::setTrackMute(kNoTrack, true); }},
            {"no track: reverb switch", [&] { audio::SetPresetReverbSwitch(kNoTrack, true); }},
            {"no track: reverb", [&] { audio::SetPresetReverb(kNoTrack, 1, -18.0f); }},
            {"no track: patterns", [&] {
                 // The pattern and clip ids passed here are real ones, so the unknown track alone
                 // causes the failures. The failure value depends on the return type: -1 for an
                 // id, false for a success flag, 0 for a duration and an empty vector for data.
                 QCOMPARE(audio::addAISingerPattern(kNoTrack, 0, 1, 0, 1), int64_t(-1));
                 QCOMPARE(audio::addRawAudioPattern(kNoTrack, 0, 1, 0, 1, clipFile_.toStdString()), int64_t(-1));
                 QVERIFY(!audio::removeAISingerPattern(kNoTrack, patternA_));
                 QVERIFY(!audio::setRawAudioPatternRange(kNoTrack, clip_, 0, 1, 0, 1, true));
                 QCOMPARE(audio::AddAISingerFragment(kNoTrack, patternA_, dc(10, 1.0f)), int64_t(-1));
                 QVERIFY(!audio::RemoveAISingerFragment(kNoTrack, patternA_, 1));
                 QCOMPARE(audio::getRawAudioPatternRealDuration(kNoTrack, clip_), 0.0);
                 QVERIFY(audio::getRawAudioPatternWaveform(kNoTrack, clip_, 0, 1, 100).empty());
                 QVERIFY(audio::GetVolumeCurve(kNoTrack, patternA_).empty());
             }},
            {"wrong kind", [&] {
                 // The track exists here but holds the other kind of node, and the answers have to
                 // be the same failure values as for an unknown track.
                 QCOMPARE(audio::addAISingerPattern(clipTrack_, 0, 1, 0, 1), int64_t(-1));
                 QCOMPARE(audio::addRawAudioPattern(singerA_, 0, 1, 0, 1, clipFile_.toStdString()), int64_t(-1));
                 QCOMPARE(audio::getRawAudioPatternRealDuration(singerA_, clip_), 0.0);
                 QVERIFY(audio::GetVolumeCurve(clipTrack_, clip_).empty());
                 QCOMPARE(audio::AddAISingerFragment(clipTrack_, clip_, dc(10, 1.0f)), int64_t(-1));
                 // The clip volume call must leave a singer track alone: the gain stays at its
                 // initial 1 and does not become 0.5.
                 audio::setRawAudioUserVolume(singerA_, 0.5f);
                 QCOMPARE(pan(singerA_)->getGain(), 1.0f);
             }},
            {"mute clip track", [&] {
                 audio::setTrackMute(clipTrack_, true);
                 QVERIFY(pan(clipTrack_)->isMuted());
                 // Finding the clip track must not log a failure on the way, although the singer
                 // tracks come first and do not match.
                 QVERIFY(log.linesWith("Could not found track").isEmpty());
             }},
            {"no pattern: curve", [&] {
                 audio::SetVolumeCurve(singerA_, kNoPattern, 0, {0.5f, 0.5f});
                 QVERIFY(audio::GetVolumeCurve(singerA_, kNoPattern).empty());
                 QVERIFY(audio::GetVolumeCurve(singerB_, patternA_).empty());  // another track's
             }},
            {"curve read back", [&] {
                 // Three gains written from index 98 of a curve with 100 entries: 0.25 lands at
                 // 98, 0.5 at 99, and 0.75 would be index 100 and is dropped. The curve is neither
                 // extended nor wrapped, and entries before 98 keep their gain of 1.
                 audio::SetVolumeCurve(singerA_, patternA_, 98, {0.25f, 0.5f, 0.75f});
                 std::vector<float> expected(100, 1.0f);  // 1 s: one gain per 10 ms
                 expected[98] = 0.25f;
                 expected[99] = 0.5f;
                 QCOMPARE(audio::GetVolumeCurve(singerA_, patternA_), expected);
                 // The second pattern of the same track keeps a flat curve, so a curve belongs to
                 // a pattern and not to the track.
                 QCOMPARE(audio::GetVolumeCurve(singerA_, patternA2_), std::vector<float>(100, 1.0f));
             }},
            {"no pattern: pitch", [&] { audio::SetRawAudioPatternPitch(clipTrack_, kNoPattern, 1.0f); }},
            {"no pattern: duration", [&] { QCOMPARE(audio::getRawAudioPatternRealDuration(clipTrack_, kNoPattern), 0.0); }},
            {"no pattern: waveform", [&] { QVERIFY(audio::getRawAudioPatternWaveform(clipTrack_, kNoPattern, 0, 1, 100).empty()); }},
            {"no pattern: range", [&] { QVERIFY(!audio::setAISingerPatternRange(singerA_, kNoPattern, 0, 1, 0, 1)); }},
            {"no pattern: add fragment", [&] { QCOMPARE(audio::AddAISingerFragment(singerA_, kNoPattern, dc(10, 1.0f)), int64_t(-1)); }},
            {"no pattern: remove fragment", [&] { QVERIFY(!audio::RemoveAISingerFragment(singerA_, kNoPattern, 1)); }},
            {"no pattern: remove", [&] {
                 QVERIFY(!audio::removeAISingerPattern(singerA_, kNoPattern));
                 QVERIFY(!audio::removeRawAudioPattern(clipTrack_, kNoPattern));
                 QVERIFY(!audio::setRawAudioPatternRange(clipTrack_, kNoPattern, 0, 1, 0, 1, true));
                 // The failed removals must not have taken a real pattern instead: both patterns
                 // made in init are still there.
                 QCOMPARE(singer(singerA_)->patternCount(), size_t(2));
             }},
            {"empty fragment", [&] {
                 // A null fragment is refused with -1 and the pattern keeps the one fragment from
                 // init. The row's log line shows that the call is logged even when nothing is
                 // added.
                 QCOMPARE(audio::AddAISingerFragment(singerA_, patternA_, nullptr), int64_t(-1));
                 QCOMPARE(fragments(singerA_, patternA_), size_t(1));
             }},
            {"mute twice", [&] {
                 // If the second call stored a second entry, the single unmute below would leave
                 // the pattern muted.
                 audio::MuteAISingerPattern(singerA_, patternA_, true);
                 audio::MuteAISingerPattern(singerA_, patternA_, true);
                 QVERIFY(singer(singerA_)->isPatternMuted(patternA_));
                 audio::MuteAISingerPattern(singerA_, patternA_, false);  // one entry to remove
                 QVERIFY(!singer(singerA_)->isPatternMuted(patternA_));
             }},
            {"unmute unmuted", [&] {
                 audio::MuteRawAudioPattern(clipTrack_, clip_, false);
                 QVERIFY(!clipNode()->isPatternMuted(clip_));
                 audio::MuteRawAudioPattern(clipTrack_, kNoPattern, true);  // handles are not checked
                 QVERIFY(clipNode()->isPatternMuted(kNoPattern));
                 QVERIFY(!clipNode()->isPatternMuted(clip_));
             }},
            {"drop all", [&] {
                 // A -1 stands for "all" in either argument. This case uses it for both; the next
                 // two fix the track and the pattern in turn and check that the remaining two
                 // fragments survive.
                 audio::RemoveAllFragments(-1, -1);
                 QCOMPARE(fragments(singerA_, patternA_) + fragments(singerA_, patternA2_) + fragments(singerB_, patternB_),
                          size_t(0));
             }},
            {"drop track", [&] {
                 audio::RemoveAllFragments(singerB_, -1);
                 QCOMPARE(fragments(singerB_, patternB_), size_t(0));
                 QCOMPARE(fragments(singerA_, patternA_) + fragments(singerA_, patternA2_), size_t(2));
             }},
            {"drop pattern", [&] {
                 // With the track left open, the pattern id alone selects the target. The other
                 // pattern of the same track has to keep its fragment.
                 audio::RemoveAllFragments(-1, patternA2_);
                 QCOMPARE(fragments(singerA_, patternA2_), size_t(0));
                 QCOMPARE(fragments(singerA_, patternA_) + fragments(singerB_, patternB_), size_t(2));
             }},
        };
        const auto it = cases.find(op);
        // A row whose key was mistyped fails here with the key as its message, before anything is
        // called.
        QVERIFY2(it != cases.end(), qPrintable(op));
        it->second();
        // A failed check inside the lambda returns from the lambda only and execution arrives
        // here. Without this test the log comparison would still run and report a second,
        // misleading failure.
        if (QTest::currentTestFailed()) {
            return;
        }
        // The expected lines appear in this order.
        const QStringList logged = log.lines();
        // The position only moves forward and steps past each match, so one logged line cannot
        // satisfy two expected ones. Unrelated lines in between are skipped. If the lines were
        // logged in the opposite order, the search for the second would run off the end and fail.
        int at = 0;
        for (const auto& line : lines) {
            const QString text = expand(line);
            while (at < logged.size() && !logged[at].contains(text)) {
                ++at;
            }
            QVERIFY2(at < logged.size(), qPrintable(QString("missing \"%1\" in:\n%2").arg(text, logged.join('\n'))));
            ++at;
        }
    }

    // Valid indices run from 1 to 73. The rows for 0 and 74 use the same decodable tone as the
    // good ones, so their failure comes from the index and not from the bytes.
    void loadPitch_data()
    {
        QTest::addColumn<QString>("bytes");  // "tone", "text" or "none"
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("a key sample") << "tone" << 1 << true;
        QTest::newRow("the last key") << "tone" << 73 << true;
        QTest::newRow("bytes that are not audio") << "text" << 5 << false;
        QTest::newRow("no bytes") << "none" << 5 << false;
        QTest::newRow("index 0") << "tone" << 0 << false;
        QTest::newRow("index 74") << "tone" << 74 << false;
    }

    // A sample that cannot be decoded is reported and leaves 1.1 s of silence.
    void loadPitch()
    {
        QFETCH(QString, bytes);
        QFETCH(int, index);
        QFETCH(bool, loaded);
        std::vector<uint8_t> data;
        if (bytes == "tone") {
            const QByteArray b = readBytes(clipFile_);
            data.assign(b.begin(), b.end());
        } else if (bytes == "text") {
            const QByteArray b("this is a text, not a sound, and no decoder takes it for one");
            data.assign(b.begin(), b.end());
        }
        QCOMPARE(audio::LoadPitch(data, index), loaded);
        auto* piano = dynamic_cast<audio::PianoNode*>(audio::AudioContext::getInstance()->getPiano());
        // Keys count from 1 and sample slots from 0, so index 1 is slot 0 and index 73 is slot 72.
        // The rejected indices 0 and 74 ask for slots -1 and 73, which must report a length of 0.
        const int slot = index - 1;
        const bool inRange = index >= 1 && index <= 73;
        // The length is 1.1 s for any valid index, loaded or not: at 48000 Hz that is 48000 * 11 /
        // 10 = 52800 samples. The two second tone is therefore cut, and the return value above is
        // what tells sound from silence.
        QCOMPARE(piano->sampleLength(slot), inRange ? int64_t(audio::getSampleRate() * 11 / 10) : int64_t(0));
    }

    // The bridge samples clip waveforms on Qt's pool while the UI thread edits:
    // every answer is whole or empty, whatever it raced with.
    void clipQueriesFromAPoolThread()
    {
        const int points = 100;
        // Repeating gives the removal a chance to fall at different points of the running queries.
        // Each round makes its own track and clip, because the round ends by removing them.
        for (int round = 0; round < 20; ++round) {
            const int track = audio::addTrack(1);
            const int64_t clip = audio::addRawAudioPattern(track, 0.0, 2.0, 0.0, 2.0, clipFile_.toStdString());
            QVERIFY(clip > 0);
            std::atomic<bool> go{true};
            std::atomic<int> whole{0}, empty{0}, broken{0};
            QThreadPool pool;
            pool.setMaxThreadCount(2);
            for (int w = 0; w < 2; ++w) {
                pool.start([&] {
                    while (go.load()) {
                        // The two queries are separate calls, so a removal may come between them
                        // and give a full waveform with a duration of 0. That is why each answer
                        // is judged on its own.
                        const auto wave = audio::getRawAudioPatternWaveform(track, clip, 0.5, 1.0, points);
                        const double duration = audio::getRawAudioPatternRealDuration(track, clip);
                        if (wave.empty()) {
                            ++empty;
                        } else if (wave.size() == 1 && wave.front().size() == size_t(points)) {
                            // Whole means one channel, as the clip is mono, with exactly the
                            // requested 100 points. Anything between that and empty counts as
                            // broken.
                            ++whole;
                        } else {
                            ++broken;
                        }
                        // Either the full length of the file or the value for a clip that is not
                        // found; any other number would be a partly read state.
                        if (duration != 0.0 && duration != 2.0) {
                            ++broken;
                        }
                    }
                });
            }
            // Waits until a worker has received a complete waveform, which shows that the queries
            // are already running when the removal below begins.
            QTRY_VERIFY_WITH_TIMEOUT(whole.load() > 0, 30000);
            // Even rounds remove the clip and then the empty track, odd rounds remove the track
            // with the clip still in it, so both ways of losing a clip are raced.
            if (round % 2 == 0) {
                QVERIFY(audio::removeRawAudioPattern(track, clip));
            }
            QVERIFY(audio::removeTrack(track));
            // The workers go on asking for ids that no longer exist until one of them sees an
            // empty answer; only then are they told to stop.
            QTRY_VERIFY_WITH_TIMEOUT(empty.load() > 0, 30000);
            go = false;
            pool.waitForDone();
            QCOMPARE(broken.load(), 0);
        }
    }
};

// Supplies main with a core application and no GUI, so no display is needed. The .moc include has
// to stay below the class, since Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(TestAudioTrackOps)
#include "test_audio_track_ops.moc"
