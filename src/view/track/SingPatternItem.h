#pragma once
// The item of a singing pattern in the track view: inside the block, a
// miniature of its notes in the track's colour (it follows a live head cut)
// and, along the bottom, a strip of its rendering fragments: white where a
// fragment has arrived, black where it is pending (the model's window, not
// the edit copy). A double-click moves the piano roll's view to the clicked
// time and pitch; the click before it has opened the pattern there.
//
// Reads the model on every paint; keeps nothing. UI thread only.

#include "view/track/BasePatternItem.h"

namespace vynoa {

class SingPattern;

class SingPatternItem : public BasePatternItem {
public:
    // Tallest note of the preview, in pixels.
    static constexpr double kMaxCell = 5.0;
    static constexpr double kStripHeight = 4.0;

    SingPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track, std::shared_ptr<Pattern> pattern,
                    QGraphicsItem* parent = nullptr);

    std::shared_ptr<SingPattern> GetSingPattern() const;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                      QWidget* widget, bool is_mute) override;

private:
    // The notes across `exposed` (item coordinates).
    void PaintNotes(const QRectF& body, const QRectF& exposed, QPainter* painter, bool is_mute) const;
    void PaintRenderingStrip(const QRectF& body, QPainter* painter) const;
};

}  // namespace vynoa
