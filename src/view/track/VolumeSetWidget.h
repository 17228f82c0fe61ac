#pragma once
// The volume fader of a track header (with a track) or of the top toolbar
// (without one: the open work's master volume), in decibels from −70 to +6.
// Behind its handle it draws the stereo level meter and a clipping light.
// Each gesture (press to release, or one accepted typed value) runs through
// an ungated GestureHost: while the user drags, the fader writes the model
// and the audio bridge at once; the release makes exactly one step with one
// command (also when the value is unchanged), whose old value is the
// model's value when the gesture opened; Escape puts that value back.

#include <QObject>
#include <QSize>
#include <QWidget>

#include <memory>

#include "view/common/ControlValueParts.h"

namespace vynoa {

class GestureHost;
class Track;
class VolumeGesture;

class VolumeSetWidget : public QWidget {
    Q_OBJECT
public:
    // `state` is the track view's state object (null for the master);
    // `track` is empty for the master fader. The gestures run through
    // `host` (a track head's: the heads' ungated host), or without one
    // through an ungated host of the fader's own pushing to the undo hub.
    VolumeSetWidget(QObject* state, std::shared_ptr<Track> track, QWidget* parent = nullptr,
                    GestureHost* host = nullptr);
    // Typing still open is dropped: its box loses the focus while this
    // control is half destroyed.
    ~VolumeSetWidget() override;

    // The latest level readings (linear, 1.0 is full scale); repaints.
    void SetRms(float left, float right);
    float RmsLeft() const { return rmsLeft; }
    float RmsRight() const { return rmsRight; }

    // The value shown: the model's, which a gesture writes as it goes (0 dB
    // for the master while no work is open).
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
    // Return or Enter: the typing box, as a double-click opens it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The master fader with no open work shows 0 dB and takes no input.
    bool IsInert() const;
    // Begins this fader's gesture (a running one of the host is aborted).
    void BeginEdit();
    // The running gesture of this fader, null when none.
    VolumeGesture* Running() const;
    void EndEdit();
    void CommitTyped(const QString& text);
    int ToPos(double db) const;
    float FromPos(int x) const;
    void ShowIndicator(const QPointF& globalPos, const QString& text);

    QObject* state;
    std::shared_ptr<Track> track;
    GestureHost* host;
    ControlValueParts parts;
    float rmsLeft = 0.0f;
    float rmsRight = 0.0f;
};

}  // namespace vynoa
