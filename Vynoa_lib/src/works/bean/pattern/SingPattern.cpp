/*
 * Holds a singing pattern's notes and its pitch, power and volume curves, and turns them into
 * copies for rendering and saving and into time-based samples for synthesis and the audio engine.
 * Edits change the live data under the pattern's lock, touch the timing revision when notes or
 * geometry are affected, and raise the flags after the lock is released. Curves are indexed by
 * tick from the pattern start, so conversions to seconds go through the work's tempo map and the
 * pattern's absolute position. Snapshots copy curve values instead of sharing them, which keeps
 * later in-place edits away from other threads.
 */
#include "works/bean/pattern/SingPattern.h"

#include "util/PitchUtil.h"
#include "works/bean/TempoMap.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioFragment.h"

#include <QReadWriteLock>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace vynoa {
namespace {

// Guards the resolver, which all patterns share. Lookups take it for reading, so several threads
// can resolve at once; installing a resolver waits for them.
QReadWriteLock g_resolver_lock;
SingPattern::FontIdResolver g_font_id_resolver;

}  // namespace

// An untouched range, with -1 in every field, fails here, and so does an empty one such as ticks
// 480 to 480.
bool SingPattern::ViewRange::IsValid() const {
    return start_tick >= 0 && end_tick >= 0 && start_tick < end_tick && low_pitch >= kLowestPitch && low_pitch <= kHighestPitch &&
           high_pitch >= kLowestPitch && high_pitch <= kHighestPitch && low_pitch < high_pitch;
}

// Both end ticks carry a value, hence the extra entry: a length of 480 gives 481 entries for ticks
// 0 to 480. A negative length counts as 0 and gives one entry.
SingPattern::SingPattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur)
    : Pattern(std::move(name), real_pos, real_dur, play_pos, play_dur),
      curves_(std::make_shared<CurveContainer>(std::max(0, real_dur) + 1)) {}

SingPattern::SingPattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur, CurveContainer curves)
    : Pattern(std::move(name), real_pos, real_dur, play_pos, play_dur),
      curves_(std::make_shared<CurveContainer>(std::move(curves))) {
    const int size = std::max(0, real_dur) + 1;
    // Resizing is skipped when the size already fits, so the values handed in stay as they came.
    if (curves_->Size() != size) {
        curves_->Resize(size, CurveContainer::kNotEdited);
    }
}

SingPattern::SingPattern(int real_pos, int real_dur) : SingPattern(QString(), real_pos, real_dur, 0, real_dur) {}

// Replaces the base version instead of calling it, so that length and curve size change within one
// hold of the lock. A snapshot taken meanwhile on another thread sees either both old or both new.
void SingPattern::set_real_dur(int dur) {
    LOG(INFO) << "vynoa::SingPattern::set_real_dur" << ", dur " << dur;
    {
        const EditGuard guard(*lock_);
        real_dur_ = dur;
        curves_->Resize(std::max(0, dur) + 1, CurveContainer::kNotEdited);
        lock_->TouchTiming();
    }
    MarkDirty();
}

void SingPattern::SetSingerId(QString singer_id) {
    {
        // The rendering thread copies the id under the lock (model ids, snapshots).
        const EditGuard guard(*lock_);
        singer_id_ = std::move(singer_id);
    }
    MarkChanged();
}

void SingPattern::AddNote(std::shared_ptr<Note> note) {
    if (!note) {
        LOG(ERROR) << "vynoa::SingPattern::AddNote note is nullptr";
        return;
    }
    {
        const EditGuard guard(*lock_);
        // The note takes over the pattern's lock before it enters the list; from then on its
        // setters exclude a snapshot of this pattern.
        note->ShareLock(lock_);
        notes_.append(std::move(note));
        lock_->TouchTiming();
    }
    MarkChanged();
}

