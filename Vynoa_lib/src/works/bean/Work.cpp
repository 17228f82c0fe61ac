/*
 * Holds a song's tracks, its tempo, time-signature and key marks, and the predicted curves stored
 * for its patterns. Adding, changing or removing a tempo re-sorts the list, recomputes the start
 * times and publishes a new TempoMap, which the conversions load atomically. Bar positions are
 * worked out from the sorted beat list on each query instead. Tracks and rendering results sit
 * behind separate mutexes, and ResetParams has to size the result vectors before SetBaseParameter
 * or SetAdditionParameter can fill them. Note statuses must be current when ResetComputedSpLens
 * runs, because it skips notes that are not ok.
 */
#include "works/bean/Work.h"

#include <QSet>

#include "util/PitchUtil.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/TempoMap.h"
#include "works/bean/Tone.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"
#include "works/bean/track/Track.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace vynoa {
namespace {

// Tempo uses the same 480 for its ticks per second. Changing one alone would put the start times
// computed here out of step with the rates the tempo map converts with.
constexpr int kTicksPerQuarter = 480;
constexpr double kMinNoteSeconds = 0.05;
constexpr double kMaxNoteSeconds = 6.0;
constexpr double kTimeTolerance = 1e-9;
constexpr double kMinBreathGap = 0.3;
constexpr double kMaxBreath = 0.8;
// Both bounds are allowed keys: 25 and 95 pass the check, 24 and 96 do not.
constexpr int kMinKey = 25;
constexpr int kMaxKey = 95;
constexpr double kTailSeconds = 0.3;  // a fragment's end lies this far past its last syllable
// A lead-in start must exceed this to count as present, so 0 and rounding residue both mean that
// there is none.
constexpr double kFloatEpsilon = 1.1920928955078125e-07;

// std::sort is not stable, so two marks dragged onto the same bar may come out in either order.
template <typename Mark>
void SortByBar(QList<std::shared_ptr<Mark>>& marks) {
    std::sort(marks.begin(), marks.end(),
              [](const std::shared_ptr<Mark>& a, const std::shared_ptr<Mark>& b) { return a->GetBar() < b->GetBar(); });
}

template <typename Mark>
bool HasMarkAtBar(const QList<std::shared_ptr<Mark>>& marks, int bar) {
    return std::any_of(marks.begin(), marks.end(), [bar](const std::shared_ptr<Mark>& m) { return m->GetBar() == bar; });
}

// Appends every mark that `accept` takes and whose position (`key`: its tick
// or bar) is still free; the first mark at a position wins. Linear in the
// marks: the caller sorts once, where one add at a time would scan and sort
// the whole list for each.
template <typename Mark, typename Key, typename Accept>
int AppendAtFreePositions(QList<std::shared_ptr<Mark>>& list, const QList<std::shared_ptr<Mark>>& marks, Key key,
                          Accept accept) {
    // Holds the positions of the existing marks and, as the loop goes on, of the newly taken ones,
    // so duplicates inside `marks` are refused as well.
    QSet<int> taken;
    taken.reserve(list.size() + marks.size());
    for (const auto& mark : list) {
        taken.insert(key(*mark));
    }
    int added = 0;
    for (const auto& mark : marks) {
        // The null test has to come first because accept and key both dereference the mark.
        if (!mark || !accept(*mark) || taken.contains(key(*mark))) {
            continue;
        }
        taken.insert(key(*mark));
        list.append(mark);
        ++added;
    }
    return added;
}

template <typename Mark>
int BarOf(const Mark& mark) {
    return mark.GetBar();
}

// Reads one entry, or logs `what` with the index and returns nullptr, since QList::at requires an
// index inside the list. On an empty list size() - 1 is -1, so no index passes.
template <typename T>
std::shared_ptr<T> ItemAt(const QList<std::shared_ptr<T>>& list, int index, const char* what) {
    if (index < 0 || index > list.size() - 1) {
        qDebug() << what << index;
        return nullptr;
    }
    return list.at(index);
}

// Removes list[index]. Refuses an index outside the list (logging `what`
// and the index) and, with keep_first, the opening mark the conversions need.
template <typename T>
bool RemoveMarkAt(QList<std::shared_ptr<T>>& list, int index, const char* what, bool keep_first) {
    if (index < 0 || index > list.size() - 1) {
        qDebug() << what << index;
        return false;
    }
    if (keep_first && index == 0) {
        qDebug() << "the opening mark is never removed";
        return false;
    }
    list.removeAt(index);
    return true;
}

// Tick arithmetic of absurd bar numbers or signatures is pinned to the int
// range instead of overflowing.
int SaturateToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The start times divide by the BPM and the map divides by a rate derived from it, so zero,
// negative, infinite and NaN values are kept out of the list.
bool IsUsableBpm(float bpm) {
    return std::isfinite(bpm) && bpm > 0.0f;
}

// The automatic breath of every note of one pattern: a checked note after a
// gap of at least 0.3 s (from the audible start, or the previous note's end)
// breathes for the gap, at most 0.8 s, unless the user set its breath.
void ComputeBreaths(const SingPattern& pattern, const TempoMap& map) {
    const int pos = pattern.GetRealPos();
    for (int i = 0; i < pattern.GetNoteCount(); ++i) {
        const auto& note = pattern.GetNote(i);
        // Cleared before any test, so a note that no longer qualifies loses the breath of an
        // earlier count.
        note->SetComputedSpLen(0);
        if (!note->IsStatusOk()) {
            continue;
        }
        // Note ticks count from the pattern start, so pos is added before the map is asked. The
        // gap has to be measured in seconds of the song, because a tempo change may lie inside it.
        const double g = map.TickToTime(note->GetStart() + pos);
        const double e = i == 0 ? map.TickToTime(pos + pattern.GetPlayPos())
                                : map.TickToTime(pattern.GetNote(i - 1)->EndTick() + pos);
        const double gap = g - e;
        if (gap >= kMinBreathGap - kTimeTolerance && note->GetUserSpLen() == 0) {
            const double m = std::min(kMaxBreath, gap);
            // The length in ticks is the difference of two converted times, which stays right
            // across a tempo change. At 120 BPM a gap of 0.5 s gives 480 ticks, while a gap of 2 s
            // is cut to 0.8 s and gives 768.
            note->SetComputedSpLen(map.TimeToTick(g) - map.TimeToTick(g - m));
        }
    }
}

}  // namespace

