#include "works/project/ProjectFileManager.h"

#include "common/AtomicFileWriter.h"
#include "common/Constants.h"
#include "common/FileUtils.h"
#include "media/codec/AudioFileDuration.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/SingingTrackWire.h"
#include "works/project/legacy/LegacyProjectImporter.h"

#include "vynoa_model.pb.h"

#include <google/protobuf/arena.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QVersionNumber>

#include <glog/logging.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vynoa {
namespace {

using PointList = google::protobuf::RepeatedPtrField<proto::LineParamNode>;

constexpr float kBpmScale = 100.0f;
// The time signature that opens a song whose own opening one was dropped.
constexpr int kOpeningBeat = 4;
constexpr double kPi = 3.14159265358979323846;

const QVersionNumber& MigrationVersion() {
    static const QVersionNumber version(3, 0, 0);
    return version;
}

[[noreturn]] void Fail(int code) {
    throw WorksParseError(code);
}

// Refuses the file (code 5) unless `ok`.
void Require(bool ok) {
    if (!ok) {
        Fail(WorksParseError::kProtoParse);
    }
}

void RequireTick(qint64 value) {
    Require(WorkLimits::IsTick(value));
}

void RequireFinite(std::initializer_list<float> values) {
    for (float v : values) {
        Require(std::isfinite(v));
    }
}

// A value at or below -1 marks "not edited": -1 ends a run in a point list.
bool IsEndMarker(float value) {
    return value <= CurveContainer::kNotEdited;
}

// Truncates toward zero, saturating at the int range (no undefined cast).
int TruncToInt(double value) {
    if (!(value > std::numeric_limits<int>::min())) {
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    }
    if (value >= std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// The nearest int, saturating at the int range (NaN gives 0).
int RoundToInt(double value) {
    return TruncToInt(std::isnan(value) ? 0.0 : std::round(value));
}

// The stored tempo: BPM x 100 to the nearest integer, in double precision. A
// typed two-decimal tempo such as 128.4 is 12839.999 in single precision and
// must not lose its last hundredth.
int StoredTempo(float bpm) {
    return RoundToInt(static_cast<double>(bpm) * kBpmScale);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// Reads the whole project file. Anything but a regular file (a FIFO would
// block, a device such as /dev/zero never ends) fails with code 2 before a
// byte is read; a file over WorkLimits::kMaxFileBytes, or one that
// grows past it while read, with code 5.
QByteArray ReadProjectBytes(const QString& path) {
    QByteArray data;
    switch (FileUtils::ReadRegularFile(path, WorkLimits::kMaxFileBytes, &data)) {
        case FileUtils::ReadResult::kRead:
            return data;
        case FileUtils::ReadResult::kTooLarge:
            Require(false);
            break;
        case FileUtils::ReadResult::kNotOpened:
        case FileUtils::ReadResult::kUnreadable:
            break;
    }
    Fail(WorksParseError::kFileOpenFailed);
}

qint64 PosOf(const proto::LineParamNode& point) {
    return point.pos();
}
float ValueOf(const proto::LineParamNode& point) {
    return point.value();
}
qint64 PosOf(const SingingTrackWire::Point& point) {
    return point.pos;
}
float ValueOf(const SingingTrackWire::Point& point) {
    return point.value;
}

// Positions strictly ascending and values finite.
void CheckPointList(const std::vector<SingingTrackWire::Point>& points) {
    qint64 previous = std::numeric_limits<qint64>::min();
    for (const auto& point : points) {
        Require(point.pos > previous);
        RequireFinite({point.value});
        previous = point.pos;
    }
}

// Writes a saved point list (ascending song ticks) into curve `curve` of the
// pattern: each point's own value at its tick unless it is an end-of-run
// marker, linear interpolation between two points that are not markers,
// nothing across a marker.
template <typename Points>
void ApplyPointList(const Points& points, SingPattern& pattern, int curve) {
    if (points.empty()) {
        return;
    }
    QList<float>& curve_list = pattern.GetCurveList(curve);
    float* values = curve_list.data();
    const qsizetype count = curve_list.size();
    const qint64 pattern_pos = pattern.GetRealPos();
    const qint64 first_pos = PosOf(points[0]);
    const qint64 last_pos = PosOf(points[static_cast<qsizetype>(points.size()) - 1]);
    // Only the entries from the first point to the last can change.
    const qsizetype from = static_cast<qsizetype>(std::clamp<qint64>(first_pos - pattern_pos, 0, count));
    const qsizetype to = static_cast<qsizetype>(std::clamp<qint64>(last_pos - pattern_pos + 1, 0, count));
    qsizetype cursor = 0;
    for (qsizetype e = from; e < to; ++e) {
        const qint64 t = pattern_pos + e;
        while (cursor < static_cast<qsizetype>(points.size()) - 1 && PosOf(points[cursor]) < t) {
            ++cursor;
        }
        const auto& g = points[cursor];
        if (PosOf(g) == t) {
            // A saved tick keeps its own value, also the first tick of a run
            // after an end-of-run marker and a value of 0.
            if (!IsEndMarker(ValueOf(g))) {
                values[e] = ValueOf(g);
            }
            continue;
        }
        if (cursor == 0 || PosOf(g) < t) {
            continue;  // only for a list out of order
        }
        const auto& p = points[cursor - 1];
        if (ValueOf(p) >= 0.0f && ValueOf(g) >= 0.0f) {
            // Positions are file values anywhere in the sint32 range: their
            // distance is taken in 64 bits.
            const qint64 span = static_cast<qint64>(PosOf(g)) - PosOf(p);
            const float fraction = static_cast<float>(t - PosOf(p)) / static_cast<float>(span);
            values[e] = ValueOf(p) + (ValueOf(g) - ValueOf(p)) * fraction;
        }
    }
}

void ReadSettings(const proto::AppModel& model, Work& work) {
    RequireTick(model.duration());
    RequireTick(model.loop_start());
    RequireTick(model.loop_end());
    RequireFinite({model.master().volume()});
    work.SetDuration(model.duration());
    work.GetMaster().SetVolume(model.master().volume());
    work.SetPianoCells(model.piano_cells());
    work.SetLoopStart(model.loop_start());
    work.SetLoopEnd(model.loop_end());
    work.SetOpenAdsorb(model.is_open_adsorb());
    work.SetTriplets(model.is_triplets());
    work.SetLastPlay(model.is_last_play());
    work.SetLoop(model.is_loop());
}

// Tempo marks: a mark out of range (its tick, or a tempo outside 30..400
// BPM) is dropped and counted in `dropped`. The first mark kept opens the
// song at tick 0, whatever its tick; a file without any is refused (code 7
// when it had marks, all out of range).
void ReadTempos(const proto::AppModel& model, Work& work, int* dropped) {
    Require(!model.tempo_list().empty() && model.tempo_list_size() <= WorkLimits::kMaxTempoMarks);
    QList<std::shared_ptr<Tempo>> tempos;
    tempos.reserve(model.tempo_list_size());
    for (const auto& mark : model.tempo_list()) {
        const float bpm = static_cast<float>(mark.tempo()) / kBpmScale;
        if (!WorkLimits::IsBpm(bpm) || (!tempos.isEmpty() && !WorkLimits::IsTick(mark.pos()))) {
            ++*dropped;
            continue;
        }
        // The song always opens with a tempo at tick 0.
        tempos.append(std::make_shared<Tempo>(tempos.isEmpty() ? 0 : mark.pos(), bpm));
    }
    if (tempos.isEmpty()) {
        Fail(WorksParseError::kBpm);
    }
    work.AddTempos(tempos);
}

// Time-signature and key marks: a mark out of range (its bar, or a time
// signature a work may not hold) is dropped and counted in `dropped`. A song
// whose opening time signature was dropped opens with 4/4; a file without
// one at bar 0 is refused.
void ReadBeatsAndTones(const proto::AppModel& model, Work& work, int* dropped) {
    // More marks than bars can only be duplicates.
    constexpr int kMaxMarks = WorkLimits::kMaxBar + 1;
    Require(model.beat_list_size() <= kMaxMarks && model.tone_list_size() <= kMaxMarks);
    bool has_opening_beat = false;
    bool dropped_opening_beat = false;
    QList<std::shared_ptr<Beat>> beats;
    beats.reserve(model.beat_list_size() + 1);
    for (const auto& mark : model.beat_list()) {
        const int numerator = mark.beat_size().numerator();
        const int denominator = mark.beat_size().denominator();
        if (!WorkLimits::IsMarkBar(mark.pos()) || !WorkLimits::IsTimeSignature(numerator, denominator)) {
            ++*dropped;
            dropped_opening_beat = dropped_opening_beat || mark.pos() == 0;
            continue;
        }
        has_opening_beat = has_opening_beat || mark.pos() == 0;
        beats.append(std::make_shared<Beat>(mark.pos(), numerator, denominator));
    }
    if (!has_opening_beat && dropped_opening_beat) {
        beats.append(std::make_shared<Beat>(0, kOpeningBeat, kOpeningBeat));
        has_opening_beat = true;
    }
    Require(has_opening_beat);
    // In bulk: one sort for the whole list, so a file with a mark on every
    // bar loads in linear time.
    work.AddBeats(beats);

    if (model.tone_list().empty()) {
        work.AddTone(std::make_shared<Tone>(0, FromUtf8(model.current_tone())));
        return;
    }
    QList<std::shared_ptr<Tone>> tones;
    tones.reserve(model.tone_list_size());
    for (const auto& mark : model.tone_list()) {
        if (!WorkLimits::IsMarkBar(mark.pos())) {
            ++*dropped;
            continue;
        }
        tones.append(std::make_shared<Tone>(mark.pos(), FromUtf8(mark.tone())));
    }
    work.AddTones(tones);
}

void ReadTrackBase(float volume, float pan, bool mute, std::string_view name, bool solo, std::string_view color,
                   Track& track) {
    RequireFinite({volume, pan});
    track.SetVolume(volume);
    track.SetPan(pan);
    track.SetMute(mute);
    track.SetName(FromUtf8(name));
    track.SetSolo(solo);
    track.SetColor(FromUtf8(color));
}

// The audible window of a pattern as it is loaded.
struct PlayWindow {
    int play_pos = 0;
    int play_dur = 0;
};

void CheckPatternGeometry(qint32 real_pos, qint32 real_dur, const PlayWindow& window) {
    Require(WorkLimits::IsPatternGeometry(real_pos, real_dur, window.play_pos, window.play_dur));
}

// An audio clip's window may start before its audio (the editor can save
// that): see WorkLimits::OpenedAudioWindow.
PlayWindow AudioWindow(const proto::AudioPattern& in) {
    const auto [play_pos, play_dur] = WorkLimits::OpenedAudioWindow(in.play_pos(), in.play_dur());
    return {static_cast<int>(play_pos), static_cast<int>(play_dur)};
}

// The texts of one load, each made once: lyrics and pronunciations repeat
// through a song, and notes with the same text share one string. The views
// point into the file's bytes, which outlive the reader.
class TextCache {
public:
    const QString& Get(std::string_view utf8) {
        auto it = texts_.find(utf8);
        if (it == texts_.end()) {
            it = texts_.emplace(utf8, FromUtf8(utf8)).first;
        }
        return it->second;
    }

private:
    std::unordered_map<std::string_view, QString> texts_;
};

class TrackReader {
public:
    explicit TrackReader(Work& work) : work_(work) {}

    // The bytes of one SingingTrack message.
    void ReadSingingTrack(std::string_view bytes) {
        SingingTrackWire::TrackFields in;
        QList<std::shared_ptr<SingPattern>> patterns;
        Require(SingingTrackWire::Parse(bytes, &in, [&](const SingingTrackWire::PatternFields& pattern_in) {
            patterns.append(ReadSingingPattern(pattern_in));
        }));
        auto track = std::make_shared<SingTrack>();
        ReadTrackBase(in.volume, in.pan, in.mute, in.name, in.solo, in.color, *track);
        track->SetAiSingerId(FromUtf8(in.ai_singer_id));
        RequireFinite({in.reverb_db});
        track->SetReverbOpen(in.is_reverb_open);
        track->SetReverbType(in.reverb_type);
        track->SetReverbDb(in.reverb_db);
        for (const auto& pattern : patterns) {
            track->AddPattern(pattern);
            work_.CheckPatternNotes(pattern);
        }
        work_.AddTrack(track);
    }

    void ReadAudioTrack(const proto::AudioTrack& in) {
        auto track = std::make_shared<AudioTrack>();
        ReadTrackBase(in.volume(), in.pan(), in.mute(), in.name(), in.solo(), in.color(), *track);
        for (const auto& pattern_in : in.pattern_list()) {
            CountPattern();
            const PlayWindow window = AudioWindow(pattern_in);
            CheckPatternGeometry(pattern_in.real_pos(), pattern_in.real_dur(), window);
            RequireFinite({pattern_in.rising_falling_tone()});
            const QString audio_path = FromUtf8(pattern_in.audio_file_path());
            if (!QFileInfo::exists(audio_path)) {
                continue;  // the clip's audio is gone: the clip goes too
            }
            auto pattern = std::make_shared<AudioPattern>(audio_path, FromUtf8(pattern_in.name()), pattern_in.real_pos(),
                                                          pattern_in.real_dur(), window.play_pos, window.play_dur);
            pattern->SetRisingFallingTone(pattern_in.rising_falling_tone());
            pattern->SetMute(pattern_in.is_mute());
            track->AddPattern(pattern);
        }
        if (!track->IsEmpty()) {
            work_.AddTrack(track);
        }
    }

private:
    // Every pattern is counted before it is made.
    void CountPattern() {
        Require(++patterns_ <= WorkLimits::kMaxPatterns);
    }

    // Every singing pattern's curves hold real_dur + 1 values: the lengths
    // are checked, each and summed over the work, before its curves are made.
    void CountCurveTicks(qint32 real_dur) {
        Require(real_dur >= 0 && real_dur <= WorkLimits::kMaxPatternTicks);
        curve_ticks_ += real_dur + 1;
        Require(curve_ticks_ <= WorkLimits::kMaxCurveTicks);
    }

    SingPattern::SavedNote ReadNote(const SingingTrackWire::NoteFields& in) {
        RequireTick(in.start_pos);
        RequireTick(in.width_pos);
        if (in.has_vibrato) {
            const SingingTrackWire::VibratoFields& v = in.vibrato;
            RequireFinite({v.start, v.end, v.frequency, v.amplitude, v.phase, v.attack_x, v.attack_y, v.release_x,
                           v.release_y});
        }
        return {in.start_pos,           in.width_pos,      in.key_index, texts_.Get(in.lyric), texts_.Get(in.pronouncing),
                in.user_consonant_len, in.user_sp_len};
    }

    std::shared_ptr<SingPattern> ReadSingingPattern(const SingingTrackWire::PatternFields& in) {
        // A singing pattern's window as saved: a negative play_pos is refused.
        CheckPatternGeometry(in.real_pos, in.real_dur, {in.play_pos, in.play_dur});
        CheckPointList(in.pitch);
        CheckPointList(in.power);
        CheckPointList(in.volume);
        CountPattern();
        CountCurveTicks(in.real_dur);

        auto pattern =
            std::make_shared<SingPattern>(FromUtf8(in.name), in.real_pos, in.real_dur, in.play_pos, in.play_dur);
        pattern->SetMute(in.is_mute);
        std::vector<SingPattern::SavedNote> notes;
        notes.reserve(in.notes.size());
        for (const auto& note_in : in.notes) {
            notes.push_back(ReadNote(note_in));
        }
        pattern->AddNotes(std::move(notes));
        // A vibrato whose end does not lie past its start is none: the note
        // keeps a new one.
        for (size_t i = 0; i < in.notes.size(); ++i) {
            const SingingTrackWire::NoteFields& note_in = in.notes[i];
            const SingingTrackWire::VibratoFields& v = note_in.vibrato;
            if (note_in.has_vibrato && v.end > v.start) {
                pattern->GetNote(static_cast<int>(i))
                    ->GetVibrato()
                    ->Set(v.start, v.end, v.frequency, v.amplitude, v.phase, v.attack_x, v.attack_y, v.release_x,
                          v.release_y);
            }
        }
        ApplyPointList(in.pitch, *pattern, kCurvePitch);
        ApplyPointList(in.power, *pattern, kCurvePower);
        ApplyPointList(in.volume, *pattern, kCurveVolume);
        return pattern;
    }

    Work& work_;
    TextCache texts_;
    qint64 curve_ticks_ = 0;
    int patterns_ = 0;
};

void ReadTracks(const proto::AppModel& model, Work& work) {
    TrackReader reader(work);
    for (const google::protobuf::Any& any : model.track_list()) {
        if (any.Is<proto::SingingTrack>()) {
            reader.ReadSingingTrack(any.value());
        } else if (any.Is<proto::AudioTrack>()) {
            proto::AudioTrack track;
            Require(any.UnpackTo(&track));
            reader.ReadAudioTrack(track);
        }
        // Any other message is not a track of this format: skipped.
    }
}

// The ticks vs..ve of one note's vibrato (pattern ticks), and the part of
// them that lies on a pitch curve of `curve_size` entries (first..last, empty
// when last < first). No span for a note without vibrato.
struct VibratoSpan {
    int vs = 0;
    int ve = 0;
    int first = 0;
    int last = -1;

    qint64 CurveTicks() const { return std::max(0, last - first + 1); }
};

VibratoSpan SpanOfVibrato(const Note& note, qsizetype curve_size) {
    VibratoSpan span;
    const Vibrato& vib = *note.GetVibrato();
    const float width = static_cast<float>(note.GetWidth());
    const float start_offset = vib.GetStartPercent() * width;
    const float end_offset = vib.GetEndPercent() * width;
    // Offsets beyond any song length cannot touch the curve.
    if (!(std::fabs(start_offset) < WorkLimits::kMaxTick) || !(std::fabs(end_offset) < WorkLimits::kMaxTick)) {
        return span;
    }
    span.vs = note.GetStart() + static_cast<int>(start_offset);
    span.ve = note.GetStart() + static_cast<int>(end_offset);
    if (span.ve > span.vs) {
        span.first = std::max(span.vs, 0);
        span.last = static_cast<int>(std::min<qint64>(span.ve, curve_size - 1));
    }
    return span;
}

// The BPM in force at a song tick, found by bisection in a copy of the work's
// sorted tempo list; before the first mark the first mark serves.
class TempoLookup {
public:
    explicit TempoLookup(const Work& work) {
        for (int i = 0; i < work.GetTempoCount(); ++i) {
            const auto tempo = work.GetTempo(i);
            ticks_.push_back(tempo->GetTick());
            bpms_.push_back(tempo->GetBpm());
        }
    }

    bool IsEmpty() const { return ticks_.empty(); }

    float BpmAt(qint64 tick) const {
        const auto it = std::upper_bound(ticks_.cbegin(), ticks_.cend(), tick);
        return bpms_[it == ticks_.cbegin() ? 0 : static_cast<size_t>(it - ticks_.cbegin()) - 1];
    }

private:
    std::vector<qint64> ticks_;
    std::vector<float> bpms_;
};

// The vibrato of one note added into the pitch curve (the 3.0.0 upgrade).
void BakeVibrato(const TempoLookup& tempos, int pattern_pos, const Note& note, QList<float>& pitch) {
    const VibratoSpan span = SpanOfVibrato(note, pitch.size());
    if (span.CurveTicks() == 0 || tempos.IsEmpty()) {
        return;
    }
    const Vibrato& vib = *note.GetVibrato();
    const int vs = span.vs;
    const int ve = span.ve;
    const int length = ve - vs;
    const int attack = TruncToInt(vib.GetAttackLen() * static_cast<float>(length));
    const int release = TruncToInt((1.0f - vib.GetReleaseLen()) * static_cast<float>(length));
    const qint64 attack_end = static_cast<qint64>(vs) + attack;
    const qint64 release_start = static_cast<qint64>(vs) + release;

    for (int t = span.first; t <= span.last; ++t) {
        const float entry = pitch[t];
        if (entry < 0.0f) {
            continue;  // not edited: stays so
        }
        // The tempo in force at the tick's song position.
        const float rate = vib.GetFreq() * 60.0f / tempos.BpmAt(static_cast<qint64>(pattern_pos) + t);
        const int x = t - vs;
        const float u = static_cast<float>(x) / static_cast<float>(length);
        const double s = std::sin(static_cast<double>(vib.GetPhase()) * kPi +
                                  static_cast<double>(rate) * 2.0 * kPi * static_cast<double>(u));
        float envelope = 0.0f;
        if (t <= attack_end && attack_end != vs) {
            envelope = static_cast<float>(x) * vib.GetAttackVol() / static_cast<float>(attack);
        } else if (t >= release_start && release_start != ve) {
            envelope = static_cast<float>(t - ve) * vib.GetReleaseVol() / static_cast<float>(release_start - ve);
        } else if (release != attack) {
            // Attack and release lengths outside the span may lie a whole int
            // range apart: their difference is taken in 64 bits.
            const qint64 sustain = static_cast<qint64>(release) - attack;
            envelope = (vib.GetReleaseVol() - vib.GetAttackVol()) / static_cast<float>(sustain) *
                           static_cast<float>(t - attack_end) +
                       vib.GetAttackVol();
        } else {
            envelope = vib.GetAttackVol();
        }
        const double d = static_cast<double>(vib.GetAmp()) * 0.5 * s * static_cast<double>(envelope);
        const float baked = static_cast<float>(static_cast<double>(entry) + d);
        if (std::isfinite(baked)) {
            pitch[t] = baked;
        }
    }
}

// The bake visits every curve tick of every note's vibrato: a 3.0.0 file whose
// notes would make it visit more than the curve limit is refused (legitimate
// notes do not overlap, so their vibratos stay within the curves).
void CheckVibratoBake(const Work& work) {
    if (work.GetVersion() != MigrationVersion()) {
        return;
    }
    qint64 ticks = 0;
    for (const auto& pattern : work.GetAllSingPatterns()) {
        const int curve_size = pattern->GetCurves()->Size();
        for (const auto& note : pattern->GetNotes()) {
            ticks += SpanOfVibrato(*note, curve_size).CurveTicks();
            Require(ticks <= WorkLimits::kMaxCurveTicks);
        }
    }
}

// Messages of one load or save live on an arena: a large project holds
// millions of curve points, which would otherwise be one allocation each.
// The blocks stay below malloc's mmap threshold: blocks of megabytes were
// mapped fresh and returned to the system on every load, and touching their
// new pages cost several times the parse itself.
google::protobuf::ArenaOptions LargeBlockArena() {
    google::protobuf::ArenaOptions options;
    options.start_block_size = 4 << 10;
    options.max_block_size = 64 << 10;
    return options;
}

std::shared_ptr<Work> BuildWork(const QByteArray& data, const QString& path, const ProjectFileManager& manager) {
    google::protobuf::Arena arena(LargeBlockArena());
    proto::AppModel& model = *google::protobuf::Arena::CreateMessage<proto::AppModel>(&arena);
    Require(model.ParseFromArray(data.constData(), static_cast<int>(data.size())));

    const QVersionNumber version = QVersionNumber::fromString(FromUtf8(model.version()));
    if (QVersionNumber::compare(version, PROJECT_FILE_VERSION) > 0) {
        Fail(WorksParseError::kVersion);
    }

    auto work = std::make_shared<Work>();
    work->SetProjectFilePath(path);
    work->SetVersion(version);
    work->SetEditStamp({model.edit_session(), model.edit_generation()});
    work->SetBaseStamp({model.base_session(), model.base_generation()});
    ReadSettings(model, *work);
    // Tempos come before the tracks: the note checks convert ticks to seconds.
    int dropped = 0;
    ReadTempos(model, *work, &dropped);
    ReadBeatsAndTones(model, *work, &dropped);
    if (dropped > 0) {
        work->SetLoadNotice(QStringLiteral("工程中有%1个超出范围的曲速、拍号或调号，已移除").arg(dropped));
    }
    ReadTracks(model, *work);
    CheckVibratoBake(*work);
    manager.MigrateProjectV300(work);
    return work;
}

template <typename Build>
std::shared_ptr<Work> RunLoad(const QString& path, WorksParseError* error, Build build) {
    try {
        std::shared_ptr<Work> work = build();
        if (error) {
            *error = WorksParseError(WorksParseError::kNoError);
        }
        // The dump is one formatted line per note: a large song would spend
        // most of its load building log text nobody asked for.
        if (VLOG_IS_ON(1)) {
            work->Dump();
        }
        return work;
    } catch (const WorksParseError& failure) {
        if (error) {
            *error = failure;
        }
    } catch (const std::bad_alloc&) {
        LOG(ERROR) << "Out of memory while loading the project " << path.toStdString();
        if (error) {
            *error = WorksParseError(WorksParseError::kUnknown);
        }
    }
    return nullptr;
}

template <typename TrackMessage>
void WriteTrackBase(const Track& track, proto::TrackType type, TrackMessage* out) {
    out->set_volume(track.GetVolume());
    out->set_pan(track.GetPan());
    out->set_mute(track.IsMute());
    out->set_name(ToUtf8(track.GetName()));
    out->set_solo(track.IsSolo());
    out->set_color(ToUtf8(track.GetColor()));
    out->set_type(type);
}

template <typename PatternMessage>
void WritePatternBase(const Pattern& pattern, proto::PatternType type, PatternMessage* out) {
    out->set_name(ToUtf8(pattern.GetName()));
    out->set_type(type);
    out->set_real_pos(pattern.GetRealPos());
    out->set_real_dur(pattern.GetRealDur());
    out->set_play_pos(pattern.GetPlayPos());
    out->set_play_dur(pattern.GetPlayDur());
    out->set_is_mute(pattern.IsMute());
}

void WriteAudioTrack(const AudioTrack& track, proto::AudioTrack* out) {
    WriteTrackBase(track, proto::Audio_Track, out);
    for (const auto& pattern : track.GetPatterns()) {
        if (pattern->GetType() != Track::kAudio) {
            continue;
        }
        const auto audio = std::static_pointer_cast<AudioPattern>(pattern);
        proto::AudioPattern* pattern_out = out->add_pattern_list();
        WritePatternBase(*audio, proto::Audio_Pattern, pattern_out);
        pattern_out->set_audio_file_path(ToUtf8(audio->GetAudioFilePath()));
        pattern_out->set_rising_falling_tone(audio->GetRisingFallingTone());
    }
}

void BuildAppModel(const Work& work, const QString& path, proto::AppModel* model) {
    model->set_version(ToUtf8(PROJECT_FILE_VERSION.toString()));
    model->set_project_file_path(ToUtf8(path));
    // The views set these outside any edit (the song grows with what is
    // placed at its end): held to the range the loader reads.
    const auto tick = [](int value) { return std::clamp(value, 0, WorkLimits::kMaxTick); };
    model->set_duration(tick(work.GetDuration()));
    model->mutable_master()->set_volume(work.GetMaster().GetVolume());
    model->set_piano_cells(work.GetPianoCells());
    model->set_loop_start(tick(work.GetLoopStart()));
    model->set_loop_end(tick(work.GetLoopEnd()));
    model->set_is_open_adsorb(work.IsOpenAdsorb());
    model->set_is_triplets(work.IsTriplets());
    model->set_is_loop(work.IsLoop());
    model->set_is_last_play(work.IsLastPlay());
    model->set_edit_session(work.GetEditStamp().session);
    model->set_edit_generation(work.GetEditStamp().generation);
    model->set_base_session(work.GetBaseStamp().session);
    model->set_base_generation(work.GetBaseStamp().generation);

    for (int i = 0; i < work.GetTempoCount(); ++i) {
        const auto tempo = work.GetTempo(i);
        proto::SongTempo* out = model->add_tempo_list();
        out->set_pos(tempo->GetTick());
        out->set_tempo(StoredTempo(tempo->GetBpm()));
    }
    for (int i = 0; i < work.GetBeatCount(); ++i) {
        const auto beat = work.GetBeat(i);
        proto::SongBeat* out = model->add_beat_list();
        out->set_pos(beat->GetBar());
        out->mutable_beat_size()->set_numerator(beat->GetNumerator());
        out->mutable_beat_size()->set_denominator(beat->GetDenominator());
    }
    for (int i = 0; i < work.GetToneCount(); ++i) {
        const auto tone = work.GetTone(i);
        proto::SongTone* out = model->add_tone_list();
        out->set_pos(tone->GetBar());
        out->set_tone(ToUtf8(tone->GetKey()));
    }
}

// Receives the bytes of a project file in order; false stops the writing.
using ByteSink = std::function<bool(const char* data, size_t size)>;

// Keeps only the fields numbered below the track list (`before`) or above it.
void KeepFieldsAround(bool before, proto::AppModel* model) {
    const google::protobuf::Descriptor* descriptor = model->GetDescriptor();
    const google::protobuf::Reflection* reflection = model->GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const google::protobuf::FieldDescriptor* field = descriptor->field(i);
        if ((field->number() < proto::AppModel::kTrackListFieldNumber) != before) {
            reflection->ClearField(model, field);
        }
    }
}

// Writes the whole file to `write`, the same bytes protobuf writes for the
// complete message, without ever holding them all: the fields before the
// track list, then one track after the other (a singing track straight from
// the work to its bytes, see SingingTrackWire), then the fields after it. A
// large song's file is tens of megabytes; as one message, it would be built,
// copied into each track's packed value and copied again into the output.
// False when `write` fails or the file would pass WorkLimits::kMaxFileBytes.
// The caller has checked the work against WorkLimits.
bool WriteProject(const Work& work, const QString& path, const ByteSink& write) {
    using google::protobuf::io::CodedOutputStream;
    google::protobuf::Arena arena(LargeBlockArena());
    proto::AppModel& head = *google::protobuf::Arena::CreateMessage<proto::AppModel>(&arena);
    BuildAppModel(work, path, &head);
    proto::AppModel& tail = *google::protobuf::Arena::CreateMessage<proto::AppModel>(&arena);
    tail.CopyFrom(head);
    KeepFieldsAround(true, &head);
    KeepFieldsAround(false, &tail);

    size_t total = 0;
    const auto put = [&](const char* data, size_t size) {
        total += size;
        return total <= static_cast<size_t>(WorkLimits::kMaxFileBytes) && (size == 0 || write(data, size));
    };
    // The tag of a length-delimited field and the length.
    const auto put_header = [&](int field, size_t size) {
        using google::protobuf::internal::WireFormatLite;
        std::uint8_t header[16];
        std::uint8_t* p = CodedOutputStream::WriteTagToArray(
            WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), header);
        p = CodedOutputStream::WriteVarint32ToArray(static_cast<std::uint32_t>(size), p);
        return put(reinterpret_cast<const char*>(header), static_cast<size_t>(p - header));
    };
    const auto length_delimited_size = [](size_t size) {
        return 1 + CodedOutputStream::VarintSize32(static_cast<std::uint32_t>(size)) + size;
    };
    std::string bytes = head.SerializeAsString();
    if (!put(bytes.data(), bytes.size())) {
        return false;
    }
    SingingTrackWire singing;
    std::string type_url;
    for (const auto& track : work.GetTracks()) {
        if (track->GetType() == Track::kSing) {
            singing.Serialize(static_cast<const SingTrack&>(*track), &bytes);
            type_url = "type.googleapis.com/" + proto::SingingTrack::descriptor()->full_name();
        } else if (track->GetType() == Track::kAudio) {
            proto::AudioTrack out;
            WriteAudioTrack(static_cast<const AudioTrack&>(*track), &out);
            bytes = out.SerializeAsString();
            type_url = "type.googleapis.com/" + proto::AudioTrack::descriptor()->full_name();
        } else {
            continue;
        }
        // One element of the track list: a google.protobuf.Any holding the
        // type's URL (field 1) and the track's bytes (field 2, left out when
        // empty).
        if (bytes.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
            return false;
        }
        const size_t any_size =
            length_delimited_size(type_url.size()) + (bytes.empty() ? 0 : length_delimited_size(bytes.size()));
        if (!put_header(proto::AppModel::kTrackListFieldNumber, any_size) ||
            !put_header(google::protobuf::Any::kTypeUrlFieldNumber, type_url.size()) ||
            !put(type_url.data(), type_url.size())) {
            return false;
        }
        if (!bytes.empty() &&
            (!put_header(google::protobuf::Any::kValueFieldNumber, bytes.size()) || !put(bytes.data(), bytes.size()))) {
            return false;
        }
    }
    bytes = tail.SerializeAsString();
    return put(bytes.data(), bytes.size());
}

// Walks the top-level fields of a project file of `size` bytes, keeping the
// last value of each stamp field (as the parser does) and skipping every
// other field: a length-delimited one (a track, a list element) is skipped
// over without being read where the stream can seek.
bool ScanEditStamp(google::protobuf::io::ZeroCopyInputStream* stream, qint64 size, EditStamp* out) {
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream input(stream);
    input.SetTotalBytesLimit(static_cast<int>(std::min<qint64>(size, std::numeric_limits<int>::max())));
    EditStamp stamp;
    for (;;) {
        if (input.CurrentPosition() >= size) {
            *out = stamp;
            return true;
        }
        const std::uint32_t tag = input.ReadTag();
        if (tag == 0) {
            return false;  // a malformed tag, or one cut short
        }
        const int field = WireFormatLite::GetTagFieldNumber(tag);
        const bool varint = WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_VARINT;
        std::uint64_t value = 0;
        if (varint && field == proto::AppModel::kEditSessionFieldNumber) {
            if (!input.ReadVarint64(&value)) {
                return false;
            }
            stamp.session = value;
        } else if (varint && field == proto::AppModel::kEditGenerationFieldNumber) {
            if (!input.ReadVarint64(&value)) {
                return false;
            }
            stamp.generation = value;
        } else if (!WireFormatLite::SkipField(&input, tag)) {
            return false;
        }
    }
}

// Divides every positive entry by `divisor` when any entry exceeds `limit`.
void RescaleCurve(QList<float>& curve, float limit, float divisor) {
    if (std::none_of(curve.cbegin(), curve.cend(), [limit](float v) { return v > limit; })) {
        return;
    }
    for (float& v : curve) {
        if (v > 0.0f) {
            v /= divisor;
        }
    }
}

}  // namespace

std::shared_ptr<Work> ProjectFileManager::LoadProjectFile(const QString& path, WorksParseError* error) const {
    if (path.endsWith(QStringLiteral(".vynp"))) {
        return LoadLegacyProjectFile(path);
    }
    return LoadCurrentProjectFile(path, error);
}

std::shared_ptr<Work> ProjectFileManager::LoadCurrentProjectFile(const QString& path, WorksParseError* error) const {
    return RunLoad(path, error, [&]() {
        if (!QFile::exists(path)) {
            Fail(WorksParseError::kFileNotFound);
        }
        const QByteArray data = ReadProjectBytes(path);
        return BuildWork(data, path, *this);
    });
}

std::shared_ptr<Work> ProjectFileManager::LoadProjectData(const QByteArray& data, const QString& path,
                                                          WorksParseError* error) const {
    return RunLoad(path, error, [&]() {
        Require(data.size() <= WorkLimits::kMaxFileBytes);
        return BuildWork(data, path, *this);
    });
}

std::shared_ptr<Work> ProjectFileManager::LoadLegacyProjectFile(const QString& path) const {
    return LegacyProjectImporter().ImportFile(path);
}

std::shared_ptr<Work> ProjectFileManager::LoadLegacyProjectData(const QByteArray& data) const {
    return LegacyProjectImporter().ImportData(data);
}

QByteArray ProjectFileManager::SerializeProject(const std::shared_ptr<Work>& work, const QString& path) const {
    if (!work || WorkLimits::CheckWhole(*work) != WorkLimits::Breach::kNone) {
        return QByteArray();
    }
    // Gathered in a std::string and copied once: appending the pieces to a
    // QByteArray measured several times slower.
    std::string bytes;
    const bool written = WriteProject(*work, path, [&bytes](const char* data, size_t size) {
        bytes.append(data, size);
        return true;
    });
    return written ? QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())) : QByteArray();
}

