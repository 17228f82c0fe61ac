#include "view/piano/PianoScene.h"

#include <QPainter>

#include "models/works/WorkServices.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoState.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {
constexpr int kKeyCount = 128;
constexpr int kHighestShadedFrom = 96;  // keys 96 and above are shaded
constexpr int kLowestUnshaded = 24;     // keys 23 and below are shaded

bool IsBlackKey(int key) {
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}
}  // namespace

PianoScene::PianoScene(PianoState* state, QObject* parent)
    : VNGraphicsScene(state->GetXAxis(), parent), state(state), y_axis(state->GetYAxis()) {
    state->SetScene(this);
    connect(y_axis, &BaseScale::ScaleChanged, this, &VNGraphicsScene::SyncSceneRect);
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, this, [this] { update(); });
    SyncSceneRect();
}

PianoScene::~PianoScene() = default;

double PianoScene::SceneHeight() {
    return kKeyCount * y_axis->KeyHeight();
}

void PianoScene::drawBackground(QPainter* painter, const QRectF& rect) {
    const double kh = y_axis->KeyHeight();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, QColor(0x1C, 0x1F, 0x22));
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x16, 0x18, 0x1A));
    painter->setOpacity(0.5);
    for (int key = 0; key < kKeyCount; ++key) {
        const double bottom = y_axis->PitchToY(key);
        if (IsBlackKey(key) && bottom >= rect.top() && bottom - kh <= rect.bottom()) {
            painter->drawRect(QRectF(rect.left(), bottom - kh, rect.width(), kh));
        }
    }
    painter->setBrush(Qt::black);
    painter->setOpacity(0.36);
    const QRectF scene = sceneRect();
    for (int key = 0; key < kKeyCount; key += 12) {
        painter->drawRect(QRectF(scene.left(), y_axis->PitchToY(key) - 0.5, scene.width(), 1));
        painter->drawRect(QRectF(scene.left(), y_axis->PitchToY(key + 5) - 0.5, scene.width(), 1));
    }
    painter->setOpacity(1.0);
    DrawOtherPatterns(painter, rect);
    painter->restore();
    VNGraphicsScene::drawBackground(painter, rect);
}

void PianoScene::DrawOtherPatterns(QPainter* painter, const QRectF& rect) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    ScaledXAxis* x = x_axis();
    if (!work || !x) {
        return;
    }
    const int first_tick = x->SceneXToTick(rect.left());
    const int last_tick = x->SceneXToTick(rect.right());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setOpacity(0.38);
    for (const std::shared_ptr<Track>& track : work->GetTracks()) {
        const auto sing_track = std::dynamic_pointer_cast<SingTrack>(track);
        if (!sing_track) {
            continue;
        }
        painter->setBrush(QColor(sing_track->GetColor()));
        for (const std::shared_ptr<Pattern>& item : sing_track->GetPatterns()) {
            const auto sing = std::dynamic_pointer_cast<SingPattern>(item);
            if (!sing || sing == state->GetPattern()) {
                continue;
            }
            const int pos = sing->GetRealPos();
            for (const std::shared_ptr<Note>& note : sing->GetNotes()) {
                const int start = pos + note->GetStart();
                const int end = start + note->GetWidth();
                if (end < first_tick || start > last_tick) {
                    continue;
                }
                painter->drawRect(QRectF(x->TickToSceneX(start), y_axis->PitchToY(note->GetKey() + 0.5) - 1.5,
                                         x->TickToSceneX(note->GetWidth()), 3));
            }
        }
    }
}

void PianoScene::drawForeground(QPainter* painter, const QRectF& rect) {
    VNGraphicsScene::drawForeground(painter, rect);
    const QRectF scene = sceneRect();
    const double top96 = y_axis->PitchToY(kHighestShadedFrom);
    const double bottom24 = y_axis->PitchToY(kLowestUnshaded);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->setOpacity(0.24);
    painter->drawRect(QRectF(rect.left(), scene.top(), rect.width(), top96 - scene.top()));
    painter->drawRect(QRectF(rect.left(), bottom24, rect.width(), scene.bottom() - bottom24));
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    ScaledXAxis* x = x_axis();
    if (pattern && x) {
        const double band_top = top96;
        const double band_height = bottom24 - top96;
        const int pos = pattern->GetRealPos();
        const double h = x->TickToSceneX(pos);
        const double l = x->TickToSceneX(pos + pattern->GetRealDur());
        const double u = x->TickToSceneX(pos + pattern->GetPlayPos());
        const double w = x->TickToSceneX(pos + pattern->GetPlayPos() + pattern->GetPlayDur());
        if (h > rect.left()) {
            painter->drawRect(QRectF(rect.left(), band_top, h - rect.left(), band_height));
        }
        if (l < rect.right()) {
            painter->drawRect(QRectF(l, band_top, rect.right() - l, band_height));
        }
        painter->setOpacity(0.12);
        if (u > rect.left() && u > h) {
            painter->drawRect(QRectF(h, band_top, u - h, band_height));
        }
        if (w < rect.right() && w < l) {
            painter->drawRect(QRectF(w, band_top, l - w, band_height));
        }
        painter->setOpacity(0.4);
        const std::shared_ptr<SingTrack>& track = state->GetTrack();
        painter->setBrush(QColor(track ? track->GetColor() : QStringLiteral("#FFFFFF")));
        painter->drawRect(QRectF(u - 0.5, band_top, 1, band_height));
        painter->drawRect(QRectF(w - 0.5, band_top, 1, band_height));
    } else if (!pattern) {
        painter->setOpacity(0.3);
        painter->drawRect(rect);
    }
    painter->restore();
}

}  // namespace vynoa
