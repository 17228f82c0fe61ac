#pragma once
// What a track or pattern command needs of the track view: the items of a
// track's patterns or of one pattern are added, removed or placed again, the
// track heads hear of added and removed tracks and of changed settings, and
// the patterns are repainted. TrackState implements it; the track and
// pattern commands see nothing else of the view.

#include <memory>

namespace vynoa {

class Pattern;
class Track;

class PatternItemsView {
public:
    virtual ~PatternItemsView() = default;

    // The items of every pattern of `track` made (remove false) or deleted.
    virtual void SyncTrackItems(const std::shared_ptr<Track>& track, bool remove) = 0;
    // The header column gains or loses the head of `track` at row `index`.
    virtual void TrackHeadAdded(int index, const std::shared_ptr<Track>& track) = 0;
    virtual void TrackHeadRemoved(int index, const std::shared_ptr<Track>& track) = 0;
    // The track at row `before` now stands at row `after`: the header column
    // moves its head and the track view lays its rows out again.
    virtual void TrackMoved(int before, int after) = 0;
    // The item of `pattern` made (selected when asked) or deleted.
    virtual void SyncPatternItem(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                 bool remove, bool select) = 0;
    // The item of `pattern` placed again after a change of its geometry.
    virtual void UpdatePatternItem(const std::shared_ptr<Pattern>& pattern) = 0;
    // Names, marks and contents are read from the model again.
    virtual void RepaintPatterns() = 0;
    // The head of `track` re-reads its settings.
    virtual void TrackSettingsChanged(const std::shared_ptr<Track>& track) = 0;
};

}  // namespace vynoa
