#include "works/bean/note/Note.h"

#include "works/bean/note/Vibrato.h"

#include <glog/logging.h>

namespace vynoa {

Note::Note(int start, int width, int key) : Note(start, width, key, QStringLiteral("啦"), QStringLiteral("la")) {}

Note::Note(int start, int width, int key, QString lyric, QString pronouncing)
    : lock_(std::make_shared<EditLock>()),
      start_pos_(start),
      width_pos_(width),
      key_index_(key),
      lyric_(std::move(lyric)),
      pronouncing_(std::move(pronouncing)),
      vibrato_(std::make_shared<Vibrato>()) {
    vibrato_->ShareLock(lock_);
}

Note::Note(const Note& other)
    : lock_(std::make_shared<EditLock>()),
      start_pos_(other.start_pos_),
      width_pos_(other.width_pos_),
      key_index_(other.key_index_),
      lyric_(other.lyric_),
      pronouncing_(other.pronouncing_),
      user_consonant_len_(other.user_consonant_len_),
      consonant_len_(other.consonant_len_),
      user_sp_len_(other.user_sp_len_),
      sp_len_(other.sp_len_),
      vibrato_(std::make_shared<Vibrato>()),
      has_consonant_(other.has_consonant_),
      status_(other.status_),
      selected_(other.selected_) {
    vibrato_->ShareLock(lock_);
    vibrato_->AssignLocked(*other.vibrato_);
}

std::shared_ptr<Note> Note::Clone() const {
    const EditGuard guard(*lock_);
    return CloneLocked();
}

std::shared_ptr<Note> Note::CloneLocked() const {
    return std::shared_ptr<Note>(new Note(*this));
}

void Note::ShareLock(const EditLockPtr& lock) {
    lock_ = lock;
    vibrato_->ShareLock(lock);
}

int Note::GetConsonantLen() const {
    return user_consonant_len_ > 0 ? user_consonant_len_ : consonant_len_;
}

int Note::GetSpLen() const {
    return user_sp_len_ != 0 ? user_sp_len_ : sp_len_;
}

bool Note::HasVibrato() const {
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
    if (other) {
        vibrato_->CopyFrom(other->vibrato_);
    }
}

void Note::Dump() const {
    LOG(INFO) << lyric_.toStdString() << ", pos " << start_pos_ << ", dur " << width_pos_;
}

}  // namespace vynoa
