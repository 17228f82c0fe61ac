#pragma once
// One row of the singer list dock: the singer's round avatar, name and style
// tags, and a small star box that marks the singer as a favourite. Hovering
// shows the hint "双击或拖拽添加歌手"; a double-click (any button) asks the
// track view for a new singing track sung by this singer; a left-button drag
// carries the singer's id (MakeSingerMimeData) to a track header. UI thread
// only.
//
// The row paints its controls from a picture of them, drawn anew only when
// what they show changes (name and tags, picture, star, focus, look): a list
// of many rows costs a picture each when it scrolls or filters. The controls
// themselves take the mouse and the keyboard as usual.

#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDrag;
class QLabel;

namespace vynoa {

namespace Ui {
class ItemSingerListWidget;
}

class AISinger;
class AvatarIcon;

class ItemSingerListWidget : public QWidget {
    Q_OBJECT
public:
    // The hover hint.
    static const QString kHoverHint;      // "双击或拖拽添加歌手"
    // The avatar's outline.
    static const QColor kAvatarBorder;    // #BCBEBF
    // The tags line of a singer without tags.
    static const QString kDefaultStyles;  // "流行 | 可爱"
    // The star box's accessible name.
    static const QString kStarName;  // "收藏"
    // The row's size (its form's), which the dock's list gives every entry.
    static const QSize kRowSize;  // 218 x 64

    // Stores the singer and builds the form; nothing else.
    explicit ItemSingerListWidget(std::shared_ptr<AISinger> singer, QWidget* parent = nullptr);
    ~ItemSingerListWidget() override;

    // Fills the row from its singer: name (also the row's accessible name),
    // avatar, star (set without reporting), tags, look. Called once, right
    // after construction.
    void InitItem();
    // Shows the singer's cached picture, or the catalogue's default picture.
    // Rows showing the same picture file share one scaled copy of it; a file
    // written anew is read anew.
    void UpdateAvatar();
    // Whether the row's drag is running (the row must outlive it).
    bool IsDragging() const { return dragging_; }

    const std::shared_ptr<AISinger>& GetSinger() const { return singer_; }
    QLabel* NameLabel() const;
    QLabel* StylesLabel() const;
    QCheckBox* StarBox() const;
    AvatarIcon* Avatar() const;

    // What a test replaces; the program's defaults are set at construction.
    struct Seams {
        // Runs a prepared drag with the actions it supports and returns the
        // action taken. The program's default is QDrag::exec; a test replaces
        // it to look at the drag without entering the platform's drag loop.
        std::function<Qt::DropAction(QDrag*, Qt::DropActions)> run_drag;
    };
    Seams seams;

signals:
    // The user changed the star; the singer's favourite flag is set already.
    void SnSingerItemCollectStateChange(QString singer_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The picture of the controls.
    void paintEvent(QPaintEvent* event) override;
    // A change of style, palette, font or enabled state, and the star box's
    // focus: the picture is drawn anew.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OnStarBoxStateChanged(int state);

private:
    void StartDrag(QPoint pos);
    // The controls' picture is out of date: drawn anew at the next paint.
    void RefreshLook();

    std::unique_ptr<Ui::ItemSingerListWidget> ui_;
    std::shared_ptr<AISinger> singer_;
    // Where the pending left press was; (0, 0) while none is pending.
    QPointF press_pos_;
    bool dragging_ = false;
    // Entered and not left since: the hover hint is shown at the next turn
    // of the event loop.
    bool hint_due_ = false;
    // The controls as last drawn, at the row's size and pixel ratio.
    QPixmap look_;
    bool look_due_ = true;
};

}  // namespace vynoa
