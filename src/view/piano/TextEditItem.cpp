#include "view/piano/TextEditItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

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

QRectF TextEditItem::boundingRect() const {
    return QRectF(0, 0, TextWidth() + 2 * kPadding, kEditorHeight);
}

void TextEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (text.isEmpty()) {
        return;
    }
    // The line is centred in the box, as a vertically centred drawText
    // puts it.
    static const double top = (kEditorHeight - QFontMetricsF(Font()).height()) / 2.0;
    painter->save();
    painter->setFont(Font());
    painter->setPen(is_lyric ? QColor(Qt::white) : QColor(255, 255, 255, 178));
    painter->drawStaticText(QPointF(kPadding, top), laid_out);
    painter->restore();
}

}  // namespace vynoa
