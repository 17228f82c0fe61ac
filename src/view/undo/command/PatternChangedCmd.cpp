/*
 * Puts a pattern into a track or takes it out, keeping the track's list, the audio engine and the
 * track view in step. One flag picks the direction, and undo runs the opposite one. A null
 * pattern, or a track that is not a PatternTrack, leaves all three untouched.
 */
#include "view/undo/command/PatternChangedCmd.h"

#include "models/audio/AudioBridge.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {


PatternChangedCmd::PatternChangedCmd(PatternItemsView* view, std::shared_ptr<Track> track,
                                     std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), view(view), track(std::move(track)), pattern(std::move(pattern)) {}

void PatternChangedCmd::SetRemove(bool remove_pattern) {
    remove = remove_pattern;
}

void PatternChangedCmd::redo() {
    QUndoCommand::redo();
    remove ? Remove() : Add();
}

void PatternChangedCmd::undo() {
    QUndoCommand::undo();
    remove ? Add() : Remove();
}

void PatternChangedCmd::Add() {
    const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
    if (!pattern_track || !pattern) {
        return;
    }
    pattern_track->AddPattern(pattern);
    AudioBridge::GetInstance()->AddPattern(pattern);
    // Also marks the pattern changed, so rendering takes it again.
    view->SyncPatternItem(track, pattern, false, true);
}

void PatternChangedCmd::Remove() {
    const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
    if (!pattern_track || !pattern) {
        return;
    }
    // Removal mirrors Add: the engine and the view let go of the pattern while the track still
    // lists it, and the list drops it last.
    AudioBridge::GetInstance()->RemovePattern(pattern);
    view->SyncPatternItem(track, pattern, true, false);
    pattern_track->RemovePattern(pattern);
}

}  // namespace vynoa
