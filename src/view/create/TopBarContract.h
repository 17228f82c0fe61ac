#pragma once
// What the editor's top toolbar and its presenter know of each other. The
// presenter listens to the transport and to the rendering replies and tells
// the view when to redraw its read-outs, when to start or hold the audio
// engine and when to report a rendering failure.

#include <QtPlugin>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa::TopBarContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;

    // The play position as time and as bar | beat, then key, time signature
    // and tempo in force there.
    virtual void RefreshTime() = 0;
    // The seek fields follow the play intent; loop and flag the open work.
    virtual void RefreshPlayState() = 0;
    virtual void RefreshBpm() = 0;
    virtual void RefreshBeat() = 0;
    virtual void RefreshTone() = 0;
    // A rendering pass ended: start the engine, or wait for the position.
    virtual void CheckStartPlay() = 0;
    // The position moved or a fragment was rendered: resume or hold.
    virtual void CheckCanPlay() = 0;
    // Pauses playback when it is intended; nothing otherwise.
    virtual void ForcePausePlay() = 0;
    // Runs the time-signature or key menu at the pointer; the choice comes
    // back to the presenter (SetBeat, SetTone).
    virtual void ShowBeatMenu() = 0;
    virtual void ShowToneMenu() = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace vynoa::TopBarContract

Q_DECLARE_INTERFACE(vynoa::TopBarContract::ViewInterface, "TopBarContract::ViewInterface")
