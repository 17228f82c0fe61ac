#pragma once
// The song in memory: tracks, tempo, time-signature and key lists, the
// editor and transport settings, and the per-pattern rendering results.

#include "works/bean/EditStamp.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Master.h"
#include "works/bean/PatternID.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVersionNumber>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vynoa {

class Beat;
class Note;
class Pattern;
class SingPattern;
class Tempo;
class TempoMap;
class Tone;
class Track;

// Created with std::make_shared and held by std::shared_ptr<Work>.
//
// Threads: every edit happens on the UI thread. Other threads may call
//  - the tick/second conversions (TickToTime, TimeToTick, GetTempoMap): they
//    use an immutable tempo map that the tempo operations republish
//    atomically;
//  - GetTrackCount, GetTrack, GetTrackById, GetSingTracks,
//    GetAllSingPatterns, GetAllPatternIds, GetPattern: the track list is
//    copied under the work's lock (and each track's pattern list under its
//    own lock);
//  - the rendering results (ResetParams, Set/Remove*Parameter,
//    GetParameterValue, GetConsonantLen): the result maps are guarded by a
//    lock of their own (ApplyConsonantLens writes notes: UI thread);
//  - GetDuration;
//  - SingPattern::TakeRenderSnapshot on any of its patterns, for a
//    consistent copy of notes and curves, with GetTempoMap for the tempos.
// Everything else (settings, mark lists, note checks) is UI-thread only.
class Work {
public:
    Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // ---- Settings ----
    // Ticks; any thread may read it.
    int GetDuration() const { return duration_.load(std::memory_order_relaxed); }
    void SetDuration(int ticks) { duration_.store(ticks, std::memory_order_relaxed); }
    // Grid division in cells per whole note (8 = eighth notes).
    int GetPianoCells() const { return piano_cells_; }
    void SetPianoCells(int cells) { piano_cells_ = cells; }
    int GetLoopStart() const { return loop_start_; }
    void SetLoopStart(int tick) { loop_start_ = tick; }
    int GetLoopEnd() const { return loop_end_; }
    void SetLoopEnd(int tick) { loop_end_ = tick; }
    bool IsLoop() const { return is_open_loop_; }
    void SetLoop(bool on) { is_open_loop_ = on; }
    bool IsLastPlay() const { return is_last_play_; }
    void SetLastPlay(bool on) { is_last_play_ = on; }
    bool IsOpenAdsorb() const { return is_open_adsorb_; }
    void SetOpenAdsorb(bool on) { is_open_adsorb_ = on; }
    bool IsTriplets() const { return is_triplets_; }
    void SetTriplets(bool on) { is_triplets_ = on; }
    const QVersionNumber& GetVersion() const { return version_; }
    void SetVersion(const QVersionNumber& version) { version_ = version; }
    const QString& GetProjectFilePath() const { return project_file_path_; }
    // Stores the path with native separators.
    void SetProjectFilePath(const QString& path);
    // The works centre's id of the open work; -1 until assigned.
    int GetWorkId() const { return work_id_; }
    void SetWorkId(int id) { work_id_ = id; }
    // Which state of the work this is (EditStamp): read from and written to
    // the project file; the works centre starts a session when the work
    // opens and counts its edits.
    const EditStamp& GetEditStamp() const { return edit_stamp_; }
    void SetEditStamp(const EditStamp& stamp) { edit_stamp_ = stamp; }
    // The state of the work's project file its session started from (the
    // file it opened) or last saved there; empty for none.
    const EditStamp& GetBaseStamp() const { return base_stamp_; }
    void SetBaseStamp(const EditStamp& stamp) { base_stamp_ = stamp; }
    Master& GetMaster() { return master_; }
    const Master& GetMaster() const { return master_; }
    // What the loader mended in the file it read, as a text for the user
    // (empty when nothing): the editor shows it once when the work opens.
    // Never saved, never copied.
    void SetLoadNotice(QString notice) { load_notice_ = std::move(notice); }
    QString TakeLoadNotice() { return std::exchange(load_notice_, QString()); }

    // Whether the user edited curve `type` (0 pitch, 1 power, 2 volume) of any
    // pattern: the flag set with SetCurveAdjusted, or any singing pattern
    // holding an edited value in that curve.
    bool IsCurveAdjusted(int type) const;
    void SetCurveAdjusted(int type, bool adjusted);

