/*
 * Builds a small colour picker: two grids of radio-button swatches from the palette's two lists,
 * and a button for more. FillGrid gives each button its list index as group id, and the click
 * handlers turn that id back into a colour string for changeColor. Ids and lists must therefore
 * stay in the same order.
 */
#include "view/common/CustomColorActionWidget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "ui_CustomColorActionWidget.h"
#include "works/bean/track/TrackColorPalette.h"

namespace vynoa {

namespace {

constexpr int kSwatchesPerRow = 4;

// A 13-pixel indicator filled with the colour: a half-transparent white ring
// on hover, a white ring when checked.
QString SwatchStyle(const QString& c) {
    // The colour goes into the style sheet unchanged, so it must be text a style sheet accepts as
    // a colour. It is written once per state, since each state rule sets its own background.
    return QStringLiteral("QRadioButton {\n    background-color: #00000000;\n}") +
           QStringLiteral("QRadioButton::indicator {\n    width: 13px;\n    height: 13px;\n}") +
           QStringLiteral("\nQRadioButton::indicator::unchecked {\n    background-color:") + c +
           QStringLiteral(";\n") + QStringLiteral("}") +
           QStringLiteral("\nQRadioButton::indicator::unchecked::hover {\n    background-color:") + c +
           QStringLiteral(";\n") + QStringLiteral("border: 1px solid #80ffffff;\n") + QStringLiteral("}") +
           QStringLiteral("\nQRadioButton::indicator::checked {\n    background-color:") + c +
           QStringLiteral(";\n") + QStringLiteral("border: 1px solid white;\n") + QStringLiteral("}");
}

}  // namespace

CustomColorActionWidget::CustomColorActionWidget(const QString& currentColor, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<::Ui::CustomColorActionWidget>()),
      scheme_group1_(new QButtonGroup(this)),
      scheme_group2_(new QButtonGroup(this)) {
    ui_->setupUi(this);
    setFixedSize(120, 190);
    // Closing also deletes the widget, so a pointer held to it is no longer valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    const TrackColorPalette* palette = TrackColorPalette::Instance();
    const QList<QString> first = palette->GetColors(false);
    const QList<QString> second = palette->GetColors(true);
    FillGrid(ui_->color_grid_layout1_, scheme_group1_, first, currentColor);
    FillGrid(ui_->color_grid_layout2_, scheme_group2_, second, currentColor);

    // The list is captured by value, so it lives as long as the connection. idClicked comes from
    // clicks alone: the swatch checked in FillGrid emits nothing.
    connect(scheme_group1_, &QButtonGroup::idClicked, this, [this, first](int id) { emit changeColor(first.at(id)); });
    connect(scheme_group2_, &QButtonGroup::idClicked, this,
            [this, second](int id) { emit changeColor(second.at(id)); });
    connect(ui_->more_bt_, &QPushButton::clicked, this, &CustomColorActionWidget::clickMore);
}

CustomColorActionWidget::~CustomColorActionWidget() = default;

void CustomColorActionWidget::FillGrid(QGridLayout* grid, QButtonGroup* group, const QList<QString>& colors,
                                       const QString& currentColor) {
    grid->setHorizontalSpacing(13);
    grid->setVerticalSpacing(10);
    group->setExclusive(true);
    for (int i = 0; i < colors.size(); ++i) {
        const QString& color = colors.at(i);
        auto* button = new QRadioButton(this);
        button->setMaximumSize(15, 15);
        button->setAccessibleName(color);
        // Index 5 goes to row 1, column 1.
        grid->addWidget(button, i / kSwatchesPerRow, i % kSwatchesPerRow);
        group->addButton(button, i);
        button->setStyleSheet(SwatchStyle(color));
        // An exact string match: a different letter case leaves the swatch unchecked. Checking
        // comes after addButton, so the group's exclusivity applies, and of two equal colours the
        // later stays checked.
        if (color == currentColor) {
            button->setChecked(true);
        }
    }
}

}  // namespace vynoa
