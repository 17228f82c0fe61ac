#include "view/track/SingPatternItem.h"

namespace vynoa {

SingPatternItem::SingPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track,
                                 std::shared_ptr<Pattern> pattern, QGraphicsItem* parent)
    : BasePatternItem(state, std::move(track), std::move(pattern), parent) {}

void SingPatternItem::PaintContent(const QRectF& /*body*/, QPainter* /*painter*/,
                                   const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/,
                                   bool /*is_mute*/) {}

}  // namespace vynoa
