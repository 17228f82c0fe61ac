#include "view/common/timeline/DragGesture.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPointer>

#include <utility>

#include "models/audio/AudioControl.h"

namespace vynoa {

namespace {

DragGesture* active = nullptr;

// Watches the keyboard while a gesture is classified: Escape aborts it,
// wherever the focus is. Also aborts it when a rendering pass is about to
// read the model. Made once, on the first classified gesture.
class AbortWatch : public QObject {
public:
    explicit AbortWatch(AudioControl* control) : QObject(control) {
        connect(control, &AudioControl::PassAboutToStart, this, [] { DragGesture::AbortActive(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            DragGesture::AbortActive()) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Lives with the transport it listens to; made again if that goes.
AbortWatch* Watch() {
    static QPointer<AbortWatch> watch;
    if (!watch) {
        watch = new AbortWatch(AudioControl::GetInstance());
    }
    return watch;
}

}  // namespace

DragGesture::DragGesture(QGraphicsItem* item, Target* target, double share)
    : item(item), target(target), share(share) {}

DragGesture::~DragGesture() {
    if (active == this) {
        SetActive(false);
    }
}

void DragGesture::SetActive(bool on) {
    if (on) {
        active = this;
        if (qApp) {
            qApp->installEventFilter(Watch());
        }
    } else if (active == this) {
        active = nullptr;
        if (qApp) {
            qApp->removeEventFilter(Watch());
        }
    }
}

void DragGesture::Arm(const QPointF& scene_pos) {
    SetActive(false);
    mode = kArmed;
    press_pos = scene_pos;
}

bool DragGesture::Move(QGraphicsSceneMouseEvent* event) {
    const QGraphicsScene* scene = item->scene();
    if (mode == kArmed && scene && !scene->selectedItems().isEmpty()) {
        const bool past = (event->scenePos() - press_pos).manhattanLength() > QApplication::startDragDistance() * share;
        mode = target->ClassifyDrag(event, past);
        if (mode > kArmed) {
            SetActive(true);
        }
    }
    if (mode > kArmed) {
        target->DragBy(mode, event);
    }
    return mode != kIdle;
}

int DragGesture::Release() {
    const int ended = std::exchange(mode, kIdle);
    SetActive(false);
    if (ended > kArmed) {
        target->CommitDrag(ended);
    }
    return ended;
}

bool DragGesture::Abort() {
    const int ended = std::exchange(mode, kIdle);
    SetActive(false);
    if (ended > kArmed) {
        target->DropDrag();
        return true;
    }
    return false;
}

bool DragGesture::AbortActive() {
    return active && active->Abort();
}

}  // namespace vynoa