void SingPattern::AddNotes(std::vector<SavedNote> notes) {
    if (notes.empty()) {
        return;
    }
    {
        const EditGuard guard(*lock_);
        // Room for the whole batch is made once, so the list does not grow step by step while the
        // lock is held.
        notes_.reserve(notes_.size() + static_cast<qsizetype>(notes.size()));
        for (SavedNote& in : notes) {
            notes_.append(std::make_shared<Note>(Note::Key{}, lock_, in.start, in.width, in.key, std::move(in.lyric),
                                                 std::move(in.pronouncing), in.user_consonant_len, in.user_sp_len));
        }
        // One new revision covers the whole batch.
        lock_->TouchTiming();
    }
    MarkChanged();
}

// Notes are matched by object, not by content: another note with the same start and key is not
// taken for this one. Returns false when the note is not in the list.
bool SingPattern::RemoveNote(const std::shared_ptr<Note>& note) {
    bool removed = false;
    {
        const EditGuard guard(*lock_);
        // The notes an edit takes out are mostly near an end of the list:
        // the last ones of an undone paste, the first ones of a deletion in
        // order. So the note is looked for from both ends at once and the
        // list closes up towards the nearer end (QList drops its first entry
        // without moving the others): a removal costs the note's distance
        // from that end, and taking n notes back costs n, not n times the
        // length of the pattern.
        const qsizetype count = notes_.size();
        qsizetype found = -1;
        // With 5 notes the pairs looked at are (4, 0), (3, 1) and (2, 2), so the middle one is
        // reached last. An empty list starts with back at -1 and never enters the loop.
        for (qsizetype front = 0, back = count - 1; front <= back && found < 0; ++front, --back) {
            if (notes_.at(back) == note) {
                found = back;
            } else if (notes_.at(front) == note) {
                found = front;
            }
        }
        if (found >= 0 && found < count / 2) {
            // With 10 notes and found = 2, entries 0 and 1 move to 1 and 2, overwriting the
            // removed note, and the leftover first entry is dropped. The order of the rest is
            // kept.
            std::move_backward(notes_.begin(), notes_.begin() + found, notes_.begin() + found + 1);
            notes_.removeFirst();
        } else if (found >= 0) {
            notes_.removeAt(found);
        }
        removed = found >= 0;
        if (removed) {
            lock_->TouchTiming();
        }
    }
    MarkChanged();
    return removed;
}

const std::shared_ptr<Note>& SingPattern::GetNote(int index) const {
    // The assertion works in debug builds only. The reference returned names a slot of the list,
    // so copy the pointer to keep the note across an add, a removal or a sort.
    Q_ASSERT(index >= 0 && index < notes_.size());
    return notes_.at(index);
}

// Gives -1 for a note that is not in the list.
int SingPattern::IndexOfNote(const std::shared_ptr<Note>& note) const {
    return static_cast<int>(notes_.indexOf(note));
}

std::shared_ptr<Note> SingPattern::GetNoteAt(int tick) const {
    for (const auto& note : notes_) {
        // Both ends count. Where one note ends at 480 and the next starts at 480, tick 480 gives
        // whichever comes first in the list.
        if (note->GetStart() <= tick && tick <= note->EndTick()) {
            return note;
        }
    }
    return nullptr;
}

void SingPattern::SortNotes() {
    const EditGuard guard(*lock_);
    // Stable: notes of equal start keep their order, however often (or
    // seldom) an edit sorts.
    std::stable_sort(notes_.begin(), notes_.end(),
              [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
                  return a->GetStart() < b->GetStart();
              });
    // The revision moves even if the notes were already in order.
    lock_->TouchTiming();
}

void SingPattern::SetNoteStatuses(const std::vector<int>& statuses) {
    Q_ASSERT(statuses.size() == static_cast<size_t>(notes_.size()));
    const EditGuard guard(*lock_);
    // The shorter of the two lengths bounds the loop, so a list of the wrong length cannot run
    // past either list where assertions are off.
    const qsizetype count = std::min(notes_.size(), static_cast<qsizetype>(statuses.size()));
    bool changed = false;
    for (qsizetype i = 0; i < count; ++i) {
        int& status = notes_[i]->status_;
        // Once true it stays true. An unchanged set of statuses leaves the revision alone, so a
        // repeated check does not make the timing look edited.
        changed = changed || status != statuses[static_cast<size_t>(i)];
        status = statuses[static_cast<size_t>(i)];
    }
    if (changed) {
        lock_->TouchTiming();
    }
}

