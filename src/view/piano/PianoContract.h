#pragma once
// What the piano roll's area and its presenter know of each other. The
// presenter relays the piano hub's signals to the view slots of the same
// names.

#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
class SingPattern;
class SingTrack;
class Track;
}  // namespace vynoa

namespace vynoa::PianoContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;

    // Space kept free under the piano view's own scrollbars (the parameter
    // area's height, 0 when it is closed).
    virtual void SetScrollBarBottomMargin(int margin) = 0;
    // Opens the pattern; two empty pointers close it.
    virtual void SwitchPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) = 0;
    // Re-places the notes when `pattern` is the open one.
    virtual void UpdatePattern(std::shared_ptr<SingPattern> pattern) = 0;
    // The song grew: scene width, zoom limits and scrollbars follow.
    virtual void ExpandWorksDurationWhenNeed() = 0;
    // Brings song tick `pos` and `pitch` to the middle of the viewport, as
    // far as the scroll ranges allow.
    virtual void JumpPatternViewPort(int pos, double pitch) = 0;
    virtual void TrackSoloChanged(std::shared_ptr<Track> track) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace vynoa::PianoContract

Q_DECLARE_INTERFACE(vynoa::PianoContract::ViewInterface, "PianoContract::ViewInterface")
