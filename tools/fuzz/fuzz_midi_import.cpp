// Feeds arbitrary bytes to the MIDI import (ImportMidiData) as the content of
// a MIDI file placed at tick 0 and at a tick taken from the input. A file
// either gives a project or is refused; what a project holds must make a work
// that a project file holds: the work built from it (the file's tempos with
// an opening mark, each pattern on a singing track) must save, and the saved
// bytes must load again.
//
// Seed corpus: tests/data/midi and the files the MIDI tests write, e.g.
//   mkdir -p build-fuzz/corpus/midi_import
//   cp tests/data/midi/* build-fuzz/corpus/midi_import/
//   VYNOA_MIDI_CORPUS=$PWD/build-fuzz/corpus/midi_import ctest --test-dir build -R test_midi
//   build-fuzz/tools/fuzz/fuzz_midi_import -max_total_time=300 build-fuzz/corpus/midi_import

#include "midi/works/MidiImport.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/WorkLimits.h"
#include "works/project/ProjectFileManager.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <google/protobuf/stubs/logging.h>
#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using vynoa::ProjectFileManager;
using vynoa::WorkLimits;

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckProject(const vynoa::MidiProject& project, int tick) {
    Check(project.tempos.size() <= WorkLimits::kMaxTempoMarks);
    for (const auto& tempo : project.tempos) {
        Check(tempo->GetTick() >= 0 && tempo->GetTick() <= WorkLimits::kMaxTick);
        Check(tempo->GetBpm() >= WorkLimits::kMinBpm && tempo->GetBpm() <= WorkLimits::kMaxBpm);
    }
    for (const auto& pattern : project.patterns) {
        Check(pattern->GetRealPos() == tick && pattern->GetRealDur() >= 480);
        Check(pattern->GetRealDur() <= WorkLimits::kMaxPatternTicks);
        Check(pattern->GetNoteCount() > 0);
        for (const auto& note : pattern->GetNotes()) {
            Check(note->GetStart() >= 0 && note->GetWidth() > 0 && note->EndTick() <= pattern->GetRealDur());
            Check(note->GetKey() >= 0 && note->GetKey() <= 127);
        }
    }
}

// The work the track view would make of the whole project.
std::shared_ptr<vynoa::Work> WorkOf(const vynoa::MidiProject& project) {
    auto work = std::make_shared<vynoa::Work>();
    work->AddBeat(std::make_shared<vynoa::Beat>(0, 4, 4));
    work->AddTone(std::make_shared<vynoa::Tone>(0, QStringLiteral("C大调")));
    QList<std::shared_ptr<vynoa::Tempo>> tempos;
    bool opens = false;
    for (const auto& tempo : project.tempos) {
        opens = opens || tempo->GetTick() == 0;
    }
    if (!opens) {
        tempos.append(std::make_shared<vynoa::Tempo>(0, 120.0f));
    }
    tempos.append(project.tempos);
    work->AddTempos(tempos);
    for (const auto& pattern : project.patterns) {
        auto track = std::make_shared<vynoa::SingTrack>(QStringLiteral("#EC8E59"), QString());
        work->AddTrack(track);
        track->AddPattern(pattern);
    }
    return work;
}

void ImportAt(const QByteArray& bytes, int tick) {
    const auto project = vynoa::ImportMidiData(bytes, tick);
    if (!project) {
        return;
    }
    CheckProject(*project, tick);
    const ProjectFileManager manager;
    const QString path = QStringLiteral("fuzz.vynp3");
    const QByteArray saved = manager.SerializeProject(WorkOf(*project), path);
    vynoa::WorksParseError error(-1);
    Check(!saved.isEmpty() && manager.LoadProjectData(saved, path, &error) && error.GetCode() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        FLAGS_minloglevel = 3;
        google::protobuf::SetLogHandler(nullptr);
        qInstallMessageHandler(DropMessage);
        // Lyrics get their readings from the embedded dictionary, as in the
        // program.
        return vynoa::LoadPinyinDictionary();
    }();
    (void)ready;

    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ImportAt(bytes, 0);
    // Near the end of the song, where the placed patterns meet the limit.
    if (size > 0) {
        ImportAt(bytes, WorkLimits::kMaxTick - data[size - 1] * 64);
    }
    return 0;
}
