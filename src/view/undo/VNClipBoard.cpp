#include "view/undo/VNClipBoard.h"

#include <QDebug>

#include <algorithm>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/works/WorkServices.h"
#include "view/common/BorrowedFocus.h"
#include "view/undo/EditStep.h"
#include "view/undo/NoteClipView.h"
#include "view/undo/PatternClipView.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/params/SegmentCommand.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/pattern/SingPattern.h"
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

VNClipBoard::VNClipBoard() = default;

void VNClipBoard::set_focus_type(int focus_type) {
    focus_type_ = static_cast<FocusType>(focus_type);
    emit FocusChanged(focus_type_);
    emit RefreshOperateCanUse();
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("vn clip change focus: %1").arg(focus_type));
}

void VNClipBoard::ViewFocusOut(const QFocusEvent& event) {
    if (!IsFocusBorrowed(event)) {
        set_focus_type(static_cast<int>(FocusType::None));
    }
}

bool VNClipBoard::Ask(const std::function<bool()>& probe) {
    return probe && probe();
}

bool VNClipBoard::FocusedSelection() const {
    switch (focus_type_) {
        case FocusType::TrackList:
            return Ask(track_selection_);
        case FocusType::TrackView:
            return Ask(pattern_selection_);
        case FocusType::Piano:
            return Ask(note_selection_);
        default:
            return false;
    }
}

bool VNClipBoard::HasSelection() const {
    return EditStep::GateOpen() && FocusedSelection();
}

bool VNClipBoard::CanPaste() const {
    return EditStep::GateOpen() && content_type_ == static_cast<int>(focus_type_) &&
           content_type_ >= static_cast<int>(FocusType::TrackList) &&
           content_type_ <= static_cast<int>(FocusType::Piano);
}

bool VNClipBoard::CanSplit() const {
    if (!EditStep::GateOpen()) {
        return false;
    }
    return (focus_type_ == FocusType::TrackView && Ask(pattern_selection_)) ||
           (focus_type_ == FocusType::Piano && Ask(note_selection_));
}

void VNClipBoard::SetTrackSelectionFunc(std::function<bool()> probe) {
    track_selection_ = std::move(probe);
}

void VNClipBoard::SetPatternSelectionFunc(std::function<bool()> probe) {
    pattern_selection_ = std::move(probe);
}

void VNClipBoard::SetNoteSelectionFunc(std::function<bool()> probe) {
    note_selection_ = std::move(probe);
}

void VNClipBoard::EmitIf(bool gate, OperateType operate) {
    if (gate) {
        emit ExcuteOperate(focus_type_, operate);
    }
}

void VNClipBoard::Cut() { EmitIf(HasSelection(), OperateType::Cut); }

void VNClipBoard::Copy() {
    if (HasSelection()) {
        EmitIf(true, OperateType::Copy);
        // Paste may have become possible.
        emit RefreshOperateCanUse();
    }
}

void VNClipBoard::Paste() { EmitIf(CanPaste(), OperateType::Paste); }
void VNClipBoard::Clone() { EmitIf(HasSelection(), OperateType::Clone); }
void VNClipBoard::Delete() { EmitIf(HasSelection(), OperateType::Delete); }
void VNClipBoard::Split() { EmitIf(CanSplit(), OperateType::Split); }
void VNClipBoard::SelectAll() { EmitIf(focus_type_ != FocusType::None, OperateType::SelectAll); }
void VNClipBoard::DeSelect() { EmitIf(focus_type_ != FocusType::None, OperateType::DeSelect); }

void VNClipBoard::CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view) {
    QList<std::shared_ptr<Note>> copies;
    copies.reserve(notes.size());
    for (const std::shared_ptr<Note>& note : notes) {
        if (note) {
            copies.append(vynoa::CopyNote(*note));
        }
    }
    if (copies.isEmpty()) {
        return;
    }
    std::stable_sort(copies.begin(), copies.end(), [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
        return a->GetStart() < b->GetStart();
    });
    // The stretch ends at the latest end, which need not be the end of the
    // note that starts last: a long earlier note keeps its curves.
    const int first = copies.first()->GetStart();
    int end = first;
    for (const std::shared_ptr<Note>& copy : std::as_const(copies)) {
        end = std::max(end, copy->EndTick());
    }
    std::shared_ptr<CurveContainer> curves;
    if (const std::shared_ptr<SingPattern> pattern = view ? view->OpenPattern() : nullptr) {
        curves = pattern->GetCurveSegment(first, end - first);
    }
    content_ = NoteContent{std::move(copies), std::move(curves)};
    content_type_ = static_cast<int>(FocusType::Piano);
}

void VNClipBoard::CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    QList<std::shared_ptr<Pattern>> copies;
    for (const std::shared_ptr<Pattern>& pattern : patterns) {
        std::shared_ptr<Pattern> copy = vynoa::CopyPattern(pattern);
        if (!copy) {
            continue;
        }
        // The row of the source's track: a paste keeps the rows apart.
        int row = -1;
        if (work) {
            if (const std::shared_ptr<Track> track = work->GetTrackById(pattern->GetPatternId().track_id)) {
                row = work->IndexOfTrack(track);
            }
        }
        copy->SetTag(row);
        copies.append(std::move(copy));
    }
    if (copies.isEmpty()) {
        return;
    }
    content_ = std::move(copies);
    content_type_ = static_cast<int>(FocusType::TrackView);
}

void VNClipBoard::CopyTracks(const QList<std::shared_ptr<Track>>& tracks) {
    QList<std::shared_ptr<Track>> copies;
    for (const std::shared_ptr<Track>& track : tracks) {
        if (std::shared_ptr<Track> copy = vynoa::CopyTrack(track)) {
            copies.append(std::move(copy));
        }
    }
    if (copies.isEmpty()) {
        return;
    }
    content_ = std::move(copies);
    content_type_ = static_cast<int>(FocusType::TrackList);
}

