#include "works/bean/note/Note.h"

#include "works/bean/note/Vibrato.h"

#include <QMutex>
#include <QMutexLocker>

#include <glog/logging.h>

namespace vynoa {
namespace {

// Guards the texts of every note against a copy taken on another thread.
QMutex g_text_mutex;

}  // namespace

Note::Note(int start, int width, int key)
    : start_pos_(start),
      width_pos_(width),
      key_index_(key),
      lyric_(QStringLiteral("啦")),
      pronouncing_(QStringLiteral("la")),
      vibrato_(std::make_shared<Vibrato>()) {}

std::shared_ptr<Note> Note::Clone() const {
    QMutexLocker lock(&g_text_mutex);
    auto copy = std::make_shared<Note>(*this);
    copy->vibrato_ = std::make_shared<Vibrato>(vibrato_);
    return copy;
}

void Note::SetLyric(QString lyric) {
    QMutexLocker lock(&g_text_mutex);
    lyric_.swap(lyric);
    // The old text is freed after the lock is released.
}

void Note::SetPronouncing(QString pronouncing) {
    QMutexLocker lock(&g_text_mutex);
    pronouncing_.swap(pronouncing);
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
    if (!other || !other->vibrato_) {
        return;
    }
    if (!vibrato_) {
        vibrato_ = std::make_shared<Vibrato>();
    }
    vibrato_->CopyFrom(other->vibrato_);
}

void Note::Dump() const {
    LOG(INFO) << lyric_.toStdString() << ", pos " << start_pos_ << ", dur " << width_pos_;
}

}  // namespace vynoa
