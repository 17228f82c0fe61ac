// The content hash and hash id of fragments (values worked out by hand with
// the mix step written out in another language) and the reply cache's order,
// eviction and typed lookups.
#include <QTest>

#include "ai/data/FragmentFeature.h"
#include "fastspeech_singing.pb.h"
#include "models/rendering/FragmentHash.h"
#include "models/rendering/ReplyCache.h"
#include "works/bean/note/CurveContainer.h"

using namespace vynoa;

namespace {

// Pins fragment hashes to fixed numbers and checks how the reply cache orders, evicts and types
// its entries. HandFragment builds one small fragment; the hash tests compare it with expected
// values or change one detail and see whether the content hash follows. That hash, stamped on a
// fragment as its score hash, is the id from which cache keys are built, while the hash id also
// mixes in the pattern. The cache tests use new, empty replies, because only their identity or
// message type matters there.
std::shared_ptr<SyllableFeature> Syllable(int consonant, QList<QPair<int, int>> notes, QList<int> ids) {
    auto syllable = SyllableFeature::Create();
    syllable->consonant_duration = consonant;
    for (const auto& [frame, pitch] : notes) {
        auto note = std::make_shared<NoteFeature>();
        note->startFrameIndex = frame;
        note->pitch = pitch;
        syllable->notes.append(note);
    }
    syllable->phoneIds = ids;
    return syllable;
}

// Model ids "pa", "pi", "po", "wa"; pitch curve (0, 440, -1); power
// (-1, 0, 0.25); a silence at frame -4 and a sung syllable of two notes.
FragmentFeature HandFragment() {
    FragmentFeature f;
    f.phone_align_font_id_ = "pa";
    f.pitch_font_id_ = "pi";
    f.power_font_id_ = "po";
    f.wave_font_name_ = "wa";
    f.curves_ = std::make_shared<CurveContainer>(3);
    // Curve 0 is pitch and curve 1 is power. The -1 entries stand for frames without an edit; the
    // change table below relies on their positions, index 2 in pitch and index 0 in power.
    f.curves_->GetCurve(0) = {0.0f, 440.0f, -1.0f};
    f.curves_->GetCurve(1) = {-1.0f, 0.0f, 0.25f};
    f.syllables = {Syllable(0, {{-4, 0}}, {3}), Syllable(6, {{20, 60}, {60, 62}}, {10, 11, 0})};
    f.pattern_id_ = PatternID(1234567, 99);
    return f;
}

ReplyCache::Value Reply() {
    // Each call makes a new object, so a pointer comparison can tell two otherwise equal replies
    // apart.
    return std::make_shared<ZR::Singing::MetadataReply>();
}

}  // namespace

class TestHashAndCache : public QObject {
    Q_OBJECT

private slots:
    void mixStepMatchesHandValues() {
        // Mixing 0 into 0 does not give 0, so a zero in the content still changes the hash.
        QCOMPARE(HashCombine(0, 0), quint64(3864292196ULL));
        QCOMPARE(HashCombine(31, 1), quint64(3052983576233406835ULL));
        QCOMPARE(HashCombineSigned(31, -1), quint64(10320846271042098426ULL));
        QCOMPARE(HashCombineFloat(7, 1.5f), quint64(5068739186300036852ULL));
        QCOMPARE(HashCombineBytes(0, "ab"), quint64(12709154518292939692ULL));
        // Bytes above 0x7f count as negative values.
        QCOMPARE(HashCombineBytes(0, "啦"), quint64(5267022950599271085ULL));
        // The two zeros compare equal but differ in their bits. Hashing the raw bits would give
        // the same content two cache ids.
        QCOMPARE(HashCombineFloat(5, -0.0f), HashCombineFloat(5, 0.0f));
        QCOMPARE(HashCombineFloat(5, 0.0f), HashCombine(5, 0));
    }

