/*
 * Fills three kinds of synthesis request from one fragment feature, merging predicted values with
 * the user's edits. The base request needs only the feature; the addition request also needs
 * base_reply_, for phone times and pitch; the singing request needs both that and addition_reply_,
 * for power. Each reply therefore has to be stored on the feature before a builder that reads it
 * is called. Phones, pitch and power are merged by separate functions, and the builders stop at
 * the first nonzero result code.
 */
#include "ai/engine/synth_util.h"

#include "util/PitchUtil.h"
#include "works/bean/note/CurveContainer.h"

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vynoa {
namespace {

using ZR::Singing::MetadataReply;
using ZR::Singing::ParameterForMetadata;
using ZR::Singing::SingingParameter;

// Lowest and highest pitch of the user's pitch curve that is applied, pitch units.
constexpr double kLowestUserPitch = 15.0;
constexpr double kHighestUserPitch = 117.0;
constexpr int kExtraFrames = 3;

struct MergedPhone {
    int id = 0;
    int frame = 0;
};

int ClampToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

// Values of the frames sent: F + 3; 0 when the feature cannot be sent.
int SentFrameCount(const FragmentFeature& feature) {
    if (feature.syllables.isEmpty()) {
        return 0;
    }
    // Added in 64 bits, so a count near the int limit gives 0 instead of wrapping; MergePitch and
    // MergePower turn that 0 into kSynthBadFeature.
    const qint64 count = static_cast<qint64>(feature.GetFrameCount()) + kExtraFrames;
    return count > 0 && count <= std::numeric_limits<int>::max() ? static_cast<int>(count) : 0;
}

// `values` in a list of n entries: cut at n, padded with the last value (0
// when there is none).
std::vector<float> PadFrames(const google::protobuf::RepeatedField<float>& values, int n) {
    // With values 200 and 210 and an n of 4, the result is 200, 210, 210, 210.
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    const int copied = std::min(values.size(), n);
    std::copy(values.begin(), values.begin() + copied, out.begin());
    if (copied > 0) {
        std::fill(out.begin() + copied, out.end(), values.Get(copied - 1));
    }
    return out;
}

// Lays the user's values that lie within [low, high] over the predicted
// frames. A value above `high` is logged ("<what><value>, index <i>") and
// ignored; one below `low` (-1: not edited) is ignored silently.
void OverlayUserCurve(std::vector<float>& frames, const QList<float>& user, float low, float high,
                      google::LogSeverity severity, const char* what) {
    // Entry i of the curve belongs to frame i; a shorter curve leaves the later frames as
    // predicted, and surplus entries are not read.
    const size_t edited = std::min(static_cast<size_t>(user.size()), frames.size());
    for (size_t i = 0; i < edited; ++i) {
        const float value = user[static_cast<qsizetype>(i)];
        if (value >= low && value <= high) {
            frames[i] = value;
        } else if (value > high) {
            // LOG() wants its severity spelled out in the code; this one arrives as an argument,
            // so the message object is made directly.
            google::LogMessage(__FILE__, __LINE__, severity).stream() << what << value << ", index " << i;
        }
    }
}

template <typename Target>
void AppendPhones(Target* target, const std::vector<MergedPhone>& phones) {
    if (!target) {
        return;
    }
    for (const MergedPhone& merged : phones) {
        ZR::Singing::Phone* phone = target->add_phones();
        phone->set_id(merged.id);
        phone->set_startframeindex(merged.frame);
    }
}

}  // namespace

// strtoll skips leading blanks, takes a sign and stops at the first character that does not fit,
// so "12a" gives 12 while "a12" gives nothing. errno is cleared first because a successful call
// would leave an old ERANGE standing, and the int limits are tested because long long can hold
// more.
std::optional<int> ParsePhoneId(const std::string& name) {
    const char* begin = name.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// A missing reply or phone gives nullopt, which keeps it distinct from a phone that starts at 0 s.
std::optional<double> PredictedPhoneStart(const MetadataReply* reply, int index) {
    if (!reply || index < 0 || index >= reply->predictedphones_size()) {
        return std::nullopt;
    }
    return static_cast<double>(reply->predictedphones(index).starttimeinsec());
}

std::vector<double> PredictedPhoneStarts(const MetadataReply* reply) {
    std::vector<double> starts;
    if (reply) {
        starts.reserve(static_cast<size_t>(reply->predictedphones_size()));
        for (const auto& phone : reply->predictedphones()) {
            starts.push_back(static_cast<double>(phone.starttimeinsec()));
        }
    }
    return starts;
}

int FillFragment(std::shared_ptr<FragmentFeature> feature, ZR::Singing::Fragment* fragment) {
    if (!feature || !fragment || feature->syllables.isEmpty() || feature->syllables.first()->notes.isEmpty()) {
        LOG(ERROR) << "vynoa::FillFragment" << ", fragment feature without syllables";
        return kSynthBadFeature;
    }
    const qint64 base = feature->syllables.first()->notes.first()->startFrameIndex;
    // Moves a negative first note to frame 0: a base of -20 gives a shift of 20, and a note at 5
    // goes out as 25. With a base of 0 or more the frames are sent unchanged. The feature itself
    // is not altered.
    const qint64 shift = base < 0 ? -base : 0;
    for (const auto& syllable : feature->syllables) {
        ZR::Singing::Syllable* out = fragment->add_syllables();
        for (const auto& note : syllable->notes) {
            ZR::Singing::Note* sent = out->add_notes();
            sent->set_startframeindex(static_cast<float>(note->startFrameIndex + shift));
            sent->set_pitch(note->pitch);
        }
        for (int id : syllable->phoneIds) {
            out->add_phoneids(id);
        }
    }
    return kSynthOk;
}

int BuildBaseMetadataRequest(ZR::Singing::SingingBaseMetadataRequest* request,
                             const std::shared_ptr<FragmentFeature>& feature) {
    if (!feature) {
        return kSynthBadFeature;
    }
    request->set_phonealignfontid(feature->phone_align_font_id_);
    request->set_pitchfontid(feature->pitch_font_id_);
    return FillFragment(feature, request->mutable_scoretemplate()->add_fragments());
}

int BuildAdditionMetadataRequest(ZR::Singing::SingingAdditionMetadataRequest* request,
                                 const std::shared_ptr<FragmentFeature>& feature) {
    if (!feature) {
        return kSynthBadFeature;
    }
    request->set_powerfontid(feature->power_font_id_);
    // Any nonzero code ends the building, which relies on kSynthOk being zero; the request is then
    // only partly filled and should not be sent.
    if (const int result = FillFragment(feature, request->mutable_scoretemplate()->add_fragments())) {
        return result;
    }
    ParameterForMetadata* param = request->mutable_param();
    if (const int result = ConsonantMerge(feature, param, nullptr)) {
        return result;
    }
    param->set_framecount(SentFrameCount(*feature));
    return MergePitch(feature, param, nullptr);
}

int BuildSingingRequest(ZR::Singing::SingingRequest* request, const std::shared_ptr<FragmentFeature>& feature) {
    if (!feature) {
        return kSynthBadFeature;
    }
    request->set_fontname(feature->wave_font_name_);
    if (const int result = FillFragment(feature, request->mutable_scoretemplate()->add_fragments())) {
        return result;
    }
    request->set_isusingsingingparam(true);
    SingingParameter* param = request->mutable_singingparam();
    if (const int result = ConsonantMerge(feature, nullptr, param)) {
        return result;
    }
    // The same count sizes the pitch and power lists below, so the three agree.
    param->set_framecount(SentFrameCount(*feature));
    if (const int result = MergePitch(feature, nullptr, param)) {
        return result;
    }
    return MergePower(feature, param);
}

int ConsonantMerge(const std::shared_ptr<FragmentFeature>& feature, ParameterForMetadata* metadata,
                   SingingParameter* singing) {
    if (!feature) {
        return kSynthBadFeature;
    }
    const std::shared_ptr<MetadataReply> reply = feature->base_reply_;
    if (!reply) {
        LOG(ERROR) << "vynoa::ConsonantMerge" << ", base reply is nullptr";
        return kSynthNoBaseReply;
    }
    const int count = reply->predictedphones_size();
    std::vector<MergedPhone> phones;
    phones.reserve(static_cast<size_t>(count));
    const auto& syllables = feature->syllables;
    for (qsizetype j = 0; j < syllables.size(); ++j) {
        // Index of this syllable's first phone in the reply, which is read in syllable order:
        // three phones when sung, one when silent. Running out of phones is no error; those of the
        // complete syllables so far are still sent.
        const int k = static_cast<int>(phones.size());
        if (k >= count) {
            break;
        }
        const SyllableFeature& syllable = *syllables[j];
        const bool sung = !syllable.IsSilence();
        const int needed = sung ? 3 : 1;
        if (k + needed > count) {
            LOG(WARNING) << "vynoa::ConsonantMerge" << ", reply ends inside syllable " << j << ", "
                         << count << " phones";
            break;
        }
        for (int m = 0; m < needed; ++m) {
            const auto& predicted = reply->predictedphones(k + m);
            const std::optional<int> id = ParsePhoneId(predicted.phonename());
            if (!id) {
                LOG(ERROR) << "vynoa::ConsonantMerge" << ", malformed phone name \"" << predicted.phonename()
                           << "\" at " << k + m;
                // The targets are still untouched here, since phones are appended only after the
                // loop.
                return kSynthMalformedReply;
            }
            phones.push_back({*id, SecondToFrameRound(predicted.starttimeinsec())});
        }
        const int consonant = syllable.consonant_duration;
        if (!sung || consonant <= 0) {
            continue;
        }
        // The second phone keeps its predicted frame and the first is placed the wanted consonant
        // length before it: frame 100 with a consonant of 20 gives 80. x stays in 64 bits for the
        // midpoint below.
        const qint64 x = static_cast<qint64>(phones[static_cast<size_t>(k) + 1].frame) - consonant;
        phones[static_cast<size_t>(k)].frame = ClampToInt(x);
        if (j > 0 && k >= 3 && !syllables[j - 1]->IsSilence()) {
            // The moved consonant may now begin before the previous syllable's last phone, so that
            // phone goes halfway between its own second phone and x: 40 and 80 give 60. Halves are
            // cut toward zero.
            const qint64 y = x + phones[static_cast<size_t>(k) - 2].frame;
            phones[static_cast<size_t>(k) - 1].frame = ClampToInt(static_cast<qint64>(static_cast<double>(y) * 0.5));
        }
    }
    AppendPhones(metadata, phones);
    AppendPhones(singing, phones);
    return kSynthOk;
}

int MergePitch(const std::shared_ptr<FragmentFeature>& feature, ParameterForMetadata* metadata,
               SingingParameter* singing) {
    if (!feature) {
        return kSynthBadFeature;
    }
    const std::shared_ptr<MetadataReply> reply = feature->base_reply_;
    if (!reply) {
        LOG(ERROR) << "vynoa::MergePitch" << ", base reply is nullptr";
        return kSynthNoBaseReply;
    }
    const int n = SentFrameCount(*feature);
    if (n <= 0) {
        return kSynthBadFeature;
    }
    std::vector<float> pitch = PadFrames(reply->f0s(), n);
    // The limits are converted to Hz because they are compared with the user's curve in that unit;
    // an entry of -1 falls below the lower one and keeps the prediction.
    const float lower = MidiToHz(kLowestUserPitch);
    const float upper = MidiToHz(kHighestUserPitch);
    OverlayUserCurve(pitch, feature->GetCurve(kCurvePitch), lower, upper, google::GLOG_WARNING,
                     "Error user pitch ");
    // Unlike ConsonantMerge, which fills both targets, this fills only metadata when both are
    // given. The singing parameter takes the pitch twice, as natural logarithm and as plain Hz.
    if (metadata) {
        metadata->mutable_f0()->Add(pitch.begin(), pitch.end());
    } else if (singing) {
        auto* log_f0 = singing->mutable_logf0();
        log_f0->Reserve(n);
        for (float hz : pitch) {
            log_f0->Add(std::log(hz));
        }
        singing->mutable_orif0()->Add(pitch.begin(), pitch.end());
    }
    return kSynthOk;
}

int MergePower(const std::shared_ptr<FragmentFeature>& feature, SingingParameter* singing) {
    if (!feature) {
        return kSynthBadFeature;
    }
    const std::shared_ptr<MetadataReply> reply = feature->addition_reply_;
    if (!reply) {
        LOG(ERROR) << "vynoa::MergePower" << ", addition reply is nullptr";
        return kSynthNoAdditionReply;
    }
    const int n = SentFrameCount(*feature);
    if (n <= 0) {
        return kSynthBadFeature;
    }
    std::vector<float> power = PadFrames(reply->pows(), n);
    // The lower limit of 0 is inclusive, so a power of 0 is a real edit while -1 still means
    // untouched. For a value above 1 the predicted power stays.
    OverlayUserCurve(power, feature->GetCurve(kCurvePower), 0.0f, 1.0f, google::GLOG_INFO,
                     "Error power value ");
    if (singing) {
        singing->mutable_powercoef()->Add(power.begin(), power.end());
    }
    return kSynthOk;
}

}  // namespace vynoa
