// The three synthesis requests of a hand-made fragment feature, with the
// user's edits merged into hand-made (and malformed) service replies.
#include "ai/engine/synth_util.h"
#include "works/bean/note/CurveContainer.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vynoa;
using ZR::Singing::MetadataReply;

namespace {

// Leading silence at frame -7; sung A (ids 10 11 12, note at 13); sung B (ids
// 20 21 22, notes at 60 and 80); trailing silence at 100. Frame count:
// (0.5 + 0.3 + 0.035) * 200 + 1 = 168, so 171 values are sent per frame list.
constexpr int kSent = 171;

// The notes of one syllable all get the same pitch, and the consonant length is counted in frames.
// A length of 0 leaves the predicted phone times as they are, while a positive one asks for the
// initial to start that many frames before the first vowel.
std::shared_ptr<SyllableFeature> Sung(QList<int> ids, QList<int> frames, int pitch, int consonant) {
    auto s = SyllableFeature::Create();
    s->phoneIds = ids;
    for (int frame : frames) {
        s->notes.append(std::make_shared<NoteFeature>(NoteFeature{frame, pitch}));
    }
    s->consonant_duration = consonant;
    return s;
}

// With the defaults the first note lies at frame -7, which is what makes the request builders move
// the note starts. Passing another first_frame moves the leading silence alone; the sung notes
// stay at 13, 60 and 80 and the trailing silence at 100.
std::shared_ptr<FragmentFeature> MakeFeature(int consonant_a = 0, int consonant_b = 0, int first_frame = -7) {
    auto f = std::make_shared<FragmentFeature>();
    f->syllables = {SyllableFeature::CreatePause(3, first_frame), Sung({10, 11, 12}, {13}, 60, consonant_a),
                    Sung({20, 21, 22}, {60, 80}, 62, consonant_b), SyllableFeature::CreatePause(3, 100)};
    // The five font names all differ, so a request that picked up the wrong one would fail its
    // string comparison.
    f->phone_align_font_id_ = "align";
    f->pitch_font_id_ = "pitch";
    f->spare_font_id_ = "spare";
    f->power_font_id_ = "power";
    f->wave_font_name_ = "wave";
    return f;
}

// "name@seconds" items separated by blanks.
std::shared_ptr<MetadataReply> MakeReply(const QString& phones, QList<float> f0s = {}, QList<float> pows = {}) {
    // An empty phone string gives a reply without phones, which is enough for the addition
    // replies, where only the powers are read. Each item must contain an '@', because parts[1] is
    // read without a check.
    auto reply = std::make_shared<MetadataReply>();
    for (const QString& item : phones.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('@'));
        auto* phone = reply->add_predictedphones();
        // A '~' stands for a blank inside a phone name. It is replaced after the split, since a
        // real blank would already have ended the item.
        phone->set_phonename(QString(parts[0]).replace(QLatin1Char('~'), QLatin1Char(' ')).toStdString());
        // The text goes through toFloat, so "nan" and "-1e30" reach the reply as a real NaN and a
        // huge negative time.
        phone->set_starttimeinsec(parts[1].toFloat());
    }
    for (float v : f0s) {
        reply->add_f0s(v);
    }
    for (float v : pows) {
        reply->add_pows(v);
    }
    return reply;
}

// The eight phones match the ids of MakeFeature: one silence, three for each sung syllable and one
// silence. A time becomes a frame at 200 frames per second, so 0.05 s is frame 10 and 0.4 s is
// frame 80. Phone frames do not get the +7 that note starts get.
const QString kPhones = QStringLiteral("3@0 10@0.05 11@0.1 12@0.2 20@0.22 21@0.25 22@0.3 3@0.4");

// A template, because the metadata and the singing parameters are separate message types that both
// offer phones(). One text form lets a single expected string serve for both.
template <typename Param>
QString DescribePhones(const Param& param) {
    QStringList out;
    for (const auto& phone : param.phones()) {
        out << QStringLiteral("%1@%2").arg(phone.id()).arg(phone.startframeindex());
    }
    return out.join(QLatin1Char(' '));
}

QList<float> Values(const google::protobuf::RepeatedField<float>& field) {
    return QList<float>(field.begin(), field.end());
}

// The container takes its size from the first curve set. A later call keeps that container and
// swaps in one more curve, whatever its length. The curve may be shorter than the frame list:
// frames behind its end count as not edited.
void SetUserCurve(FragmentFeature& f, int type, QList<float> values) {
    if (!f.curves_) {
        f.curves_ = std::make_shared<CurveContainer>(static_cast<int>(values.size()));
    }
    f.curves_->GetCurve(type) = values;
}

}  // namespace

