#include "view/piano/TextEditItem.h"

#include <QFontMetrics>
#include <QPainter>

namespace vynoa {

namespace {
constexpr int kPadding = 4;
constexpr int kPixelSize = 12;
}  // namespace

TextEditItem::TextEditItem(bool is_lyric, QGraphicsItem* parent) : QGraphicsItem(parent), is_lyric(is_lyric) {}

void TextEditItem::SetText(const QString& value) {
    if (text == value) {
        return;
    }
    prepareGeometryChange();
    text = value;
    // Measured once per change: the scene asks every item's bounds on each
    // repaint, and a font measurement per ask would dominate it.
    text_width = QFontMetrics(Font()).horizontalAdvance(text);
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

QRectF TextEditItem::boundingRect() const {
    return QRectF(0, 0, TextWidth() + 2 * kPadding, kEditorHeight);
}

void TextEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (text.isEmpty()) {
        return;
    }
    painter->save();
    painter->setFont(Font());
    painter->setPen(is_lyric ? QColor(Qt::white) : QColor(255, 255, 255, 178));
    painter->drawText(boundingRect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

}  // namespace vynoa
