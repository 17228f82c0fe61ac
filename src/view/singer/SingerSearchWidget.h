#pragma once
// The singer list dock's search box: a search icon and a line edit whose
// text is grey while empty and white otherwise. Every text change emits
// ChangeText; the dock then reads the whole text. UI thread only.

#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace vynoa {

namespace Ui {
class SingerSearchWidget;
}

class SingerSearchWidget : public QWidget {
    Q_OBJECT
public:
    explicit SingerSearchWidget(QWidget* parent = nullptr);
    ~SingerSearchWidget() override;

    // The line edit's text as typed (not trimmed).
    QString GetSearchText() const;
    QLineEdit* LineEdit() const;

signals:
    // The search text changed.
    void ChangeText();

public slots:
    // Applies the empty or the text style, then emits ChangeText.
    void OnTextChanged(QString text);

private:
    std::unique_ptr<Ui::SingerSearchWidget> ui_;
    QString empty_style_;
    QString text_style_;
};

}  // namespace vynoa
