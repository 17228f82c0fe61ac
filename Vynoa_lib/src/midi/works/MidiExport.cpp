/*
 * Turns a work into MIDI bytes in memory, then hands them to an atomic writer. ExportMidiFile
 * takes the tracks chosen by solo and mute, and WritePattern gives each pattern that is neither
 * muted nor empty a MIDI track of its own. WriteTempos then adds to the newest track. Events are
 * not appended in tick order, so sorting has to come before saving.
 */
#include "midi/works/MidiExport.h"

#include "common/AtomicFileWriter.h"
#include "midi/MidiFile.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <glog/logging.h>

#include <exception>
#include <memory>
#include <sstream>
#include <string>

namespace vynoa {
namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kChannel = 0;
constexpr int kProgram = 0;
constexpr int kVelocity = 50;

QList<std::shared_ptr<SingTrack>> SingTracksOf(const Work& work) {
    QList<std::shared_ptr<SingTrack>> tracks;
    for (const std::shared_ptr<Track>& track : work.GetTracks()) {
        if (auto sing = std::dynamic_pointer_cast<SingTrack>(track)) {
            tracks.append(std::move(sing));
        }
    }
    return tracks;
}

// The soloed singing tracks when any is soloed (muted or not), else the
// singing tracks that are not muted.
QList<std::shared_ptr<SingTrack>> ExportedTracks(const Work& work) {
    const QList<std::shared_ptr<SingTrack>> all = SingTracksOf(work);
    bool any_solo = false;
    for (const auto& track : all) {
        any_solo = any_solo || track->IsSolo();
    }
    QList<std::shared_ptr<SingTrack>> chosen;
    for (const auto& track : all) {
        if (any_solo ? track->IsSolo() : !track->IsMute()) {
            chosen.append(track);
        }
    }
    return chosen;
}

// Names and lyrics are written as UTF-8, whatever the locale.
std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

void WritePattern(MidiFile& file, const SingPattern& pattern) {
    const int track = file.appendTrack();
    file.appendTrackNameEvent(track, 0, ToUtf8(pattern.GetName()));
    file.appendProgramEvent(track, 0, kChannel, kProgram);
    // Ticks of the window, in 64 bits so that no sum overflows.
    const qint64 real_pos = pattern.GetRealPos();
    // The window and the notes are compared as absolute ticks. With real position 960, play
    // position 480 and play length 960, the window is 1440 to 2400: a note at 480 of width 960
    // ends exactly at 2400 and is kept, one of width 961 is dropped.
    const qint64 window_start = real_pos + pattern.GetPlayPos();
    const qint64 window_end = window_start + pattern.GetPlayDur();
    for (const std::shared_ptr<Note>& note : pattern.GetNotes()) {
        const qint64 start = real_pos + note->GetStart();
        // The sign test stands alone because a negative play position would let a negative start
        // pass the window test, and the start is written as the event's tick.
        if (note->GetStart() < 0 || start < window_start || start + note->GetWidth() > window_end) {
            continue;
        }
        const QString& text = note->GetPronouncing().isEmpty() ? note->GetLyric() : note->GetPronouncing();
        file.appendLyricEvent(track, note->GetStart(), ToUtf8(text));
        file.appendNoteOnEvent(track, note->GetStart(), kChannel, note->GetKey(), kVelocity);
        file.appendNoteOffEvent(track, note->EndTick(), kChannel, note->GetKey());
    }
}

void WriteTempos(MidiFile& file, const Work& work) {
    // The newest track is the one WritePattern has just appended, so no other track may be added
    // between the two calls.
    const int track = file.trackCount() - 1;
    for (int i = 0; i < work.GetTempoCount(); ++i) {
        const std::shared_ptr<Tempo> tempo = work.GetTempo(i);
        file.appendTempoEvent(track, tempo->GetTick(), tempo->GetBpm());
    }
}

}  // namespace

// A true result does not promise notes in the export, since muting and play windows can still
// remove them all.
bool HasExportableNotes(const Work& work) {
    for (const auto& track : SingTracksOf(work)) {
        for (const std::shared_ptr<Pattern>& pattern : track->GetPatterns()) {
            const auto sing = std::dynamic_pointer_cast<SingPattern>(pattern);
            if (sing && sing->GetNoteCount() > 0) {
                return true;
            }
        }
    }
    return false;
}

bool ExportMidiFile(const Work& work, const QString& path, QString* reason) {
    try {
        MidiFile file;
        file.setResolution(kTicksPerQuarter);
        for (const auto& track : ExportedTracks(work)) {
            // Reset for each track, and set only after a pattern is written, so skipped patterns
            // do not use up the tempo marks.
            bool tempos_written = false;
            for (const std::shared_ptr<Pattern>& pattern : track->GetPatterns()) {
                const auto sing = std::dynamic_pointer_cast<SingPattern>(pattern);
                // The count ignores the play window: a pattern whose notes all lie outside it
                // still gets a track with its name and program.
                if (!sing || sing->IsMute() || sing->GetNoteCount() == 0) {
                    continue;
                }
                WritePattern(file, *sing);
                if (!tempos_written) {
                    WriteTempos(file, work);
                    tempos_written = true;
                }
            }
        }
        // Tempo marks were appended after the notes, so their ticks may run backwards until this
        // call.
        file.sortTracks();
        std::ostringstream bytes;
        if (!file.saveTo(bytes)) {
            return false;
        }
        const std::string data = bytes.str();
        AtomicFileWriter out(path);
        // Short-circuiting keeps the order: Commit runs only after Open and the whole Write
        // succeed.
        if (out.Open() && out.Write(data.data(), static_cast<qint64>(data.size())) && out.Commit()) {
            return true;
        }
        LOG(ERROR) << "MIDI export failed: " << out.LogText().toStdString();
        // Filled only when the writer fails; a failed saveTo or an exception leaves the caller's
        // string as it was.
        if (reason) {
            *reason = out.Reason();
        }
        return false;
    } catch (const std::exception& e) {
        LOG(ERROR) << "MIDI export failed: " << e.what();
    } catch (...) {
        LOG(ERROR) << "MIDI export failed";
    }
    return false;
}

}  // namespace vynoa
