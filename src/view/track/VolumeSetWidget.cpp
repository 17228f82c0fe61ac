/*
 * Turns drags and typed numbers on a small horizontal fader into changes of a track's volume or
 * the open work's master volume, and paints the fader with its level meter. Pointer and typed
 * input share one kind of gesture: BeginEdit opens it in the host, Set writes the model and the
 * audio bridge, and EndEdit finishes it into an undo command. The widget keeps no volume of its
 * own, so the handle, the texts and the command's new value are read back from the model.
 */
#include "view/track/VolumeSetWidget.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "models/audio/AudioBridge.h"
#include "models/works/WorkServices.h"
#include "view/common/DecibelScale.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/WidgetValueIndicator.h"
#include "view/undo/EditGesture.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/MasterVolumeChangedCommand.h"
#include "view/undo/command/TrackVolumeCommand.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {

namespace {

constexpr int kHandleWidth = 12;
constexpr double kIndicatorOffset = 20.0;

// A reading as decibels for the meter: anything at or below −100 dB is
// drawn as −100 dB.
double LevelDb(float level) {
    // The test keeps log10 away from zero, where it gives minus infinity. A level of 1.0 gives 0
    // dB, 0.5 about −6 dB and 0.00001 the floor itself.
    return level > 0.00001f ? 20.0 * std::log10(static_cast<double>(level)) : -100.0;
}

constexpr int kTypedDecimals = 1;

// What screen readers say the fader is (its name is its value).
const QString kVolumeDescription = QStringLiteral("音量");

QString OneDecimal(double value) {
    return QString::number(value, 'f', kTypedDecimals);
}

// The track's volume, or the open work's master volume (0 dB without).
float VolumeOf(const std::shared_ptr<Track>& track) {
    if (track) {
        return track->GetVolume();
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->GetMaster().GetVolume() : 0.0f;
}

}  // namespace

// One gesture of a fader: the model and the engine follow Set at once; the
// release makes one TrackVolumeCommand (or MasterVolumeChangedCommand) from
// the value at the press; Restore puts that value back.
class VolumeGesture : public EditGesture {
public:
    // The parameter has been moved from by the time `pressed` is set, hence this->track. This
    // relies on `track` being declared before `pressed`, since members are initialised in
    // declaration order.
    VolumeGesture(QObject* state, std::shared_ptr<Track> track, QWidget* fader)
        : state(state), track(std::move(track)), fader(fader), pressed(VolumeOf(this->track)) {}

    void Set(float value) {
        if (track) {
            track->SetVolume(value);
            AudioBridge::GetInstance()->ModifyTrack(track);
        } else if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            work->GetMaster().SetVolume(value);
            AudioBridge::GetInstance()->ModifyMasterVolume();
        }
        // The gesture lives in the host, which need not belong to the fader, so the widget can be
        // gone while the gesture still exists; the QPointer is null then.
        if (fader) {
            fader->update();
        }
    }

    QString StepName() const override { return QString(); }
    // The fader reads the pointer on its own scale (Set).
    void MoveTo(const QPointF&, Qt::KeyboardModifiers) override {}
    // A release at the press's value changes nothing: no step.
    void AddCommands(QUndoCommand* parent) override {
        if (VolumeOf(track) == pressed) {
            return;
        }
        // The new value is read from the model, where the last Set left it. The command is a child
        // of `parent` and lends it its text, because StepName is empty.
        VNUndoCmd* command = nullptr;
        if (track) {
            auto* volume = new TrackVolumeCommand(state, track, parent);
            volume->SetOldVolume(pressed);
            volume->SetNewVolume(VolumeOf(track));
            command = volume;
        } else if (WorkServices::OpenWork()) {
            auto* volume = new MasterVolumeChangedCommand(fader.data(), parent);
            volume->SetOldVolume(pressed);
            volume->SetNewVolume(VolumeOf(track));
            command = volume;
        }
        if (command) {
            parent->setText(command->text());
        }
    }
    void Restore() override { Set(pressed); }

private:
    QObject* state;
    const std::shared_ptr<Track> track;
    QPointer<QWidget> fader;
    const float pressed;
};

