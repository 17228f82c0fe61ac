/*
 * Runs a search field whose text colour depends on whether it is empty. The constructor builds two
 * complete style sheets once; each textChanged signal applies one of them and then announces the
 * change, so a listener reading the text back gets the new value.
 */
#include "view/singer/SingerSearchWidget.h"

#include <QIcon>

#include "ui_SingerSearchWidget.h"
#include "view/common/StyleConstants.h"

namespace vynoa {

namespace {

const QString kBaseStyle = QStringLiteral(
    "border: 0px solid #55bef0;"
    "border-top-right-radius: 4px;"
    "border-bottom-right-radius: 4px;"
    "background-color: #101216;"
    "selection-background-color: #8dd3f5;"
    "font-size: 10px;"
    "margin: 0px 0px 0px 2px;");

}  // namespace

SingerSearchWidget::SingerSearchWidget(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::SingerSearchWidget>()),
      empty_style_(kBaseStyle + QStringLiteral("color: #9C9EA0;")),
      text_style_(kBaseStyle + QStringLiteral("color: white;")) {
    ui_->setupUi(this);
    // Named for screen readers by what it shows while empty.
    ui_->search_singer_->setAccessibleName(ui_->search_singer_->placeholderText());
    // A plain QWidget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    const QIcon icon(QStringLiteral(":/img/singer/%1").arg(QStringLiteral("search_icon")));
    ui_->search_icon_->setPixmap(icon.pixmap(ui_->search_icon_->size(), devicePixelRatioF()));
    connect(ui_->search_singer_, &QLineEdit::textChanged, this, &SingerSearchWidget::OnTextChanged);
    // Setting up an empty field sends no textChanged, so the empty style is applied by hand. This
    // also emits ChangeText, before the creator can connect to it.
    OnTextChanged(QString());
}

SingerSearchWidget::~SingerSearchWidget() = default;

QString SingerSearchWidget::GetSearchText() const {
    return ui_->search_singer_->text();
}

QLineEdit* SingerSearchWidget::LineEdit() const {
    return ui_->search_singer_;
}

void SingerSearchWidget::OnTextChanged(QString text) {
    ApplyStyleSheet(ui_->search_singer_, text.isEmpty() ? empty_style_ : text_style_);
    emit ChangeText();
}

}  // namespace vynoa