class TestRequests : public QObject {
    Q_OBJECT

private slots:
    void baseRequest() {
        ZR::Singing::SingingBaseMetadataRequest request;
        // A return value of 0 means success; the kSynth codes name the reason for a refusal.
        QCOMPARE(BuildBaseMetadataRequest(&request, MakeFeature()), 0);
        QCOMPARE(request.phonealignfontid(), std::string("align"));
        QCOMPARE(request.pitchfontid(), std::string("pitch"));
        QCOMPARE(request.scoretemplate().fragments_size(), 1);
        const auto& fragment = request.scoretemplate().fragments(0);
        QCOMPARE(fragment.syllables_size(), 4);
        // Note starts move by +7 so that the first is 0.
        QList<float> starts;
        QList<int> ids;
        for (const auto& syllable : fragment.syllables()) {
            for (const auto& note : syllable.notes()) {
                starts << note.startframeindex();
            }
            ids << QList<int>(syllable.phoneids().begin(), syllable.phoneids().end());
        }
        // Four syllables give five starts because the second sung one has two notes: -7, 13, 60,
        // 80 and 100, each plus 7. The ids keep syllable order, so flattening them gives the same
        // sequence as the predicted phones.
        QCOMPARE(starts, (QList<float>{0, 20, 67, 87, 107}));
        QCOMPARE(ids, (QList<int>{3, 10, 11, 12, 20, 21, 22, 3}));
        // Both notes of a sung syllable carry its pitch of 62, and a pause is sent with pitch 0.
        QCOMPARE(fragment.syllables(2).notes(1).pitch(), 62);
        QCOMPARE(fragment.syllables(0).notes(0).pitch(), 0);
    }

    // The move applies to a negative first frame only. With a first note at 5 the starts stay 5
    // and 13 instead of becoming 0 and 8.
    void noteStartsNotMovedFromFrameZeroOn() {
        ZR::Singing::Fragment fragment;
        QCOMPARE(FillFragment(MakeFeature(0, 0, 5), &fragment), 0);
        QCOMPARE(fragment.syllables(0).notes(0).startframeindex(), 5.0f);
        QCOMPARE(fragment.syllables(1).notes(0).startframeindex(), 13.0f);
    }

    // Each row gives the consonant edits of the two sung syllables, a reply and the phone frames
    // expected after merging. The edits work backwards from the first vowel of the syllable, so
    // they can also change the end of the syllable before it.
    void consonantMerge_data() {
        QTest::addColumn<int>("consonantA");
        QTest::addColumn<int>("consonantB");
        QTest::addColumn<QString>("phones");
        QTest::addColumn<QString>("expected");

        // These are the plain predictions times 200, for example 0.22 * 200 = 44. The other rows
        // are easiest to read as differences from this one.
        QTest::newRow("no consonant edits") << 0 << 0 << kPhones << "3@0 10@10 11@20 12@40 20@44 21@50 22@60 3@80";
        // The first vowel of the second sung syllable is at 50, so its initial goes to 50 - 10 =
        // 40 instead of 44. The previous syllable's second vowel, predicted at 40, would then have
        // no room, and it is put halfway between its first vowel and the new initial: (20 + 40) /
        // 2 = 30.
        QTest::newRow("c = 10: initial at 40, previous second vowel at 30")
            << 0 << 10 << kPhones << "3@0 10@10 11@20 12@30 20@40 21@50 22@60 3@80";
        // Here the previous first vowel starts at 0.105 * 200 = 21, so the midpoint is (21 + 40) /
        // 2 = 30.5, which becomes 30.
        QTest::newRow("previous first vowel at 21: 30.5 truncated")
            << 0 << 10 << "3@0 10@0.05 11@0.105 12@0.2 20@0.22 21@0.25 22@0.3 3@0.4"
            << "3@0 10@10 11@21 12@30 20@40 21@50 22@60 3@80";
        // The initial moves to 20 - 4 = 16. The syllable before it is a silence with a single
        // phone, so there is no second vowel to place and it stays at 0.
        QTest::newRow("after a silence only the initial moves")
            << 4 << 0 << kPhones << "3@0 10@16 11@20 12@40 20@44 21@50 22@60 3@80";
        // Five phones cover the silence, the first sung syllable and one third of the second. The
        // incomplete syllable is dropped as a whole, and its edit does not reach back either: 12
        // stays at 40 although the consonant length is 10.
        QTest::newRow("reply cut inside a sung syllable") << 0 << 10 << "3@0 10@0.05 11@0.1 12@0.2 20@0.22"
                                                           << "3@0 10@10 11@20 12@40";
        // Four phones end exactly with the first sung syllable, so everything received is kept and
        // the merge still succeeds.
        QTest::newRow("reply cut at a syllable boundary") << 0 << 0 << "3@0 10@0.05 11@0.1 12@0.2"
                                                          << "3@0 10@10 11@20 12@40";
        QTest::newRow("no predicted phones") << 0 << 10 << "" << "";
        // The syllables use up 1 + 3 + 3 + 1 = 8 phones, and the two extra ones are left out
        // without an error.
        QTest::newRow("more phones than syllables")
            << 0 << 0 << kPhones + QStringLiteral(" 9@0.5 9@0.6") << "3@0 10@10 11@20 12@40 20@44 21@50 22@60 3@80";
        // A leading blank, a plus sign and trailing letters are accepted around the digits, so
        // "+10" gives 10 and "11x" gives 11.
        QTest::newRow("blanks and trailing characters in names")
            << 0 << 0 << "~3@0 +10@0.05 11x@0.1 12@0.2 20@0.22 21@0.25 22@0.3 3@0.4"
            << "3@0 10@10 11@20 12@40 20@44 21@50 22@60 3@80";
        // -1e30 s is far below the int range and becomes the smallest int. Taking 10 frames off it
        // for the initial stays pinned there, and so does the midpoint for phone 12. NaN has no
        // place in the range and becomes 0, while phones with ordinary times keep their usual
        // frames.
        QTest::newRow("absurd times are pinned, not overflowed")
            << 0 << 10 << "3@0 10@0.05 11@-1e30 12@0.2 20@0.22 21@-1e30 22@nan 3@0.4"
            << QStringLiteral("3@0 10@10 11@%1 12@%1 20@%1 21@%1 22@0 3@80").arg(std::numeric_limits<int>::min());
    }

