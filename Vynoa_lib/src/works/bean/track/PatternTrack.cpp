/*
 * Keeps a track's patterns in a list guarded by one lock. AddPattern links a pattern to this track
 * before readers can find it; lookups by identity search a copy taken through GetPatterns, so the
 * lock is free during the search.
 */
#include "works/bean/track/PatternTrack.h"

#include "works/bean/PatternID.h"
#include "works/bean/pattern/Pattern.h"

#include <QMutexLocker>

#include <glog/logging.h>

namespace vynoa {

void PatternTrack::AddPattern(std::shared_ptr<Pattern> pattern) {
    if (!pattern) {
        LOG(INFO) << "vynoa::PatternTrack::AddPattern" << " pattern is nullptr";
        return;
    }
    // Edits a copy of the id and sets it back, so its other fields survive.
    PatternID id = pattern->GetPatternId();
    id.track_id = GetIdentity();
    id.pattern_ptr_id = pattern->GetIdentity();
    pattern->SetPatternId(id);
    // Runs before the append and outside the non-recursive lock, so an override may call the
    // locking getters.
    OnPatternAdded(pattern);
    QMutexLocker lock(&mutex_);
    patterns_.append(std::move(pattern));
}

std::shared_ptr<Pattern> PatternTrack::GetPattern(int index) const {
    QMutexLocker lock(&mutex_);
    Q_ASSERT(index >= 0 && index < patterns_.size());
    // Where asserts are compiled out, value() returns a null pointer for a bad index.
    return patterns_.value(index);
}

int PatternTrack::GetPatternCount() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(patterns_.size());
}

bool PatternTrack::IsEmpty() const {
    return GetPatternCount() == 0;
}

bool PatternTrack::RemovePattern(const std::shared_ptr<Pattern>& pattern) {
    QMutexLocker lock(&mutex_);
    // An object added twice stays in the list once.
    return patterns_.removeOne(pattern);
}

std::shared_ptr<Pattern> PatternTrack::GetPatternById(qint64 pattern_id) const {
    const QList<std::shared_ptr<Pattern>> patterns = GetPatterns();
    if (patterns.isEmpty()) {
        LOG(ERROR) << "Pattern list is empty " << pattern_id;
        return nullptr;
    }
    for (const auto& pattern : patterns) {
        if (pattern->GetIdentity() == pattern_id) {
            return pattern;
        }
    }
    LOG(ERROR) << "Cannot found pattern " << pattern_id;
    return nullptr;
}

std::shared_ptr<Pattern> PatternTrack::GetPatternById(const PatternID& id) const {
    return GetPatternById(id.pattern_ptr_id);
}

QList<std::shared_ptr<Pattern>> PatternTrack::GetPatterns() const {
    QMutexLocker lock(&mutex_);
    return patterns_;
}

}  // namespace vynoa