QString SingPattern::GetLyrics(int from) const {
    QString lyrics;
    // A negative index starts at the first note; one past the end gives an empty string.
    for (int i = std::max(0, from); i < notes_.size(); ++i) {
        lyrics += notes_[i]->GetLyric();
    }
    return lyrics;
}

QList<qint64> SingPattern::GetNoteIds() const {
    const EditGuard guard(*lock_);
    QList<qint64> ids;
    ids.reserve(notes_.size());
    for (const auto& note : notes_) {
        ids.append(note->GetIdentity());
    }
    return ids;
}

// True for a pattern without notes. The lock is held during every call of the test, so a slow test
// holds up editors and snapshots.
bool SingPattern::AllNotes(const std::function<bool(const Note&)>& test) const {
    const EditGuard guard(*lock_);
    return std::all_of(notes_.cbegin(), notes_.cend(), [&test](const auto& note) { return test(*note); });
}

namespace {

// The live curves are never shared with another thread (see TakeRenderSnapshot):
// an editor may write through a pointer it took while the list was its own.
// A curve still on the shared unedited block is the exception, as nobody can
// write to it without copying it first.
QList<float> DeepCopy(const QList<float>& source) {
    if (CurveContainer::IsSharedUnedited(source)) {
        return source;
    }
    // Building from iterators copies the elements. Copying the list itself would only share its
    // block.
    return QList<float>(source.constBegin(), source.constEnd());
}

}  // namespace

// Raises no flag: a caller whose writes need another pass has to call MarkChanged itself.
QList<float>& SingPattern::GetCurveList(int type) {
    const EditGuard guard(*lock_);
    QList<float>& curve = curves_->GetCurve(type);
    curve.detach();
    return curve;
}

CurveContainer SingPattern::ShareCurves() const {
    const EditGuard guard(*lock_);
    return *curves_;
}

QList<float> SingPattern::GetCurve(int type) const {
    const EditGuard guard(*lock_);
    return DeepCopy(curves_->GetCurve(type));
}

void SingPattern::CopyCurvesFrom(const std::shared_ptr<SingPattern>& other) {
    // With a null or identical pattern neither the curves nor the flags are touched.
    if (!other || other.get() == this) {
        return;
    }
    // Copy the other pattern's curves under its lock first, so the two locks
    // are never held together.
    const auto theirs = std::make_shared<CurveContainer>(other->TakeRenderSnapshot().curves);
    {
        const EditGuard guard(*lock_);
        curves_->CopyFrom(theirs);
    }
    MarkChanged();
}

void SingPattern::EditCurve(int type, const std::function<void(QList<float>&)>& edit) {
    {
        const EditGuard guard(*lock_);
        QList<float>& curve = curves_->GetCurve(type);
        curve.detach();  // a copy may share the values (ShareCurves)
        const qsizetype size = curve.size();
        // The callback runs with the lock held, so a snapshot on another thread waits until it
        // returns. The pattern is marked changed afterwards whether or not the callback wrote
        // anything.
        edit(curve);
        Q_ASSERT(curve.size() == size);
        Q_UNUSED(size);
    }
    MarkChanged();
}

std::shared_ptr<CurveContainer> SingPattern::GetCurveSegment(int start, int length) const {
    if (start < 0 || start >= real_dur_) {
        return nullptr;
    }
    const EditGuard guard(*lock_);
    // The length is cut at the pattern's end: with real_dur 480, start 470 and length 50, 10 ticks
    // are asked for.
    return curves_->GetSegment(start, std::min(length, real_dur_ - start));
}

int SingPattern::SetCurveSegment(const std::shared_ptr<CurveContainer>& segment, int start) {
    int written = 0;
    {
        const EditGuard guard(*lock_);
        written = curves_->SetSegment(segment, start);
    }
    // A segment that wrote nothing leaves the flags alone, so no needless pass follows.
    if (written > 0) {
        MarkChanged();
    }
    return written;
}