bool ProjectFileManager::SaveProjectFile(const std::shared_ptr<Work>& work, const QString& path,
                                         WorkLimits::Breach* breach, QString* reason) const {
    const WorkLimits::Breach found = work ? WorkLimits::CheckWhole(*work) : WorkLimits::Breach::kNone;
    if (breach) {
        *breach = found;
    }
    if (found != WorkLimits::Breach::kNone) {
        qWarning().noquote() << QStringLiteral("Not saved, the work passes a limit: ") + path;
        return false;
    }
    AtomicFileWriter file(path);
    // Written piece by piece as it is made: the file is never held whole in
    // memory. The pieces are gathered into blocks of a megabyte first, so the
    // file sees a few large writes rather than one per header and track.
    constexpr size_t kBlockBytes = size_t(1) << 20;
    std::string block;
    const auto write = [&file](const char* data, size_t size) {
        return file.Write(data, static_cast<qint64>(size));
    };
    const auto flush = [&write, &block]() {
        const bool ok = block.empty() || write(block.data(), block.size());
        block.clear();
        return ok;
    };
    const auto gather = [&](const char* data, size_t size) {
        if (block.size() + size > kBlockBytes && !flush()) {
            return false;
        }
        if (size >= kBlockBytes) {
            return write(data, size);
        }
        block.reserve(kBlockBytes);
        block.append(data, size);
        return true;
    };
    const bool saved =
        work && file.Open() && WriteProject(*work, path, gather) && flush() && file.Commit();
    if (!saved) {
        file.Cancel();
        if (reason) {
            *reason = file.Reason();
        }
        const QString why = file.LogText();
        qWarning().noquote() << QStringLiteral("Failed to serialize to ostream: ") + path +
                                    (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
    }
    return saved;
}

bool ProjectFileManager::ReadEditStamp(const QString& path, EditStamp* out) {
    // Opened without blocking and read only when it is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool read = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= WorkLimits::kMaxFileBytes) {
        google::protobuf::io::FileInputStream stream(fd);
        read = ScanEditStamp(&stream, info.st_size, out);
    }
    ::close(fd);
    return read;
}