VolumeSetWidget::VolumeSetWidget(QObject* state, std::shared_ptr<Track> track, QWidget* parent, GestureHost* given)
    : QWidget(parent),
      state(state),
      track(std::move(track)),
      host(given ? given : new GestureHost({}, GestureHost::Gate::kUngated, this)),
      parts(this, QRect(0, 0, 40, 12), NumberRule::Range(kMinDb, kMaxDb, kTypedDecimals),
            [this](const QString& text) { CommitTyped(text); }) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(OneDecimal(CurrentValue()));
    setAccessibleDescription(kVolumeDescription);
}

VolumeSetWidget::~VolumeSetWidget() = default;

void VolumeSetWidget::SetRms(float left, float right) {
    rmsLeft = left;
    rmsRight = right;
    update();
}

bool VolumeSetWidget::IsInert() const {
    return !track && !WorkServices::OpenWork();
}

float VolumeSetWidget::CurrentValue() const {
    return VolumeOf(track);
}

VolumeGesture* VolumeSetWidget::Running() const {
    // The host may be running another fader's gesture. IsRunningFor(this) rules that out and makes
    // the cast valid, since BeginEdit is where this fader's gestures start and it makes a
    // VolumeGesture.
    return host->IsRunningFor(this) ? static_cast<VolumeGesture*>(host->Running()) : nullptr;
}

void VolumeSetWidget::BeginEdit() {
    host->Begin([this] { return std::make_unique<VolumeGesture>(state, track, this); }, this);
}

void VolumeSetWidget::EndEdit() {
    if (Running()) {
        host->Finish();
    }
    setAccessibleName(OneDecimal(CurrentValue()));
}

int VolumeSetWidget::ToPos(double db) const {
    return DbToPos(db, ScaleLength(width()), kScaleMargin);
}

float VolumeSetWidget::FromPos(int x) const {
    return ClampDb(PosToDb(x, ScaleLength(width()), kScaleMargin));
}

void VolumeSetWidget::ShowIndicator(const QPointF& globalPos, const QString& text) {
    WidgetValueIndicator* indicator = parts.Indicator();
    indicator->SetText(text);
    indicator->MoveNear(globalPos, mapToGlobal(QPoint(0, 0)), kIndicatorOffset);
    indicator->show();
}

void VolumeSetWidget::mousePressEvent(QMouseEvent* event) {
    if (IsInert()) {
        return;
    }
    // A second button while this fader's gesture runs joins that gesture;
    // any other press (also one whose release never came) begins anew.
    if (!Running() || !(event->buttons() & ~event->button())) {
        BeginEdit();
    }
    VolumeGesture* gesture = Running();
    if (!gesture) {
        return;
    }
    const int x = static_cast<int>(event->position().x());
    // ToPos marks the handle's right edge, so the centre lies half a width to its left. With ToPos
    // 50 the centre is 44 and the grip covers 38 to 50, as painted. A press inside it leaves the
    // value alone.
    const int handle = std::max(ToPos(CurrentValue()) - kHandleWidth / 2, 3);
    if (x < handle - kHandleWidth / 2 || x > handle + kHandleWidth / 2) {
        gesture->Set(FromPos(x));
    }
    ShowIndicator(event->globalPosition(), OneDecimal(CurrentValue()));
    update();
}

void VolumeSetWidget::mouseMoveEvent(QMouseEvent* event) {
    VolumeGesture* gesture = Running();
    if (!gesture) {
        return;
    }
    const int x = static_cast<int>(event->position().x());
    gesture->Set(FromPos(x));
    // Just the text turns to −∞ at the left end; the value set is still the clamped one from
    // FromPos.
    ShowIndicator(event->globalPosition(), x < 2 ? QStringLiteral("-∞") : OneDecimal(CurrentValue()));
    update();
}

