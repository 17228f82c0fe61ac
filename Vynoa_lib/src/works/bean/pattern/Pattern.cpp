/*
 * Keeps a clip's geometry, id and flags. The geometry setters write the value and touch the timing
 * revision under the lock, then raise the flag after releasing it, so a rendering pass that takes
 * the flag finds the edit complete. Moving or resizing the full extent raises only the dirty flag;
 * trimming the window also marks the pattern changed.
 */
#include "works/bean/pattern/Pattern.h"


namespace vynoa {

Pattern::Pattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur)
    : lock_(std::make_shared<EditLock>()),
      real_pos_(real_pos),
      real_dur_(real_dur),
      play_pos_(play_pos),
      play_dur_(play_dur),
      name_(std::move(name)) {}

void Pattern::set_real_dur(int dur) {
    {
        const EditGuard guard(*lock_);
        real_dur_ = dur;
        lock_->TouchTiming();
    }
    MarkDirty();
}

void Pattern::SetRealPos(int pos) {
    {
        const EditGuard guard(*lock_);
        real_pos_ = pos;
        lock_->TouchTiming();
    }
    MarkDirty();
}

void Pattern::SetPlayPos(int pos) {
    {
        const EditGuard guard(*lock_);
        play_pos_ = pos;
        lock_->TouchTiming();
    }
    MarkChanged();
}

void Pattern::SetPlayDur(int dur) {
    {
        const EditGuard guard(*lock_);
        play_dur_ = dur;
        lock_->TouchTiming();
    }
    MarkChanged();
}

PatternID Pattern::GetPatternId() const {
    const EditGuard guard(*lock_);
    return pattern_id_;
}

void Pattern::SetPatternId(const PatternID& id) {
    const EditGuard guard(*lock_);
    pattern_id_ = id;
}

const QString& Pattern::GetName() const {
    // Static because a reference is returned.
    static const QString kUnnamed = QStringLiteral("未命名");
    return name_.isEmpty() ? kUnnamed : name_;
}

void Pattern::SetChanged(bool changed) {
    // Stored before the dirty flag, so a thread that takes the dirty flag also sees this value.
    changed_.store(changed, std::memory_order_release);
    if (changed) {
        MarkDirty();
    }
}

}  // namespace vynoa
