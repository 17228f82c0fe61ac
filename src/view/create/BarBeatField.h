#pragma once
// The bar | beat field of the top toolbar, shown as "zzz | ss": the bar
// (from 1) in the millisecond section, the beat within it (from 0) in the
// seconds. A bar typed with fewer than three digits is that bar ("3" is
// bar 3, as "003" is), not the fraction of a second a time field makes of
// it (300 ms), whether the field takes it on Tab, Return or a focus out.
// The toolbar reads what was typed, section by section, before the field
// mends it, so that a bar or beat it cannot use is told rather than
// silently replaced.
//
// Digits start a new number in the section they are typed into, however
// the field was reached: the first digit after the field got the focus, a
// click, or a key that moved the caret replaces the section where the
// caret or the selection starts (the bar when all of the text is
// selected); the digits after it, and Backspace or Delete, edit that
// number as typed. UI thread only.

#include <QTimeEdit>

namespace vynoa {

class BarBeatField : public QTimeEdit {
    Q_OBJECT
public:
    explicit BarBeatField(QWidget* parent = nullptr);

    // The bar and the beat as typed, blanks trimmed ("" for a section left
    // empty).
    QString TypedBar() const;
    QString TypedBeat() const;

    void fixup(QString& input) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text before and after the separator of `text`.
    static QString Part(const QString& text, bool bar);
    // The section where the selection, or else the caret, starts.
    Section SectionAtCaret() const;

    // A number is being typed into the section (see above).
    bool typing_ = false;
};

}  // namespace vynoa
