#include "midi/works/MidiImport.h"

#include "midi/MidiFile.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Tempo.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/WorkLimits.h"

#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace vynoa {
namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kMinPatternTicks = 480;
// A frame-timed file counts 480 ticks a second, which is 480 ticks per
// quarter note at this tempo.
constexpr float kFrameTimedBpm = 60.0f;

const QString kDefaultLyric = QStringLiteral("啦");
const QString kDefaultPronunciation = QStringLiteral("la");
const QString kContinuation = QStringLiteral("-");

// One note of the line being built, in 64-bit ticks: a rescaled tick of a
// low-resolution file may pass the int range before the limits refuse it.
struct LineNote {
    qint64 start = 0;
    qint64 width = -1;
    int key = 0;
    QString lyric;
    QString pronunciation;
};

struct SoundingNote {
    qint64 start = 0;
    qint64 width = 0;
    int key = 0;
    int event = 0;  // the index of its note start in the track
};

// A lyric of a track without notes, at its rescaled tick.
struct TimedLyric {
    qint64 tick = 0;
    QString text;
};

// The note ends matched to their note starts, and the order the track is
// walked in.
struct NotePairs {
    // Per event: for a note start, the index of its note end; for a note
    // end, the index of its note start; -1 otherwise or when unmatched.
    std::vector<int> partner;
    // Every event index once: file order, except that at one tick the note
    // ends of notes begun before that tick come first.
    std::vector<int> order;
};

// A note end ends the earliest sounding note of its channel and key. At one
// tick, a note end whose key has been sounding since an earlier tick ends
// that note whatever its place among the tick's events, so a repeated note
// written as note start before note end is still two notes; a note start and
// end at one tick with nothing sounding before make a note of no length.
NotePairs PairNotes(const MidiTrackEvents& track) {
    const int count = track.size();
    NotePairs pairs;
    pairs.partner.assign(static_cast<size_t>(count), -1);
    pairs.order.reserve(static_cast<size_t>(count));
    // Per channel and key, the sounding note starts, earliest first.
    std::vector<std::vector<int>> sounding(16 * 128);
    std::vector<bool> placed(static_cast<size_t>(count), false);
    const auto queue_of = [&track, &sounding](int i) -> std::vector<int>& {
        const MidiTimedEvent& event = track[i];
        return sounding[static_cast<size_t>(event.channel() * 128 + (event.keyNumber() & 0x7F))];
    };
    const auto end_note = [&pairs, &placed](std::vector<int>& queue, int end) {
        pairs.partner[static_cast<size_t>(queue.front())] = end;
        pairs.partner[static_cast<size_t>(end)] = queue.front();
        queue.erase(queue.begin());
        placed[static_cast<size_t>(end)] = true;
        pairs.order.push_back(end);
    };
    for (int first = 0; first < count;) {
        int last = first;
        while (last < count && track[last].tick() == track[first].tick()) {
            ++last;
        }
        // Nothing of this tick has started yet: every sounding note began
        // before it.
        for (int i = first; i < last; ++i) {
            if (track[i].isNoteEnd() && !queue_of(i).empty()) {
                end_note(queue_of(i), i);
            }
        }
        for (int i = first; i < last; ++i) {
            if (placed[static_cast<size_t>(i)]) {
                continue;
            }
            if (track[i].isNoteStart()) {
                queue_of(i).push_back(i);
            } else if (track[i].isNoteEnd() && !queue_of(i).empty()) {
                end_note(queue_of(i), i);
                continue;
            }
            pairs.order.push_back(i);
        }
        first = last;
    }
    return pairs;
}

