#pragma once
// The search box above the works list: a dark rounded field with a magnifier
// and a line edit whose text is grey while empty and white once typed in.
// The owner re-reads `text` on each ChangeText. A subclass may restyle the
// line by overriding the three style functions.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class VynoaSearch;
}

namespace vynoa {

class VynoaSearch : public QWidget {
    Q_OBJECT
public:
    explicit VynoaSearch(QWidget* parent = nullptr);
    ~VynoaSearch() override;

    QString text() const;
    void setPlaceholderText(const QString& text);

    // The magnifier, rendered at the icon label's size.
    void LoadSearchIcon();

signals:
    // The text changed; the receiver reads `text`.
    void ChangeText();

public slots:
    // Styles the line for an empty or a filled text, then emits ChangeText.
    void OnTextChanged(const QString& text);

protected:
    // The declarations of both looks (no selector: they apply to the line).
    virtual QString BaseLineStyle() const;
    virtual QString EmptyLineStyle() const;
    virtual QString FilledLineStyle() const;

private:
    std::unique_ptr<::Ui::VynoaSearch> ui_;
};

}  // namespace vynoa
