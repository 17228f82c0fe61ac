/*
 * Gives a singing track another singer, marks its patterns changed, has the audio bridge take the
 * track's volume again and refreshes the head. A null track or one of another type is left alone.
 */
#include "view/undo/command/TrackSingerCmd.h"

#include "models/audio/AudioBridge.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {


TrackSingerCmd::TrackSingerCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, true, true) {
    setText(QStringLiteral("修改轨道歌手"));
}

void TrackSingerCmd::Apply(const QString& singer_id) {
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (!sing) {
        return;
    }
    sing->SetAiSingerId(singer_id);
    for (const std::shared_ptr<Pattern>& pattern : sing->GetPatterns()) {
        pattern->MarkChanged();
    }
    // Comes after the singer is set, because the bridge is given just the track and no singer id.
    AudioBridge::GetInstance()->ModifyTrackVolume(track);
    Refresh();
}

}  // namespace vynoa
