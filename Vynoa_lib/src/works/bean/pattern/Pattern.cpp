#include "works/bean/pattern/Pattern.h"

#include <QMutexLocker>

namespace vynoa {

Pattern::Pattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur)
    : real_pos_(real_pos),
      real_dur_(real_dur),
      play_pos_(play_pos),
      play_dur_(play_dur),
      name_(std::move(name)) {}

void Pattern::set_real_dur(int dur) {
    {
        QMutexLocker lock(&mutex_);
        real_dur_ = dur;
    }
    MarkDirty();
}

void Pattern::SetRealPos(int pos) {
    {
        QMutexLocker lock(&mutex_);
        real_pos_ = pos;
    }
    MarkDirty();
}

void Pattern::SetPlayPos(int pos) {
    {
        QMutexLocker lock(&mutex_);
        play_pos_ = pos;
    }
    MarkChanged();
}

void Pattern::SetPlayDur(int dur) {
    {
        QMutexLocker lock(&mutex_);
        play_dur_ = dur;
    }
    MarkChanged();
}

const QString& Pattern::GetName() const {
    static const QString kUnnamed = QStringLiteral("未命名");
    return name_.isEmpty() ? kUnnamed : name_;
}

void Pattern::SetChanged(bool changed) {
    changed_.store(changed, std::memory_order_release);
    if (changed) {
        MarkDirty();
    }
}

}  // namespace vynoa
