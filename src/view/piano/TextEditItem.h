#pragma once
// The lyric or pronunciation text of a note item: a single line of white
// text in a box the height of the lyric editor, drawn from the item's left:
// a lyric's box centred on the item's origin, a pronunciation's 10 px above
// it. While it is edited it carries the lyric editor in a child proxy; the
// editor belongs to the lyric entry, never to the item or its proxy.
//
// The box, its text and the editor keep their pixel sizes at every key
// height (the view scales the rows, PianoScaleYAxis); the bounds hold the
// box at every key height, so that a change of it changes no bounds.

#include <QGraphicsItem>
#include <QStaticText>
#include <QString>

class QGraphicsProxyWidget;
class QWidget;

namespace vynoa {

class PianoScaleYAxis;

class TextEditItem : public QGraphicsItem {
public:
    // Height of the lyric editor; the text box has the same.
    static constexpr int kEditorHeight = 22;
    // Width of the lyric editor; a box is at least that wide.
    static constexpr int kEditorWidth = 36;

    // Above the pronunciation's anchor, in pixels.
    static constexpr int kPronunciationRise = 10;

    // `rows`: the roll's pitch axis (the key height), which outlives it.
    TextEditItem(bool is_lyric, const PianoScaleYAxis* rows, QGraphicsItem* parent);
    // Hands an embedded editor back before the item goes, whatever deletes
    // it (an undo removing the note, a pattern switch, the scene's end).
    ~TextEditItem() override;

    bool IsLyric() const { return is_lyric; }
    const QString& Text() const { return text; }
    void SetText(const QString& text);
    // Width of the text in the item's font, in pixels.
    int TextWidth() const;

    // Embeds `editor` (a widget without a parent) at the item's origin; null
    // takes the embedded one out again. The editor always survives: it is
    // taken out of its proxy before the proxy is deleted, and hidden.
    void SetEditor(QWidget* editor);
    QGraphicsProxyWidget* Proxy() const { return proxy; }
    // In the lyric entry every text shows as a box that takes clicks.
    void SetBoxShown(bool shown);
    bool IsBoxShown() const { return box_shown; }

    QRectF boundingRect() const override;
    // The box at the current key height: what a click in the lyric entry
    // hits.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    static const QFont& Font();
    // The box in pixels from the origin, and in item coordinates with `py`
    // scene units per screen pixel.
    QRectF PixelBox() const;
    QRectF BoxAt(double py) const;
    // The editor's proxy kept at its pixel size below the box's top.
    void PlaceProxy();

    const bool is_lyric;
    const PianoScaleYAxis* rows;
    QString text;
    int text_width = 0;
    QStaticText laid_out;
    QGraphicsProxyWidget* proxy = nullptr;
    bool box_shown = false;
};

}  // namespace vynoa