Work::Work() : tempo_map_(std::make_shared<TempoMap>()) {}

void Work::SetProjectFilePath(const QString& path) {
    project_file_path_ = QDir::toNativeSeparators(path);
}

// The flag answers at once when set; otherwise every sing pattern's curve is searched for a point
// that differs from kNotEdited. Clearing the flag therefore does not make the result false while
// some pattern still holds an edited point.
bool Work::IsCurveAdjusted(int type) const {
    if (type < 0 || type >= kCurveCount) {
        return false;
    }
    if (curve_adjusted_[static_cast<size_t>(type)]) {
        return true;
    }
    for (const auto& pattern : GetAllSingPatterns()) {
        const QList<float> curve = pattern->GetCurve(type);
        if (std::any_of(curve.begin(), curve.end(), [](float v) { return v != CurveContainer::kNotEdited; })) {
            return true;
        }
    }
    return false;
}

void Work::SetCurveAdjusted(int type, bool adjusted) {
    if (type >= 0 && type < kCurveCount) {
        curve_adjusted_[static_cast<size_t>(type)] = adjusted;
    }
}

// ---------------------------------------------------------------------------
// Track list

void Work::AddTrack(std::shared_ptr<Track> track) {
    QMutexLocker lock(&tracks_mutex_);
    tracks_.append(std::move(track));
}

void Work::InsertTrack(int index, std::shared_ptr<Track> track) {
    QMutexLocker lock(&tracks_mutex_);
    // A bad index stops a debug build here. With assertions off, qBound pins it instead: index 5
    // in a list of 3 tracks appends.
    Q_ASSERT(index >= 0 && index <= tracks_.size());
    tracks_.insert(qBound(0, index, static_cast<int>(tracks_.size())), std::move(track));
}

std::shared_ptr<Track> Work::TakeTrackAt(int index) {
    QMutexLocker lock(&tracks_mutex_);
    if (index < 0 || index >= tracks_.size()) {
        qDebug() << "take track invalid index: " << index;
        return nullptr;
    }
    return tracks_.takeAt(index);
}

bool Work::RemoveTrack(const std::shared_ptr<Track>& track) {
    QMutexLocker lock(&tracks_mutex_);
    return tracks_.removeOne(track);
}

int Work::IndexOfTrack(const std::shared_ptr<Track>& track) const {
    QMutexLocker lock(&tracks_mutex_);
    return static_cast<int>(tracks_.indexOf(track));
}

int Work::GetTrackCount() const {
    QMutexLocker lock(&tracks_mutex_);
    return static_cast<int>(tracks_.size());
}

std::shared_ptr<Track> Work::GetTrack(int index) const {
    QMutexLocker lock(&tracks_mutex_);
    return ItemAt(tracks_, index, "get track invalid index: ");
}

// Hands out a copy taken under the lock, which is cheap because QList shares its data until one
// side changes. Callers can walk the copy without the mutex while the list is edited; the tracks
// themselves are still shared.
QList<std::shared_ptr<Track>> Work::GetTracks() const {
    QMutexLocker lock(&tracks_mutex_);
    return tracks_;
}

// Searches a copy of the list, so the mutex is already free while the identities are compared. An
// empty list is logged as information, a missing track as an error; both return nullptr.
std::shared_ptr<Track> Work::GetTrackById(qint64 id) const {
    const auto tracks = GetTracks();
    if (tracks.isEmpty()) {
        LOG(INFO) << "Track list is empty " << id;
        return nullptr;
    }
    for (const auto& track : tracks) {
        if (track->GetIdentity() == id) {
            return track;
        }
    }
    LOG(ERROR) << "Can not found track " << id;
    return nullptr;
}

QList<std::shared_ptr<Track>> Work::GetSingTracks() const {
    QList<std::shared_ptr<Track>> result;
    for (const auto& track : GetTracks()) {
        if (track->GetType() == Track::kSing) {
            result.append(track);
        }
    }
    return result;
}

QList<std::shared_ptr<SingPattern>> Work::GetAllSingPatterns() const {
    QList<std::shared_ptr<SingPattern>> result;
    ForEachSingPattern([&result](const std::shared_ptr<Pattern>& pattern) {
        // The visit passes on patterns of type kSing alone, which is what makes this unchecked
        // cast valid.
        result.append(std::static_pointer_cast<SingPattern>(pattern));
    });
    return result;
}

// Visits in track order, then in pattern order within a track, and tests the type of both. The
// track mutex is released before the first visit, so a visitor may call methods that take it.
void Work::ForEachSingPattern(const std::function<void(const std::shared_ptr<Pattern>&)>& visit) const {
    for (const auto& track : GetSingTracks()) {
        for (const auto& pattern : std::static_pointer_cast<PatternTrack>(track)->GetPatterns()) {
            if (pattern->GetType() == Track::kSing) {
                visit(pattern);
            }
        }
    }
}

// Covers the patterns of all tracks, not just sing patterns, and relies on every track being a
// PatternTrack. ResetParams keeps the stored results of the ids listed here.
QList<PatternID> Work::GetAllPatternIds() const {
    QList<PatternID> ids;
    for (const auto& track : GetTracks()) {
        for (const auto& pattern : std::static_pointer_cast<PatternTrack>(track)->GetPatterns()) {
            ids.append(pattern->GetPatternId());
        }
    }
    return ids;
}

