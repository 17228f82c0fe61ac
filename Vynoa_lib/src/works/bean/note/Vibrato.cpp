/*
 * Stores the nine values of a note's vibrato and copies them between notes as whole sets. Bulk
 * writes all end in Set, which holds this object's lock across the nine assignments. Copying from
 * another vibrato goes through a temporary, so reading and writing each happen under the right
 * lock.
 */
#include "works/bean/note/Vibrato.h"

#include <glog/logging.h>

#include <limits>
#include <utility>

namespace vynoa {

Vibrato::Vibrato() : lock_(std::make_shared<EditLock>()) {}

Vibrato::Vibrato(EditLockPtr lock) : lock_(std::move(lock)) {}

Vibrato::Vibrato(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
                 float attack_vol, float release_len, float release_vol)
    : Vibrato() {
    // The delegated constructor has already made the lock that Set takes.
    Set(start_percent, end_percent, freq, amp, phase, attack_len, attack_vol, release_len, release_vol);
}

Vibrato::Vibrato(const std::shared_ptr<Vibrato>& other) : Vibrato() {
    CopyFrom(other);
}

void Vibrato::Set(float start_percent, float end_percent, float freq, float amp, float phase, float attack_len,
                  float attack_vol, float release_len, float release_vol) {
    const EditGuard guard(*lock_);
    start_percent_ = start_percent;
    end_percent_ = end_percent;
    freq_ = freq;
    amp_ = amp;
    phase_ = phase;
    attack_len_ = attack_len;
    attack_vol_ = attack_vol;
    release_len_ = release_len;
    release_vol_ = release_vol;
}

void Vibrato::AssignLocked(const Vibrato& other) {
    // Set takes this object's own lock, not other's, so the caller must already guard the values
    // read here.
    Set(other.start_percent_, other.end_percent_, other.freq_, other.amp_, other.phase_, other.attack_len_,
        other.attack_vol_, other.release_len_, other.release_vol_);
}

void Vibrato::CopyFrom(const std::shared_ptr<Vibrato>& other) {
    // A self-copy would change nothing, so it takes no lock.
    if (!other || other.get() == this) {
        return;
    }
    // Other's values are read under its lock into a copy, then written under
    // this one: the two locks are never held together.
    Vibrato values;
    {
        const EditGuard guard(*other->lock_);
        values.AssignLocked(*other);
    }
    // Runs after the inner block has released other's lock. Vibratos of notes in one pattern share
    // the same lock, so it is taken twice in turn here, not nested.
    AssignLocked(values);
}

bool Vibrato::IsPresent() const {
    // Single-precision comparison: the sum is rounded to float before it is compared.
    const float threshold = start_percent_ + std::numeric_limits<float>::epsilon();
    // With start 0.25 and end 0.25 the threshold is just above 0.25, so there is no vibrato; an
    // end of 0.5 passes. An end before the start fails too, as do the zeros of a new object.
    return end_percent_ > threshold;
}

bool Vibrato::operator==(const Vibrato& other) const {
    // Exact float comparison without tolerance; the locks take no part, so vibratos of different
    // notes can be equal.
    return start_percent_ == other.start_percent_ && end_percent_ == other.end_percent_ && freq_ == other.freq_ &&
           amp_ == other.amp_ && phase_ == other.phase_ && attack_len_ == other.attack_len_ &&
           attack_vol_ == other.attack_vol_ && release_len_ == other.release_len_ &&
           release_vol_ == other.release_vol_;
}

void Vibrato::Dump() const {
    LOG(INFO) << "Vibrato: start_percent_ " << start_percent_ << ", end_percent " << end_percent_ << ", freq_ "
              << freq_ << ", amp_ " << amp_ << ", phase_ " << phase_ << ", attack_len_ " << attack_len_
              << ", attack_vol_ " << attack_vol_ << ", release_len_ " << release_len_ << ", release_vol_ "
              << release_vol_;
}

}  // namespace vynoa
