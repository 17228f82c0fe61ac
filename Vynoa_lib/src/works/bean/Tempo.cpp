/*
 * Derives a mark's ticks per second from its BPM, on construction and in SetBpm; 120 BPM gives
 * 960.
 */
#include "works/bean/Tempo.h"

namespace vynoa {

Tempo::Tempo(int tick, float bpm) : tick_(tick), bpm_(bpm) {
    UpdateTicksPerSecond();
}

void Tempo::SetBpm(float bpm) {
    bpm_ = bpm;
    UpdateTicksPerSecond();
}

void Tempo::UpdateTicksPerSecond() {
    const float ticks_per_second = bpm_ / 60.0f * 480.0f;
    ticks_per_second_ = static_cast<double>(ticks_per_second);
}

}  // namespace vynoa
