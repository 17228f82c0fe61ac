#include "view/piano/TextEditItem.h"

#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "view/piano/EditWordManager.h"

namespace vynoa {

namespace {
constexpr int kPadding = 4;
constexpr int kPixelSize = 12;
}  // namespace

TextEditItem::TextEditItem(bool is_lyric, QGraphicsItem* parent) : QGraphicsItem(parent), is_lyric(is_lyric) {}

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
        proxy->setPos(0, 0);
    }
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

QRectF TextEditItem::boundingRect() const {
    // In the lyric entry the box is at least as wide as the editor, so that
    // an empty text can still be clicked.
    const double width = TextWidth() + 2 * kPadding;
    return QRectF(0, 0, box_shown ? std::max(width, double(kEditorWidth)) : width, kEditorHeight);
}

void TextEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    if (box_shown) {
        const QRectF box = boundingRect();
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
        painter->drawStaticText(QPointF(kPadding, top), laid_out);
    }
    painter->restore();
}

}  // namespace vynoa