// Resolves the track first and then the pattern inside it, so the id must carry the track identity
// as well as the pattern's.
std::shared_ptr<Pattern> Work::GetPattern(const PatternID& id) const {
    const auto track = GetTrackById(id.track_id);
    if (!track) {
        LOG(ERROR) << "Cannot found track " << id.track_id;
        return nullptr;
    }
    return std::static_pointer_cast<PatternTrack>(track)->GetPatternById(id);
}

// ---------------------------------------------------------------------------
// Song-level queries

bool Work::IsTrackSilent(const std::shared_ptr<Track>& track) const {
    // Solo is tested before mute, so a soloed track sounds even when it is muted. A track that is
    // neither is silent as soon as any other track is soloed. A null track counts as not silent.
    if (!track || track->IsSolo()) {
        return false;
    }
    if (track->IsMute()) {
        return true;
    }
    const auto tracks = GetTracks();
    return std::any_of(tracks.begin(), tracks.end(), [](const std::shared_ptr<Track>& t) { return t->IsSolo(); });
}

// Gives each note one status. The key is tested first, then the play window, then the length in
// seconds, and the first failure is kept; an overlap found afterwards replaces it. Notes hold
// ticks relative to the pattern, so pos shifts them to song ticks for the window and the tempo
// map.
void Work::CheckPatternNotes(const std::shared_ptr<SingPattern>& pattern) const {
    if (!pattern || pattern->GetNoteCount() == 0) {
        return;
    }
    const auto map = GetTempoMap();
    const int pos = pattern->GetRealPos();
    const int window_start = pos + pattern->GetPlayPos();
    const int window_end = window_start + pattern->GetPlayDur();
    int latest_end = std::numeric_limits<int>::min();
    // Written in one go: a loaded song checks tens of thousands of notes.
    std::vector<int> statuses(static_cast<size_t>(pattern->GetNoteCount()), Note::kOk);
    for (int i = 0; i < pattern->GetNoteCount(); ++i) {
        const Note& note = *pattern->GetNote(i);
        int& status = statuses[static_cast<size_t>(i)];
        const int start = note.GetStart() + pos;
        const int end = note.EndTick() + pos;
        if (note.GetKey() > kMaxKey || note.GetKey() < kMinKey) {
            status = Note::kBadKey;
        } else if (start < window_start || end > window_end) {
            status = Note::kOutsideWindow;
        } else {
            // The difference of two times carries rounding noise; without the
            // tolerance a note of exactly 0.05 s would fail or pass depending
            // on where it lies.
            const double seconds = map->TickToTime(end) - map->TickToTime(start);
            if (seconds < kMinNoteSeconds - kTimeTolerance || seconds > kMaxNoteSeconds + kTimeTolerance) {
                status = Note::kBadLength;
            }
        }
        // Compares with the furthest end so far, so a long early note still catches later ones.
        // With notes at 0-960, 100-200 and 480-720, the third starts before 960, and it and its
        // predecessor are marked. A note that starts exactly at latest_end does not overlap. Both
        // sides are pattern ticks, so pos is not needed.
        if (i >= 1 && note.GetStart() < latest_end) {
            status = Note::kOverlap;
            statuses[static_cast<size_t>(i) - 1] = Note::kOverlap;
        }
        latest_end = std::max(latest_end, note.EndTick());
    }
    pattern->SetNoteStatuses(statuses);
}

// Recounts breaths only where the outcome can differ: in all patterns after a tempo change,
// otherwise in those whose timing revision has moved since the last count.
void Work::ResetComputedSpLens() {
    const auto map = GetTempoMap();
    // Each tempo update publishes a new map object, so comparing pointers is enough. Keeping the
    // old map alive in breaths_tempo_map_ also prevents a new one from being created at the same
    // address and taken for unchanged.
    const bool tempo_changed = map != breaths_tempo_map_;
    breaths_tempo_map_ = map;
    // The record of the last count, looked up in order (the pattern list
    // seldom changes between two counts), else by pattern.
    std::unordered_map<qint64, std::uint64_t> earlier;
    const auto counted_at = [this, &earlier](size_t index, qint64 id) -> std::uint64_t {
        if (index < breath_counts_.size() && breath_counts_[index].pattern == id) {
            return breath_counts_[index].revision;
        }
        if (earlier.empty()) {
            for (const BreathCount& count : breath_counts_) {
                earlier.emplace(count.pattern, count.revision);
            }
        }
        const auto found = earlier.find(id);
        return found == earlier.end() ? 0 : found->second;
    };
    std::vector<BreathCount> counts;
    counts.reserve(breath_counts_.size());
    ForEachSingPattern([&](const std::shared_ptr<Pattern>& item) {
        const auto& pattern = static_cast<const SingPattern&>(*item);
        const qint64 id = pattern.GetIdentity();
        // One record is pushed for each visited pattern, so counts.size() is the position of the
        // current pattern and lines up with the previous record while the order is unchanged.
        if (tempo_changed || counted_at(counts.size(), id) != pattern.GetTimingRevision()) {
            ComputeBreaths(pattern, *map);
        }
        // Taken after the walk, whose own writes move the revision.
        counts.push_back(BreathCount{id, pattern.GetTimingRevision()});
    });
    // Replacing the whole record also drops the patterns that have left the song.
    breath_counts_ = std::move(counts);
}

// Takes the latest end among the patterns' last notes and adds one quarter, or uses the duration
// when there are no notes. A last note ending at 960 in a pattern at 1920 gives 2880 + 480 = 3360
// ticks, 3.5 s at 120 BPM.
double Work::GetSongEndTime() const {
    bool found = false;
    int latest = std::numeric_limits<int>::min();
    for (const auto& pattern : GetAllSingPatterns()) {
        if (pattern->GetNoteCount() == 0) {
            continue;
        }
        // Reading the last note alone relies on the notes being in time order.
        const auto& last = pattern->GetNote(pattern->GetNoteCount() - 1);
        latest = std::max(latest, last->EndTick() + pattern->GetRealPos());
        found = true;
    }
    if (!found) {
        return TickToTime(GetDuration());
    }
    return TickToTime(latest + kTicksPerQuarter);
}