bool ProjectFileManager::ReadEditStamp(const QByteArray& data, EditStamp* out) {
    if (data.size() > WorkLimits::kMaxFileBytes) {
        return false;
    }
    google::protobuf::io::ArrayInputStream stream(data.constData(), static_cast<int>(data.size()));
    return ScanEditStamp(&stream, data.size(), out);
}

void ProjectFileManager::MigrateProjectV300(const std::shared_ptr<Work>& work) const {
    if (!work || work->GetVersion() != MigrationVersion()) {
        return;
    }
    const TempoLookup tempos(*work);
    for (const auto& pattern : work->GetAllSingPatterns()) {
        RescaleCurve(pattern->GetCurveList(kCurveVolume), 2.5f, 50.0f);
        RescaleCurve(pattern->GetCurveList(kCurvePower), 1.5f, 100.0f);
        QList<float>& pitch = pattern->GetCurveList(kCurvePitch);
        for (const auto& note : pattern->GetNotes()) {
            BakeVibrato(tempos, pattern->GetRealPos(), *note, pitch);
        }
    }
}

void ProjectFileManager::ApplyProjectParamLines(const PointList& points, const std::shared_ptr<SingPattern>& pattern,
                                                int curve) const {
    if (pattern) {
        ApplyPointList(points, *pattern, curve);
    }
}

