// Feeds arbitrary bytes as a packed singing track to the loader's own reader
// and to protobuf's parser: both must accept or both refuse, and an accepted
// message must read to the same values. Any difference aborts.
// No seed corpus is needed: the fuzzer finds the structure from the
// reader's coverage.

#include "works/project/SingingTrackWire.h"

#include "vynoa_model.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool same) {
    if (!same) {
        std::abort();
    }
}

// Equal bits: NaNs and the sign of zero included.
bool Same(float a, float b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

template <typename List>
void CheckPoints(const List& want, const std::vector<vynoa::SingingTrackWire::Point>& got) {
    Check(static_cast<size_t>(want.size()) == got.size());
    for (int i = 0; i < want.size(); ++i) {
        Check(want.Get(i).pos() == got[static_cast<size_t>(i)].pos);
        Check(Same(want.Get(i).value(), got[static_cast<size_t>(i)].value));
    }
}

void CheckPattern(const vynoa::proto::SingingPattern& want, const vynoa::SingingTrackWire::PatternFields& got) {
    Check(want.name() == got.name);
    Check(want.real_pos() == got.real_pos && want.real_dur() == got.real_dur);
    Check(want.play_pos() == got.play_pos && want.play_dur() == got.play_dur && want.is_mute() == got.is_mute);
    Check(static_cast<size_t>(want.note_list_size()) == got.notes.size());
    for (int i = 0; i < want.note_list_size(); ++i) {
        const vynoa::proto::Note& n = want.note_list(i);
        const auto& m = got.notes[static_cast<size_t>(i)];
        Check(n.start_pos() == m.start_pos && n.width_pos() == m.width_pos && n.key_index() == m.key_index);
        Check(n.lyric() == m.lyric && n.pronouncing() == m.pronouncing);
        Check(n.user_consonant_len() == m.user_consonant_len && n.user_sp_len() == m.user_sp_len);
        Check(n.has_vibrato() == m.has_vibrato);
        const vynoa::proto::Vibrato& v = n.vibrato();
        const auto& w = m.vibrato;
        Check(Same(v.frequency(), w.frequency) && Same(v.amplitude(), w.amplitude) && Same(v.phase(), w.phase));
        Check(Same(v.start(), w.start) && Same(v.end(), w.end) && Same(v.attack_x(), w.attack_x));
        Check(Same(v.attack_y(), w.attack_y) && Same(v.release_x(), w.release_x) && Same(v.release_y(), w.release_y));
    }
    CheckPoints(want.edited_pitch_line(), got.pitch);
    CheckPoints(want.edited_volume_line(), got.volume);
    CheckPoints(want.edited_power_line(), got.power);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        google::protobuf::SetLogHandler(nullptr);
        return true;
    }();
    (void)quiet;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vynoa::proto::SingingTrack want;
    const bool parses = want.ParseFromString(bytes);

    vynoa::SingingTrackWire::TrackFields got;
    int pattern = 0;
    const bool read = vynoa::SingingTrackWire::Parse(
        bytes, &got, [&](const vynoa::SingingTrackWire::PatternFields& fields) {
            // Patterns are visited as they are read, also before a later fault.
            if (parses) {
                Check(pattern < want.pattern_list_size());
                CheckPattern(want.pattern_list(pattern), fields);
            }
            ++pattern;
        });
    Check(read == parses);
    if (!parses) {
        return 0;
    }
    Check(pattern == want.pattern_list_size());
    Check(Same(want.volume(), got.volume) && Same(want.pan(), got.pan) && want.mute() == got.mute);
    Check(want.name() == got.name && want.solo() == got.solo && want.color() == got.color);
    Check(want.ai_singer_id() == got.ai_singer_id && want.is_reverb_open() == got.is_reverb_open);
    Check(want.reverb_type() == got.reverb_type && Same(want.reverb_db(), got.reverb_db));
    return 0;
}
