/*
 * Builds a new Work from the bytes of a legacy project, or gives null. ImportFile reads the bytes
 * and passes them to ImportData, which takes three streams from one NrbfReader in file order. The
 * last stream becomes a VNAppModel, IsConvertible checks it, and Convert builds the tracks with
 * the note, reading and pitch helpers. Convert relies on those checks instead of repeating them,
 * so it must run only after they pass, and the running pattern length must be computed alike in
 * both.
 */
#include "works/project/legacy/LegacyProjectImporter.h"

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"
#include "works/project/ProjectFileManager.h"
#include "works/project/legacy/LegacyModel.h"
#include "works/project/legacy/LegacyModelMapper.h"
#include "works/project/legacy/NrbfGraph.h"
#include "works/project/legacy/NrbfReader.h"

#include "vynoa_model.pb.h"

#include <google/protobuf/arena.h>

#include <QDebug>
#include <QFile>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

namespace vynoa {

const char LegacyProjectImporter::kSingerId[] = "f532206c-47de-4103-9017-cbb91b3f9366";
const char LegacyProjectImporter::kKey[] = "C大调";

namespace {

using legacy::AsSingingTrack;
using legacy::VNAppModel;
using legacy::VNSingingTrack;

constexpr char kMagic[] = "VYNP";
constexpr char kContinuation[] = "-";
constexpr char kDefaultLyric[] = "啦";
constexpr float kBpmScale = 100.0f;
// Legacy keys lie an octave higher: 72 becomes 60.
constexpr int kKeyOffset = -12;
constexpr int kWholeNoteTicks = 1920;
// Undoes the stored form, (pitch number + 11) x 100: a stored 7100 gives 7100 / 100 - 11 = 60.
constexpr float kPitchScale = 100.0f;
constexpr float kPitchOffset = -11.0f;
// Four 4/4 bars of 1920 ticks, whatever time signature the song has.
constexpr int kLoopEnd = 7680;
constexpr int kDurationTail = 480;

// The stage line goes to the debug output and the detail to the log. A null reason means there is
// no detail to add.
void LogRefusal(const char* line, const char* reason) {
    qDebug("%s", line);
    if (reason) {
        LOG(INFO) << "Legacy project refused: " << reason;
    }
}

// The text at the root of the next stream (the file's first two streams are
// strings).
bool ReadStringStream(legacy::NrbfReader& reader, QString* text, const char** reason) {
    legacy::NrbfGraph graph;
    // Each call consumes one stream, so the order of the calls decides which text is read.
    if (!reader.ReadStream(&graph)) {
        *reason = reader.Error();
        return false;
    }
    const legacy::NrbfObject& root = graph.Object(graph.RootIndex());
    if (root.kind != legacy::NrbfObject::Kind::kString) {
        *reason = "header stream holds no string";
        return false;
    }
    *text = graph.Text(root);
    return true;
}

// Tested after narrowing because Convert stores floats: 1e300 is finite as a double but not as a
// float.
bool IsFiniteAsFloat(double value) {
    return std::isfinite(static_cast<float>(value));
}

// The end of the last note of the list (not the latest end: the older editor
// kept its notes in order).
int LastNoteEnd(const VNSingingTrack& track) {
    // Zero for a track without notes; a last note that is flagged as skipped still counts. The sum
    // is taken in int, so the notes must have passed their range checks first.
    return track.notes.isEmpty() ? 0 : track.notes.constLast().start + track.notes.constLast().width;
}

// The lyric without anything that is not a Han character.
QString HanOnly(const QString& text) {
    QString han;
    han.reserve(text.size());
    // Works on whole code points because some Han characters take two UTF-16 units, and a single
    // unit would not show their script. For example, "a啦1" becomes "啦".
    for (const char32_t c : text.toUcs4()) {
        if (QChar::script(c) != QChar::Script_Han) {
            continue;
        }
        // Such a character has to be written back as its surrogate pair.
        if (QChar::requiresSurrogates(c)) {
            han.append(QChar(QChar::highSurrogate(c)));
            han.append(QChar(QChar::lowSurrogate(c)));
        } else {
            han.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return han;
}

std::shared_ptr<Note> ConvertNote(const legacy::VNNote& in) {
    auto note = std::make_shared<Note>(in.start, in.width, in.key + kKeyOffset);
    // Must come before the Han filter, which would empty "-" and turn a continuation into the
    // default lyric.
    if (in.lyric == QLatin1String(kContinuation)) {
        note->SetLyric(QString::fromLatin1(kContinuation));
        note->SetPronouncing(QString::fromLatin1(kContinuation));
        return note;
    }
    QString lyric = HanOnly(in.lyric);
    if (lyric.isEmpty()) {
        lyric = QString::fromUtf8(kDefaultLyric);
    }
    // The reading is taken before the lyric is moved from on the next line.
    note->SetPronouncing(QString::fromStdString(LyricToPinyin(lyric)));
    note->SetLyric(std::move(lyric));
    return note;
}

// The pattern's lyrics read as one text give each note its reading in
// context, when they give exactly one reading per note.
void ApplyContextReadings(SingPattern& pattern) {
    if (pattern.GetNoteCount() == 0) {
        return;
    }
    const std::vector<std::string> readings = LyricToPinyinList(pattern.GetLyrics(0));
    // On a mismatch the readings cannot be paired with notes by index, so each note keeps the one
    // ConvertNote gave it. This may happen when a lyric holds several characters.
    if (readings.size() != static_cast<size_t>(pattern.GetNoteCount())) {
        return;
    }
    for (int i = 0; i < pattern.GetNoteCount(); ++i) {
        pattern.GetNote(i)->SetPronouncing(QString::fromStdString(readings[static_cast<size_t>(i)]));
    }
}

// The user pitch line as curve points: song ticks shifted back by one bar,
// points at or before the shifted start dropped.
void ApplyPitchLine(const VNSingingTrack& track, int bar_ticks, const std::shared_ptr<SingPattern>& pattern) {
    // One allocation per block of points rather than per point.
    google::protobuf::Arena arena;
    // The points live in the arena and are gone when this function returns.
    auto& points = *google::protobuf::Arena::CreateMessage<google::protobuf::RepeatedPtrField<proto::LineParamNode>>(&arena);
    points.Reserve(static_cast<int>(track.pitch_line.size()));
    const bool log_points = FLAGS_minloglevel <= google::GLOG_INFO;
    std::string text;
    for (const legacy::VNPitchPoint& in : track.pitch_line) {
        // With a 4/4 bar of 1920 ticks, song tick 2400 becomes 480, while 1920 becomes 0 and is
        // dropped. The order of the points is unchanged.
        const qint64 pos = qint64(in.pos) - bar_ticks;
        if (pos <= 0) {
            continue;
        }
        float value = static_cast<float>(in.value) / kPitchScale + kPitchOffset;
        // All negative results collapse into -1: a stored 500 gives 5 - 11 = -6 and is written as
        // -1.
        if (value < 0.0f) {
            value = -1.0f;
        }
        proto::LineParamNode* point = points.Add();
        point->set_pos(static_cast<qint32>(pos));
        point->set_value(value);
        // The text grows with every point, so it is built only when the log level lets it through.
        if (log_points) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "(%lld, %f)", static_cast<long long>(pos), static_cast<double>(value));
            text += buffer;
        }
    }
    LOG(INFO) << "Old project user pitch: " << text;
    ProjectFileManager().ApplyProjectParamLines(points, pattern, kCurvePitch);
}

}  // namespace

std::shared_ptr<Work> LegacyProjectImporter::ImportFile(const QString& path) const {
    QByteArray data;
    if (FileUtils::ReadRegularFile(path, kMaxFileBytes, &data) != FileUtils::ReadResult::kRead) {
        LogRefusal("Failed to load file", nullptr);
        return nullptr;
    }
    return ImportData(data);
}

std::shared_ptr<Work> LegacyProjectImporter::ImportData(const QByteArray& data) const {
    // Repeats the limit of ImportFile because ImportData can also be called directly with bytes.
    if (data.size() > kMaxFileBytes) {
        LogRefusal("Failed to load file", nullptr);
        return nullptr;
    }
    legacy::NrbfReader reader(data);
    QString magic;
    QString version;
    const char* reason = nullptr;
    // The version text is read only to move the reader on to the model stream; its value is not
    // checked. When both reads succeed but the magic differs, the reason stays null.
    if (!ReadStringStream(reader, &magic, &reason) || !ReadStringStream(reader, &version, &reason) ||
        magic != QLatin1String(kMagic)) {
        LogRefusal("Failed to read version", reason);
        return nullptr;
    }

    VNAppModel model;
    {
        // The block destroys the graph before the checks and the conversion, which need just the
        // model.
        legacy::NrbfGraph graph;
        if (!reader.ReadStream(&graph)) {
            LogRefusal("Failed to parse content", reader.Error());
            return nullptr;
        }
        legacy::LegacyModelMapper mapper(graph);
        if (!mapper.Map(&model)) {
            LogRefusal("Failed to parse content", mapper.Error());
            return nullptr;
        }
    }
    if (!IsConvertible(model)) {
        LogRefusal("Failed to parse content", "values out of range");
        return nullptr;
    }
    qDebug("Successfully load file");
    // When memory runs out midway, the partly built work is released and the caller gets null, as
    // for a refused file.
    try {
        std::shared_ptr<Work> work = Convert(model);
        if (VLOG_IS_ON(1)) {  // one formatted line per note: only when asked for
            work->Dump();
        }
        return work;
    } catch (const std::bad_alloc&) {
        LOG(ERROR) << "Out of memory while importing a legacy project";
        return nullptr;
    }
}

bool LegacyProjectImporter::IsConvertible(const VNAppModel& model) const {
    // At least one tempo is required, since Convert has a default for a missing time signature but
    // none for a missing tempo.
    if (model.tempo_list.isEmpty() || model.tempo_list.size() > WorkLimits::kMaxTempoMarks) {
        return false;
    }
    for (const legacy::VNTempo& tempo : model.tempo_list) {
        // Only zero and negative tempos are refused. Other values pass even when out of range,
        // such as 50000 for 500 BPM, and Convert clamps them.
        if (!WorkLimits::IsTick(tempo.pos) || tempo.tempo <= 0) {
            return false;
        }
    }

    // Room for one mark on each bar from 0 to kMaxBar.
    if (model.beat_list.size() > WorkLimits::kMaxBar + 1) {
        return false;
    }
    // An empty list counts as having an opening beat because Convert then adds 4/4 at bar 0.
    // Otherwise a mark at bar 0 is needed, wherever it stands in the list, as Convert takes the
    // bar length from it.
    bool has_opening_beat = model.beat_list.isEmpty();
    for (const legacy::VNBeat& beat : model.beat_list) {
        if (!WorkLimits::IsMarkBar(beat.bar_index) || !WorkLimits::IsTimeSignature(beat.numerator, beat.denominator)) {
            return false;
        }
        has_opening_beat = has_opening_beat || beat.bar_index == 0;
    }
    if (!has_opening_beat) {
        return false;
    }

    // Pattern lengths run as in Convert: the running maximum over the tracks.
    // Each singing track becomes one pattern.
    qint64 pattern_ticks = 0;
    qint64 curve_ticks = 0;
    int patterns = 0;
    for (const auto& entry : model.track_list) {
        const VNSingingTrack* track = AsSingingTrack(entry);
        if (!track) {
            continue;
        }
        if (++patterns > WorkLimits::kMaxPatterns) {
            return false;
        }
        if (!IsFiniteAsFloat(track->volume) || !IsFiniteAsFloat(track->pan)) {
            return false;
        }
        for (const legacy::VNNote& note : track->notes) {
            // The key bound is the smallest qint32 plus 12, so adding kKeyOffset in ConvertNote
            // cannot overflow.
            if (!WorkLimits::IsTick(note.start) || !WorkLimits::IsTick(note.width) ||
                note.key < std::numeric_limits<qint32>::min() - kKeyOffset) {
                return false;
            }
        }
        pattern_ticks = std::max<qint64>(pattern_ticks, LastNoteEnd(*track));
        // Tracks ending at 960, 480 and 1920 get patterns of 960, 960 and 1920 ticks, which add up
        // to 961 + 961 + 1921 = 3843 here.
        curve_ticks += pattern_ticks + 1;
        if (pattern_ticks > WorkLimits::kMaxPatternTicks || curve_ticks > WorkLimits::kMaxCurveTicks) {
            return false;
        }
        // Starting at -1 lets the first point lie at tick 0. Positions must then rise strictly, so
        // duplicates are refused.
        qint64 previous = -1;
        for (const legacy::VNPitchPoint& point : track->pitch_line) {
            if (!WorkLimits::IsTick(point.pos) || point.pos <= previous) {
                return false;
            }
            previous = point.pos;
        }
    }
    return true;
}

std::shared_ptr<Work> LegacyProjectImporter::Convert(const VNAppModel& model) const {
    auto work = std::make_shared<Work>();

    // Tempo marks; the first one opens the song at tick 0, and every tempo is
    // kept within what a saved project may hold.
    QList<std::shared_ptr<Tempo>> tempos;
    tempos.reserve(model.tempo_list.size());
    for (const legacy::VNTempo& in : model.tempo_list) {
        LOG(INFO) << in.pos << ", " << in.tempo;
        // A stored 12050 becomes 120.5 BPM.
        const float bpm = std::clamp(static_cast<float>(in.tempo) / kBpmScale, WorkLimits::kMinBpm, WorkLimits::kMaxBpm);
        tempos.append(std::make_shared<Tempo>(tempos.isEmpty() ? 0 : in.pos, bpm));
    }
    work->AddTempos(tempos);

    if (model.beat_list.isEmpty()) {
        work->AddBeat(0, 4, 4);
    }
    for (const legacy::VNBeat& in : model.beat_list) {
        work->AddBeat(in.bar_index, in.numerator, in.denominator);
    }
    work->AddTone(0, QString::fromUtf8(kKey));
    work->GetMaster().SetVolume(1.0f);
    work->SetLoopStart(0);
    work->SetLoopEnd(kLoopEnd);

    const std::shared_ptr<Beat> first_beat = work->GetBeat(0);
    // 3/4 gives 1920 / 4 x 3 = 1440 ticks. Only the opening time signature counts, even if the
    // song changes it later.
    const int bar_ticks = kWholeNoteTicks / first_beat->GetDenominator() * first_beat->GetNumerator();

    // Every pattern starts at tick 0 and is as long as the longest seen so far.
    int pattern_ticks = 0;
    for (const auto& entry : model.track_list) {
        const VNSingingTrack* in = AsSingingTrack(entry);
        if (!in) {
            continue;
        }
        auto track = std::make_shared<SingTrack>();
        track->SetAiSingerId(QString::fromLatin1(kSingerId));
        track->SetVolume(static_cast<float>(in->volume));
        track->SetPan(static_cast<float>(in->pan));
        track->SetMute(in->mute);
        track->SetSolo(in->solo);
        track->SetName(in->name);
        track->SetColor(TrackColorPalette::Instance()->GetNextColor(-1));

        // Earlier patterns are not lengthened afterwards: ends of 480 and 960 give lengths of 480
        // and 960, while the reverse order gives 960 twice.
        pattern_ticks = std::max(pattern_ticks, LastNoteEnd(*in));
        auto pattern = std::make_shared<SingPattern>(0, pattern_ticks);
        for (const legacy::VNNote& note : in->notes) {
            // Skipped notes are left out of the pattern, though LastNoteEnd has already counted
            // them for its length.
            if (note.skip == 0) {
                pattern->AddNote(ConvertNote(note));
            }
        }
        // Runs once all notes are in, since it reads the lyrics of the whole pattern.
        ApplyContextReadings(*pattern);
        if (in->has_pitch_line) {
            ApplyPitchLine(*in, bar_ticks, pattern);
        }
        track->AddPattern(pattern);
        work->CheckPatternNotes(pattern);
        work->AddTrack(track);
    }
    // The last running length is the longest pattern. Without singing tracks it is 0, and the song
    // lasts just the 480-tick tail.
    work->SetDuration(pattern_ticks + kDurationTail);
    return work;
}

}  // namespace vynoa