std::pair<double, double> Work::GetPatternTimeRange() const {
    // Starts as an inverted range so that the first pattern replaces both ends. A song without
    // patterns returns it as it is, with first greater than second.
    std::pair<double, double> range(std::numeric_limits<double>::max(), 0.0);
    const auto map = GetTempoMap();
    for (const auto& track : GetTracks()) {
        for (const auto& pattern : std::static_pointer_cast<PatternTrack>(track)->GetPatterns()) {
            const int start = pattern->GetRealPos() + pattern->GetPlayPos();
            range.first = std::min(range.first, map->TickToTime(start));
            range.second = std::max(range.second, map->TickToTime(start + pattern->GetPlayDur()));
        }
    }
    return range;
}

void Work::Dump() const {
    LOG(INFO) << "Work info: ";
    LOG(INFO) << "Project file path: " << project_file_path_.toStdString();
    LOG(INFO) << "Project version: " << version_.toString().toStdString();
    LOG(INFO) << "Project duration: " << GetDuration();
    LOG(INFO) << "is_open_loop_ " << is_open_loop_ << ", loop_start_ " << loop_start_ << ", loop_end_ " << loop_end_;
    LOG(INFO) << "is_open_adsorb_ " << is_open_adsorb_;
    LOG(INFO) << "is_triplets_ " << is_triplets_;
    QString tempos;
    for (const auto& tempo : tempos_) {
        tempos += QString::asprintf("(%d, %f)", tempo->GetTick(), static_cast<double>(tempo->GetBpm()));
    }
    LOG(INFO) << "Tempo " << tempos.toStdString();
    for (const auto& track : GetTracks()) {
        LOG(INFO) << "Track info " << track->GetName().toStdString();
        if (track->GetType() != Track::kSing) {
            continue;
        }
        for (const auto& pattern : std::static_pointer_cast<PatternTrack>(track)->GetPatterns()) {
            if (pattern->GetType() == Track::kSing) {
                std::static_pointer_cast<SingPattern>(pattern)->Dump();
            }
        }
    }
    LOG(INFO) << "Work information end!";
}

// ---------------------------------------------------------------------------
// Tempo list

std::shared_ptr<Tempo> Work::GetTempo(int index) const {
    return ItemAt(tempos_, index, "get tempo invalid index: ");
}

// Compares ticks, not objects, so a different tempo on the same tick counts as present.
bool Work::HasTempoAt(const std::shared_ptr<Tempo>& tempo) const {
    if (!tempo) {
        return false;
    }
    const int tick = tempo->GetTick();
    return std::any_of(tempos_.begin(), tempos_.end(),
                       [tick](const std::shared_ptr<Tempo>& t) { return t->GetTick() == tick; });
}

// Returns false for a null tempo, an unusable BPM or a tick that already has a mark.
bool Work::AddTempo(const std::shared_ptr<Tempo>& tempo) {
    return AddTempos({tempo}) == 1;
}

bool Work::AddTempo(int tick, float bpm) {
    return AddTempo(std::make_shared<Tempo>(tick, bpm));
}

// Sorts and publishes once for the whole batch, and not at all when nothing was added. The return
// value is the number of tempos taken, which may be smaller than the number passed in.
int Work::AddTempos(const QList<std::shared_ptr<Tempo>>& tempos) {
    const int added = AppendAtFreePositions(
        tempos_, tempos, [](const Tempo& t) { return t.GetTick(); },
        [](const Tempo& t) { return IsUsableBpm(t.GetBpm()); });
    if (added > 0) {
        UpdateTempoStartTimes();
    }
    return added;
}

bool Work::ModifyTempo(int index, float bpm) {
    if (index < 0 || index >= tempos_.size() || !IsUsableBpm(bpm)) {
        qDebug() << "kInvalid argument";
        return false;
    }
    // SetBpm renews the rate of this mark alone. The start times of the marks after it depend on
    // that rate, so the update below has to follow.
    tempos_[index]->SetBpm(bpm);
    UpdateTempoStartTimes();
    return true;
}

bool Work::RemoveTempo(int index) {
    // The conversions need a first tempo at tick 0.
    if (!RemoveMarkAt(tempos_, index, "remove tempo invalid index: ", true)) {
        return false;
    }
    UpdateTempoStartTimes();
    return true;
}

void Work::ClearTempos() {
    tempos_.clear();
    // Without this the conversions would go on using the tempos just cleared. The empty map
    // converts at its default of 960 ticks a second.
    PublishTempoMap();
}

void Work::SortTempos() {
    // Sorting alone would leave the start times and the published map behind, so the full update
    // runs.
    UpdateTempoStartTimes();
}

// Sorting comes first because each start time builds on the mark before it, and publishing comes
// last because the map copies the start times. The first mark starts at 0 s whatever its tick.
void Work::UpdateTempoStartTimes() {
    std::sort(tempos_.begin(), tempos_.end(),
              [](const std::shared_ptr<Tempo>& a, const std::shared_ptr<Tempo>& b) { return a->GetTick() < b->GetTick(); });
    for (int i = 0; i < tempos_.size(); ++i) {
        if (i == 0) {
            tempos_[i]->SetStartTime(0.0);
            continue;
        }
        const auto& prev = tempos_[i - 1];
        // Widened to double before the subtraction, so ticks far apart cannot overflow int.
        const double ticks = static_cast<double>(tempos_[i]->GetTick()) - prev->GetTick();
        const double bpm = static_cast<double>(prev->GetBpm());
        // The stretch between two marks runs at the earlier one's BPM: 960 ticks at 120 BPM take
        // 960 * 60 / 120 / 480 = 1 s. A BPM of zero or less adds no time instead of dividing by
        // it.
        const double seconds = bpm > 0.0 ? ticks * 60.0 / bpm / kTicksPerQuarter : 0.0;
        tempos_[i]->SetStartTime(prev->GetStartTime() + seconds);
    }
    PublishTempoMap();
}

