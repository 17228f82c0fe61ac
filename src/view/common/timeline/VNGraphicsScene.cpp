#include "view/common/timeline/VNGraphicsScene.h"

#include <QGraphicsView>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TimelineGrid.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr double kGridOpacity = 0.12;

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
    const double width = duration >= 1 && scene_x_axis ? scene_x_axis->TickToSceneX(duration) : 0.0;
    setSceneRect(-scene_left_margin, 0.0, width, SceneHeight());
}

void VNGraphicsScene::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsScene::drawBackground(painter, rect);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !scene_x_axis) {
        return;
    }
    // Lines reach the bottom of the view even when the content is shorter.
    QRectF extent = sceneRect();
    double height = std::max(rect.height(), extent.height());
    if (const QList<QGraphicsView*> shown_in = views(); !shown_in.isEmpty()) {
        height = std::max(height, static_cast<double>(shown_in.first()->height()));
    }
    extent.setHeight(height);

    const std::vector<GridLine> lines =
        ListGridLines(*work, *scene_x_axis, scene_x_axis->SceneXToTick(rect.left()),
                      scene_x_axis->SceneXToTick(rect.right()), scene_x_axis->UseBeatGrid());
    QVarLengthArray<QLineF, 256> solid;
    QVarLengthArray<QLineF, 256> dashed;
    for (const GridLine& line : lines) {
        const double x = scene_x_axis->TickToSceneX(line.tick);
        (line.kind == GridLine::kUnit ? dashed : solid).append(QLineF(x, extent.top(), x, extent.bottom()));
    }

    painter->save();
    painter->setOpacity(kGridOpacity);
    QPen pen(Qt::white);
    painter->setPen(pen);
    painter->drawLines(solid.constData(), static_cast<int>(solid.size()));
    pen.setDashPattern({3.0, 6.0});
    painter->setPen(pen);
    painter->drawLines(dashed.constData(), static_cast<int>(dashed.size()));
    painter->restore();
}

}  // namespace vynoa
