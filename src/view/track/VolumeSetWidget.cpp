#include "view/track/VolumeSetWidget.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "models/audio/AudioBridge.h"
#include "models/module/UndoModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/DecibelScale.h"
#include "view/common/FocusClearLineEdit.h"
#include "view/common/WidgetValueIndicator.h"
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
    return level > 0.00001f ? 20.0 * std::log10(static_cast<double>(level)) : -100.0;
}

constexpr int kTypedDecimals = 1;

QString OneDecimal(double value) {
    return QString::number(value, 'f', kTypedDecimals);
}

}  // namespace

VolumeSetWidget::VolumeSetWidget(QObject* state, std::shared_ptr<Track> track, QWidget* parent)
    : QWidget(parent),
      state(state),
      track(std::move(track)),
      parts(this, QRect(0, 0, 40, 12), NumberRule::Range(kMinDb, kMaxDb, kTypedDecimals),
            [this](const QString& text) { CommitTyped(text); }) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(OneDecimal(CurrentValue()));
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

float VolumeSetWidget::ModelValue() const {
    if (track) {
        return track->GetVolume();
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->GetMaster().GetVolume() : 0.0f;
}

float VolumeSetWidget::CurrentValue() const {
    return editing ? liveValue : ModelValue();
}

void VolumeSetWidget::SetValue(float value) {
    if (track) {
        track->SetVolume(value);
        AudioBridge::GetInstance()->ModifyTrack(track);
    } else if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->GetMaster().SetVolume(value);
        AudioBridge::GetInstance()->ModifyMasterVolume();
    }
    liveValue = value;
}

void VolumeSetWidget::BeginEdit() {
    if (editing) {
        return;
    }
    // The gesture's old value is fixed here, once: a second button or a
    // typed value after a click must not move it.
    oldValue = ModelValue();
    editing = true;
    SetValue(oldValue);
}

void VolumeSetWidget::EndEdit() {
    if (!editing) {
        return;
    }
    editing = false;
    QUndoCommand* command = nullptr;
    if (track) {
        auto* volume = new TrackVolumeCommand(state, track);
        volume->SetOldVolume(oldValue);
        volume->SetNewVolume(ModelValue());
        command = volume;
    } else if (WorkServices::OpenWork()) {
        auto* volume = new MasterVolumeChangedCommand(this);
        volume->SetOldVolume(oldValue);
        volume->SetNewVolume(ModelValue());
        command = volume;
    }
    setAccessibleName(OneDecimal(CurrentValue()));
    if (command) {
        emit UndoModuleService::GetInstance()->PushCommand(command);
    }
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
    pressed = true;
    BeginEdit();
    const int x = static_cast<int>(event->position().x());
    const int handle = std::max(ToPos(CurrentValue()) - kHandleWidth / 2, 3);
    if (x < handle - kHandleWidth / 2 || x > handle + kHandleWidth / 2) {
        SetValue(FromPos(x));
    }
    ShowIndicator(event->globalPosition(), OneDecimal(CurrentValue()));
    update();
}

void VolumeSetWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed) {
        return;
    }
    const int x = static_cast<int>(event->position().x());
    SetValue(FromPos(x));
    ShowIndicator(event->globalPosition(), x < 2 ? QStringLiteral("-∞") : OneDecimal(CurrentValue()));
    update();
}

void VolumeSetWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!pressed) {
        return;
    }
    pressed = false;
    EndEdit();
    parts.HideIndicator();
    update();
}

void VolumeSetWidget::mouseDoubleClickEvent(QMouseEvent*) {
    // Not a press: the click before it already made its gesture.
    if (IsInert()) {
        return;
    }
    parts.Edit()->StartTyping(OneDecimal(CurrentValue()));
}

void VolumeSetWidget::CommitTyped(const QString& text) {
    parts.HideEdit();
    if (IsInert()) {
        return;
    }
    BeginEdit();
    SetValue(ClampDb(TypedNumber(text)));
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
        QLinearGradient meter(3, 0, w - 17, h);
        meter.setColorAt(0, QColor(0x4D, 0xBF, 0x15));
        meter.setColorAt(0.0267, QColor(0x4D, 0xBF, 0x15));
        meter.setColorAt(0.8802, QColor(0xED, 0xC6, 0x02));
        meter.setColorAt(1, QColor(0xD1, 0x3D, 0x19));
        painter.setBrush(meter);
    }
    painter.drawRect(QRect(3, h / 2 - 3, ToPos(LevelDb(rmsLeft)), 2));
    painter.drawRect(QRect(3, h / 2 + 1, ToPos(LevelDb(rmsRight)), 2));

    if (rmsLeft > 1.0f || rmsRight > 1.0f) {
        painter.setBrush(QColor(0xD1, 0x3D, 0x19));
        painter.drawRoundedRect(QRectF(w - 9, 3, 6, 6), 1, 1);
    }

    painter.setBrush(QColor(0xBC, 0xBE, 0xBF));
    painter.drawEllipse(QRectF(std::max(ToPos(CurrentValue()) - kHandleWidth, 0), 0, kHandleWidth, h));
}

}  // namespace vynoa
