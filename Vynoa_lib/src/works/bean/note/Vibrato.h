#pragma once
// The vibrato shape of one note: where it starts and ends inside the note and
// its oscillation and envelope values. Only stored and copied here; the piano
// roll gives the values their meaning when it draws or bakes a vibrato.

#include "works/bean/EditLock.h"

#include <memory>

namespace vynoa {

class Note;

// Edited on the UI thread. Every setter takes the lock of the note's pattern
// (EditLock), which a rendering snapshot holds while it copies the note, so
// a snapshot never holds half of Set(). Getters take no lock: only the UI
// thread writes, and other threads read copies.
class Vibrato {
public:
    Vibrato();
    // A new vibrato guarded by `lock` (its note's) from the start.
    explicit Vibrato(EditLockPtr lock);
    Vibrato(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
            float attack_vol, float release_len, float release_vol);
    // A copy of other's values (none for a null other), with a lock of its own.
    explicit Vibrato(const std::shared_ptr<Vibrato>& other);
    // Copies go through the constructor above or CopyFrom: a plain copy
    // would share the other vibrato's lock.
    Vibrato(const Vibrato&) = delete;
    Vibrato& operator=(const Vibrato&) = delete;

    // Replaces all nine values, in member order, as one edit.
    void Set(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
             float attack_vol, float release_len, float release_vol);
    // Replaces all nine values with other's; a null other changes nothing.
    void CopyFrom(const std::shared_ptr<Vibrato>& other);

    // A vibrato exists when its end lies past its start by more than one
    // single-precision epsilon.
    bool IsPresent() const;

    float GetStartPercent() const { return start_percent_; }
    void SetStartPercent(float v) { SetField(start_percent_, v); }
    float GetEndPercent() const { return end_percent_; }
    void SetEndPercent(float v) { SetField(end_percent_, v); }
    float GetFreq() const { return freq_; }
    void SetFreq(float v) { SetField(freq_, v); }
    float GetAmp() const { return amp_; }
    void SetAmp(float v) { SetField(amp_, v); }
    float GetPhase() const { return phase_; }
    void SetPhase(float v) { SetField(phase_, v); }
    float GetAttackLen() const { return attack_len_; }
    void SetAttackLen(float v) { SetField(attack_len_, v); }
    float GetAttackVol() const { return attack_vol_; }
    void SetAttackVol(float v) { SetField(attack_vol_, v); }
    float GetReleaseLen() const { return release_len_; }
    void SetReleaseLen(float v) { SetField(release_len_, v); }
    float GetReleaseVol() const { return release_vol_; }
    void SetReleaseVol(float v) { SetField(release_vol_, v); }

    bool operator==(const Vibrato& other) const;
    bool operator!=(const Vibrato& other) const { return !(*this == other); }

    // Logs the nine values on one line ("Vibrato: start_percent_ ...").
    void Dump() const;

private:
    friend class Note;

    void SetField(float& field, float value) {
        const EditGuard guard(*lock_);
        field = value;
    }
    // The note's lock guards this vibrato from now on.
    void ShareLock(const EditLockPtr& lock) { lock_ = lock; }
    // Set() with other's values; the caller holds other's lock.
    void AssignLocked(const Vibrato& other);

    EditLockPtr lock_;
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
