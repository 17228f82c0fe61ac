#pragma once
// Gives a toolbar or track-header button its VNToolTip: watches the button's
// mouse events and shows the tip below it while the pointer is over it.
//
//     new VNToolTiper(play_button, 0, tr("播放/暂停"), tr("空格"));
//
// The tip's title is also the button's accessible name and its key hint the
// accessible description, where the button has none of its own.
//
// The tiper is a child of the button and dies with it; it never consumes an
// event, so the button behaves as before. A click on the button hides a
// kind-1 tip until the pointer leaves; kind 0 ignores clicks. The tip window
// is made when it is first needed (a column of track heads has many
// tipers, most of them never hovered). UI thread only.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace vynoa {

class VNToolTip;

class VNToolTiper : public QObject {
    Q_OBJECT
public:
    // Is the pointer (in target coordinates) over the hot area?
    using HitTest = std::function<bool(QWidget* target, QPoint position)>;
    // The area the tip is placed against, in global coordinates.
    using AnchorRect = std::function<QRect(QWidget* target)>;

    VNToolTiper(QWidget* target, int type, const QString& title, const QString& text);
    ~VNToolTiper() override;

    // The tip, made on the first call.
    VNToolTip* Tip() const;
    QWidget* TargetWidget() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // When set, entering the target counts as a move over it.
    bool IsShowOnEnter() const { return show_on_enter_; }
    void SetShowOnEnter(bool on) { show_on_enter_ = on; }
    // Replace the default hooks: the target's whole rectangle, in both.
    void SetHitTest(HitTest hit_test) { hit_test_ = std::move(hit_test); }
    void SetAnchorRect(AnchorRect anchor_rect) { anchor_rect_ = std::move(anchor_rect); }

    // Centred horizontally on `anchor`, its top at the anchor's top + the
    // tip's height + 3: just below a button about as tall as the tip.
    static void PlaceTip(VNToolTip* tip, const QRect& anchor);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMove(QPoint position);
    void OnLeave();

    int type_;
    QString title_;
    QString text_;
    mutable VNToolTip* tip_ = nullptr;
    HitTest hit_test_;
    AnchorRect anchor_rect_;
    bool press_suppressed_ = false;
    bool enabled_ = true;
    bool show_on_enter_ = false;
};

}  // namespace vynoa
