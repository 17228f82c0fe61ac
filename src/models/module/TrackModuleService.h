#pragma once
// Signal hub of the track view. Holds no state; anybody may emit. Created on
// first use; emit from the UI thread (listeners are widgets).

#include <QObject>

#include <memory>

#include "models/module/PianoModuleService.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

class SingPattern;

class TrackModuleService : public QObject {
    Q_OBJECT
public:
    static TrackModuleService* GetInstance() { return ProcessSingleton<TrackModuleService>::Get(); }

signals:
    // A note command re-opened its pattern in the piano roll: the track view
    // selects that pattern's item.
    void SnSwitchPatternSelectedByPianoUndoCmd(std::shared_ptr<vynoa::SingPattern> pattern);

private:
    friend class ProcessSingleton<TrackModuleService>;
    TrackModuleService() = default;
};

}  // namespace vynoa