int SingPattern::SetCurveValues(int type, int first, const QList<float>& values) {
    int written = 0;
    {
        const EditGuard guard(*lock_);
        QList<float>& curve = curves_->GetCurve(type);
        // The last writable tick is the smaller of real_dur and the curve's last index. The sums
        // are done in 64 bits, so negating or subtracting an extreme value of first cannot
        // overflow.
        const qint64 last = std::min<qint64>(real_dur_, curve.size() - 1);
        // begin and end are indices into values. With last = 100 and 10 values, first = -3 gives 3
        // to 10 and writes ticks 0 to 6, while first = 98 gives 0 to 3 and writes ticks 98 to 100.
        // If the range lies wholly outside, end is not above begin and the loop is skipped.
        const qint64 begin = std::max<qint64>(0, -static_cast<qint64>(first));
        const qint64 end = std::min<qint64>(values.size(), last - first + 1);
        for (qint64 i = begin; i < end; ++i) {
            curve[first + i] = values[i];
            ++written;
        }
    }
    if (written > 0) {
        MarkChanged();
    }
    return written;
}

std::shared_ptr<CurveContainer> SingPattern::ResampleCurves(const std::shared_ptr<Work>& work, double from,
                                                            double to, double step) const {
    // A count beyond this is a caller's unit mix-up, not a song.
    constexpr double kMaxSamples = 1e8;
    // The comparisons are written negated so that a NaN among the times or the step is refused
    // too. The bound on the count also keeps the conversion to int below within range.
    if (!work || !(from < to) || !(step > 0.0) || !((to - from) / step < kMaxSamples)) {
        LOG(ERROR) << "Interpolation time error";
        return nullptr;
    }
    // One map is held for the whole pass, so all samples are converted with the same tempo data.
    const std::shared_ptr<const TempoMap> map = work->GetTempoMap();
    const EditGuard guard(*lock_);
    const int pos = real_pos_;
    const int dur = real_dur_;
    const double start = map->TickToTime(pos);
    LOG(INFO) << "Curve real time range: (" << start + from << ", " << start + to << ")s";

    // Both ends are sampled: from 0 to 1 with a step of 0.25 gives 4 + 1 = 5 samples.
    const int count = static_cast<int>((to - from) / step) + 1;
    const int last = std::min(dur, curves_->Size() - 1);
    // Without a readable curve entry the result still has the expected number of samples, so the
    // caller's indexing holds.
    if (last < 0) {
        return std::make_shared<CurveContainer>(count);
    }
    // A song's curves run to megabytes: every value is written once, in one
    // pass, and the tick of a sample is looked up once for the three curves.
    auto result = std::make_shared<CurveContainer>();
    const QList<float>& pitch = curves_->GetCurve(kCurvePitch);
    const QList<float>& power = curves_->GetCurve(kCurvePower);
    const QList<float>& volume = curves_->GetCurve(kCurveVolume);
    QList<float>& out_pitch = result->GetCurve(kCurvePitch);
    QList<float>& out_power = result->GetCurve(kCurvePower);
    QList<float>& out_volume = result->GetCurve(kCurveVolume);
    out_pitch.reserve(count);
    out_power.reserve(count);
    out_volume.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The map works in absolute ticks, so the pattern's position is taken off: absolute tick
        // 1500 in a pattern at 1440 reads entry 60. Times before the pattern read entry 0 and
        // times after it read the last entry, which keeps the index in bounds.
        const int k = std::clamp(map->TimeToTick(start + from + i * step) - pos, 0, last);
        const float p = pitch[k];
        // Only pitches above 0 are converted; 0 itself is treated like an unedited value and
        // becomes -1.
        out_pitch.append(p > 0.0f ? MidiToHz(p) : -1.0f);
        const float w = power[k];
        // Values out of range are replaced, not clamped: 0.7 passes, while 1.2 becomes -1.
        out_power.append((w >= 0.0f && w <= 1.0f) ? w : -1.0f);
        out_volume.append(volume[k]);
    }
    return result;
}

