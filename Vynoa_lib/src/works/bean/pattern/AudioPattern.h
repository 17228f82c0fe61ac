#pragma once
// A pattern of imported audio. It keeps its place in seconds: after a tempo
// change the audio bridge recomputes its ticks from them.

#include "works/bean/pattern/Pattern.h"

#include <QString>

#include <list>
#include <memory>
#include <vector>

namespace vynoa {

// Edited on the UI thread only.
class AudioPattern : public Pattern {
public:
    // One sequence of peak values per channel.
    using WavePeaks = std::list<std::vector<float>>;

    AudioPattern(QString audio_file_path, const QString& name, int real_pos, int real_dur, int play_pos,
                 int play_dur);

    int GetType() const override { return Track::kAudio; }

    const QString& GetAudioFilePath() const { return audio_file_path_; }
    void SetAudioFilePath(QString path) { audio_file_path_ = std::move(path); }
    float GetRisingFallingTone() const { return rising_falling_tone_; }  // semitones
    void SetRisingFallingTone(float semitones) { rising_falling_tone_ = semitones; }
    double GetStartTime() const { return start_time_; }
    void SetStartTime(double seconds) { start_time_ = seconds; }
    double GetRealDurTime() const { return real_dur_time_; }
    void SetRealDurTime(double seconds) { real_dur_time_ = seconds; }
    double GetPlayPosTime() const { return play_pos_time_; }
    void SetPlayPosTime(double seconds) { play_pos_time_ = seconds; }
    double GetPlayDurTime() const { return play_dur_time_; }
    void SetPlayDurTime(double seconds) { play_dur_time_ = seconds; }
    bool GetLoadState() const { return load_state_; }
    void SetLoadState(bool loaded) { load_state_ = loaded; }
    bool HasWavePeaks() const { return wave_peaks_ready_; }
    void SetWavePeaksReady(bool ready) { wave_peaks_ready_ = ready; }

    void SetWavePeaks(WavePeaks peaks) { wave_peaks_ = std::make_shared<const WavePeaks>(std::move(peaks)); }
    WavePeaks GetWavePeaks() const { return *wave_peaks_; }
    int GetWavePeakCount() const { return static_cast<int>(wave_peaks_->size()); }
    // The overview is never changed in place, only replaced, so copies of the
    // pattern share it instead of copying it. Never null; a null argument
    // stores an empty overview.
    const std::shared_ptr<const WavePeaks>& GetSharedWavePeaks() const { return wave_peaks_; }
    void SetSharedWavePeaks(std::shared_ptr<const WavePeaks> peaks);

private:
    QString audio_file_path_;
    float rising_falling_tone_ = 0.0f;
    double start_time_ = 0.0;
    double real_dur_time_ = 0.0;
    double play_pos_time_ = 0.0;
    double play_dur_time_ = 0.0;
    std::shared_ptr<const WavePeaks> wave_peaks_;
    bool load_state_ = false;
    bool wave_peaks_ready_ = false;
};

}  // namespace vynoa
