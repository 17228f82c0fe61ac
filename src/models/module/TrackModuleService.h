#pragma once
// Signal hub of the track view. Holds no state; anybody may emit. Created on
// first use; emit from the UI thread (listeners are widgets).

#include <QObject>
#include <QString>

#include <memory>

#include "models/module/PianoModuleService.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

class SingPattern;
class Track;

class TrackModuleService : public QObject {
    Q_OBJECT
public:
    static TrackModuleService* GetInstance() { return ProcessSingleton<TrackModuleService>::Get(); }

signals:
    // A new singing track with that singer (an empty id: the default
    // singer): the editor window's menu entry and the singer list.
    void SnCreateNewSingerTrackByMenu(QString singer);
    void SnCreateNewSingerTrackByMenu();
    // A new audio track: the editor window's menu entry.
    void SnCreateNewAudioTrackByMenu();
    // The song lanes were switched on or off in the editor window's menu.
    void SnRefreshControlAreaTrack();
    // A note command re-opened its pattern in the piano roll: the track view
    // selects that pattern's item.
    void SnSwitchPatternSelectedByPianoUndoCmd(std::shared_ptr<vynoa::SingPattern> pattern);
    // The piano toolbar's solo button changed the track's solo flag.
    void SnPianoSoloChanged(std::shared_ptr<vynoa::Track> track);

private:
    friend class ProcessSingleton<TrackModuleService>;
    TrackModuleService() = default;
};

}  // namespace vynoa
