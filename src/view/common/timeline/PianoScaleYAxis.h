#pragma once
// The pitch axis of the piano roll. The scene's rows are fixed: a key's row
// is kUnitSize scene units high at every zoom, with pitch 128 at the top of
// the scene (y 0) and lower pitches further down. The factor is the view's
// vertical scale (the piano view shows scene y times the factor): a key is
// kUnitSize x factor pixels high on screen, between 8 and 128 pixels. A key
// height change thus moves nothing in the scene.

#include "view/common/timeline/BaseScale.h"
#include "works/bean/note/Note.h"

namespace vynoa {

class PianoScaleYAxis : public BaseScale {
    Q_OBJECT
public:
    // A row in the scene, and a key on screen at factor 1.
    static constexpr double kUnitSize = 19.0;
    static constexpr double kMinKeyHeight = 8.0;
    static constexpr double kMaxKeyHeight = 128.0;
    // The top edge of the highest pitch's row.
    static constexpr double kTopPitch = kPitchCount;

    PianoScaleYAxis(QObject* parent, double scale_factor);

    // Scene y of the lower edge of the row of `pitch` (at every factor).
    static double PitchToY(double pitch);
    // The pitch at scene y, not rounded.
    static double YToPitch(double y);
    // A key's height on screen, in pixels.
    double KeyHeight() const;
    // The scene height of `pixels` screen pixels (what has a size of its
    // own, a mark or a text, is as high at every key height), and back.
    double PixelsToSceneY(double pixels) const;
    double SceneYToPixels(double y) const;
    // The scene height of a pixel at the least key height (the most a
    // pixel size takes in the scene) and at the greatest (the least).
    double MostSceneYPerPixel() const;
    double LeastSceneYPerPixel() const;
};

}  // namespace vynoa
