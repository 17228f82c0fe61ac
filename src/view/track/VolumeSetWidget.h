#pragma once
// The volume fader of a track header (with a track) or of the top toolbar
// (without one: the open work's master volume), in decibels from −70 to +6.
// Behind its handle it draws the stereo level meter and a clipping light.
// While the user drags, the fader writes the model and the audio bridge at
// once; each finished gesture (press to release, or one accepted typed
// value) is pushed through the undo hub as exactly one command, whose old
// value is the model's value when the gesture opened.

#include <QObject>
#include <QSize>
#include <QWidget>

#include <memory>

#include "view/common/ControlValueParts.h"

namespace vynoa {

class Track;

class VolumeSetWidget : public QWidget {
    Q_OBJECT
public:
    // `state` is the track view's state object (null for the master);
    // `track` is empty for the master fader.
    VolumeSetWidget(QObject* state, std::shared_ptr<Track> track, QWidget* parent = nullptr);
    // Typing still open is dropped: its box loses the focus while this
    // control is half destroyed.
    ~VolumeSetWidget() override;

    // The latest level readings (linear, 1.0 is full scale); repaints.
    void SetRms(float left, float right);
    float RmsLeft() const { return rmsLeft; }
    float RmsRight() const { return rmsRight; }

    // The value shown: the gesture's while one is open, else the model's
    // (0 dB for the master while no work is open).
    float CurrentValue() const;

    // The scale's track length and margin for this width.
    static double ScaleLength(int width) { return width - 17; }
    static constexpr double kScaleMargin = 3.0;

    QSize sizeHint() const override { return QSize(80, 12); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The master fader with no open work shows 0 dB and takes no input.
    bool IsInert() const;
    float ModelValue() const;
    void SetValue(float value);
    void BeginEdit();
    void EndEdit();
    void CommitTyped(const QString& text);
    int ToPos(double db) const;
    float FromPos(int x) const;
    void ShowIndicator(const QPointF& globalPos, const QString& text);

    QObject* state;
    std::shared_ptr<Track> track;
    bool editing = false;
    float liveValue = 0.0f;
    bool pressed = false;
    float oldValue = 0.0f;
    ControlValueParts parts;
    float rmsLeft = 0.0f;
    float rmsRight = 0.0f;
};

}  // namespace vynoa
