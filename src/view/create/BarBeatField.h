#pragma once
// The bar | beat field of the top toolbar, shown as "zzz | ss": the bar
// (from 1) in the millisecond section, the beat within it (from 0) in the
// seconds. A bar typed with fewer than three digits is that bar ("3" is
// bar 3, as "003" is), not the fraction of a second a time field makes of
// it (300 ms), whether the field takes it on Tab, Return or a focus out.
// The toolbar reads what was typed, section by section, before the field
// mends it, so that a bar or beat it cannot use is told rather than
// silently replaced. UI thread only.

#include <QTimeEdit>

namespace vynoa {

class BarBeatField : public QTimeEdit {
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;

    // The bar and the beat as typed, blanks trimmed ("" for a section left
    // empty).
    QString TypedBar() const;
    QString TypedBeat() const;

    void fixup(QString& input) const override;

private:
    // The text before and after the separator of `text`.
    static QString Part(const QString& text, bool bar);
};

}  // namespace vynoa
