#pragma once
// What the clipboard needs of the track view to paste, clone and split
// patterns and to paste tracks: the selected tracks and patterns, the
// commands that add tracks and patterns (the view makes them, so the
// clipboard needs none of the track view's code), the song's length, the
// pattern items' edit copies and the road its steps take to the undo
// stack. TrackState implements it; the clipboard sees nothing else of the
// view.

#include <QList>

#include <memory>

#include "view/undo/EditStep.h"

class QUndoCommand;

namespace vynoa {

class Pattern;
class Track;

class PatternClipView {
public:
    virtual ~PatternClipView() = default;

    // A selected pattern with the track it lies on.
    struct PlacedPattern {
        std::shared_ptr<Track> track;
        std::shared_ptr<Pattern> pattern;
    };
    // The edit copy of a pattern item, in ticks: its real start, the
    // audible window's offset from it and the audible window's end.
    struct EditWindow {
        int real_pos = 0;
        int play_pos = 0;
        int play_end = 0;
    };

    // The most tracks a work may hold after a paste.
    virtual int TrackLimit() const = 0;
    // The track at `row` of the open work is selected.
    virtual bool IsTrackRowSelected(int row) const = 0;
    // Exactly the tracks at `rows` become the selected tracks, and the views
    // hear of it.
    virtual void SelectTrackRows(const QList<int>& rows) = 0;
    // A new empty track of `kind` (Track::kSing: the default singer) whose
    // add command goes under `parent` at `row`; nothing is pushed.
    virtual std::shared_ptr<Track> NewTrackUnder(int kind, QUndoCommand* parent, int row) = 0;
    // The command that adds `pattern` to `track`, made under `parent`;
    // nothing is pushed.
    virtual void AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                 QUndoCommand* parent) = 0;
    // The command that adds `track` to the work at `row`, made under
    // `parent`; nothing is pushed.
    virtual void AddTrackUnder(const std::shared_ptr<Track>& track, int row, QUndoCommand* parent) = 0;
    // The song grows when it ends before tick `end`.
    virtual void GrowSongTo(int end) = 0;
    // The selected patterns, in the scene's selection order.
    virtual QList<PlacedPattern> SelectedPatterns() const = 0;
    virtual void ClearPatternSelection() = 0;
    // Exactly the items of `patterns` become the selected ones (their
    // tracks the selected tracks), and the views hear of it.
    virtual void SelectPatterns(const QList<std::shared_ptr<Pattern>>& patterns) = 0;
    // Starts the edit copy of `pattern`'s item (when it has none) and
    // answers the copy's window.
    virtual EditWindow BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) = 0;
    // Sets the edit copy's audible length of `pattern`'s item.
    virtual void SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) = 0;
    // Every item whose edit copy differs from its pattern adds its commands
    // under `parent`; nothing is pushed.
    virtual void AddPatternEdits(bool set_text, QUndoCommand* parent) = 0;
    // Where the view's finished steps go.
    virtual EditStep::Push ClipStepPush() = 0;
};

}  // namespace vynoa
