#pragma once
// A tempo mark: from `tick` on the song runs at `bpm` quarter notes a minute.

namespace vynoa {

// Edited on the UI thread through the Work's tempo operations, which keep the
// start times and the work's tempo map in step. Other threads convert through
// Work::TickToTime / Work::TimeToTick (or a TempoMap), never through these
// objects.
class Tempo {
public:
    Tempo(int tick, float bpm);

    int GetTick() const { return tick_; }
    // For the tempo lane's drag; call Work::UpdateTempoStartTimes afterwards.
    void SetTick(int tick) { tick_ = tick; }
    float GetBpm() const { return bpm_; }
    // Sets the BPM and recomputes the ticks per second.
    void SetBpm(float bpm);
    // Seconds from the song start to this mark; kept up to date by the work.
    double GetStartTime() const { return start_time_; }
    void SetStartTime(double seconds) { start_time_ = seconds; }
    // bpm / 60 * 480, computed in single precision.
    double GetTicksPerSecond() const { return ticks_per_second_; }
    void UpdateTicksPerSecond();

private:
    int tick_;
    float bpm_;
    double start_time_ = 0.0;
    double ticks_per_second_ = 0.0;
};

}  // namespace vynoa
