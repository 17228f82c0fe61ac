#pragma once
// Signal hub of the piano roll. Holds no state; anybody may emit. Created on
// first use; emit from the UI thread (listeners are widgets).

#include <QMetaType>
#include <QObject>

#include <memory>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class SingPattern;
class SingTrack;
class Track;

class PianoModuleService : public QObject {
    Q_OBJECT
public:
    static PianoModuleService* GetInstance() { return ProcessSingleton<PianoModuleService>::Get(); }

signals:
    // The parameter area's height changed: keep the piano's own scrollbars
    // above it.
    void SetScrollBarBottomMargin(int margin);
    // The piano roll shows this pattern of this track; two empty pointers
    // show none (the works centre sends them before it replaces the work).
    void SwitchPattern(std::shared_ptr<vynoa::SingTrack> track, std::shared_ptr<vynoa::SingPattern> pattern);
    // The pattern was added to the song or taken out, moved or changed its
    // extent.
    void UpdatePattern(std::shared_ptr<vynoa::SingPattern> pattern);
    // The song got longer: scene width, zoom limits and scrollbars follow.
    void ExpandWorksDurationWhenNeed();
    // Bring this tick and pitch to the middle of the piano view.
    void JumpPatternViewPort(int pos, double pitch);
    // The track's solo flag changed.
    void TrackSoloChanged(std::shared_ptr<vynoa::Track> track);

private:
    friend class ProcessSingleton<PianoModuleService>;
    PianoModuleService();
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::SingTrack>)
Q_DECLARE_METATYPE(std::shared_ptr<vynoa::SingPattern>)
Q_DECLARE_METATYPE(std::shared_ptr<vynoa::Track>)
