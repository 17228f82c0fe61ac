#pragma once
// The track view's pattern actions: the pattern menu (the clipboard's
// entries, then mute, transpose of one audio pattern, rename), each action
// one undo step of the items' edit copies (TrackState::CommitPatternItems)
// or PatternToneCmd, and the new singing pattern of the scene's double
// click and empty-row menu ("添加分片"). Reached during a rendering pass the
// actions run once it has finished (EditStep::WhenOpen); their dialogs
// run through the state's seams (run_dialog, ask_transpose, run_menu).
//
// One per track state, made and owned by it. UI thread only.

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace vynoa {

class BasePatternItem;
class Pattern;
class SingTrack;
class TrackState;

class TrackPatternActions : public QObject {
    Q_OBJECT
public:
    // A renamed pattern keeps at most this many characters of the new name.
    static constexpr int kMaxPatternNameLength = 50;

    explicit TrackPatternActions(TrackState* state);

    // One step "添加分片": a new singing pattern of TrackState's
    // kNewPatternTicks at `tick` of `track`.
    void CreateNewSingPattern(const std::shared_ptr<SingTrack>& track, int tick);
    // The pattern context menu, opened by a pattern item's right release.
    void ShowPatternMenu();
    // At least one selected item's pattern is muted.
    bool IsAnySelectedPatternMuted() const;
    // Mutes the selected patterns as one step, or unmutes them all when any
    // of them is muted.
    void MuteSelectedPattern();
    // Asks for a new name of the selected patterns (OpEditDialog) and gives
    // it to all of them as one step; the name is simplified and cut to
    // kMaxPatternNameLength characters.
    void PatternRename();
    // Asks for the transpose of the first selected item's audio pattern
    // (seams.ask_transpose) and sets it as one step.
    void AudioPatternToneChanged();

private:
    // The patterns of the selected items, in the state's item order.
    QList<std::shared_ptr<Pattern>> SelectedPatternList() const;
    // Writes `edit` into the edit copy of each of the patterns' items still
    // in the scene and commits them as one step.
    void EditPatternItems(const QList<std::shared_ptr<Pattern>>& patterns,
                          const std::function<void(BasePatternItem*)>& edit);

    TrackState* const state;
};

}  // namespace vynoa
