/*
 * Wraps the search line of a form and styles it by whether it holds text. Each text change goes
 * through OnTextChanged, which picks the style and then emits ChangeText. The signal carries no
 * text, so a listener reads it through text().
 */
#include "view/common/VynoaSearch.h"

#include "ui_VynoaSearch.h"
#include "view/common/ImageUtils.h"
#include "view/common/StyleConstants.h"

namespace vynoa {

VynoaSearch::VynoaSearch(QWidget* parent) : QWidget(parent), ui_(std::make_unique<::Ui::VynoaSearch>()) {
    ui_->setupUi(this);
    ui_->search_line_->setAccessibleName(ui_->search_line_->placeholderText());
    LoadSearchIcon();
    connect(ui_->search_line_, &QLineEdit::textChanged, this, &VynoaSearch::OnTextChanged);
    // Styles the line as empty from the start, before any textChanged arrives; no outside listener
    // can be connected to ChangeText yet.
    OnTextChanged(QString());
}

VynoaSearch::~VynoaSearch() = default;

QString VynoaSearch::text() const {
    return ui_->search_line_->text();
}

void VynoaSearch::setPlaceholderText(const QString& text) {
    ui_->search_line_->setPlaceholderText(text);
    // Overwrites the name taken from the form, so it keeps matching the visible hint.
    ui_->search_line_->setAccessibleName(text);
}

void VynoaSearch::LoadSearchIcon() {
    ui_->search_icon_->setPixmap(ImageUtils::GetSvgPixmap(
        QStringLiteral(":/img/singer/%1").arg(QLatin1String("search_icon")), ui_->search_icon_->size(),
        devicePixelRatioF()));
}

void VynoaSearch::OnTextChanged(const QString& text) {
    // Only the change between empty and filled restyles the line.
    ApplyStyleSheet(ui_->search_line_, text.isEmpty() ? EmptyLineStyle() : FilledLineStyle());
    emit ChangeText();
}

// Bare declarations without a selector, the last one closed by a semicolon, so the callers can
// append the text colour as one more.
QString VynoaSearch::BaseLineStyle() const {
    return QStringLiteral(
        "border: 0px solid #55bef0;\n"
        "border-bottom-right-radius: 4px;\n"
        "border-top-right-radius: 4px;\n"
        "background-color: #24282C;\n"
        "selection-background-color: #8dd3f5;\n"
        "font-size: 10px;\n"
        "margin: 0px 0px 0px 2px;\n"
        "padding: 0px 6px 0px 0px;\n");
}

QString VynoaSearch::EmptyLineStyle() const {
    return BaseLineStyle() + QStringLiteral("color: #9C9EA0;");
}

QString VynoaSearch::FilledLineStyle() const {
    return BaseLineStyle() + QStringLiteral("color: white;");
}

}  // namespace vynoa
