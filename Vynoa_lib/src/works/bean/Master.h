#pragma once
// The master section of a work.

namespace vynoa {

// Edited on the UI thread only.
class Master {
public:
    // Master volume, applied by the audio bridge as decibels.
    float GetVolume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume; }

private:
    float volume_ = 1.0f;
};

}  // namespace vynoa
