#include "view/common/timeline/VNGraphicsScene.h"

#include <QGraphicsView>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TimelineGrid.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr float kGridOpacity = 0.12f;
constexpr double kDashOn = 3.0;
constexpr double kDashOff = 6.0;
constexpr double kDashPeriod = kDashOn + kDashOff;  // with a pen 1 pixel wide

}  // namespace

VNGraphicsScene::VNGraphicsScene(ScaledXAxis* x_axis, QObject* parent)
    : QGraphicsScene(parent), scene_x_axis(x_axis) {
    if (x_axis) {
        connect(x_axis, &BaseScale::ScaleChanged, this, &VNGraphicsScene::SyncSceneRect);
    }
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

ScaledXAxis* VNGraphicsScene::x_axis() const {
    return scene_x_axis.data();
}

void VNGraphicsScene::SyncSceneRect() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int duration = work ? work->GetDuration() : 0;
    const double width =
        duration >= 1 && scene_x_axis ? scene_x_axis->TickToSceneX(duration) + scene_right_margin : 0.0;
    setSceneRect(-scene_left_margin, 0.0, width, SceneHeight());
}

void VNGraphicsScene::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsScene::drawBackground(painter, rect);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !scene_x_axis) {
        return;
    }
    // Scene y per pixel: a view may scale its rows (the piano roll does),
    // the dashes keep their pixel lengths.
    const double sy = std::abs(painter->worldTransform().m22());
    const double per_pixel = sy > 0.0 ? 1.0 / sy : 1.0;
    const double period = kDashPeriod * per_pixel;
    // Lines reach the bottom of the view even when the content is shorter.
    QRectF extent = sceneRect();
    double height = std::max(rect.height(), extent.height());
    if (const QList<QGraphicsView*> shown_in = views(); !shown_in.isEmpty()) {
        height = std::max(height, shown_in.first()->height() * per_pixel);
    }
    extent.setHeight(height);

    // Only the exposed rows are stroked, from a start on the dash period
    // counted from the line extent's top, so a partial repaint draws the
    // dashes exactly where a full one does.
    const double top = extent.top() + std::floor(std::max(0.0, rect.top() - extent.top()) / period) * period;
    const double bottom = std::min(extent.bottom(), rect.bottom() + per_pixel);
    if (bottom <= top) {
        return;
    }

    const std::vector<GridLine> lines =
        ListGridLines(*work, *scene_x_axis, scene_x_axis->SceneXToTick(rect.left()),
                      scene_x_axis->SceneXToTick(rect.right()), scene_x_axis->UseBeatGrid());
    QVarLengthArray<QLineF, 256> solid;
    QVarLengthArray<QLineF, 256> dashed;
    for (const GridLine& line : lines) {
        const double x = scene_x_axis->TickToSceneX(line.tick);
        (line.kind == GridLine::kUnit ? dashed : solid).append(QLineF(x, top, x, bottom));
    }

    // The opacity is in the pen's colour: the same pixels as a painter
    // opacity, without the raster engine's slow blending of every span.
    painter->save();
    QColor colour(Qt::white);
    colour.setAlphaF(kGridOpacity);
    QPen pen(colour);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawLines(solid.constData(), static_cast<int>(solid.size()));
    pen.setDashPattern({kDashOn, kDashOff});
    painter->setPen(pen);
    painter->drawLines(dashed.constData(), static_cast<int>(dashed.size()));
    painter->restore();
}

}  // namespace vynoa
