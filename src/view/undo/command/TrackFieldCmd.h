#pragma once
// One setting of one track, old value and new value (FieldCmd): the base of
// the track head's commands. It holds the track (alive for as long as the
// command is) and the track view as the commands see it; Refresh has the
// track's head re-read its settings. A command made without a view still
// changes the model and the engine.

#include <memory>
#include <utility>

#include "view/undo/PatternItemsView.h"
#include "view/undo/VNUndoCmd.h"
#include "view/undo/command/FieldCmd.h"

namespace vynoa {

class Track;

template <typename Value>
class TrackFieldCmd : public FieldCmd<VNUndoCmd, Value> {
public:
    TrackFieldCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent, bool need_reset_ai,
                  bool need_reset_play)
        : FieldCmd<VNUndoCmd, Value>(parent, need_reset_ai, need_reset_play), view(view), track(std::move(track)) {}

protected:
    void Refresh() const {
        if (view) {
            view->TrackSettingsChanged(track);
        }
    }

    PatternItemsView* const view;
    const std::shared_ptr<Track> track;
};

}  // namespace vynoa