// Scans the volume curve for stretches of edited ticks and resamples each of them in time. A null
// work gives null, whereas another curve type gives an empty fragment, so callers can tell the two
// apart.
std::shared_ptr<AudioFragment> SingPattern::BuildAudioFragment(const std::shared_ptr<Work>& work, int type) const {
    if (!work) {
        return nullptr;
    }
    auto fragment = std::make_shared<AudioFragment>();
    if (type != kCurveVolume) {
        return fragment;
    }
    const std::shared_ptr<const TempoMap> map = work->GetTempoMap();
    const EditGuard guard(*lock_);
    const QList<float>& volume = curves_->GetCurve(kCurveVolume);
    const int pos = real_pos_;
    // Exclusive bound, limited by the curve's size as well: a length of 480 scans ticks 0 to 479.
    const int end = std::min(real_dur_.load(), static_cast<int>(volume.size()));
    const double pattern_start = map->TickToTime(pos);
    const int last_index = static_cast<int>(volume.size()) - 1;

    // A run of ticks [begin, last] becomes one sequence sampled every 0.01 s.
    auto emit_run = [&](int begin, int last) {
        if (last <= begin) {
            return;  // a single tick makes no run
        }
        const double t0 = map->TickToTime(pos + begin);
        const double t1 = map->TickToTime(pos + last);
        LOG(INFO) << "start time " << t0 << ", end time " << t1;
        std::vector<float> values;
        for (int n = 0;; ++n) {
            // Computed from n each time instead of adding 0.01 repeatedly, so rounding errors do
            // not build up over a long run.
            const double t = t0 + n * 0.01;
            // The end time is excluded: a run lasting 0.025 s gives three values, at 0, 0.01 and
            // 0.02 s.
            if (!(t < t1)) {
                break;
            }
            const int k = std::clamp(map->TimeToTick(t) - pos, 0, last_index);
            values.push_back(volume[k]);
        }
        fragment->values.push_back(std::move(values));
        // Pushed together with the values, so entry i of both lists describes the same run. The
        // start is cut, not rounded: 1.239 s is stored as 123.
        fragment->starts.push_back(static_cast<int>(std::trunc((t0 - pattern_start) * 100.0)));
    };

    // Only negative values (not edited) end a run: 0 is a valid volume.
    int run_begin = -1;
    // run_begin is -1 while no run is open. Volumes -1, 0.5, 0.6, -1, 0.4 open a run at 1 and emit
    // ticks 1 to 2 when i reaches 3. The run opened at 4 is handed over after the loop and
    // dropped, being a single tick.
    for (int i = 0; i < end; ++i) {
        const bool edited = volume[i] >= 0.0f;
        if (edited && run_begin < 0) {
            run_begin = i;
        } else if (!edited && run_begin >= 0) {
            emit_run(run_begin, i - 1);
            run_begin = -1;
        }
    }
    if (run_begin >= 0) {
        emit_run(run_begin, end - 1);
    }
    return fragment;
}

void SingPattern::SetFragmentInfo(quint64 key, double start, double end, bool done) {
    const EditGuard guard(*lock_);
    // An existing entry under the same key is replaced whole, its done flag included.
    fragment_infos_.insert(key, FragmentInfo{start, end, done});
}

void SingPattern::MarkFragmentFlag(quint64 key) {
    const EditGuard guard(*lock_);
    auto it = fragment_infos_.find(key);
    if (it != fragment_infos_.end()) {
        it->done = true;
    }
}

void SingPattern::ClearFragmentInfo() {
    const EditGuard guard(*lock_);
    fragment_infos_.clear();
}

QMap<quint64, SingPattern::FragmentInfo> SingPattern::GetFragmentInfos() const {
    const EditGuard guard(*lock_);
    // The copy shares storage with the live map until one of them is written; QMap then separates
    // them, so the caller's copy stays as it was.
    return fragment_infos_;
}

void SingPattern::SetViewRange(int start_tick, int end_tick, double low_pitch, double high_pitch) {
    // Stored unchecked: readers ask IsValid before relying on it.
    view_range_ = ViewRange{start_tick, end_tick, low_pitch, high_pitch};
}

void SingPattern::SetFontIdResolver(FontIdResolver resolver) {
    QWriteLocker lock(&g_resolver_lock);
    g_font_id_resolver = std::move(resolver);
}

