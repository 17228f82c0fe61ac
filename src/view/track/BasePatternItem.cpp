#include "view/track/BasePatternItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QUndoCommand>

#include <algorithm>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {

namespace {
constexpr double kCornerRadius = 2.0;
constexpr double kBodyTop = 4.0;
const QColor kMutedColor(0x53, 0x56, 0x59);

// `pattern` as an audio pattern, or null for a singing one.
std::shared_ptr<AudioPattern> AsAudio(const std::shared_ptr<Pattern>& pattern) {
    return pattern && pattern->GetType() == Pattern::kAudio ? std::static_pointer_cast<AudioPattern>(pattern)
                                                             : nullptr;
}
// The mute mark, drawn once from its icon and kept in Qt's pixmap cache.
QPixmap MuteMark() {
    static const QString key = QStringLiteral("vynoa_pattern_mute_mark");
    QPixmap mark;
    if (!QPixmapCache::find(key, &mark)) {
        mark = QIcon(QStringLiteral(":/img/menu/mute")).pixmap(BasePatternItem::kMarkSize, BasePatternItem::kMarkSize);
        QPixmapCache::insert(key, mark);
    }
    return mark;
}
}  // namespace

BasePatternItem::BasePatternItem(TrackState* state, std::shared_ptr<PatternTrack> track,
                                 std::shared_ptr<Pattern> pattern, QGraphicsItem* parent)
    : QGraphicsItem(parent), track_state(state), track(std::move(track)), pattern(std::move(pattern)) {
    setFlags(QGraphicsItem::ItemIsSelectable);
    setAcceptHoverEvents(true);
}

BasePatternItem::~BasePatternItem() = default;

// ---- Geometry ----

int BasePatternItem::GetRealPos() const {
    if (const auto audio = AsAudio(pattern)) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        return work ? work->TimeToTick(audio->GetStartTime()) : audio->GetRealPos();
    }
    return pattern->GetRealPos();
}

int BasePatternItem::GetPlayStart() const {
    if (const auto audio = AsAudio(pattern)) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        return work ? work->TimeToTick(audio->GetStartTime() + audio->GetPlayPosTime())
                    : audio->GetRealPos() + audio->GetPlayPos();
    }
    return pattern->GetRealPos() + pattern->GetPlayPos();
}

int BasePatternItem::GetPlayPos() const {
    if (AsAudio(pattern)) {
        return GetPlayStart() - GetRealPos();
    }
    return pattern->GetPlayPos();
}

int BasePatternItem::GetPlayDur() const {
    if (const auto audio = AsAudio(pattern)) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work) {
            return audio->GetPlayDur();
        }
        const double start = audio->GetStartTime() + audio->GetPlayPosTime();
        return work->TimeToTick(start + audio->GetPlayDurTime()) - work->TimeToTick(start);
    }
    return pattern->GetPlayDur();
}

int BasePatternItem::GetTempEnd() const {
    return GetPlayStart() + GetPlayDur();
}

int BasePatternItem::GetTrackIndex() const {
    return GetModelTrackIndex();
}

int BasePatternItem::GetModelTrackIndex() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->IndexOfTrack(track) : -1;
}

void BasePatternItem::RefreshGeometry() {
    prepareGeometryChange();
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    const TrackScaleYAxis* y_axis = track_state->GetYAxis();
    if (!x_axis || !y_axis) {
        width = 0.0;
        height = 0.0;
        update();
        return;
    }
    width = std::max(0.0, x_axis->TickToSceneX(GetPlayDur()) - x_axis->TickToSceneX(0));
    height = y_axis->TrackHeight();
    setPos(x_axis->TickToSceneX(GetPlayStart()), y_axis->IndexToY(GetTrackIndex()));
    update();
}

// ---- Shapes ----

double BasePatternItem::Width() const {
    return width;
}

double BasePatternItem::Height() const {
    return height;
}

QRectF BasePatternItem::boundingRect() const {
    if (isSelected()) {
        return QRectF(-1.0, -1.0, width + 2.0, height - 2.0);
    }
    return QRectF(0.0, 0.0, width, height - 4.0);
}

QRectF BasePatternItem::BodyRect() const {
    return QRectF(0.0, kBodyTop, width, height - 8.0);
}

QRectF BasePatternItem::NameRect() const {
    return QRectF(4.0, 8.0, width - 4.0, 12.0);
}

bool BasePatternItem::InHeadZone(double x) const {
    return std::abs(x) < kEdgeZone;
}

bool BasePatternItem::InTailZone(double x) const {
    return std::abs(x - width) < kEdgeZone;
}

// ---- Painting ----

bool BasePatternItem::IsSilent() const {
    if (pattern->IsMute()) {
        return true;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && work->IsTrackSilent(track);
}

void BasePatternItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const bool is_mute = IsSilent();
    const bool selected = isSelected();
    const QRectF body = BodyRect();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setOpacity(0.3);
    painter->setBrush(is_mute ? kMutedColor : QColor(track->GetColor()));
    painter->drawRoundedRect(body, kCornerRadius, kCornerRadius);

    painter->setPen(Qt::white);
    if (selected) {
        painter->setOpacity(1.0);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(body, kCornerRadius, kCornerRadius);
    } else {
        painter->setOpacity(0.6);
    }
    // The content is drawn with the pen and opacity of the selection state.
    PaintContent(body, painter, option, widget, is_mute);
    painter->restore();

    painter->save();
    QFont font;
    font.setPointSize(9);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setOpacity(selected ? 1.0 : 0.6);
    painter->drawText(NameRect(), Qt::AlignLeft | Qt::AlignVCenter, pattern->GetName());
    if (is_mute) {
        painter->setOpacity(0.5);
        const QRectF mark(body.center().x() - kMarkSize / 2.0, body.center().y() - kMarkSize / 2.0, kMarkSize,
                          kMarkSize);
        painter->drawPixmap(mark.toRect(), MuteMark());
    }
    painter->restore();
}

// ---- Input ----

void BasePatternItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    QGraphicsItem::hoverMoveEvent(event);
    const double x = event->pos().x();
    setCursor(InHeadZone(x) || InTailZone(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void BasePatternItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!AudioControl::GetInstance()->IsPassFinished()) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        // A right press never unselects: the menu acts on the selection.
        if (!isSelected()) {
            if (QGraphicsScene* owner = scene()) {
                owner->clearSelection();
            }
            setSelected(true);
        }
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void BasePatternItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    auto* control = AudioControl::GetInstance();
    if (!control->IsPassFinished()) {
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
    const bool left_or_right = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (left_or_right && !control->is_play()) {
        if (const ScaledXAxis* x_axis = track_state->GetXAxis()) {
            control->Seek(x_axis->SceneXToTime(event->scenePos().x()));
        }
    }
    drag_mode = Idle;
    track_state->CommitPatternItems(true);
    if (event->button() == Qt::RightButton) {
        event->accept();
        track_state->ShowPatternMenu(this);
    }
}

void BasePatternItem::CommitTempEdit(bool /*set_text*/, QUndoCommand* /*parent*/) {
    // The gestures that write an edit copy add their commands here; an item
    // without a live copy adds none.
    if (!is_temp_editing) {
        return;
    }
    is_temp_editing = false;
}

}  // namespace vynoa
