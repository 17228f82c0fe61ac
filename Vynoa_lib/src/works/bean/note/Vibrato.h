#pragma once
// The vibrato shape of one note: where it starts and ends inside the note and
// its oscillation and envelope values. Only stored and copied here; the piano
// roll gives the values their meaning when it draws or bakes a vibrato.

#include <memory>

namespace vynoa {

// Edited on the UI thread only.
class Vibrato {
public:
    Vibrato() = default;
    Vibrato(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
            float attack_vol, float release_len, float release_vol);
    explicit Vibrato(const std::shared_ptr<Vibrato>& other);

    // Replaces all nine values, in member order.
    void Set(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
             float attack_vol, float release_len, float release_vol);
    // Replaces all nine values with other's; a null other changes nothing.
    void CopyFrom(const std::shared_ptr<Vibrato>& other);

    // A vibrato exists when its end lies past its start by more than one
    // single-precision epsilon.
    bool IsPresent() const;

    float GetStartPercent() const { return start_percent_; }
    void SetStartPercent(float v) { start_percent_ = v; }
    float GetEndPercent() const { return end_percent_; }
    void SetEndPercent(float v) { end_percent_ = v; }
    float GetFreq() const { return freq_; }
    void SetFreq(float v) { freq_ = v; }
    float GetAmp() const { return amp_; }
    void SetAmp(float v) { amp_ = v; }
    float GetPhase() const { return phase_; }
    void SetPhase(float v) { phase_ = v; }
    float GetAttackLen() const { return attack_len_; }
    void SetAttackLen(float v) { attack_len_ = v; }
    float GetAttackVol() const { return attack_vol_; }
    void SetAttackVol(float v) { attack_vol_ = v; }
    float GetReleaseLen() const { return release_len_; }
    void SetReleaseLen(float v) { release_len_ = v; }
    float GetReleaseVol() const { return release_vol_; }
    void SetReleaseVol(float v) { release_vol_ = v; }

    bool operator==(const Vibrato& other) const;
    bool operator!=(const Vibrato& other) const { return !(*this == other); }

    // Logs the nine values on one line ("Vibrato: start_percent_ ...").
    void Dump() const;

private:
    float start_percent_ = 0.0f;  // fraction of the note's width
    float end_percent_ = 0.0f;    // fraction of the note's width
    float freq_ = 0.0f;
    float amp_ = 0.0f;
    float phase_ = 0.0f;
    float attack_len_ = 0.0f;
    float attack_vol_ = 0.0f;
    float release_len_ = 0.0f;
    float release_vol_ = 0.0f;
};

}  // namespace vynoa
