/*
 * Shows a singer as a list row that users can star, double-click or drag. Construction builds the
 * form and stops the controls painting by themselves; InitItem then fills them from the singer.
 * Whatever alters their look goes through RefreshLook, which marks the cached picture stale, and
 * the next paintEvent renders it again. Star changes are written to the singer before they are
 * signalled. A left press stays pending in press_pos_ until a release, another press or a long
 * enough move, which starts the drag.
 */
#include "view/singer/ItemSingerListWidget.h"

#include <QApplication>
#include <QDrag>
#include <QDateTime>
#include <QEnterEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QToolTip>

#include <utility>

#include "models/module/TrackModuleService.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerMetadata.h"
#include "ui_ItemSingerListWidget.h"
#include "view/common/AvatarIcon.h"
#include "view/singer/SingerMimeData.h"

namespace vynoa {

namespace {

// The hint sits this far above the row's top-left corner.
constexpr int kHintRise = 30;
// The drag's hot spot is this far below the pointer's top.
constexpr int kHotSpotRise = 20;

// The QToolTip part styles the hover hint, because showText is given this row as its widget.
const QString kRowStyle = QStringLiteral(
    "QWidget{background-color:#35383D;border-radius:4px;}"
    "QToolTip{background-color:rgba(28, 31, 34, 1);border:0px solid transparent;border-radius:6px;"
    "color:white;font-size:10px;width:88px;height:18px;padding:0px 2px;}");

// The picture at `path` as QIcon gives it at `size` and `ratio`, read once
// for every row showing it: kept in the process's pixmap cache under the
// file's path, size and time of writing, so a file downloaded anew is read
// anew.
QPixmap SharedAvatar(const QString& path, QSize size, qreal ratio) {
    // Time and size are part of the key, so a rewritten file misses the old entry. Size and ratio
    // are too, since a 40x40 picture at ratio 2 may hold 80x80 pixels and must not serve a screen
    // at ratio 1.
    const QFileInfo file(path);
    const QString key = QStringLiteral("singer-avatar|%1|%2|%3|%4x%5@%6")
                            .arg(path)
                            .arg(file.lastModified().toMSecsSinceEpoch())
                            .arg(file.size())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QIcon(path).pixmap(size, ratio);
        // A picture that could not be read is not kept, so the next call tries the file again.
        if (!pixmap.isNull()) {
            QPixmapCache::insert(key, pixmap);
        }
    }
    return pixmap;
}

}  // namespace

const QString ItemSingerListWidget::kHoverHint = QStringLiteral("双击或拖拽添加歌手");
const QColor ItemSingerListWidget::kAvatarBorder = QColor(188, 190, 191);
const QString ItemSingerListWidget::kDefaultStyles = QStringLiteral("流行 | 可爱");
const QString ItemSingerListWidget::kStarName = QStringLiteral("收藏");
const QSize ItemSingerListWidget::kRowSize = QSize(218, 64);

ItemSingerListWidget::ItemSingerListWidget(std::shared_ptr<AISinger> singer, QWidget* parent)
    : QWidget(parent),
      seams{[](QDrag* drag, Qt::DropActions actions) { return drag->exec(actions); }},
      ui_(std::make_unique<Ui::ItemSingerListWidget>()),
      singer_(std::move(singer)),
      press_pos_(0, 0) {
    ui_->setupUi(this);
    // The controls paint into the row's picture only (paintEvent).
    ui_->singer_item_frame_->setUpdatesEnabled(false);
    connect(ui_->star_box_, &QCheckBox::stateChanged, this, &ItemSingerListWidget::RefreshLook);
    // Focus events go to the box and not to the row, so the row has to filter them to know that
    // the focus mark changed.
    ui_->star_box_->installEventFilter(this);
}

// Defined here, where the form's type is complete, as the unique_ptr needs it to delete the form.
ItemSingerListWidget::~ItemSingerListWidget() = default;

QLabel* ItemSingerListWidget::NameLabel() const {
    return ui_->singer_name_;
}

QLabel* ItemSingerListWidget::StylesLabel() const {
    return ui_->singer_styles_;
}

QCheckBox* ItemSingerListWidget::StarBox() const {
    return ui_->star_box_;
}

AvatarIcon* ItemSingerListWidget::Avatar() const {
    return ui_->singer_image_;
}

void ItemSingerListWidget::InitItem() {
    const QString name = singer_->GetName();
    ui_->singer_name_->setText(name);
    setAccessibleName(name);
    ui_->star_box_->setAccessibleName(kStarName);
    ui_->singer_image_->SetBorderColor(kAvatarBorder);
    UpdateAvatar();
    // Set before the connection, so the initial state reports nothing.
    ui_->star_box_->setChecked(singer_->IsCollected());
    // A second InitItem would connect this again and report each star change twice.
    connect(ui_->star_box_, &QCheckBox::stateChanged, this, &ItemSingerListWidget::OnStarBoxStateChanged);
    const std::shared_ptr<SingerMetadata> metadata = singer_->GetMetadata();
    // Without metadata or tags the label keeps the text it already has.
    if (metadata && !metadata->GetTags().isEmpty()) {
        ui_->singer_styles_->setText(metadata->GetTags().join(QStringLiteral(" | ")));
    }
    setStyleSheet(kRowStyle);
    setAttribute(Qt::WA_Hover);
    RefreshLook();
}

