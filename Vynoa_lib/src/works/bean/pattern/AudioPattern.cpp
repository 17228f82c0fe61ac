/*
 * Builds an audio pattern around an empty peak overview and replaces that overview whole, so the
 * getters that dereference the pointer find an object even after a null argument.
 */
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {

AudioPattern::AudioPattern(QString audio_file_path, const QString& name, int real_pos, int real_dur, int play_pos,
                           int play_dur)
    : Pattern(name, real_pos, real_dur, play_pos, play_dur),
      audio_file_path_(std::move(audio_file_path)),
      wave_peaks_(std::make_shared<const WavePeaks>()) {}

void AudioPattern::SetSharedWavePeaks(std::shared_ptr<const WavePeaks> peaks) {
    wave_peaks_ = peaks ? std::move(peaks) : std::make_shared<const WavePeaks>();
}

}  // namespace vynoa