    void contentHashAndHashIdMatchHandValues() {
        FragmentFeature f = HandFragment();
        QCOMPARE(FragmentContentHash(f, 44100), quint64(10526313813688440126ULL));
        // The cache id is a literal here, so this line checks the pattern mixing on its own; the
        // next one uses the content hash from above.
        QCOMPARE(FragmentHashId(9890007614418585418ULL, f.pattern_id_), quint64(2942696803367813413ULL));
        QCOMPARE(FragmentHashId(10526313813688440126ULL, f.pattern_id_), quint64(12604628047361090761ULL));
        f.pattern_id_.audio_pattern_id = 501;
        f.pattern_id_.audio_track_id = 2;
        QCOMPARE(FragmentHashId(9890007614418585418ULL, f.pattern_id_), quint64(6268319124510019143ULL));
        // The engine ids were changed just before. The score hash is still the value from the
        // first check, while the hash id differs from the one computed with the earlier ids.
        StampFragmentHashes(f, 44100);
        QCOMPARE(f.GetScoreHash(), quint64(10526313813688440126ULL));
        QCOMPARE(f.GetHash(), quint64(14561070354953320387ULL));
    }

    // What changes the cache id and what does not.
    void contentHashCoversContentOnly_data() {
        // The number selects a case in the switch of the test below, so the rows and the cases
        // have to be kept in step.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("unedited pitch value") << 0 << true;
        QTest::newRow("pitch -0.0 for 0.0") << 1 << true;
        QTest::newRow("power -1.5 (below -1)") << 2 << true;
        QTest::newRow("spare model id") << 3 << true;
        QTest::newRow("pattern and track") << 4 << true;
        QTest::newRow("edited power 0.0") << 5 << false;
        QTest::newRow("sample rate") << 6 << false;
        QTest::newRow("note frame") << 7 << false;
        QTest::newRow("wave model") << 8 << false;
        QTest::newRow("consonant") << 9 << false;
        // The same edits one frame later: other audio.
        QTest::newRow("pitch edit at another frame") << 10 << false;
        QTest::newRow("power edit at another frame") << 11 << false;
    }
    void contentHashCoversContentOnly() {
        QFETCH(int, change);
        QFETCH(bool, same);
        const FragmentFeature base = HandFragment();
        // Built anew and not copied from base: the curves and syllables are held by shared
        // pointers, so a copy would share them, and every edit would change both sides of the
        // comparison.
        FragmentFeature f = HandFragment();
        int rate = 44100;
        switch (change) {
        // Index 2 holds -1, an unedited frame. Any negative pitch has to hash alike there, so -0.5
        // makes no difference.
        case 0: f.curves_->GetCurve(0)[2] = -0.5f; break;
        case 1: f.curves_->GetCurve(0)[0] = -0.0f; break;
        case 2: f.curves_->GetCurve(1)[0] = -1.5f; break;
        case 3: f.spare_font_id_ = "spare"; break;
        case 4: f.pattern_id_ = PatternID(7, 8, 9, 10); break;
        // The frame was unedited at -1. Zero is a real power value, so it counts as an edit and
        // must change the hash.
        case 5: f.curves_->GetCurve(1)[0] = 0.0f; break;
        case 6: rate = 48000; break;
        case 7: f.syllables[1]->notes[1]->startFrameIndex = 61; break;
        case 8: f.wave_font_name_ = "wb"; break;
        case 9: f.syllables[1]->consonant_duration = 7; break;
        // The same 440 moves from frame 1 to frame 2, so the hash has to cover the position of an
        // edit and not only its value.
        case 10: f.curves_->GetCurve(0) = {0.0f, -1.0f, 440.0f}; break;
        case 11: f.curves_->GetCurve(1) = {-1.0f, -1.0f, 0.0f, 0.25f}; break;
        }
        QCOMPARE(FragmentContentHash(f, rate) == FragmentContentHash(base, 44100), same);
    }

    // Equal content in two patterns: one cache id, two hash ids; the track
    // id takes no part in the hash id.
    void hashIdSeparatesPatterns() {
        const quint64 cache_id = FragmentContentHash(HandFragment(), 44100);
        QVERIFY(FragmentHashId(cache_id, PatternID(1, 5)) != FragmentHashId(cache_id, PatternID(2, 5)));
        // The second argument is the track id, the only part of the pattern id that may differ
        // here without effect. The lines around this one show that the first, third and fourth
        // arguments all count.
        QCOMPARE(FragmentHashId(cache_id, PatternID(1, 5)), FragmentHashId(cache_id, PatternID(1, 6)));
        QVERIFY(FragmentHashId(cache_id, PatternID(1, 5, 3, 4)) != FragmentHashId(cache_id, PatternID(1, 5, 3, 5)));
        QVERIFY(FragmentHashId(cache_id, PatternID(1, 5, 3, 4)) != FragmentHashId(cache_id, PatternID(1, 5, 2, 4)));
    }