void ProjectFileManager::WriteProjectParamLines(const std::shared_ptr<SingPattern>& pattern,
                                                proto::SingingPattern* out) const {
    if (!pattern || !out) {
        return;
    }
    const std::string points = SingingTrackWire::SerializeCurves(pattern->TakeRenderSnapshot().curves, out->real_pos());
    out->MergeFromString(points);
}

bool ProjectFileManager::BuildTemplateAudioTracks(const std::shared_ptr<Work>& work,
                                                  const QString& audio_file_path) const {
    if (!work) {
        return false;
    }
    const QString folder_name = FileUtils::GetParentDirName(audio_file_path);
    auto track = std::make_shared<AudioTrack>();
    track->SetVolume(1.0f);
    track->SetPan(0.0f);
    track->SetMute(false);
    track->SetSolo(false);
    track->SetName(folder_name);
    if (!QFileInfo::exists(audio_file_path)) {
        return false;
    }
    const double seconds = audio::getAudioFileDuration(audio_file_path.toStdString(), nullptr);
    if (!(seconds > 0.0)) {
        return false;
    }
    const int ticks = work->TimeToTick(seconds);
    auto pattern = std::make_shared<AudioPattern>(audio_file_path, folder_name, 0, ticks, 0, ticks);
    pattern->SetRisingFallingTone(0.0f);
    pattern->SetMute(false);
    track->AddPattern(pattern);
    work->AddTrack(track);
    return true;
}

}  // namespace vynoa
