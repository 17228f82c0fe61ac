#include "view/piano/TextEditItem.h"

#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PixelSpace.h"

namespace vynoa {

namespace {
constexpr int kPadding = 4;
constexpr int kPixelSize = 12;
}  // namespace

TextEditItem::TextEditItem(bool is_lyric, const PianoScaleYAxis* rows, QGraphicsItem* parent)
    : QGraphicsItem(parent), is_lyric(is_lyric), rows(rows) {}

TextEditItem::~TextEditItem() {
    EditWordManager::GetInstance()->ItemGone(this);
    SetEditor(nullptr);
}

void TextEditItem::SetEditor(QWidget* editor) {
    if (QGraphicsProxyWidget* old = std::exchange(proxy, nullptr)) {
        // A proxy deletes the widget it embeds: unset it first.
        QWidget* widget = old->widget();
        old->setWidget(nullptr);
        old->setParentItem(nullptr);
        delete old;
        if (widget) {
            widget->hide();
        }
    }
    if (editor) {
        proxy = new QGraphicsProxyWidget(this);
        proxy->setWidget(editor);
        PlaceProxy();
        // Until the proxy goes.
        QObject::connect(rows, &BaseScale::ScaleChanged, proxy, [this] { PlaceProxy(); });
    }
}

void TextEditItem::PlaceProxy() {
    // Scaled back against the view: the editor is as large as ever.
    const double py = rows->PixelsToSceneY(1.0);
    proxy->setTransform(QTransform::fromScale(1.0, py));
    proxy->setPos(0, PixelBox().top() * py);
}

void TextEditItem::SetText(const QString& value) {
    if (text == value) {
        return;
    }
    prepareGeometryChange();
    text = value;
    // Measured and laid out once per change: the scene asks every item's
    // bounds on each repaint, and a layout per paint would dominate it.
    text_width = QFontMetrics(Font()).horizontalAdvance(text);
    laid_out.setText(text);
    laid_out.prepare(QTransform(), Font());
    update();
}

const QFont& TextEditItem::Font() {
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(kPixelSize);
        return f;
    }();
    return font;
}

int TextEditItem::TextWidth() const {
    return text_width;
}

void TextEditItem::SetBoxShown(bool shown) {
    if (box_shown == shown) {
        return;
    }
    prepareGeometryChange();
    box_shown = shown;
    update();
}

QRectF TextEditItem::PixelBox() const {
    // In the lyric entry the box is at least as wide as the editor, so that
    // an empty text can still be clicked.
    const double width = TextWidth() + 2 * kPadding;
    const double top = is_lyric ? -kEditorHeight / 2.0 : -(kEditorHeight + kPronunciationRise);
    return QRectF(0, top, box_shown ? std::max(width, double(kEditorWidth)) : width, kEditorHeight);
}

QRectF TextEditItem::BoxAt(double py) const {
    const QRectF box = PixelBox();
    return QRectF(box.left(), box.top() * py, box.width(), box.height() * py);
}

QRectF TextEditItem::boundingRect() const {
    // The box's extent is farthest from the origin at one end of the key
    // heights.
    return BoxAt(rows->MostSceneYPerPixel()) | BoxAt(rows->LeastSceneYPerPixel());
}

QPainterPath TextEditItem::shape() const {
    QPainterPath path;
    path.addRect(BoxAt(rows->PixelsToSceneY(1.0)));
    return path;
}

void TextEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const PixelSpace pixels(painter, QPointF(0, 0), rows->PixelsToSceneY(1.0));
    const QRectF box = PixelBox();
    if (box_shown) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->setOpacity(is_lyric ? 1.0 : 0.12);
        painter->drawRect(box);
        painter->setOpacity(1.0);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QColor(0x55, 0xBE, 0xF0));
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (!text.isEmpty()) {
        painter->setFont(Font());
        if (box_shown) {
            painter->setPen(is_lyric ? QColor(Qt::black) : QColor(Qt::white));
        } else {
            painter->setPen(is_lyric ? QColor(Qt::white) : QColor(255, 255, 255, 178));
        }
        // The line is centred in the box, as a vertically centred drawText
        // puts it.
        static const double top = (kEditorHeight - QFontMetricsF(Font()).height()) / 2.0;
        painter->drawStaticText(QPointF(kPadding, box.top() + top), laid_out);
    }
}

}  // namespace vynoa