void VolumeSetWidget::mouseReleaseEvent(QMouseEvent*) {
    // Hidden before the check, because a gesture aborted during the drag leaves nothing running at
    // the release.
    parts.HideIndicator();
    if (!Running()) {
        return;
    }
    EndEdit();
    update();
}

void VolumeSetWidget::mouseDoubleClickEvent(QMouseEvent*) {
    // Not a press: the click before it already made its gesture.
    if (IsInert()) {
        return;
    }
    parts.StartTyping(CurrentValue());
}

void VolumeSetWidget::keyPressEvent(QKeyEvent* event) {
    if (IsInert() || !parts.TypeOnKey(*event, CurrentValue())) {
        QWidget::keyPressEvent(event);
    }
}

void VolumeSetWidget::CommitTyped(const QString& text) {
    parts.HideEdit();
    if (IsInert()) {
        return;
    }
    BeginEdit();
    // Typed values take the gesture's path too, so one entry gives one step, and an entry equal to
    // the current value gives none.
    if (VolumeGesture* gesture = Running()) {
        gesture->Set(ClampDb(TypedNumber(text)));
    }
    EndEdit();
    update();
}

void VolumeSetWidget::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QPainterPath background;
    // Each of the two pieces is a rounded rectangle plus a plain one that squares the corners
    // facing the gap. The odd-even rule would leave their overlap unfilled. At width 80 the pieces
    // span 0 to 66 and 68 to 80.
    background.setFillRule(Qt::WindingFill);
    background.addRoundedRect(QRectF(0, 0, 0.825 * w, h), 4, 4);
    background.addRect(QRectF(0.4125 * w, 0, 0.4125 * w, h));
    background.addRoundedRect(QRectF(0.85 * w, 0, 0.15 * w, h), 4, 4);
    background.addRect(QRectF(0.85 * w, 0, 0.075 * w, h));
    painter.fillPath(background, QColor(0x10, 0x12, 0x16));

    const std::shared_ptr<Work> work = track ? WorkServices::OpenWork() : nullptr;
    const bool silent = work && work->IsTrackSilent(track);
    if (silent) {
        painter.setBrush(QColor(0x53, 0x56, 0x59));
    } else {
        // The gradient spans the scale, not the bar, so a colour belongs to a position and a
        // louder level uncovers more of it.
        QLinearGradient meter(3, 0, w - 17, h);
        meter.setColorAt(0, QColor(0x4D, 0xBF, 0x15));
        meter.setColorAt(0.0267, QColor(0x4D, 0xBF, 0x15));
        meter.setColorAt(0.8802, QColor(0xED, 0xC6, 0x02));
        meter.setColorAt(1, QColor(0xD1, 0x3D, 0x19));
        painter.setBrush(meter);
    }
    painter.drawRect(QRect(3, h / 2 - 3, ToPos(LevelDb(rmsLeft)), 2));
    painter.drawRect(QRect(3, h / 2 + 1, ToPos(LevelDb(rmsRight)), 2));

    // A reading of exactly 1.0 does not light it. At width 80 the light spans 71 to 77, inside the
    // right-hand piece.
    if (rmsLeft > 1.0f || rmsRight > 1.0f) {
        painter.setBrush(QColor(0xD1, 0x3D, 0x19));
        painter.drawRoundedRect(QRectF(w - 9, 3, 6, 6), 1, 1);
    }

    painter.setBrush(QColor(0xBC, 0xBE, 0xBF));
    painter.drawEllipse(QRectF(std::max(ToPos(CurrentValue()) - kHandleWidth, 0), 0, kHandleWidth, h));
    KeyboardFocusStyle::DrawFocusFrame(this, &painter);
}

}  // namespace vynoa