// Walks back from the end of the sorted list, so the first hit is the latest tempo at or before
// the tick. A tick before the first mark gives nullptr.
std::shared_ptr<Tempo> Work::GetTempoAtTick(int tick) const {
    for (auto it = tempos_.crbegin(); it != tempos_.crend(); ++it) {
        if ((*it)->GetTick() <= tick) {
            return *it;
        }
    }
    return nullptr;
}

std::shared_ptr<const TempoMap> Work::GetTempoMap() const {
    // Pairs with the atomic store in PublishTempoMap. The caller's pointer keeps its map alive and
    // unchanged even after a newer one is published.
    return std::atomic_load(&tempo_map_);
}

void Work::PublishTempoMap() {
    // Builds a complete new map and then swaps the pointer, so a reader sees either the old tempo
    // list or the new one, never a half-edited state.
    std::atomic_store(&tempo_map_, std::shared_ptr<const TempoMap>(std::make_shared<TempoMap>(tempos_)));
}

double Work::TickToTime(int tick) const {
    // Loads the current map anew on every call. Code that compares several conversions should hold
    // one map from GetTempoMap, so that a tempo edit cannot fall between them.
    return GetTempoMap()->TickToTime(tick);
}

int Work::TimeToTick(double seconds) const {
    return GetTempoMap()->TimeToTick(seconds);
}

// ---------------------------------------------------------------------------
// Time-signature list

std::shared_ptr<Beat> Work::GetBeat(int index) const {
    return ItemAt(beats_, index, "get beat invalid index: ");
}

int Work::IndexOfBeat(const std::shared_ptr<Beat>& beat) const {
    return static_cast<int>(beats_.indexOf(beat));
}

bool Work::HasBeatAt(const std::shared_ptr<Beat>& beat) const {
    return beat && HasMarkAtBar(beats_, beat->GetBar());
}

bool Work::AddBeat(const std::shared_ptr<Beat>& beat) {
    return AddBeats({beat}) == 1;
}

int Work::AddBeats(const QList<std::shared_ptr<Beat>>& beats) {
    // Refuses negative bars as well as invalid signatures, since BeatStartTicks counts the song's
    // ticks from the first mark on.
    const int added = AppendAtFreePositions(beats_, beats, BarOf<Beat>,
                                            [](const Beat& beat) { return beat.IsValid() && beat.GetBar() >= 0; });
    if (added > 0) {
        SortBeats();
    }
    return added;
}

bool Work::AddBeat(int bar, int numerator, int denominator) {
    return AddBeat(std::make_shared<Beat>(bar, numerator, denominator));
}

bool Work::ModifyBeat(int index, int numerator, int denominator) {
    if (index < 0 || index >= beats_.size() || numerator < 1 || denominator < 1) {
        qDebug() << "modify beat invalid argument: " << index << numerator << denominator;
        return false;
    }
    // The bar stays the same, so no sort is needed, and the start ticks of later beats are
    // computed on demand and follow by themselves.
    beats_[index]->SetNumerator(numerator);
    beats_[index]->SetDenominator(denominator);
    return true;
}

bool Work::RemoveBeat(int index) {
    // The song always opens with a time signature.
    if (!RemoveMarkAt(beats_, index, "remove beat invalid index: ", true)) {
        return false;
    }
    SortBeats();
    return true;
}

void Work::SortBeats() {
    SortByBar(beats_);
}

std::shared_ptr<Beat> Work::BeatOrDefault(const std::shared_ptr<Beat>& beat) const {
    // A single shared 4/4 stands in for a null beat. Callers must only read it, since a change
    // would alter the default for every later call.
    static const auto kCommonTime = std::make_shared<Beat>(0, 4, 4);
    return beat ? beat : kCommonTime;
}

// Ticks of one beat of the signature: a denominator of 8 gives 480 / 2 = 240, and 2 gives 2 * 480
// = 960. The divisions are integer ones, so 6 counts as 4 because 6 / 4 is 1.
int Work::GetBeatTicks(const std::shared_ptr<Beat>& beat) const {
    int d = BeatOrDefault(beat)->GetDenominator();
    if (d < 1) {
        d = 4;
    }
    const int ticks = d >= 4 ? kTicksPerQuarter / (d / 4) : (4 / d) * kTicksPerQuarter;
    // A denominator above 1923 (a MIDI file may carry 2^11 and more) would
    // give a beat of 0 ticks and a division by zero in the bar conversions.
    return std::max(1, ticks);
}

int Work::GetBarTicks(const std::shared_ptr<Beat>& beat) const {
    // Multiplied in 64 bits and then pinned, since a huge numerator could overflow int. 3/4 and
    // 6/8 both give 1440. The result is at least 1, so the bar conversions can divide by it.
    const qint64 ticks = static_cast<qint64>(GetBeatTicks(beat)) * std::max(1, BeatOrDefault(beat)->GetNumerator());
    return SaturateToInt(ticks);
}

// Start tick of each beat mark, found by adding up the bars between neighbours at the earlier
// mark's bar length. With 4/4 at bar 0 and 3/4 at bar 4 the starts are 0 and 4 * 1920 = 7680. It
// needs the list sorted by bar and puts the first mark at tick 0.
QList<int> Work::BeatStartTicks() const {
    QList<int> starts;
    starts.reserve(beats_.size());
    for (int i = 0; i < beats_.size(); ++i) {
        if (i == 0) {
            starts.append(0);
        } else {
            const qint64 bars = static_cast<qint64>(beats_[i]->GetBar()) - beats_[i - 1]->GetBar();
            starts.append(SaturateToInt(starts.last() + bars * GetBarTicks(beats_[i - 1])));
        }
    }
    return starts;
}

