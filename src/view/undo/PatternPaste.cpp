#include "view/undo/PatternPaste.h"

#include <algorithm>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/undo/ClipContent.h"
#include "view/undo/EditStep.h"
#include "view/undo/PatternClipView.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/Track.h"

namespace vynoa {
namespace {

// A split keeps at least a quarter note on either side of the cursor.
constexpr int kSplitMargin = 480;

int AudibleStart(const Pattern& pattern) {
    return pattern.GetRealPos() + pattern.GetPlayPos();
}

// Places an audio copy so that its audible part starts at tick `at`, its
// lengths kept in seconds under the work's tempos; the ticks follow from
// the seconds.
void PlaceAudioCopy(AudioPattern& copy, const Work& work, int at) {
    const double play_pos_time = copy.GetPlayPosTime();
    const double start = work.TickToTime(at) - play_pos_time;
    copy.SetStartTime(start);
    copy.SetRealPos(work.TimeToTick(start));
    copy.SetPlayPos(work.TimeToTick(start + play_pos_time) - copy.GetRealPos());
    copy.SetPlayDur(work.TimeToTick(start + play_pos_time + copy.GetPlayDurTime()) - copy.GetRealPos() -
                    copy.GetPlayPos());
    copy.set_real_dur(work.TimeToTick(start + copy.GetRealDurTime()) - copy.GetRealPos());
}

}  // namespace

bool PatternPaste::PastePatterns(const ClipContent& clip, PatternClipView* view, bool clone) {
    const auto* content = std::get_if<QList<std::shared_ptr<Pattern>>>(&clip.Get());
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!view || !work || clip.Type() != static_cast<int>(VNClipBoard::FocusType::TrackView) || !content ||
        content->isEmpty()) {
        return false;
    }
    const int count = work->GetTrackCount();
    int target = 0;
    while (target < count && !view->IsTrackRowSelected(target)) {
        ++target;
    }
    // By audible start first, so that the earliest is known; then by source
    // row, which keeps that order among patterns of one row.
    QList<std::shared_ptr<Pattern>> patterns = *content;
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const std::shared_ptr<Pattern>& a, const std::shared_ptr<Pattern>& b) {
                         return AudibleStart(*a) < AudibleStart(*b);
                     });
    const int earliest = AudibleStart(*patterns.first());
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const std::shared_ptr<Pattern>& a, const std::shared_ptr<Pattern>& b) {
                         return a->GetTag() < b->GetTag();
                     });
    // The topmost pattern lands on the first selected track, the others keep
    // their distance in rows.
    const int offset = target - patterns.first()->GetTag();
    for (const std::shared_ptr<Pattern>& pattern : std::as_const(patterns)) {
        const int row = offset + pattern->GetTag();
        if (row < count && work->GetTrack(row)->GetType() != pattern->GetType()) {
            return false;
        }
    }
    EditStep step(clone ? tr("克隆分片") : tr("粘贴分片"), view->ClipStepPush());
    if (!step.Open()) {
        return false;
    }
    const int cursor = AudioControl::GetInstance()->play_pos_tick();
    int next = count;
    QList<std::shared_ptr<Pattern>> copies;
    for (const std::shared_ptr<Pattern>& pattern : std::as_const(patterns)) {
        std::shared_ptr<Pattern> copy = vynoa::CopyPattern(pattern);
        copies.append(copy);
        const int row = offset + pattern->GetTag();
        // Past the track list every pattern gets a new track of its own.
        const std::shared_ptr<Track> track =
            row < count ? work->GetTrack(row) : view->NewTrackUnder(copy->GetType(), step.Parent(), next++);
        if (auto audio = std::dynamic_pointer_cast<AudioPattern>(copy)) {
            // Every audio pattern of a paste sounds from the cursor.
            PlaceAudioCopy(*audio, *work, clone ? AudibleStart(*pattern) + pattern->GetPlayDur() : cursor);
        } else if (clone) {
            copy->SetRealPos(copy->GetRealPos() + copy->GetPlayDur());
        } else {
            copy->SetRealPos(copy->GetRealPos() + cursor - earliest);
        }
        view->AddPatternUnder(track, copy, step.Parent());
        view->GrowSongTo(copy->GetRealPos() + copy->GetRealDur());
    }
    // A step taken back (a limit of the work, told by the step) leaves the
    // selection as it was.
    if (step.Commit()) {
        view->SelectPatterns(copies);
    }
    return true;
}

bool PatternPaste::PasteTracks(const ClipContent& clip, PatternClipView* view) {
    const auto* content = std::get_if<QList<std::shared_ptr<Track>>>(&clip.Get());
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!view || !work || clip.Type() != static_cast<int>(VNClipBoard::FocusType::TrackList) || !content ||
        content->isEmpty() || content->size() + work->GetTrackCount() > view->TrackLimit()) {
        return false;
    }
    EditStep step(tr("粘贴轨道"), view->ClipStepPush());
    if (!step.Open()) {
        return false;
    }
    QList<int> rows;
    int row = work->GetTrackCount();
    for (const std::shared_ptr<Track>& track : *content) {
        view->AddTrackUnder(vynoa::CopyTrack(track), row, step.Parent());
        rows.append(row++);
    }
    step.Commit();
    // The selection holds tracks of the work, which the pasted ones are only
    // after the push.
    view->SelectTrackRows(rows);
    return true;
}

bool PatternPaste::Split(PatternClipView* view) {
    if (!view) {
        return false;
    }
    const int cursor = AudioControl::GetInstance()->play_pos_tick();
    QList<PatternClipView::PlacedPattern> candidates = view->SelectedPatterns();
    candidates.removeIf([cursor](const PatternClipView::PlacedPattern& placed) {
        const int start = AudibleStart(*placed.pattern);
        const int end = start + placed.pattern->GetPlayDur();
        return !(start + kSplitMargin < cursor && cursor < end - kSplitMargin);
    });
    if (candidates.isEmpty()) {
        return false;
    }
    EditStep step(tr("分割分片"), view->ClipStepPush());
    if (!step.Open()) {
        return false;
    }
    view->ClearPatternSelection();
    for (const PatternClipView::PlacedPattern& placed : std::as_const(candidates)) {
        const PatternClipView::EditWindow window = view->BeginPatternEdit(placed.pattern);
        // The second part holds the whole content and sounds from the
        // cursor to the old end; the first part ends at the cursor.
        std::shared_ptr<Pattern> second = vynoa::CopyPattern(placed.pattern);
        second->SetPlayPos(cursor - window.real_pos);
        second->SetPlayDur(window.play_end - cursor);
        view->SetPatternEditPlayDur(placed.pattern, cursor - window.real_pos - window.play_pos);
        view->AddPatternUnder(placed.track, second, step.Parent());
    }
    view->AddPatternEdits(false, step.Parent());
    step.Commit();
    return true;
}

}  // namespace vynoa