std::string SingPattern::ResolveFontId(FontStage stage) const {
    // The id is copied under the pattern's lock, which is released before the resolver's lock is
    // taken, so this method never holds both.
    QString singer;
    {
        const EditGuard guard(*lock_);
        singer = singer_id_;
    }
    QReadLocker lock(&g_resolver_lock);
    if (!g_font_id_resolver) {
        return singer.toStdString();
    }
    // The resolver runs while the read lock is held, so it must not install another resolver: that
    // call would wait for this one to finish.
    return g_font_id_resolver(singer, stage).toStdString();
}

std::string SingPattern::GetSingerPhoneAlignFontId() const {
    return ResolveFontId(FontStage::kPhoneAlign);
}

std::string SingPattern::GetSingerPitchFontId() const {
    return ResolveFontId(FontStage::kPitch);
}

std::string SingPattern::GetSingerPowerFontId() const {
    return ResolveFontId(FontStage::kPower);
}

std::string SingPattern::GetSingerWaveFontId() const {
    return ResolveFontId(FontStage::kWave);
}

SingPattern::RenderSnapshot SingPattern::TakeRenderSnapshot(SnapshotCurves curves) const {
    RenderSnapshot snapshot;
    // Held until the return, so geometry, singer, notes and curves all come from the same moment.
    const EditGuard guard(*lock_);
    snapshot.pattern_id = pattern_id_;
    snapshot.singer_id = singer_id_;
    snapshot.real_pos = real_pos_;
    snapshot.real_dur = real_dur_;
    snapshot.play_pos = play_pos_;
    snapshot.play_dur = play_dur_;
    snapshot.notes.reserve(notes_.size());
    snapshot.note_ids.reserve(notes_.size());
    // The copies belong to one reader: one lock serves them all.
    const auto copies_lock = std::make_shared<EditLock>();
    for (const auto& note : notes_) {
        snapshot.notes.append(note->CloneLocked(copies_lock));  // the notes share this lock
        // The id is the live note's, not the clone's, so a result computed from notes[i] can be
        // matched to the pattern's own note through note_ids[i].
        snapshot.note_ids.append(note->GetIdentity());
    }
    if (curves == SnapshotCurves::kWithout) {
        return snapshot;
    }
    // A deep copy: the live lists must never be shared with another thread,
    // or the UI's next in-place write would reallocate them.
    for (int type = 0; type < kCurveCount; ++type) {
        snapshot.curves.GetCurve(type) = DeepCopy(curves_->GetCurve(type));
    }
    return snapshot;
}

SingPattern::SaveSnapshot SingPattern::TakeSaveSnapshot() const {
    SaveSnapshot snapshot;
    const EditGuard guard(*lock_);
    snapshot.real_pos = real_pos_;
    snapshot.real_dur = real_dur_;
    snapshot.play_pos = play_pos_;
    snapshot.play_dur = play_dur_;
    snapshot.notes.reserve(static_cast<size_t>(notes_.size()));
    for (const auto& note : notes_) {
        // Filled by position, so the values must follow the field order of SavedNote. Several
        // fields are plain ints, and swapping two of them would still compile.
        snapshot.notes.push_back({note->GetStart(), note->GetWidth(), note->GetKey(), note->GetLyric(),
                                  note->GetPronouncing(), note->GetUserConsonantLen(), note->GetUserSpLen()});
    }
    // Copied by value for the same reason as in TakeRenderSnapshot: the live lists must not be
    // shared with the thread that saves.
    for (int type = 0; type < kCurveCount; ++type) {
        snapshot.curves.GetCurve(type) = DeepCopy(curves_->GetCurve(type));
    }
    return snapshot;
}

void SingPattern::Dump() const {
    // The second number of each pair is a length, not an end position.
    LOG(INFO) << "Real range (" << real_pos_ << ", " << real_dur_ << ")";
    LOG(INFO) << "Play range (" << play_pos_ << ", " << play_dur_ << ")";
    for (const auto& note : notes_) {
        note->Dump();
    }
}

}  // namespace vynoa