// The beat is looked up as an object, not by its bar. One that is not in the list gives 0, the
// same as the opening mark.
int Work::GetBeatTick(const std::shared_ptr<Beat>& beat) const {
    const int index = IndexOfBeat(beat);
    if (index < 0) {
        return 0;
    }
    return BeatStartTicks().at(index);
}

int Work::TickToBar(int tick) const {
    if (beats_.isEmpty()) {
        return tick < 0 ? 0 : tick / GetBarTicks(nullptr);
    }
    const QList<int> starts = BeatStartTicks();
    for (int i = static_cast<int>(beats_.size()) - 1; i >= 0; --i) {
        if (starts[i] <= tick) {
            // With 4/4 at bar 0 and 3/4 at bar 4, tick 9120 falls under the second mark: (9120 -
            // 7680) / 1440 + 4 = bar 5. The division drops the remainder, so any tick inside a bar
            // gives that bar.
            return SaturateToInt((static_cast<qint64>(tick) - starts[i]) / GetBarTicks(beats_[i]) + beats_[i]->GetBar());
        }
    }
    return 0;
}

int Work::BarToTick(int bar) const {
    if (beats_.isEmpty()) {
        return SaturateToInt(static_cast<qint64>(bar) * GetBarTicks(nullptr));
    }
    const QList<int> starts = BeatStartTicks();
    // A bar before the first mark finds no match in the loop and is counted back from mark 0,
    // which can give a negative tick.
    int index = 0;
    for (int i = static_cast<int>(beats_.size()) - 1; i >= 0; --i) {
        if (beats_[i]->GetBar() <= bar) {
            index = i;
            break;
        }
    }
    const qint64 bars = static_cast<qint64>(bar) - beats_[index]->GetBar();
    // With the same two marks, bar 6 gives (6 - 4) * 1440 + 7680 = 10560, the tick at which that
    // bar opens.
    return SaturateToInt(bars * GetBarTicks(beats_[index]) + starts[index]);
}

std::shared_ptr<Beat> Work::GetBeatAtTick(int tick) const {
    if (beats_.isEmpty()) {
        return nullptr;
    }
    if (tick <= 0) {
        return beats_.first();
    }
    // At or past the song's duration the last signature applies, without comparing start ticks.
    if (tick >= GetDuration()) {
        return beats_.last();
    }
    const QList<int> starts = BeatStartTicks();
    for (int i = static_cast<int>(beats_.size()) - 1; i >= 0; --i) {
        if (starts[i] <= tick) {
            return beats_[i];
        }
    }
    return beats_.first();
}

// Grid step in ticks: the beat's length divided by the cells that fall on one beat. In 4/4 with
// piano_cells_ at 16, x is 4 and the step is 480 / 4 = 120, or 80 with triplets on.
int Work::GetAdsorbTicks(const std::shared_ptr<Beat>& beat) const {
    const float a = static_cast<float>(GetBeatTicks(beat));
    const int d = std::max(1, BeatOrDefault(beat)->GetDenominator());
    float x = static_cast<float>(piano_cells_) / static_cast<float>(d);
    float step = 0.0f;
    if (is_triplets_) {
        // Guards the division against a cell count of zero or less; the plain grid gets the same
        // from its lower limit of 1, which also keeps its step within one beat.
        if (!(x > 0.0f)) {
            x = 1.0f;
        }
        step = a / x * 2.0f / 3.0f;
    } else {
        step = a / std::max(1.0f, x);
    }
    // The step is cut to whole ticks and could reach 0 on a fine grid; 1 is the smallest step
    // returned.
    return std::max(1, static_cast<int>(step));
}

// ---------------------------------------------------------------------------
// Key list

std::shared_ptr<Tone> Work::GetTone(int index) const {
    return ItemAt(tones_, index, "get tone invalid index: ");
}

bool Work::HasToneAt(const std::shared_ptr<Tone>& tone) const {
    return tone && HasMarkAtBar(tones_, tone->GetBar());
}

bool Work::AddTone(const std::shared_ptr<Tone>& tone) {
    return AddTones({tone}) == 1;
}

int Work::AddTones(const QList<std::shared_ptr<Tone>>& tones) {
    // Bars and key names are not checked here, so only null marks and bars that already have a key
    // are refused.
    const int added = AppendAtFreePositions(tones_, tones, BarOf<Tone>, [](const Tone&) { return true; });
    if (added > 0) {
        SortTones();
    }
    return added;
}

bool Work::AddTone(int bar, QString key) {
    return AddTone(std::make_shared<Tone>(bar, std::move(key)));
}

bool Work::ModifyTone(int index, QString key) {
    if (index < 0 || index >= tones_.size()) {
        qDebug() << "modify tone invalid argument: " << index;
        return false;
    }
    tones_[index]->SetKey(std::move(key));
    return true;
}

bool Work::RemoveTone(int index) {
    // The first key may be removed as well, unlike the first tempo or beat, so the list can become
    // empty and GetToneAtTick then returns nullptr.
    if (!RemoveMarkAt(tones_, index, "remove tone invalid index: ", false)) {
        return false;
    }
    SortTones();
    return true;
}

void Work::SortTones() {
    SortByBar(tones_);
}

