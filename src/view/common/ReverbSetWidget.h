#pragma once
// The reverb level bar of a track header, in decibels from −70 to +6,
// labelled with the name of the track's reverb preset. While the track's
// reverb is off it takes no input and draws only its background and name.
// It owns no model object: each gesture (a press and its drag, or a typed
// value) opens with Pressed, drags report ValueChange (applied at once by
// the track header) and each release or typed value CommitValue (recorded
// by the header, which runs the whole as one gesture and ends the bar's
// drag with EndDrag when it aborts it).

#include <QString>
#include <QWidget>

#include "view/common/ControlValueParts.h"

namespace vynoa {


class ReverbSetWidget : public QWidget {
    Q_OBJECT
public:
    explicit ReverbSetWidget(QWidget* parent = nullptr);
    // Typing still open is dropped: its box loses the focus while this
    // control is half destroyed.
    ~ReverbSetWidget() override;

    // The preset's name and the level in dB; repaints.
    void SetReverb(const QString& name, float level);
    // The track's reverb switch; repaints.
    void SetActive(bool on);

    float Level() const { return level; }
    // Between a press and its release (or EndDrag).
    bool IsDragging() const { return dragging; }
    // The gesture was ended elsewhere (Escape, a press on another control):
    // the rest of the press moves nothing and commits nothing, and the
    // label goes. The level shown stays until the owner sets the track's.
    void EndDrag();

signals:
    // A press, or a typed value about to be reported: the reports up to the
    // next CommitValue are one gesture. Emitted before the bar reads the
    // press, so that an owner aborting a gesture whose release never came
    // puts its level back first.
    void Pressed();
    // Every movement of a drag.
    void ValueChange(float gain);
    // A release, or an accepted typed value.
    void CommitValue(float gain);
    // For the track header's own use; the bar never emits it.
    void ResumeValue();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Return or Enter: the typing box, as a double-click opens it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    float FromPos(int x) const;
    void ShowIndicator(const QPointF& globalPos, const QString& text);
    void CommitTyped(const QString& text);

    ControlValueParts parts;
    float level = 0.5f;
    bool dragging = false;
    bool active = false;
    QString name = QStringLiteral("未设置");
};

}  // namespace vynoa
