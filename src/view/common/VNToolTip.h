#pragma once
// The program's own tool tip window: a frameless peach label that names an
// action and, in a lighter second label, its shortcut. A kAtOnce tip shows
// at once in dark text; a kDelayed one (any other value) fades in after a
// delay in violet and grey. It hides itself 10 s after it was last shown,
// or when clicked. VNToolTiper decides when it shows. UI thread only.

#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace vynoa {

class VNToolTip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ GetOpacity WRITE SetOpacity NOTIFY opacityChanged)
public:
    // The kinds of tip; any value but kAtOnce behaves as kDelayed.
    enum Kind : int { kAtOnce = 0, kDelayed = 1 };

    VNToolTip(int type, const QString& title, const QString& text, QWidget* parent = nullptr);

    void SetType(int type);
    int GetType() const { return type_; }
    void SetTitle(const QString& title);
    // The second label shows only when `text` is not empty.
    void SetText(const QString& text);

    qreal GetOpacity() const { return opacity_; }
    void SetOpacity(qreal value);

    // Shows the tip if it is hidden (fading in, for kDelayed) and (re)starts
    // the hide timer.
    void ShowTip();
    // Hides the tip at once and ends a fade.
    void HideTip();

    // How long a tip stays after ShowTip (10 s). Tests shorten it.
    void SetHideTime(int msec);

signals:
    void opacityChanged(qreal opacity);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int type_ = 0;
    QLabel* title_label_;
    QLabel* text_label_;
    QTimer* hide_timer_;
    qreal opacity_ = 1.0;
    QGraphicsOpacityEffect* opacity_effect_;
    QPropertyAnimation* fade_animation_;
};

}  // namespace vynoa