    void keysCarryTheKindSuffix() {
        QCOMPARE(ReplyCache::Key(42, ReplyCache::kBaseReply), QStringLiteral("42param_meta_data"));
        QCOMPARE(ReplyCache::Key(42, ReplyCache::kAdditionReply), QStringLiteral("42param_addition_meta"));
        QCOMPARE(ReplyCache::Key(42, ReplyCache::kWaveReply), QStringLiteral("42param_wave"));
        // Kind 7 adds no suffix. The id is the largest quint64, which has to be printed as
        // unsigned; read as signed it would come out as -1.
        QCOMPARE(ReplyCache::Key(18446744073709551615ULL, 7), QStringLiteral("18446744073709551615"));
    }

    void leastRecentlyUsedIsEvicted() {
        ReplyCache cache;
        QCOMPARE(cache.Capacity(), 33);
        // Fills the cache exactly to its capacity without evicting anything, so the next new key
        // is the first to push one out.
        for (int i = 0; i < 33; ++i) {
            cache.Put(QString::number(i), Reply());
        }
        QVERIFY(cache.Get(QStringLiteral("0")) != nullptr);  // 0 is now the most recent
        cache.Put(QStringLiteral("33"), Reply());             // evicts 1, the oldest
        QCOMPARE(cache.Size(), 33);
        QVERIFY(cache.Get(QStringLiteral("1")) == nullptr);
        QVERIFY(cache.Get(QStringLiteral("0")) != nullptr);
        // Keys() lists the most recent first. The last Get moved 0 ahead of 33, and with 1 gone, 2
        // is the next to be evicted.
        QCOMPARE(cache.Keys().first(), QStringLiteral("0"));
        QCOMPARE(cache.Keys().last(), QStringLiteral("2"));
    }

    void existingKeyIsReplacedWithoutEviction() {
        ReplyCache cache(3);
        const auto first = Reply();
        const auto second = Reply();
        cache.Put(QStringLiteral("a"), first);
        cache.Put(QStringLiteral("b"), Reply());
        cache.Put(QStringLiteral("c"), Reply());
        // The cache is full at this point, but the key is already in it: the value is replaced, b
        // and c stay, and a moves from last place to first.
        cache.Put(QStringLiteral("a"), second);
        QCOMPARE(cache.Keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
        QCOMPARE(cache.Get(QStringLiteral("a")), second);
    }

    void missLeavesOrderAlone() {
        ReplyCache cache;
        cache.Put(QStringLiteral("a"), Reply());
        cache.Put(QStringLiteral("b"), Reply());
        // A miss must not insert an entry for x or move the others, so b, the last one put, stays
        // in front.
        QVERIFY(cache.Get(QStringLiteral("x")) == nullptr);
        QCOMPARE(cache.Keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        cache.Clear();
        QCOMPARE(cache.Size(), 0);
        QVERIFY(cache.Get(QStringLiteral("a")) == nullptr);
    }

    // A value of another message type than the kind expects reads as a miss.
    void typedLookups() {
        ReplyCache cache;
        const auto base = std::make_shared<ZR::Singing::MetadataReply>();
        const auto wave = std::make_shared<ZR::Singing::WaveReply>();
        cache.Put(ReplyCache::Key(5, ReplyCache::kBaseReply), base);
        // Put accepts any reply type under any key, so the lookups have to check the type when
        // reading. Here a wave sits under the addition key and a metadata reply under the wave
        // key.
        cache.Put(ReplyCache::Key(5, ReplyCache::kAdditionReply), wave);
        cache.Put(ReplyCache::Key(5, ReplyCache::kWaveReply), base);
        QCOMPARE(FindCachedReply(cache, 5, ReplyCache::kBaseReply), base);
        QVERIFY(FindCachedReply(cache, 5, ReplyCache::kAdditionReply) == nullptr);
        QVERIFY(FindCachedWave(cache, 5) == nullptr);
        QVERIFY(FindCachedReply(cache, 6, ReplyCache::kBaseReply) == nullptr);
    }
};

// The macro defines main(), so this file has to be built as a program of its own, separate from
// the delivery tests.
QTEST_GUILESS_MAIN(TestHashAndCache)
#include "test_hash_and_cache.moc"