// A note line and what it needs once the track's events are read.
struct TrackLine {
    std::vector<LineNote> notes;
    qint64 length = 0;
    // The track's first track-name event, empty without one.
    QString name;
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class TrackReader {
public:
    TrackReader(int resolution, bool frame_timed, MidiProject& project)
        : resolution_(resolution), frame_timed_(frame_timed), project_(project) {}

    // Walks one track in file order (a tick's note ends first, see
    // PairNotes); false when its tempo marks cannot be kept. `timed_lyrics`,
    // when given, go to the line notes that start at their ticks, for a
    // track without lyrics of its own.
    bool Read(const MidiTrackEvents& track, const std::vector<TimedLyric>* timed_lyrics, TrackLine& line) {
        line_.clear();
        sounding_.clear();
        lyrics_.clear();
        line.name.clear();
        bool named = false;
        const NotePairs pairs = PairNotes(track);
        for (const int index : pairs.order) {
            const MidiTimedEvent& event = track[index];
            if (event.isTempoChange() && !frame_timed_ && !AddTempo(event)) {
                return false;
            }
            if (event.isTrackNameMeta()) {
                project_.trackNames.append(FromUtf8(event.metaText()));
                if (!named) {
                    line.name = project_.trackNames.back();
                    named = true;
                }
            }
            if (event.isLyricMeta()) {
                lyrics_.append(FromUtf8(event.metaText()));
            }
            const int partner = pairs.partner[static_cast<size_t>(index)];
            if (event.isNoteStart()) {
                const qint64 duration = partner < 0 ? 0 : static_cast<qint64>(track[partner].tick()) - event.tick();
                NoteStart(event, index, duration);
            } else if (event.isNoteEnd() && !sounding_.empty()) {
                NoteEnd(event, partner);
            }
        }
        if (!lyrics_.isEmpty()) {
            ApplyLyrics();
        } else if (timed_lyrics) {
            ApplyTimedLyrics(*timed_lyrics);
        }
        line.notes.clear();
        line.length = 0;
        for (LineNote& note : line_) {
            if (note.width > 0) {
                line.length = std::max(line.length, note.start + note.width);
                line.notes.push_back(std::move(note));
            }
        }
        if (!line.notes.empty()) {
            line.length = std::max<qint64>(line.length, kMinPatternTicks);
        }
        return true;
    }

    qint64 Rescale(qint64 ticks) const { return ticks * kTicksPerQuarter / resolution_; }

private:
    bool AddTempo(const MidiTimedEvent& event) {
        const qint64 tick = Rescale(event.tick());
        if (tick > WorkLimits::kMaxTick || project_.tempos.size() >= WorkLimits::kMaxTempoMarks) {
            LOG(WARNING) << "MIDI import: tempo marks beyond what a work holds";
            return false;
        }
        // 0 microseconds a quarter note is the fastest tempo there is.
        const double bpm = event.tempoMicroseconds() == 0 ? WorkLimits::kMaxBpm : event.tempoBpm();
        const float kept = std::clamp(static_cast<float>(bpm), WorkLimits::kMinBpm, WorkLimits::kMaxBpm);
        project_.tempos.append(std::make_shared<Tempo>(static_cast<int>(tick), kept));
        return true;
    }

    void CutLastAt(qint64 tick) {
        if (!line_.empty()) {
            line_.back().width = tick - line_.back().start;
        }
    }

    void NoteStart(const MidiTimedEvent& event, int index, qint64 duration) {
        const qint64 start = Rescale(event.tick());
        LineNote note;
        note.start = start;
        note.key = event.keyNumber();
        bool continues = false;
        if (!sounding_.empty()) {
            CutLastAt(start);
            const SoundingNote& latest = sounding_.back();
            continues = latest.start + latest.width != start;
        }
        note.lyric = continues ? kContinuation : kDefaultLyric;
        note.pronunciation = continues ? kContinuation : kDefaultPronunciation;
        line_.push_back(std::move(note));
        sounding_.push_back({start, Rescale(duration), event.keyNumber(), index});
    }

    // `start_index`: the note start it ends (PairNotes), -1 for none.
    void NoteEnd(const MidiTimedEvent& event, int start_index) {
        const qint64 end = Rescale(event.tick());
        const auto found = std::find_if(sounding_.begin(), sounding_.end(), [start_index](const SoundingNote& note) {
            return note.event == start_index;
        });
        if (found == sounding_.end()) {
            CutLastAt(end);
            return;
        }
        const bool latest = found + 1 == sounding_.end();
        const int released = found->key;
        sounding_.erase(found);
        if (sounding_.empty()) {
            CutLastAt(end);
            return;
        }
        if (!latest) {
            return;
        }
        // The line goes on with the sounding note nearest the released key.
        CutLastAt(end);
        int key = sounding_.front().key;
        int distance = std::abs(key - released);
        for (const SoundingNote& note : sounding_) {
            if (note.start < end && note.start + note.width > end && std::abs(note.key - released) < distance) {
                key = note.key;
                distance = std::abs(note.key - released);
            }
        }
        LineNote next;
        next.start = end;
        next.key = key;
        next.lyric = kContinuation;
        next.pronunciation = kContinuation;
        line_.push_back(std::move(next));
    }

    // Lyric text i goes to line note i (continuations keep "-" and leave
    // their text unused).
    void ApplyLyrics() {
        for (size_t i = 0; i < line_.size(); ++i) {
            LineNote& note = line_[i];
            if (note.lyric == kContinuation) {
                continue;
            }
            SetLyric(note, i < static_cast<size_t>(lyrics_.size()) ? lyrics_[static_cast<qsizetype>(i)] : QString());
        }
    }

    // Each line note that is kept (a width above 0) takes the first lyric
    // at its start tick; the others keep what they have.
    void ApplyTimedLyrics(const std::vector<TimedLyric>& lyrics) {
        for (LineNote& note : line_) {
            if (note.width <= 0) {
                continue;
            }
            const auto at = std::lower_bound(lyrics.begin(), lyrics.end(), note.start,
                                             [](const TimedLyric& lyric, qint64 tick) { return lyric.tick < tick; });
            if (at != lyrics.end() && at->tick == note.start) {
                SetLyric(note, at->text);
            }
        }
    }

    // An empty text is the default syllable; a reading that cannot be found
    // is the text itself.
    static void SetLyric(LineNote& note, const QString& text) {
        if (text.isEmpty()) {
            note.lyric = kDefaultLyric;
            note.pronunciation = kDefaultPronunciation;
            return;
        }
        const QString reading = FromUtf8(LyricToPinyin(text));
        note.lyric = text;
        note.pronunciation = reading.isEmpty() ? text : reading;
    }

    const int resolution_;
    const bool frame_timed_;
    MidiProject& project_;
    std::vector<LineNote> line_;
    std::vector<SoundingNote> sounding_;
    QList<QString> lyrics_;
};

// Whether lines placed at `tick` fit a project file: every pattern ending by
// kMaxTick, none longer than kMaxPatternTicks, at most kMaxPatterns of them,
// their curves (one value per tick and one more) within kMaxCurveTicks
// together.
bool FitsProjectFile(const std::vector<TrackLine>& lines, int tick) {
    if (tick < 0 || tick > WorkLimits::kMaxTick) {
        return false;
    }
    qint64 curve_ticks = 0;
    int patterns = 0;
    for (const TrackLine& line : lines) {
        if (line.notes.empty()) {
            continue;
        }
        if (++patterns > WorkLimits::kMaxPatterns) {
            return false;
        }
        if (line.length > WorkLimits::kMaxPatternTicks || tick + line.length > WorkLimits::kMaxTick) {
            return false;
        }
        curve_ticks += line.length + 1;
        if (curve_ticks > WorkLimits::kMaxCurveTicks) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<SingPattern> MakePattern(const TrackLine& line, int tick) {
    auto pattern = std::make_shared<SingPattern>(tick, static_cast<int>(line.length));
    for (const LineNote& in : line.notes) {
        auto note = std::make_shared<Note>(static_cast<int>(in.start), static_cast<int>(in.width), in.key);
        note->SetLyric(in.lyric);
        note->SetPronouncing(in.pronunciation);
        pattern->AddNote(std::move(note));
    }
    return pattern;
}

// The lyrics of the one track that has lyric events and no notes, by tick
// (as notation programs write them); empty when no track or more than one
// is like that.
std::vector<TimedLyric> LyricsWithoutNotes(const MidiFile& file, const TrackReader& reader) {
    const MidiTrackEvents* lyric_track = nullptr;
    for (int t = 0; t < file.trackCount(); ++t) {
        const MidiTrackEvents& track = file.track(t);
        const bool notes = std::any_of(track.begin(), track.end(), [](const auto& e) { return e.isNoteStart(); });
        const bool lyrics = std::any_of(track.begin(), track.end(), [](const auto& e) { return e.isLyricMeta(); });
        if (lyrics && !notes) {
            if (lyric_track) {
                return {};
            }
            lyric_track = &track;
        }
    }
    std::vector<TimedLyric> lyrics;
    if (lyric_track) {
        for (const MidiTimedEvent& event : *lyric_track) {
            if (event.isLyricMeta()) {
                lyrics.push_back({reader.Rescale(event.tick()), FromUtf8(event.metaText())});
            }
        }
        // The first lyric of a tick wins; the file's order among equal ticks stays.
        std::stable_sort(lyrics.begin(), lyrics.end(),
                         [](const TimedLyric& a, const TimedLyric& b) { return a.tick < b.tick; });
    }
    return lyrics;
}

std::shared_ptr<MidiProject> BuildProject(MidiFile& file, int tick) {
    const int resolution = file.resolution();
    if (resolution <= 0) {
        LOG(WARNING) << "MIDI import: the file has no time resolution";
        return nullptr;
    }
    auto project = std::make_shared<MidiProject>();
    const bool frame_timed = file.isFrameBased();
    if (frame_timed) {
        // Frame time ignores tempo events: the ticks are seconds.
        project->tempos.append(std::make_shared<Tempo>(0, kFrameTimedBpm));
    }
    TrackReader reader(resolution, frame_timed, *project);
    const std::vector<TimedLyric> timed_lyrics = LyricsWithoutNotes(file, reader);
    std::vector<TrackLine> lines(static_cast<size_t>(file.trackCount()));
    for (int t = 0; t < file.trackCount(); ++t) {
        const std::vector<TimedLyric>* by_tick = timed_lyrics.empty() ? nullptr : &timed_lyrics;
        if (!reader.Read(file.track(t), by_tick, lines[static_cast<size_t>(t)])) {
            return nullptr;
        }
    }
    // A list that opens after tick 0 gets an opening mark when it replaces
    // the work's: that one must fit too.
    if (!project->tempos.isEmpty() && project->tempos.size() == WorkLimits::kMaxTempoMarks &&
        std::none_of(project->tempos.begin(), project->tempos.end(), [](const auto& t) { return t->GetTick() == 0; })) {
        LOG(WARNING) << "MIDI import: tempo marks beyond what a work holds";
        return nullptr;
    }
    if (!FitsProjectFile(lines, tick)) {
        LOG(WARNING) << "MIDI import: the notes do not fit a work at tick " << tick;
        return nullptr;
    }
    for (const TrackLine& line : lines) {
        if (!line.notes.empty()) {
            project->patterns.append(MakePattern(line, tick));
            project->patternTrackNames.append(line.name);
        }
    }
    return project;
}

}  // namespace

std::shared_ptr<MidiProject> ImportMidiData(const QByteArray& data, int tick) {
    try {
        std::istringstream in(data.toStdString());
        MidiFile file(in);
        if (!file.status()) {
            return nullptr;
        }
        return BuildProject(file, tick);
    } catch (const std::exception& e) {
        LOG(ERROR) << "MIDI import failed: " << e.what();
    } catch (...) {
        LOG(ERROR) << "MIDI import failed";
    }
    return nullptr;
}

std::shared_ptr<MidiProject> ImportMidiFile(const QString& path, int tick) {
    // Only a regular file: a FIFO or a device would block or never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        LOG(WARNING) << "MIDI import: cannot open " << path.toStdString();
        return nullptr;
    }
    try {
        return ImportMidiData(file.readAll(), tick);
    } catch (...) {
        LOG(ERROR) << "MIDI import: cannot read " << path.toStdString();
    }
    return nullptr;
}

}  // namespace vynoa
