/*
 * Turns a timeline view's scroll and zoom into musical terms: ticks across, pitch and keys up and
 * down. The values stay fractional, so PianoPlaceMiss can compare places to about a pixel.
 */
#include "view/support/ViewPlace.h"

#include <algorithm>
#include <cmath>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa::test {

double TicksPerPixel(const VNGraphicsWidget* view) {
    const ScaledXAxis* axis = view->GetScaledXAxis();
    // Unit size times scale is pixels per tick, so this is its inverse: 0.1 at scale 2 is 0.2
    // pixels per tick, or 5 ticks per pixel.
    return 1.0 / (axis->unit_size() * axis->scale_factor());
}

double LeftEdgeTick(const VNGraphicsWidget* view) {
    return view->ViewXToSceneX(0.0) * TicksPerPixel(view);
}

double CentrePitch(const PianoWidget* view) {
    return view->GetYAxis()->YToPitch(view->ViewYToSceneY(view->viewport()->height() / 2.0));
}

QString PianoPlaceMiss(const PianoWidget* view, double left_tick, double centre_pitch) {
    const double left = LeftEdgeTick(view);
    const double centre = CentrePitch(view);
    // Across, one pixel plus one tick is allowed. Up and down it is one pixel as a share of a key,
    // 0.05 for keys 20 pixels high, with a little added for rounding.
    if (std::abs(left - left_tick) <= TicksPerPixel(view) + 1.0 &&
        std::abs(centre - centre_pitch) <= 1.0 / view->GetYAxis()->KeyHeight() + 1e-6) {
        return QString();
    }
    return QStringLiteral("left tick %1, centre pitch %2").arg(left).arg(centre);
}

QList<int> KeysOfNotesInView(const PianoWidget* view, const SingPattern& pattern) {
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QList<int> keys;
    for (const std::shared_ptr<Note>& note : pattern.GetNotes()) {
        const SingNoteItem* item = view->GetState()->NoteItem(note);
        // Notes without an item or partly outside are left out; notes on the same key each add it.
        if (item && shown.contains(item->mapRectToScene(item->BodyRect()))) {
            keys.append(note->GetKey());
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace vynoa::test