    // ---- Track list ----
    void AddTrack(std::shared_ptr<Track> track);
    // 0 <= index <= count (asserted; an index outside is clamped).
    void InsertTrack(int index, std::shared_ptr<Track> track);
    // Null, with a debug line, for an invalid index.
    std::shared_ptr<Track> TakeTrackAt(int index);
    bool RemoveTrack(const std::shared_ptr<Track>& track);
    int IndexOfTrack(const std::shared_ptr<Track>& track) const;
    int GetTrackCount() const;
    // Null, with the debug line "get track invalid index: ", for an invalid index.
    std::shared_ptr<Track> GetTrack(int index) const;
    // A copy of the track list.
    QList<std::shared_ptr<Track>> GetTracks() const;
    std::shared_ptr<Track> GetTrackById(qint64 id) const;
    QList<std::shared_ptr<Track>> GetSingTracks() const;
    QList<std::shared_ptr<SingPattern>> GetAllSingPatterns() const;
    QList<PatternID> GetAllPatternIds() const;
    std::shared_ptr<Pattern> GetPattern(const PatternID& id) const;

    // ---- Song-level queries ----
    // The solo and mute rule.
    bool IsTrackSilent(const std::shared_ptr<Track>& track) const;
    // Sets every note's check status (Note::Status).
    void CheckPatternNotes(const std::shared_ptr<SingPattern>& pattern) const;
    // Recomputes every checked note's automatic breath length. UI thread.
    // Only the singing patterns whose note timing changed since the last call
    // (Pattern::GetTimingRevision: notes, their lengths and breaths, check
    // statuses, geometry) are walked again, or all of them after a tempo
    // change; the others keep the lengths that call gave them, which are what
    // a walk would give again. So the call after a curve edit touches no note.
    void ResetComputedSpLens();
    // Seconds of the latest note end of all singing patterns plus a quarter
    // note; seconds of the duration when there are no notes.
    double GetSongEndTime() const;
    // (earliest audible start, latest audible end) in seconds over all
    // patterns; (DBL_MAX, 0) without patterns.
    std::pair<double, double> GetPatternTimeRange() const;
    // Logs the song, one info line per note. The loaders call it only at
    // verbose level 1 (--v=1).
    void Dump() const;

    // ---- Tempo list (sorted by tick; start times kept up to date) ----
    int GetTempoCount() const { return static_cast<int>(tempos_.size()); }
    std::shared_ptr<Tempo> GetTempo(int index) const;
    bool HasTempoAt(const std::shared_ptr<Tempo>& tempo) const;
    // False, and no change, for a duplicate tick, a null tempo or a BPM that
    // is not a positive number.
    bool AddTempo(const std::shared_ptr<Tempo>& tempo);
    bool AddTempo(int tick, float bpm);
    // AddTempo for many marks at once (file loads, MIDI import): the same
    // refusals, the first mark at a tick wins, but the list is sorted and the
    // time map rebuilt once. Returns how many marks were added.
    int AddTempos(const QList<std::shared_ptr<Tempo>>& tempos);
    bool ModifyTempo(int index, float bpm);
    // Refuses an invalid index and the opening tempo (index 0): the list
    // always starts with a tempo at tick 0.
    bool RemoveTempo(int index);
    void ClearTempos();
    // Sorts by tick and recomputes the start times.
    void SortTempos();
    void UpdateTempoStartTimes();
    std::shared_ptr<Tempo> GetTempoAtTick(int tick) const;
    // The current immutable tempo map. Any thread.
    std::shared_ptr<const TempoMap> GetTempoMap() const;

    // ---- Time-signature list (sorted by bar) ----
    int GetBeatCount() const { return static_cast<int>(beats_.size()); }
    std::shared_ptr<Beat> GetBeat(int index) const;
    int IndexOfBeat(const std::shared_ptr<Beat>& beat) const;
    bool HasBeatAt(const std::shared_ptr<Beat>& beat) const;
    // False, and no change, for a duplicate bar, a null or invalid mark
    // (numerator or denominator below 1) or a negative bar.
    bool AddBeat(const std::shared_ptr<Beat>& beat);
    bool AddBeat(int bar, int numerator, int denominator);
    // AddBeat for many marks at once (file loads): the same refusals, the
    // first mark at a bar wins, one sort. Returns how many marks were added.
    int AddBeats(const QList<std::shared_ptr<Beat>>& beats);
    // False (with a debug line) for an invalid index or invalid values.
    bool ModifyBeat(int index, int numerator, int denominator);
    // Refuses an invalid index and the opening mark at bar 0.
    bool RemoveBeat(int index);
    void ClearBeats() { beats_.clear(); }
    void SortBeats();
    std::shared_ptr<Beat> GetBeatAtTick(int tick) const;

    // ---- Key list (sorted by bar) ----
    int GetToneCount() const { return static_cast<int>(tones_.size()); }
    std::shared_ptr<Tone> GetTone(int index) const;
    bool HasToneAt(const std::shared_ptr<Tone>& tone) const;
    // False, and no change, for a null mark or a duplicate bar.
    bool AddTone(const std::shared_ptr<Tone>& tone);
    bool AddTone(int bar, QString key);
    // AddTone for many marks at once, as AddBeats.
    int AddTones(const QList<std::shared_ptr<Tone>>& tones);
    bool ModifyTone(int index, QString key);
    bool RemoveTone(int index);
    void ClearTones() { tones_.clear(); }
    void SortTones();
    std::shared_ptr<Tone> GetToneAtTick(int tick) const;

