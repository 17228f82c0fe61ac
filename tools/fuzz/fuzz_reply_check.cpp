// Feeds arbitrary synthesis replies to the checks a reply passes before a
// fragment keeps it, then to the request builders that consume kept
// replies. Nothing may crash or read out of bounds, and replies the checks
// accept must build the addition and wave requests, with lists of the
// fragment's frame count and one phone per syllable phone.
//
// Layout: [2-byte length of the base reply][base][2-byte length of the
// addition reply][addition][wave bytes...] (serialized MetadataReply /
// raw wave data). An empty corpus works; the fuzzer finds the layout.
//   build-fuzz/tools/fuzz/fuzz_reply_check -max_total_time=180 corpus/reply_check

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <glog/logging.h>

#include "ai/data/FragmentFeature.h"
#include "ai/engine/synth_util.h"
#include "fastspeech_singing.pb.h"
#include "models/rendering/SynthesisReplyCheck.h"

namespace {

// Leading silence, three sung syllables of two notes, trailing silence.
std::shared_ptr<vynoa::FragmentFeature> MakeFragment() {
    auto fragment = std::make_shared<vynoa::FragmentFeature>();
    fragment->syllables.append(vynoa::SyllableFeature::CreatePause(vynoa::SyllableFeature::kSilencePhone, 0));
    for (int s = 0; s < 3; ++s) {
        auto syllable = vynoa::SyllableFeature::Create();
        syllable->phoneIds = {20 + s, 40 + s, 60 + s};
        syllable->consonant_duration = s * 7;  // 0 keeps the predicted initial
        syllable->notes.append(std::make_shared<vynoa::NoteFeature>(vynoa::NoteFeature{40 + s * 100, 60 + s}));
        syllable->notes.append(std::make_shared<vynoa::NoteFeature>(vynoa::NoteFeature{90 + s * 100, 62 + s}));
        fragment->syllables.append(syllable);
    }
    fragment->syllables.append(vynoa::SyllableFeature::CreatePause(vynoa::SyllableFeature::kSilencePhone, 340));
    return fragment;
}

bool Take(const uint8_t*& data, size_t& size, std::string& out) {
    if (size < 2) {
        return false;
    }
    const size_t length = std::min<size_t>(size - 2, static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8));
    out.assign(reinterpret_cast<const char*>(data + 2), length);
    data += 2 + length;
    size -= 2 + length;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        FLAGS_minloglevel = google::GLOG_FATAL;
        return true;
    }();
    (void)quiet;
    std::string base_bytes;
    std::string addition_bytes;
    if (!Take(data, size, base_bytes) || !Take(data, size, addition_bytes)) {
        return 0;
    }
    auto fragment = MakeFragment();
    auto base = std::make_shared<ZR::Singing::MetadataReply>();
    auto addition = std::make_shared<ZR::Singing::MetadataReply>();
    ZR::Singing::WaveReply wave;
    if (!base->ParseFromString(base_bytes) || !addition->ParseFromString(addition_bytes)) {
        return 0;
    }
    wave.set_wavedata(std::string(reinterpret_cast<const char*>(data), size));
    const bool base_ok = vynoa::CheckBaseReply(*base, *fragment).isEmpty();
    const bool addition_ok = vynoa::CheckAdditionReply(*addition, *fragment).isEmpty();
    const bool wave_ok = vynoa::CheckWaveReply(wave, *fragment).isEmpty();
    if (wave_ok != !wave.wavedata().empty()) {
        std::abort();
    }
    // The builders must survive any reply; accepted ones must build.
    fragment->base_reply_ = base;
    ZR::Singing::SingingAdditionMetadataRequest addition_request;
    const int addition_built = vynoa::BuildAdditionMetadataRequest(&addition_request, fragment);
    fragment->addition_reply_ = addition;
    ZR::Singing::SingingRequest singing_request;
    const int singing_built = vynoa::BuildSingingRequest(&singing_request, fragment);
    if (base_ok) {
        const int frames = fragment->GetFrameCount() + 3;
        const int phones = 1 + 3 * 3 + 1;
        if (addition_built != vynoa::kSynthOk || addition_request.param().f0_size() != frames ||
            addition_request.param().phones_size() != phones) {
            std::abort();
        }
        if (addition_ok && (singing_built != vynoa::kSynthOk || singing_request.singingparam().powercoef_size() != frames ||
                            singing_request.singingparam().phones_size() != phones)) {
            std::abort();
        }
    }
    return 0;
}