std::shared_ptr<Tone> Work::GetToneAtTick(int tick) const {
    // Keys sit on bars, so the tick goes through the time signatures first; a changed beat can
    // therefore change the key found at a tick.
    const int bar = TickToBar(tick);
    for (auto it = tones_.crbegin(); it != tones_.crend(); ++it) {
        if ((*it)->GetBar() <= bar) {
            return *it;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Rendering results

namespace {

// Tick range of a fragment inside its pattern, from the fragment's own times.
struct SpanTicks {
    int first = 0;
    // Inclusive, and possibly smaller than first, in which case the loops over the span do
    // nothing.
    int last = 0;
    double t0 = 0.0;  // seconds of the pattern start
};

// Turns a span's seconds into ticks from the pattern start. The flags choose whether it opens at
// the lead-in, when there is one, and how the end is held to the pattern length. The pattern's
// song time is added before converting and its tick subtracted after, since seconds alone cannot
// be converted under changing tempos. At 120 BPM, a pattern at tick 1920 has t0 = 2 s, so a start
// of 0.5 s becomes 2400 - 1920 = 480.
SpanTicks ComputeSpan(const TempoMap& map, const FragmentSpan& span, bool use_lead_in, bool bound_by_length) {
    SpanTicks ticks;
    const int a = span.pattern_start_tick;
    const int length = span.pattern_length;
    ticks.t0 = map.TickToTime(a);
    const double t1 = map.TickToTime(a + length);
    const double start = use_lead_in && span.lead_in_start > kFloatEpsilon ? span.lead_in_start : span.start_time;
    ticks.first = std::max(0, map.TimeToTick(ticks.t0 + start) - a);
    // Takes off the tail that end_time includes, so the span stops at the start of its last
    // syllable.
    const double e = span.end_time - kTailSeconds;
    if (bound_by_length) {
        ticks.last = std::min(length, map.TimeToTick(e + ticks.t0) - a);
    } else {
        ticks.last = e + ticks.t0 > t1 ? length : map.TimeToTick(e + ticks.t0) - a;
    }
    return ticks;
}

}  // namespace

// Resamples values, which come at kFramesPerSecond from span.start_time on, to one value per tick
// of the span. Ticks outside the span keep what they had. Callers hold params_mutex_, because vec
// belongs to the shared result maps.
void Work::WriteResampled(std::vector<float>& vec, const FragmentSpan& span, const std::vector<float>& values) const {
    if (values.empty()) {
        return;
    }
    const auto map = GetTempoMap();
    const SpanTicks ticks = ComputeSpan(*map, span, true, false);
    const double origin = ticks.t0 + span.start_time;
    const qsizetype n = static_cast<qsizetype>(values.size());
    // Capped by the vector, whose size may not match the span's pattern length; an empty vector
    // gives -1 and nothing is written.
    const int end = std::min(ticks.last, static_cast<int>(vec.size()) - 1);
    for (int i = ticks.first; i <= end; ++i) {
        const double tau = map->TickToTime(span.pattern_start_tick + i) - origin;
        if (std::isnan(tau)) {
            return;  // a span without a usable start time: no frame to index
        }
        // Ticks of the lead-in lie before the first frame and take its value.
        if (tau < 0.0) {
            vec[static_cast<size_t>(i)] = values.front();
            continue;
        }
        const double lo = std::floor(tau * kFramesPerSecond);
        const double hi = std::ceil(tau * kFramesPerSecond);
        // Beyond the last frame its value is held. This test also keeps both indexes below inside
        // the array, as lo is never greater than hi.
        if (hi >= static_cast<double>(n)) {
            vec[static_cast<size_t>(i)] = values.back();
            continue;
        }
        const float v_lo = values[static_cast<size_t>(lo)];
        const float v_hi = values[static_cast<size_t>(hi)];
        const float diff = v_hi - v_lo;
        // Position between the two frames, from 0 to 1: at 2.25 frames the result is frame 2 plus
        // a quarter of the step to frame 3. Exactly on a frame, lo equals hi and the frame's own
        // value comes out.
        const double fraction = (tau - lo / kFramesPerSecond) * kFramesPerSecond;
        vec[static_cast<size_t>(i)] = static_cast<float>(diff * fraction + v_lo);
    }
}

// Looks the vector up without creating an entry. The caller must hold params_mutex_ for the call
// and for as long as it uses the pointer.
std::vector<float>* Work::ParamVector(int kind, const PatternID& id) {
    auto& params = kind == kCurvePitch ? base_params_ : addition_params_;
    auto it = params.find(id);
    return it == params.end() ? nullptr : &it->second;
}

// Brings the stored results in line with the song: drops those of removed patterns, gives each
// sing pattern vectors of the right size and keeps consonant lengths for its present notes only.
void Work::ResetParams() {
    LOG(INFO) << "vynoa::Work::ResetParams";
    const QList<PatternID> ids = GetAllPatternIds();
    struct PatternState {
        PatternID id;
        QList<qint64> note_ids;
        int size = 0;
        bool dirty = false;
    };
    QList<PatternState> states;
    for (const auto& pattern : GetAllSingPatterns()) {
        // The pattern data is collected before params_mutex_ is taken, so the track mutex is not
        // requested while it is held. The extra 1 makes room for both end ticks: a pattern of 1920
        // ticks stores 1921 values.
        states.append({pattern->GetPatternId(), pattern->GetNoteIds(), std::max(0, pattern->GetRealDur()) + 1,
                       pattern->IsDirty()});
    }

    QMutexLocker lock(&params_mutex_);
    for (auto it = base_params_.begin(); it != base_params_.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        std::ostringstream key;
        it->first.Print(key);
        LOG(INFO) << "Remove pattern " << key.str();
        consonant_lens_.erase(it->first.pattern_ptr_id);
        addition_params_.erase(it->first);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns. The
        // key is needed for the other two maps and must be used before this.
        it = base_params_.erase(it);
    }
    for (const PatternState& state : states) {
        QHash<qint64, int>& lens = consonant_lens_[state.id.pattern_ptr_id];
        // Rebuilt from the current notes, so entries of deleted notes vanish and new notes start
        // at 0.
        QHash<qint64, int> kept;
        kept.reserve(state.note_ids.size());
        for (qint64 note : state.note_ids) {
            kept.insert(note, lens.value(note, 0));
        }
        lens = std::move(kept);

        std::vector<float>& base = base_params_[state.id];
        std::vector<float>& addition = addition_params_[state.id];
        if (state.dirty || static_cast<int>(base.size()) != state.size ||
            static_cast<int>(addition.size()) != state.size) {
            LOG(INFO) << "Old size " << base.size() << ", new size " << state.size;
            // Resizing keeps the values of the ticks that remain and fills only added ticks with
            // -1.
            base.resize(static_cast<size_t>(state.size), -1.0f);
            addition.resize(static_cast<size_t>(state.size), -1.0f);
        }
    }
}

// Stores the predicted pitch and the consonant length of each sung syllable under a single lock.
void Work::SetBaseParameter(const FragmentSpan& span, const std::vector<float>& f0s,
                            const std::vector<double>& phone_starts) {
    const auto map = GetTempoMap();
    const double t0 = map->TickToTime(span.pattern_start_tick);
    QMutexLocker lock(&params_mutex_);
    // An unknown pattern gets an empty vector here, into which nothing can be written, so
    // ResetParams has to have sized it beforehand.
    WriteResampled(base_params_[span.pattern_id], span, f0s);

    QHash<qint64, int>& lens = consonant_lens_[span.pattern_id.pattern_ptr_id];
    size_t k = 0;
    for (const auto& syllable : span.syllables) {
        if (syllable.is_silence) {
            // phone_starts is read as one entry for a silence and three for a sung syllable. For
            // silence, sung, sung, the two sung ones read entries 1 and 4.
            k += 1;
            continue;
        }
        if (k >= phone_starts.size()) {
            break;  // a short reply: the remaining notes keep what they had
        }
        // Ticks from the phone's start to the syllable's start. phone_starts counts from the
        // span's start, hence the extra term. At 120 BPM with t0 = 0, a syllable at 1 s, a span
        // start of 0.5 s and a phone at 0.4 s give 960 - 864 = 96.
        lens.insert(syllable.note_id, map->TimeToTick(t0 + syllable.start_time) -
                                          map->TimeToTick(t0 + span.start_time + phone_starts[k]));
        k += 3;
    }
}

void Work::SetAdditionParameter(const FragmentSpan& span, const std::vector<float>& pows) {
    QMutexLocker lock(&params_mutex_);
    WriteResampled(addition_params_[span.pattern_id], span, pows);
}

// Zeroes the pitch over the span and sets the consonant lengths of its sung notes to 0. A pattern
// with no stored pitch is left untouched, lengths included.
void Work::RemoveBaseParameter(const FragmentSpan& span) {
    const auto map = GetTempoMap();
    QMutexLocker lock(&params_mutex_);
    std::vector<float>* vec = ParamVector(kCurvePitch, span.pattern_id);
    if (!vec || vec->empty()) {
        return;
    }
    const SpanTicks ticks = ComputeSpan(*map, span, true, true);
    const int end = std::min({ticks.last, span.pattern_length - 1, static_cast<int>(vec->size()) - 1});
    for (int i = ticks.first; i <= end; ++i) {
        (*vec)[static_cast<size_t>(i)] = 0.0f;
    }
    QHash<qint64, int>& lens = consonant_lens_[span.pattern_id.pattern_ptr_id];
    for (const auto& syllable : span.syllables) {
        if (!syllable.is_silence) {
            lens.insert(syllable.note_id, 0);
        }
    }
}

void Work::RemoveAdditionParameter(const FragmentSpan& span) {
    LOG(INFO) << "vynoa::Work::RemoveAdditionParameter";
    const auto map = GetTempoMap();
    QMutexLocker lock(&params_mutex_);
    std::vector<float>* vec = ParamVector(kCurvePower, span.pattern_id);
    if (!vec) {
        return;
    }
    const SpanTicks ticks = ComputeSpan(*map, span, false, false);
    const int end = std::min(ticks.last, static_cast<int>(vec->size()) - 1);
    for (int i = ticks.first; i <= end; ++i) {
        (*vec)[static_cast<size_t>(i)] = 0.0f;
    }
}

// Returns -1 for an unknown kind, a pattern without results or an index outside its vector. The
// index is a tick from the pattern start.
float Work::GetParameterValue(const PatternID& id, int kind, int index) const {
    if (kind != kCurvePitch && kind != kCurvePower) {
        return -1.0f;
    }
    QMutexLocker lock(&params_mutex_);
    const auto& params = kind == kCurvePitch ? base_params_ : addition_params_;
    auto it = params.find(id);
    if (it == params.end() || index < 0 || index >= static_cast<int>(it->second.size())) {
        return -1.0f;
    }
    const float value = it->second[static_cast<size_t>(index)];
    // Pitch is stored as it was delivered and converted on each read; power is returned unchanged.
    return kind == kCurvePitch ? static_cast<float>(HzToMidi(value)) : value;
}

int Work::GetParameterCount(const PatternID& id, int kind) const {
    QMutexLocker lock(&params_mutex_);
    const auto& params = kind == kCurvePitch ? base_params_ : addition_params_;
    auto it = params.find(id);
    return it == params.end() ? 0 : static_cast<int>(it->second.size());
}

// A null note, a pattern without results and a note without an entry all give 0, so a caller
// cannot tell them from a stored length of 0.
int Work::GetConsonantLen(qint64 pattern_id, const std::shared_ptr<Note>& note) const {
    if (!note) {
        return 0;
    }
    QMutexLocker lock(&params_mutex_);
    auto it = consonant_lens_.find(pattern_id);
    return it == consonant_lens_.end() ? 0 : it->second.value(note->GetIdentity(), 0);
}

// Copies the stored lengths onto the notes, overwriting earlier ones; a note without a stored
// length gets 0. The mutex is taken anew for each note, so results stored meanwhile may reach only
// the later notes.
void Work::ApplyConsonantLens(const std::shared_ptr<SingPattern>& pattern) const {
    if (!pattern) {
        return;
    }
    const qint64 id = pattern->GetPatternId().pattern_ptr_id;
    for (const auto& note : pattern->GetNotes()) {
        note->SetComputedConsonantLen(GetConsonantLen(id, note));
    }
}

}  // namespace vynoa
