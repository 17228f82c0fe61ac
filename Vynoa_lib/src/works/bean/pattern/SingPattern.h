#pragma once
// A singing pattern: notes and the user's pitch, power and volume curves.

#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/Pattern.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vynoa {

class Note;
class Work;
class TempoMap;
struct AudioFragment;

// Threads: edited on the UI thread. Every edit of what a rendering snapshot
// copies takes the pattern's lock: the note list (AddNote, RemoveNote,
// SortNotes), the curves (set_real_dur, CopyCurvesFrom, SetCurveSegment,
// SetCurveValues, EditCurve), the geometry, the singer and the pattern id,
// and every setter of a note or of its vibrato (the notes share the lock).
// Other threads must not walk the live lists (GetNote, GetNotes, GetCurves
// are UI-thread only) but take a copy with TakeRenderSnapshot(), which holds
// the lock, so a snapshot never holds half an edit. GetCurveList hands out a
// live curve without the lock: only for a pattern no other thread can see
// yet (one being built or loaded). The fragment map is guarded by the lock
// too, so the rendering thread may write it while the UI thread reads it
// (GetFragmentInfos returns a copy). The dirty flag: see Pattern.
class SingPattern : public Pattern {
public:
    // Rendering progress of one fragment: seconds from the pattern start.
    struct FragmentInfo {
        double start = 0.0;
        double end = 0.0;
        bool done = false;
    };
    // The piano roll's remembered view of this pattern (not saved).
    struct ViewRange {
        int start_tick = -1;
        int end_tick = -1;
        double low_pitch = -1.0;
        double high_pitch = -1.0;
        // Ticks not negative and start < end; pitches in 0..127, low < high.
        bool IsValid() const;
    };
    // A consistent copy of what rendering reads of one pattern.
    struct RenderSnapshot {
        PatternID pattern_id;
        QString singer_id;
        int real_pos = 0;
        int real_dur = 0;
        int play_pos = 0;
        int play_dur = 0;
        QList<std::shared_ptr<Note>> notes;  // deep copies, in list order
        QList<qint64> note_ids;              // Note::GetIdentity of the live notes, same order
        CurveContainer curves;               // deep copy
    };
    // What a project file keeps of one note (and what a loader builds one of).
    struct SavedNote {
        int start = 0;
        int width = 0;
        int key = 0;
        QString lyric;
        QString pronouncing;
        int user_consonant_len = 0;
        int user_sp_len = 0;
    };
    // A consistent copy of what a project file keeps of the notes and curves.
    struct SaveSnapshot {
        int real_pos = 0;
        int real_dur = 0;
        int play_pos = 0;
        int play_dur = 0;
        std::vector<SavedNote> notes;  // in list order
        CurveContainer curves;         // deep copy
    };
    // Model ids of the synthesis stages, looked up per singer.
    enum class FontStage { kPhoneAlign, kPitch, kPower, kWave };
    // Answers a stage's model id for a singer id. The singer catalogue
    // installs one at start-up; without it the singer id itself is the answer.
    using FontIdResolver = std::function<QString(const QString& singer_id, FontStage stage)>;

    SingPattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur);
    // Starts with `curves` (shared, not copied) instead of unedited curves; a
    // container of another size than real_dur + 1 is resized to it.
    SingPattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur, CurveContainer curves);
    // Empty name, play_pos 0, play_dur = real_dur.
    SingPattern(int real_pos, int real_dur);

    int GetType() const override { return Track::kSing; }
    // Sets the length, raises the dirty flag and resizes the curves to
    // dur + 1 entries (new entries not edited, kept entries keep their values).
    void set_real_dur(int dur) override;

    const QString& GetSingerId() const { return singer_id_; }
    // Stores the singer and marks the pattern changed.
    void SetSingerId(QString singer_id);

    // ---- Notes (kept sorted by start: callers sort after adds and moves) ----
    void AddNote(std::shared_ptr<Note> note);
    // Appends a note for each of `notes`, in order, all made under one hold
    // of the lock and guarded by it from the start: a loader's thousands of
    // notes cost no lock each, as AddNote's (made alone) do.
    void AddNotes(std::vector<SavedNote> notes);
    bool RemoveNote(const std::shared_ptr<Note>& note);
    int GetNoteCount() const { return static_cast<int>(notes_.size()); }
    // The caller keeps the index inside the list.
    const std::shared_ptr<Note>& GetNote(int index) const;
    const QList<std::shared_ptr<Note>>& GetNotes() const { return notes_; }
    int IndexOfNote(const std::shared_ptr<Note>& note) const;
    // The first note with start <= tick <= end (pattern ticks); null when none.
    std::shared_ptr<Note> GetNoteAt(int tick) const;
    void SortNotes();
    // Sets the check status of note i to statuses[i] (Note::Status), under one
    // hold of the lock; `statuses` holds one entry per note.
    void SetNoteStatuses(const std::vector<int>& statuses);
    // Lyrics of the notes from index `from` on, joined without separator.
    QString GetLyrics(int from) const;
    // Note::GetIdentity of every note, in list order, taken under the lock. Any thread.
    QList<qint64> GetNoteIds() const;
    // Whether `test` holds for every note, asked in list order under the lock
    // (stops at the first that fails). Any thread; `test` must not edit.
    bool AllNotes(const std::function<bool(const Note&)>& test) const;

    // ---- Curves (type 0 pitch, 1 power, 2 volume; real_dur + 1 entries) ----
    // The live curve, without taking the lock for the writes: only while no
    // other thread can see the pattern (building, loading, a fresh copy).
    // Editors of a shown pattern use EditCurve or the setters below. A copy
    // of the pattern may share the curve's storage (ShareCurves), so it is
    // detached here, under the lock: element writes through the reference
    // never reallocate until the pattern is copied again, so take the
    // reference anew for each burst of writes.
    QList<float>& GetCurveList(int type);
    // Runs `edit` on the live curve `type` under the lock (it must not
    // resize it) and marks the pattern changed: the in-place edit of the
    // curve editors. The curve is detached from any copy first, so the edit
    // writes only this pattern's values.
    void EditCurve(int type, const std::function<void(QList<float>&)>& edit);
    QList<float> GetCurve(int type) const;
    // Read-only view of the live curves (UI thread).
    std::shared_ptr<const CurveContainer> GetCurves() const { return curves_; }
    // The three curves, sharing their storage with this pattern (Qt's
    // implicit sharing), taken under the lock: costs three list headers, not
    // the values. The live lists detach on their next write, under the lock.
    CurveContainer ShareCurves() const;
    void CopyCurvesFrom(const std::shared_ptr<SingPattern>& other);
    // Ticks [start, start + length) of all three curves, cut at real_dur;
    // null when start >= real_dur or start < 0.
    std::shared_ptr<CurveContainer> GetCurveSegment(int start, int length) const;
    // Writes a segment back (under the lock) and marks the pattern changed;
    // returns the ticks written.
    int SetCurveSegment(const std::shared_ptr<CurveContainer>& segment, int start);
    // Writes values[i] to tick first + i of one curve, skipping ticks outside
    // 0..real_dur (a note reaching past its pattern writes nothing out of
    // bounds); marks the pattern changed when anything was written and
    // returns the number of ticks written.
    int SetCurveValues(int type, int first, const QList<float>& values);

    // Curves resampled for synthesis between `from` and `to` seconds from the
    // pattern start, one sample every `step` seconds: pitch in Hz (-1 where
    // not edited), power within 0..1 (else -1), volume as stored. Null, with an
    // error line, when from >= to, step <= 0, the sample count is absurd
    // (1e8 or more) or the work is null.
    std::shared_ptr<CurveContainer> ResampleCurves(const std::shared_ptr<Work>& work, double from, double to,
                                                   double step) const;
    // Volume runs for the audio engine (type 2; any other type gives an empty
    // result). A run is a stretch of at least two ticks whose values are not
    // negative; a run still open at the pattern's end is included. Null for a
    // null work.
    std::shared_ptr<AudioFragment> BuildAudioFragment(const std::shared_ptr<Work>& work, int type) const;

    // ---- Rendering progress ----
    void SetFragmentInfo(quint64 key, double start, double end, bool done);
    // Sets done on an existing entry; nothing for an absent key.
    void MarkFragmentFlag(quint64 key);
    void ClearFragmentInfo();
    QMap<quint64, FragmentInfo> GetFragmentInfos() const;

    // ---- The piano roll's remembered view ----
    void SetViewRange(int start_tick, int end_tick, double low_pitch, double high_pitch);
    ViewRange& GetViewRange() { return view_range_; }
    const ViewRange& GetViewRange() const { return view_range_; }

    // ---- Model ids of the singer (any thread) ----
    static void SetFontIdResolver(FontIdResolver resolver);
    std::string GetSingerPhoneAlignFontId() const;
    std::string GetSingerPitchFontId() const;
    std::string GetSingerPowerFontId() const;
    std::string GetSingerWaveFontId() const;
    std::string GetEmptyFontId() const { return std::string(); }

    // A consistent copy of notes, curves, geometry and singer, taken under the
    // pattern's lock. Any thread. kWithoutCurves leaves the snapshot's curves
    // empty, for a reader that needs only the notes: a long pattern's curves
    // are megabytes.
    enum class SnapshotCurves { kWith, kWithout };
    RenderSnapshot TakeRenderSnapshot(SnapshotCurves curves = SnapshotCurves::kWith) const;
    // The same for saving, taken under the lock as well, from any thread:
    // only the values a file keeps, so no note object is copied.
    SaveSnapshot TakeSaveSnapshot() const;

    // Logs the ranges and every note.
    void Dump() const;

private:
    std::string ResolveFontId(FontStage stage) const;

    QString singer_id_;
    QList<std::shared_ptr<Note>> notes_;
    std::shared_ptr<CurveContainer> curves_;
    QMap<quint64, FragmentInfo> fragment_infos_;
    ViewRange view_range_;
};

}  // namespace vynoa
