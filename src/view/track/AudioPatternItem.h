#pragma once
// The item of an audio pattern in the track view. It has the base's look;
// the waveform comes with the item contents.

#include "view/track/BasePatternItem.h"

namespace vynoa {

class AudioPatternItem : public BasePatternItem {
public:
    AudioPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track, std::shared_ptr<Pattern> pattern,
                     QGraphicsItem* parent = nullptr);

protected:
    void PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                      QWidget* widget, bool is_mute) override;
};

}  // namespace vynoa