void VNClipBoard::PushContent() {
    content_stack_.append({content_type_, content_});
}

void VNClipBoard::PopContent() {
    if (content_stack_.isEmpty()) {
        return;
    }
    SavedContent saved = content_stack_.takeLast();
    content_type_ = saved.type;
    content_ = std::move(saved.content);
}

void VNClipBoard::ClearContent() {
    content_ = Content{};
    content_type_ = 0;
    content_stack_.clear();
}

void VNClipBoard::CloneThroughContent(const std::function<bool()>& copy, const std::function<void()>& paste) {
    PushContent();
    if (copy()) {
        paste();
    }
    PopContent();
}

bool VNClipBoard::PasteNotes(NoteClipView* view, bool clone) {
    const auto* content = std::get_if<NoteContent>(&content_);
    if (!view || content_type_ != static_cast<int>(FocusType::Piano) || !content || content->notes.isEmpty()) {
        return false;
    }
    const std::shared_ptr<SingPattern> pattern = view->OpenPattern();
    if (!pattern) {
        return false;
    }
    const int cursor = view->TickInPattern(AudioControl::GetInstance()->play_pos_tick());
    if (cursor < 0 || cursor > pattern->GetRealDur()) {
        return false;
    }
    EditStep step(clone ? QStringLiteral("克隆音符") : QStringLiteral("粘贴音符"), view->StepPush());
    if (!step.Open()) {
        return false;
    }
    view->ClearNoteSelection();
    const int first = content->notes.first()->GetStart();
    int end = first;
    for (const std::shared_ptr<Note>& note : content->notes) {
        end = std::max(end, note->EndTick());
    }
    // A clone follows the copied group at once; a paste puts the first note
    // on the cursor.
    const int offset = clone ? end - first : cursor - first;
    // The note that ends last goes first: it lengthens the pattern once for
    // all when the group reaches past its end (and its undo, the last one,
    // gives the length back). The step sorts the notes afterwards.
    QList<std::shared_ptr<Note>> ordered = content->notes;
    const auto latest = std::max_element(ordered.begin(), ordered.end(),
                                         [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
                                             return a->EndTick() < b->EndTick();
                                         });
    std::rotate(ordered.begin(), latest, latest + 1);
    for (const std::shared_ptr<Note>& note : std::as_const(ordered)) {
        std::shared_ptr<Note> copy = vynoa::CopyNote(*note);
        copy->SetStart(copy->GetStart() + offset);
        // Added as it is: overlaps show as note statuses.
        new NoteChangedCmd(view, std::move(copy), step.Parent());
    }
    // The stretch the curves land on, as it is before any pasted note has
    // lengthened the pattern (the whole curve container, its last tick too):
    // undo writes it back before the notes' undo shortens the pattern again.
    const int start = first + offset;
    const int length = content->curves ? content->curves->Size() : 0;
    std::shared_ptr<CurveContainer> old_segment = pattern->GetCurves()->GetSegment(start, length);
    if (!old_segment) {
        old_segment = std::make_shared<CurveContainer>();
    }
    auto new_segment = content->curves ? std::make_shared<CurveContainer>(*content->curves)
                                       : std::make_shared<CurveContainer>();
    new SegmentCommand(pattern, std::move(old_segment), std::move(new_segment), start, step.Parent());
    step.Commit();
    return true;
}

bool VNClipBoard::SplitNotes(NoteClipView* view) {
    if (!view || !view->OpenPattern()) {
        return false;
    }
    const int cursor = view->TickInPattern(AudioControl::GetInstance()->play_pos_tick());
    std::shared_ptr<Note> split;
    for (const std::shared_ptr<Note>& note : view->SelectedNotesInSceneOrder()) {
        if (note && note->GetStart() < cursor && cursor < note->EndTick()) {
            split = note;
            break;
        }
    }
    if (!split) {
        return false;
    }
    EditStep step(QStringLiteral("分割音符"), view->StepPush());
    if (!step.Open()) {
        return false;
    }
    view->ClearNoteSelection();
    // The second part continues the syllable: same key, consonant, breath
    // and vibrato.
    std::shared_ptr<Note> second = vynoa::CopyNote(*split);
    second->SetStart(cursor);
    second->SetWidth(split->EndTick() - cursor);
    second->SetLyric(QStringLiteral("-"));
    second->SetPronouncing(QStringLiteral("-"));
    new NoteChangedCmd(view, std::move(second), step.Parent());
    // The first part ends at the cursor.
    view->EditNoteEnd(split, cursor);
    view->AddNoteEdits(false, step.Parent());
    step.Commit();
    return true;
}

bool VNClipBoard::PastePatterns(PatternClipView* view, bool clone) {
    const auto* content = std::get_if<QList<std::shared_ptr<Pattern>>>(&content_);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!view || !work || content_type_ != static_cast<int>(FocusType::TrackView) || !content ||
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
    for (const std::shared_ptr<Pattern>& pattern : std::as_const(patterns)) {
        std::shared_ptr<Pattern> copy = vynoa::CopyPattern(pattern);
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
    step.Commit();
    return true;
}

bool VNClipBoard::PasteTracks(PatternClipView* view) {
    const auto* content = std::get_if<QList<std::shared_ptr<Track>>>(&content_);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!view || !work || content_type_ != static_cast<int>(FocusType::TrackList) || !content ||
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

bool VNClipBoard::SplitPatterns(PatternClipView* view) {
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

std::shared_ptr<Work> VNClipBoard::CloneWork(const std::shared_ptr<Work>& work) {
    return vynoa::CloneWork(work);
}

}  // namespace vynoa