    void consonantMerge() {
        QFETCH(int, consonantA);
        QFETCH(int, consonantB);
        QFETCH(QString, phones);
        QFETCH(QString, expected);
        auto feature = MakeFeature(consonantA, consonantB);
        feature->base_reply_ = MakeReply(phones);
        ZR::Singing::ParameterForMetadata metadata;
        ZR::Singing::SingingParameter singing;
        // Both targets are filled by one call and must hold the same phones. Either pointer may
        // also be null, as other tests here pass it.
        QCOMPARE(ConsonantMerge(feature, &metadata, &singing), 0);
        QCOMPARE(DescribePhones(metadata), expected);
        QCOMPARE(DescribePhones(singing), expected);
    }

    void malformedPhoneNameFailsTheFragment_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("letters") << "a";
        QTest::newRow("empty") << "";
        QTest::newRow("sign only") << "-";
        QTest::newRow("too large") << "99999999999";
    }

    void malformedPhoneNameFailsTheFragment() {
        QFETCH(QString, name);
        auto feature = MakeFeature(0, 10);
        feature->base_reply_ = MakeReply(kPhones);
        // Index 5 is phone 21, so five valid names come before the broken one.
        feature->base_reply_->mutable_predictedphones(5)->set_phonename(name.toStdString());
        ZR::Singing::ParameterForMetadata metadata;
        QCOMPARE(ConsonantMerge(feature, &metadata, nullptr), int(kSynthMalformedReply));
        // The five good phones are not left behind: on failure the target holds no phones at all,
        // so a caller never sees half a list.
        QCOMPARE(metadata.phones_size(), 0);
        ZR::Singing::SingingAdditionMetadataRequest request;
        // The request builder passes the merge's error on unchanged, so the caller can tell a
        // broken reply from one that has not arrived.
        QCOMPARE(BuildAdditionMetadataRequest(&request, feature), int(kSynthMalformedReply));
    }

    // The value -1 marks "no result" in the table. An id of -1 could not be told apart from it,
    // which is why the negative row uses -5.
    void parsePhoneId_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");  // -1: no result
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("leading blanks") << "  12" << 12;
        QTest::newRow("trailing characters") << "12ab" << 12;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        QTest::newRow("int max + 1") << "2147483648" << -1;
        QTest::newRow("no digits") << "x12" << -1;
    }

    void parsePhoneId() {
        QFETCH(QString, name);
        QFETCH(int, id);
        const auto parsed = ParsePhoneId(name.toStdString());
        QCOMPARE(parsed.value_or(-1), id);
    }

    void pitchMerge() {
        auto feature = MakeFeature();
        QList<float> predicted;
        // These are 168 predictions, 200 to 367, three fewer than the 171 values sent. The last
        // three frames therefore come from padding.
        for (int i = 0; i < kSent - 3; ++i) {
            predicted << 200.0f + i;
        }
        feature->base_reply_ = MakeReply(kPhones, predicted);
        // A user value replaces the prediction only if it lies in the allowed pitch range: 440 and
        // 6839 are taken, 18 and 7000 are not, and -1 marks a frame without an edit. The curve
        // ends after five frames, so the prediction stands from index 5 on.
        SetUserCurve(*feature, kCurvePitch, {440.0f, 18.0f, -1.0f, 7000.0f, 6839.0f});
        ZR::Singing::ParameterForMetadata metadata;
        QCOMPARE(MergePitch(feature, &metadata, nullptr), 0);
        const QList<float> f0 = Values(metadata.f0());
        QCOMPARE(f0.size(), kSent);
        QCOMPARE(f0[0], 440.0f);
        QCOMPARE(f0[1], 201.0f);  // below the lowest user pitch: kept
        QCOMPARE(f0[2], 202.0f);  // not edited
        QCOMPARE(f0[3], 203.0f);  // above the highest user pitch: kept
        QCOMPARE(f0[4], 6839.0f);
        QCOMPARE(f0[kSent - 4], 200.0f + kSent - 4);
        QCOMPARE(f0[kSent - 1], 200.0f + kSent - 4);  // padded with the last value
    }

    void pitchMergeCutsLongRepliesAndKeepsZeros() {
        auto feature = MakeFeature();
        // 221 predictions are cut to the 171 frames of the fragment.
        feature->base_reply_ = MakeReply(kPhones, QList<float>(kSent + 50, 300.0f));
        ZR::Singing::ParameterForMetadata metadata;
        QCOMPARE(MergePitch(feature, &metadata, nullptr), 0);
        QCOMPARE(metadata.f0_size(), kSent);

        feature->base_reply_ = MakeReply(kPhones);  // no pitch at all
        ZR::Singing::SingingParameter singing;
        QCOMPARE(MergePitch(feature, nullptr, &singing), 0);
        QCOMPARE(singing.orif0_size(), kSent);
        QCOMPARE(singing.logf0_size(), kSent);
        QCOMPARE(singing.orif0(0), 0.0f);
        // Without predictions the frames hold 0, and the natural log of 0 is minus infinity. That
        // value is kept in the request and not replaced by a finite one.
        QCOMPARE(singing.logf0(0), -std::numeric_limits<float>::infinity());
    }

    void powerMerge() {
        auto feature = MakeFeature();
        feature->addition_reply_ = MakeReply(QString(), {}, {0.5f, 0.5f, 0.5f, 0.5f, 0.25f});
        // The bounds belong to the power range: 1.0 and an explicit 0.0 both replace the
        // prediction. 1.5 is too large and -1 means no edit, so frames 2 and 3 keep 0.5. From
        // index 5 on the last prediction, 0.25, is repeated.
        SetUserCurve(*feature, kCurvePower, {1.0f, 0.0f, 1.5f, -1.0f});
        ZR::Singing::SingingParameter singing;
        QCOMPARE(MergePower(feature, &singing), 0);
        const QList<float> power = Values(singing.powercoef());
        QCOMPARE(power.size(), kSent);
        QCOMPARE(power.mid(0, 6), (QList<float>{1.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.25f}));
        QCOMPARE(power.last(), 0.25f);
    }

    void additionRequest() {
        auto feature = MakeFeature(0, 10);
        ZR::Singing::SingingAdditionMetadataRequest request;
        QCOMPARE(BuildAdditionMetadataRequest(&request, feature), int(kSynthNoBaseReply));

        feature->base_reply_ = MakeReply(kPhones, {220.0f});
        // The message is used again, so it is emptied first; fields from the refused call could
        // otherwise mix with the counts checked below.
        request.Clear();
        QCOMPARE(BuildAdditionMetadataRequest(&request, feature), 0);
        QCOMPARE(request.powerfontid(), std::string("power"));
        QCOMPARE(request.scoretemplate().fragments_size(), 1);
        QCOMPARE(request.param().framecount(), kSent);
        // The single prediction of 220 is repeated up to the full frame count. The user's
        // consonant edit is applied here too, as phone 20 at 40 shows.
        QCOMPARE(request.param().f0_size(), kSent);
        QCOMPARE(DescribePhones(request.param()), QStringLiteral("3@0 10@10 11@20 12@30 20@40 21@50 22@60 3@80"));
    }

    void waveRequest() {
        auto feature = MakeFeature();
        feature->base_reply_ = MakeReply(kPhones, {220.0f, 230.0f});
        ZR::Singing::SingingRequest request;
        // Without the addition reply: phones and pitch are filled, then it stops.
        QCOMPARE(BuildSingingRequest(&request, feature), int(kSynthNoAdditionReply));
        QCOMPARE(request.singingparam().phones_size(), 8);
        QCOMPARE(request.singingparam().logf0_size(), kSent);
        QCOMPARE(request.singingparam().powercoef_size(), 0);

        feature->addition_reply_ = MakeReply(QString(), {}, {0.5f});
        request.Clear();
        QCOMPARE(BuildSingingRequest(&request, feature), 0);
        QCOMPARE(request.fontname(), std::string("wave"));
        QVERIFY(request.isusingsingingparam());
        const auto& param = request.singingparam();
        QCOMPARE(param.framecount(), kSent);
        QCOMPARE(param.logf0_size(), kSent);
        QCOMPARE(param.orif0_size(), kSent);
        QCOMPARE(param.powercoef_size(), kSent);
        // The volume, aperiodic and spectrum lists stay empty in a complete request; phones, pitch
        // and power are what the merges supply.
        QCOMPARE(param.volumeindb_size(), 0);
        QCOMPARE(param.aperiodicindb_size(), 0);
        QCOMPARE(param.spectranscoef_size(), 0);
        // Two predictions were given, so every frame from 1 on holds 230. The same pitch is sent
        // twice, as it is in orif0 and as its natural log in logf0.
        QCOMPARE(param.orif0(5), 230.0f);
        QCOMPARE(param.logf0(0), std::log(220.0f));

        // The addition reply is still present, so the result must name the base reply as the one
        // that is lacking.
        feature->base_reply_.reset();
        request.Clear();
        QCOMPARE(BuildSingingRequest(&request, feature), int(kSynthNoBaseReply));
    }

    void missingRepliesLeaveTargetsEmpty() {
        auto feature = MakeFeature();
        ZR::Singing::ParameterForMetadata metadata;
        ZR::Singing::SingingParameter singing;
        QCOMPARE(ConsonantMerge(feature, &metadata, &singing), int(kSynthNoBaseReply));
        QCOMPARE(MergePitch(feature, &metadata, nullptr), int(kSynthNoBaseReply));
        QCOMPARE(MergePower(feature, &singing), int(kSynthNoAdditionReply));
        // A serialized size of 0 covers scalar fields as well as lists, so not even a frame count
        // may be written before the replies are checked.
        QCOMPARE(metadata.ByteSizeLong(), size_t(0));
        QCOMPARE(singing.ByteSizeLong(), size_t(0));
    }

    void badFeaturesAreRefused() {
        ZR::Singing::SingingBaseMetadataRequest request;
        QCOMPARE(BuildBaseMetadataRequest(&request, nullptr), int(kSynthBadFeature));
        auto empty = std::make_shared<FragmentFeature>();
        QCOMPARE(BuildBaseMetadataRequest(&request, empty), int(kSynthBadFeature));
        auto noNotes = MakeFeature();
        noNotes->syllables.first()->notes.clear();
        QCOMPARE(BuildBaseMetadataRequest(&request, noNotes), int(kSynthBadFeature));
        // With a base reply in place, the error can only come from the empty syllable list and not
        // from an absent reply.
        empty->base_reply_ = MakeReply(kPhones);
        ZR::Singing::ParameterForMetadata metadata;
        QCOMPARE(MergePitch(empty, &metadata, nullptr), int(kSynthBadFeature));
    }

    void predictedPhoneStarts() {
        const auto reply = MakeReply(QStringLiteral("3@0 10@0.05 11@0.1"));
        // The time is stored as a float and returned as a double. The expected value is widened
        // from 0.05f because the double 0.05 differs from it by more than QCOMPARE tolerates.
        QCOMPARE(PredictedPhoneStart(reply.get(), 1).value_or(-1.0), double(0.05f));
        QVERIFY(!PredictedPhoneStart(reply.get(), 4));
        // 3 - 4 = -1, so a negative index has to be refused just like one behind the end.
        QVERIFY(!PredictedPhoneStart(reply.get(), reply->predictedphones_size() - 4));
        QVERIFY(!PredictedPhoneStart(nullptr, 0));
        QCOMPARE(PredictedPhoneStarts(reply.get()).size(), size_t(3));
        QVERIFY(PredictedPhoneStarts(nullptr).empty());
    }
};

QTEST_APPLESS_MAIN(TestRequests)
#include "test_requests.moc"