    // ---- Conversions ----
    // Any thread.
    double TickToTime(int tick) const;
    int TimeToTick(double seconds) const;
    // UI thread. A null mark counts as 4/4; invalid values never divide by zero.
    int GetBeatTicks(const std::shared_ptr<Beat>& beat) const;
    int GetBarTicks(const std::shared_ptr<Beat>& beat) const;
    int GetBeatTick(const std::shared_ptr<Beat>& beat) const;
    int TickToBar(int tick) const;
    int BarToTick(int bar) const;
    // Snap step in ticks for the mark in force (piano cells, triplets); at least 1.
    int GetAdsorbTicks(const std::shared_ptr<Beat>& beat) const;

    // ---- Rendering results (any thread; guarded by their own lock) ----
    // Drops the results of deleted patterns, keeps the consonant table of each
    // singing pattern in step with its notes, and resizes the result vectors
    // of dirty patterns (and of any whose size no longer matches) to
    // real_dur + 1 entries (new entries -1, kept entries keep their values).
    // It does not clear the dirty flags: the rendering pass does.
    void ResetParams();
    // Predicted pitch (Hz, 200 values a second from the fragment start) and
    // the phone start times (seconds from the fragment start, three per sung
    // syllable, one per rest or breath) of one fragment.
    void SetBaseParameter(const FragmentSpan& span, const std::vector<float>& f0s,
                          const std::vector<double>& phone_starts);
    // Predicted power, 200 values a second.
    void SetAdditionParameter(const FragmentSpan& span, const std::vector<float>& pows);
    void RemoveBaseParameter(const FragmentSpan& span);
    void RemoveAdditionParameter(const FragmentSpan& span);
    // Kind kCurvePitch (CurveContainer.h): predicted pitch as a pitch number
    // (-1 for no pitch); kCurvePower: predicted power. -1 when there is no
    // value.
    float GetParameterValue(const PatternID& id, int kind, int index) const;
    int GetConsonantLen(qint64 pattern_id, const std::shared_ptr<Note>& note) const;
    // Copies the stored consonant lengths into the notes (0 for a note
    // without one). UI thread.
    void ApplyConsonantLens(const std::shared_ptr<SingPattern>& pattern) const;
    // Size of a pattern's result vector of `kind` (0 when none); for tests and
    // the curve panels.
    int GetParameterCount(const PatternID& id, int kind) const;

private:
    void PublishTempoMap();
    // Every pattern of type kSing on the singing tracks, track by track in
    // list order (GetAllSingPatterns without the list).
    void ForEachSingPattern(const std::function<void(const std::shared_ptr<Pattern>&)>& visit) const;
    QList<int> BeatStartTicks() const;
    std::shared_ptr<Beat> BeatOrDefault(const std::shared_ptr<Beat>& beat) const;
    std::vector<float>* ParamVector(int kind, const PatternID& id);
    void WriteResampled(std::vector<float>& vec, const FragmentSpan& span, const std::vector<float>& values) const;

    QList<std::shared_ptr<Track>> tracks_;
    QList<std::shared_ptr<Tempo>> tempos_;
    QList<std::shared_ptr<Tone>> tones_;
    QList<std::shared_ptr<Beat>> beats_;
    std::map<qint64, QHash<qint64, int>> consonant_lens_;
    std::map<PatternID, std::vector<float>> base_params_;
    std::map<PatternID, std::vector<float>> addition_params_;
    QString project_file_path_;
    QString load_notice_;
    QVersionNumber version_;
    int work_id_ = -1;
    EditStamp edit_stamp_;
    EditStamp base_stamp_;
    Master master_;
    std::atomic<int> duration_{0};
    int piano_cells_ = 8;
    int loop_start_ = 0;
    int loop_end_ = 0;
    bool is_open_loop_ = false;
    bool is_last_play_ = false;
    bool is_open_adsorb_ = true;
    bool is_triplets_ = false;
    std::array<bool, 3> curve_adjusted_{{false, false, false}};
    // What the breath lengths were last computed from (ResetComputedSpLens):
    // the tempo map and the timing revision of each singing pattern, in the
    // order of GetAllSingPatterns. Revisions are never 0. UI thread.
    struct BreathCount {
        qint64 pattern = 0;  // Pattern::GetIdentity
        std::uint64_t revision = 0;
    };
    std::shared_ptr<const TempoMap> breaths_tempo_map_;
    std::vector<BreathCount> breath_counts_;

    std::shared_ptr<const TempoMap> tempo_map_;  // std::atomic_load / atomic_store only
    mutable QMutex tracks_mutex_;
    mutable QMutex params_mutex_;
};

}  // namespace vynoa
