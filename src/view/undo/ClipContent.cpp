/*
 * Makes the copied material that pastes draw on: each copy method builds deep copies in a local
 * list first and, when at least one was made, replaces content and type together. An input that
 * yields no copy therefore leaves the earlier material in place. Push and Pop save and bring back
 * that pair, so a clone can use the content in between without losing it.
 */
#include "view/undo/ClipContent.h"

#include <algorithm>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/undo/NoteClipView.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/Track.h"

namespace vynoa {

void ClipContent::CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view) {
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
    // Stable, so notes with the same start keep the order they were given in; the first copy then
    // holds the earliest start.
    std::stable_sort(copies.begin(), copies.end(), [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
        return a->GetStart() < b->GetStart();
    });
    // The stretch ends at the latest end, which need not be the end of the
    // note that starts last: a long earlier note keeps its curves.
    const int first = copies.first()->GetStart();
    int end = first;
    // Notes from 0 to 1920 and from 480 to 960 give first 0 and end 1920, so 1920 ticks of curves
    // are fetched; the last note's end would give 960.
    for (const std::shared_ptr<Note>& copy : std::as_const(copies)) {
        end = std::max(end, copy->EndTick());
    }
    std::shared_ptr<CurveContainer> curves;
    if (const std::shared_ptr<SingPattern> pattern = view ? view->OpenPattern() : nullptr) {
        curves = pattern->GetCurveSegment(first, end - first);
    }
    content = NoteContent{std::move(copies), std::move(curves)};
    type = static_cast<int>(VNClipBoard::FocusType::Piano);
}

void ClipContent::CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns) {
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
        // Patterns from rows 0 and 2 carry the tags 0 and 2; without an open work the tag stays
        // −1.
        copy->SetTag(row);
        copies.append(std::move(copy));
    }
    if (copies.isEmpty()) {
        return;
    }
    content = std::move(copies);
    type = static_cast<int>(VNClipBoard::FocusType::TrackView);
}

void ClipContent::CopyTracks(const QList<std::shared_ptr<Track>>& tracks) {
    QList<std::shared_ptr<Track>> copies;
    for (const std::shared_ptr<Track>& track : tracks) {
        if (std::shared_ptr<Track> copy = vynoa::CopyTrack(track)) {
            copies.append(std::move(copy));
        }
    }
    if (copies.isEmpty()) {
        return;
    }
    content = std::move(copies);
    type = static_cast<int>(VNClipBoard::FocusType::TrackList);
}

void ClipContent::Push() {
    stack.append({type, content});
}

void ClipContent::Pop() {
    if (stack.isEmpty()) {
        return;
    }
    Saved saved = stack.takeLast();
    type = saved.type;
    content = std::move(saved.content);
}

void ClipContent::Clear() {
    // A default Content holds its first alternative, an empty track list, and not std::monostate,
    // so type 0 is what says that nothing is held.
    content = Content{};
    type = 0;
    stack.clear();
}

}  // namespace vynoa