// Also called by the dock when a singer's picture becomes ready. The explicit refresh is needed
// because the avatar's own repaint is blocked with its frame.
void ItemSingerListWidget::UpdateAvatar() {
    AvatarIcon* avatar = ui_->singer_image_;
    avatar->setPixmap(SharedAvatar(SingerCenter::GetSingerAvatarPath(*singer_), avatar->size(), devicePixelRatioF()));
    RefreshLook();
}

// Only marks and schedules, so several changes before the next paint cost one rendering.
void ItemSingerListWidget::RefreshLook() {
    look_due_ = true;
    update();
}

void ItemSingerListWidget::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Comparing device pixels catches a resize as well as a move to a screen of another ratio: 218
    // x 64 at ratio 1.5 needs 327 x 96.
    if (look_due_ || look_.size() != pixels) {
        QPixmap look(pixels);
        look.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the controls need not cover all of it.
        look.fill(Qt::transparent);
        QWidget* controls = ui_->singer_item_frame_;
        // Qt sends no paint events to widgets whose updates are disabled, so updates are on just
        // for this rendering.
        controls->setUpdatesEnabled(true);
        controls->render(&look, controls->pos(), QRegion(), QWidget::DrawChildren);
        controls->setUpdatesEnabled(false);
        look_ = look;
        look_due_ = false;
    }
    QPainter(this).drawPixmap(0, 0, look_);
}

void ItemSingerListWidget::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::EnabledChange:
            RefreshLook();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

bool ItemSingerListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->star_box_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        RefreshLook();
    }
    // The filter only watches; the star box still gets its focus event.
    return QWidget::eventFilter(watched, event);
}

// The flag is set before the signal because the dock's handler reads it back through
// SingerListItem::ShowCollected. A star changed from the list entry's check state also comes
// through here.
void ItemSingerListWidget::OnStarBoxStateChanged(int state) {
    if (state == Qt::Checked) {
        singer_->SetCollected(true);
    } else if (state == Qt::Unchecked) {
        singer_->SetCollected(false);
    }
    emit SnSingerItemCollectStateChange(singer_->GetId());
}

void ItemSingerListWidget::mousePressEvent(QMouseEvent* event) {
    // A press of another button drops a pending left press.
    press_pos_ = QPointF(0, 0);
    if (event->button() == Qt::LeftButton) {
        press_pos_ = event->position();
    }
}

void ItemSingerListWidget::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    press_pos_ = QPointF(0, 0);
}

void ItemSingerListWidget::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is on: moves without a pending press arrive too.
    if (press_pos_ == QPointF(0, 0)) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Manhattan distance: with a start distance of 10, a press at (20, 20) moved to (26, 24) gives
    // 10 and still waits, while (27, 24) gives 11 and drags.
    const qreal distance = qAbs(pos.x() - press_pos_.x()) + qAbs(pos.y() - press_pos_.y());
    if (distance <= QApplication::startDragDistance()) {
        return;
    }
    // Cleared before the drag, which blocks and may swallow the release; a later move would
    // otherwise start another one.
    press_pos_ = QPointF(0, 0);
    StartDrag(pos);
}

void ItemSingerListWidget::StartDrag(QPoint pos) {
    const AvatarIcon* avatar = ui_->singer_image_;
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels: an avatar 40 wide at ratio 1.5 becomes 60 pixels, shown as 40 once
    // the ratio is set.
    QPixmap image = avatar->pixmap().scaled(static_cast<int>(ratio * avatar->width()),
                                            static_cast<int>(ratio * avatar->height()), Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
    image.setDevicePixelRatio(ratio);
    auto* drag = new QDrag(this);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(pos.x() - avatar->width() / 2, pos.y() - kHotSpotRise));
    drag->setMimeData(MakeSingerMimeData(singer_->GetId()));
    // Set for as long as run_drag blocks: the dock's DropFarRows checks it and keeps this row,
    // which owns the drag.
    dragging_ = true;
    seams.run_drag(drag, Qt::MoveAction);
    dragging_ = false;
}

void ItemSingerListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    emit TrackModuleService::GetInstance()->SnCreateNewSingerTrackByMenu(singer_->GetId());
}

void ItemSingerListWidget::enterEvent(QEnterEvent* event) {
    Q_UNUSED(event);
    // Shown from the event loop: a row is also entered when the row that
    // was under the pointer hides (the list scrolled or filtered), and
    // showing the hint then would delete the last hint's label, a child of
    // the row that showed it, while that row may be hiding its children.
    hint_due_ = true;
    // Entering, leaving and entering again within one turn queues two calls; the first takes the
    // flag and shows the hint, the second finds it false. With the row as context, a call still
    // queued when the row is deleted is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(hint_due_, false)) {
                QToolTip::showText(mapToGlobal(QPoint(0, -kHintRise)), kHoverHint, this,
                                   QRect(0, 0, width(), height()));
            }
        },
        Qt::QueuedConnection);
}

void ItemSingerListWidget::leaveEvent(QEvent* event) {
    Q_UNUSED(event);
    hint_due_ = false;
    QToolTip::hideText();
}

}  // namespace vynoa
