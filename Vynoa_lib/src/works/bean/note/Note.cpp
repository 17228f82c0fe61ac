/*
 * Builds, copies and reads one sung note, whose setters and vibrato share a single lock. A copy
 * runs under the source's lock and receives another lock for itself, so the two can then be edited
 * independently. The vibrato object is made lazily, and the code here treats a missing one as
 * equal to a new one.
 */
#include "works/bean/note/Note.h"

#include "works/bean/note/Vibrato.h"

#include <glog/logging.h>

namespace vynoa {

Note::Note(int start, int width, int key) : Note(start, width, key, QStringLiteral("啦"), QStringLiteral("la")) {}

// Both user lengths start at 0, which makes the getters fall back to the computed lengths.
Note::Note(int start, int width, int key, QString lyric, QString pronouncing)
    : Note(Key{}, std::make_shared<EditLock>(), start, width, key, std::move(lyric), std::move(pronouncing), 0, 0) {}

Note::Note(Key, EditLockPtr lock, int start, int width, int key, QString lyric, QString pronouncing,
           int user_consonant_len, int user_sp_len)
    : lock_(std::move(lock)),
      start_pos_(start),
      width_pos_(width),
      key_index_(key),
      lyric_(std::move(lyric)),
      pronouncing_(std::move(pronouncing)),
      user_consonant_len_(user_consonant_len),
      user_sp_len_(user_sp_len) {}

Note::Note(Key, const Note& other, EditLockPtr lock)
    : lock_(std::move(lock)),
      start_pos_(other.start_pos_),
      width_pos_(other.width_pos_),
      key_index_(other.key_index_),
      lyric_(other.lyric_),
      pronouncing_(other.pronouncing_),
      user_consonant_len_(other.user_consonant_len_),
      consonant_len_(other.consonant_len_),
      user_sp_len_(other.user_sp_len_),
      sp_len_(other.sp_len_),
      has_consonant_(other.has_consonant_),
      status_(other.status_),
      selected_(other.selected_) {
    // A note without a vibrato object has the values of a new one: the copy
    // makes its own on first use too.
    if (other.vibrato_) {
        // Uses the member, since the parameter was moved from. The values are copied, so later
        // vibrato edits on either note leave the other alone.
        vibrato_ = std::make_shared<Vibrato>(lock_);
        vibrato_->AssignLocked(*other.vibrato_);
    }
}

std::shared_ptr<Note> Note::Clone() const {
    const EditGuard guard(*lock_);
    return CloneLocked(std::make_shared<EditLock>());
}

std::shared_ptr<Note> Note::CloneLocked(EditLockPtr lock) const {
    return std::make_shared<Note>(Key{}, *this, std::move(lock));
}

const std::shared_ptr<Vibrato>& Note::GetVibrato() const {
    // This check runs without the lock because only one thread may make the object; the lock below
    // covers just the pointer's change, against a snapshot copying it.
    if (!vibrato_) {
        auto vibrato = std::make_shared<Vibrato>(lock_);
        const EditGuard guard(*lock_);
        vibrato_ = std::move(vibrato);
    }
    return vibrato_;
}

void Note::ShareLock(const EditLockPtr& lock) {
    lock_ = lock;
    // The vibrato keeps its own pointer to the lock, so it must be switched too, or its setters
    // would go on taking the old one.
    if (vibrato_) {
        vibrato_->ShareLock(lock);
    }
}

int Note::GetConsonantLen() const {
    return user_consonant_len_ > 0 ? user_consonant_len_ : consonant_len_;
}

int Note::GetSpLen() const {
    // Tests for non-zero, unlike the consonant: with user -1 and computed 40 this gives -1, so a
    // removed breath stays removed.
    return user_sp_len_ != 0 ? user_sp_len_ : sp_len_;
}

bool Note::HasVibrato() const {
    // Asks the member directly, so a mere query makes no object.
    return vibrato_ && vibrato_->IsPresent();
}

bool Note::IsContinuation() const {
    const QLatin1Char dash('-');
    return lyric_.startsWith(dash) || pronouncing_.startsWith(dash);
}

bool Note::IsEmptyLyric() const {
    return lyric_.isEmpty() && pronouncing_.isEmpty();
}

void Note::CopyVibrato(const std::shared_ptr<Note>& other) {
    // Two notes without vibrato objects hold the same (new) values already.
    if (other && (vibrato_ || other->vibrato_)) {
        // When only one side has an object, the other's is made here with zero values; copying
        // from a note without vibrato therefore clears this one's.
        GetVibrato()->CopyFrom(other->GetVibrato());
    }
}

void Note::Dump() const {
    LOG(INFO) << lyric_.toStdString() << ", pos " << start_pos_ << ", dur " << width_pos_;
}

}  // namespace vynoa
