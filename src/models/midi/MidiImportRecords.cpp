/*
 * Turns a MidiProject into the rows of the import dialog and into a replacement tempo list. Both
 * functions only read the project and hand back newly made records.
 */
#include "models/midi/MidiImportRecords.h"

#include "midi/works/MidiProject.h"
#include "models/records/SimpleMidiTrack.h"
#include "works/bean/Tempo.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/WorkLimits.h"

#include <QString>

#include <algorithm>

namespace vynoa {
namespace {

float ClampBpm(float bpm) {
    return std::clamp(bpm, WorkLimits::kMinBpm, WorkLimits::kMaxBpm);
}

}  // namespace

QList<std::shared_ptr<SimpleMidiTrack>> MidiImportTracks(const MidiProject& project) {
    QList<std::shared_ptr<SimpleMidiTrack>> tracks;
    tracks.reserve(project.patterns.size());
    for (qsizetype i = 0; i < project.patterns.size(); ++i) {
        // value(i) yields an empty string past the end of the list, so a pattern without a name
        // entry gets the fallback name.
        const QString name = project.patternTrackNames.value(i);
        tracks.append(std::make_shared<SimpleMidiTrack>(name.isEmpty() ? QStringLiteral("未命名") : name,
                                                        QString::number(project.patterns[i]->GetNoteCount())));
    }
    return tracks;
}

QList<std::shared_ptr<Tempo>> MidiImportTempos(const MidiProject& project, float first_bpm) {
    QList<std::shared_ptr<Tempo>> tempos;
    if (project.tempos.isEmpty()) {
        return tempos;
    }
    tempos.reserve(project.tempos.size() + 1);
    for (const auto& mark : project.tempos) {
        tempos.append(std::make_shared<Tempo>(mark->GetTick(), ClampBpm(mark->GetBpm())));
    }
    // The early return above guarantees a front element, and only after this sort is it the
    // earliest mark.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a->GetTick() < b->GetTick(); });
    // The result has to start at tick 0: marks at 480 and 960 with a first_bpm of 500 become 0
    // (clamped to 400), 480, 960.
    if (tempos.front()->GetTick() > 0) {
        tempos.prepend(std::make_shared<Tempo>(0, ClampBpm(first_bpm)));
    }
    return tempos;
}

}  // namespace vynoa
