/*
 * Keeps singing patterns on the track's singer: adding a pattern and changing the singer both go
 * through OnPatternAdded.
 */
#include "works/bean/track/SingTrack.h"

#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

SingTrack::SingTrack(const QString& color, QString ai_singer_id) : ai_singer_id_(std::move(ai_singer_id)) {
    SetColor(color);
}

void SingTrack::SetAiSingerId(QString ai_singer_id) {
    // Must come before the loop, because OnPatternAdded reads this member.
    ai_singer_id_ = std::move(ai_singer_id);
    for (const auto& pattern : GetPatterns()) {
        OnPatternAdded(pattern);
    }
}

void SingTrack::OnPatternAdded(const std::shared_ptr<Pattern>& pattern) {
    if (pattern && pattern->GetType() == Track::kSing) {
        std::static_pointer_cast<SingPattern>(pattern)->SetSingerId(ai_singer_id_);
    }
}

}  // namespace vynoa
