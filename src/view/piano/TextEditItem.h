#pragma once
// The lyric or pronunciation text of a note item: a single line of white
// text in a box the height of the lyric editor, drawn from the item's left.

#include <QGraphicsItem>
#include <QStaticText>
#include <QString>

namespace vynoa {

class TextEditItem : public QGraphicsItem {
public:
    // Height of the lyric editor; the text box has the same.
    static constexpr int kEditorHeight = 22;

    TextEditItem(bool is_lyric, QGraphicsItem* parent);

    bool IsLyric() const { return is_lyric; }
    const QString& Text() const { return text; }
    void SetText(const QString& text);
    // Width of the text in the item's font, in pixels.
    int TextWidth() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    static const QFont& Font();

    const bool is_lyric;
    QString text;
    int text_width = 0;
    QStaticText laid_out;
};

}  // namespace vynoa
