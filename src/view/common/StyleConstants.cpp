/*
 * Writes out the style sheet texts that widgets share and fills the variable ones from templates.
 * Two file-local helpers each build a pair of constants that differ in a few values. They run
 * during static initialisation, so a static initialiser in another source file can't count on
 * these strings being ready. SettingMenuStyle instead builds its text on every call, and
 * ApplyStyleSheet puts a finished text on a widget. Rules for a state such as selected give what
 * changes; the rest carries over from the plain rule.
 */
#include "view/common/StyleConstants.h"

#include <QWidget>

namespace vynoa {

const QString kRenameEditStyle = QStringLiteral(
    "QLineEdit {"
    " border: 0px solid black; border-radius: 0px; padding: 0px 0px;"
    " background-color: transparent; color: #EAEAEA; font-size: 10px;"
    " selection-background-color: #FF3A3A; selection-color: #FFFFFF; }");

// The zero-height line buttons remove the arrows at both ends, and the transparent page areas let
// the bar's own ground show beside the handle. The 3 px radius is half the 6 px width, which gives
// the handle round ends; its minimum height keeps it large enough to grab in a long list.
const QString kVerticalScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical { width: 6px; background: #101216; margin: 0px; border: none; }"
    " QScrollBar::handle:vertical { background: rgba(255,255,255,12%); min-height: 20px; border-radius: 3px; }"
    " QScrollBar::handle:vertical:hover { background: rgba(255,255,255,16%); }"
    " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
    " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");

const QString kDarkListStyle = QStringLiteral(
    "QListWidget { border: none; background: #101216; border-radius: 10px; outline: 0px; }"
    " QListWidget::item:selected { background: transparent; }");

namespace {

// Colours go into the sheet as text, so any form Qt's style sheets accept will do, including
// #AARRGGBB with the alpha first.
QString SwitchButtonStyle(const char* text_colour, const char* background) {
    return QStringLiteral("QRadioButton { color: %1; font-size: 12px; padding: 2px 8px 2px 8px; border-radius: 4px;"
                          " background-color: %2; }"
                          " QRadioButton::indicator { width: 0px; height: 0px; border: none; image: none;"
                          " background: transparent; }")
        .arg(QLatin1String(text_colour), QLatin1String(background));
}

}  // namespace

// The alpha bytes set how bright the white text is: db is 219 of 255, about 86 %, and 5C below is
// 92 of 255, about 36 %.
const QString kSwitchButtonChosenStyle = SwitchButtonStyle("#dbffffff", "#282C30");
const QString kSwitchButtonOtherStyle = SwitchButtonStyle("#5Cffffff", "#00000000");

// A selected item gives up its 4 px side margins so the band reaches both edges, and its padding
// grows by the same 4 px so the text stays put: 4 + 10 on the left becomes 0 + 14, and 4 + 6 on
// the right becomes 0 + 10. The arrow and the check image shift by 4 px for the same reason.
// Change margins and paddings together.
const QString kMenuStyleDefault = QStringLiteral(
    "QMenu { background-color:#24282C; border:none; border-radius: 4px; font-size: 13px; }\n"
    "QMenu::item { background-color: transparent; color: white; margin-left: 4px; margin-right: 4px;"
    " padding: 8px 6px 8px 10px; width: 90px; }\n"
    "QMenu::item:disabled { color: grey; }\n"
    "QMenu::item:selected { background-color:#FF3A3A; margin-left: 0px; margin-right: 0px;"
    " padding: 8px 10px 8px 14px; border-radius: 0px; }\n"
    "QMenu::item:selected:disabled { background-color: transparent; }\n"
    "QMenu::separator { background-color: #191919; height: 1px; margin-left: 4px; margin-right: 4px; }\n"
    "QMenu::right-arrow { image: url(:/res/mainRes/menu_right_arrow); margin-right: 14px;"
    " image-position: center; }\n"
    "QMenu::right-arrow:selected { margin-right: 18px; }\n"
    "QMenu::indicator:checked { image: url(:/res/mainRes/menu_check_indicator); margin-left: 8px; }\n"
    "QMenu::indicator:checked:selected { margin-left: 12px; }\n"
    "QMenu::item:checked { padding-left: 4px; }\n");

namespace {

// The checkable and compact looks differ only in the item padding and width.
QString CheckableMenuStyle(const char* item_padding, int item_width) {
    // %1 stands in both the plain and the selected rule, and one arg call replaces both, so the
    // text keeps its left inset when the band appears.
    return QStringLiteral(
               "QMenu { background-color: #24282C; padding: 4px 0px 4px 0px;"
               " border: 1px solid rgba(255, 255, 255, 0.12); border-radius: 4px; font-size: 10px; }\n"
               "QMenu::separator { background-color: #191919; height: 1px; margin-left: 4px;"
               " margin-right: 4px; }\n"
               "QMenu::item { background-color: transparent; color: white; margin-left: 0px;"
               " margin-right: 18px; padding: %1; width: %2px; border: 1px solid transparent; }\n"
               "QMenu::item:disabled { color: grey; }\n"
               "QMenu::item:selected { background-color: #FF3A3A; margin-left: 0px; margin-right: 0px;"
               " padding: %1; border-radius: 4px; }\n"
               "QMenu::item:selected:disabled { background-color: transparent; }\n"
               "QMenu::icon:checked { background: transparent; position: absolute; }\n"
               "QMenu::indicator { width: 18px; height: 18px; background-color: transparent;"
               " margin-left: 2px; }\n"
               "QMenu::indicator:unchecked { image: none; }\n"
               "QMenu::indicator:checked { image: url(:/img/singer/item_checked); }\n")
        .arg(QLatin1String(item_padding))
        .arg(item_width);
}

}  // namespace

// Padding reads top, right, bottom, left: 17 + 1 px sideways here, 13 + 13 px in the compact look.
const QString kMenuStyleCheckable = CheckableMenuStyle("4px 17px 4px 1px", 40);
const QString kMenuStyleCompact = CheckableMenuStyle("4px 13px 4px 13px", 36);

// The selected rule repeats the plain item's padding, so change both or the text jumps under the
// pointer. The band's #4DADDA is the value of kKeyboardFocusColour written out again.
const QString kMenuStyleWide = QStringLiteral(
    "QMenu { background-color: #24282C; padding: 4px 0px 4px 0px;"
    " border: 1px solid rgba(255, 255, 255, 0.12); border-radius: 4px; font-size: 10px; }\n"
    "QMenu::separator { background-color: 1px solid rgba(255, 255, 255, 0.36); height: 1px;"
    " margin-left: 4px; margin-right: 4px; }\n"
    "QMenu::item { background-color: transparent; color: white; margin-left: 0px; margin-right: 0px;"
    " padding: 5px 56px 5px 14px; width: 30px; height: 12px; border: 1px solid transparent; }\n"
    "QMenu::item:disabled { color: grey; }\n"
    "QMenu::item:selected { background-color: #4DADDA; margin-left: 0px; margin-right: 0px;"
    " padding: 5px 56px 5px 14px; border-radius: 4px; }\n"
    "QMenu::item:selected:disabled { background-color: transparent; }\n");

QString SettingMenuStyle(int font_px, const QString& band_color, int item_height, int selected_right_padding) {
    // Zero or less yields an empty fragment, so the sheet has no height rule at all; 24 yields "
    // height: 24px;".
    const QString height = item_height > 0 ? QStringLiteral(" height: %1px;").arg(item_height) : QString();
    const QString right =
        selected_right_padding > 0 ? QStringLiteral(" padding-right: %1px;").arg(selected_right_padding) : QString();
    // The first arg call uses up %1; the second fills %2, %3 and %4 in one pass, in the order of
    // its arguments. The extra right padding lands in the selected rule only, after the plain
    // rule's 0 px.
    return QStringLiteral(
               "QMenu { background-color: #24282C; border: none; border-radius: 4px; font-size: %1px; }\n"
               "QMenu::item { background-color: transparent; color: white; padding: 6px 0px 6px 10px;%3 }\n"
               "QMenu::item:selected { background-color: %2; border-radius: 0px;%4 }\n"
               "QMenu::indicator { width: 18px; height: 18px; left: 6px; background-color: transparent; }\n"
               "QMenu::indicator:unchecked { image: none; }\n"
               "QMenu::indicator:checked { image: url(:/img/singer/item_checked); }\n")
        .arg(font_px)
        .arg(band_color, height, right);
}

// Compares the exact text of the widget's own sheet, not what it inherits from a parent, so a
// difference in spacing alone still sets it again. `widget` must not be null.
void ApplyStyleSheet(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style) {
        widget->setStyleSheet(style);
    }
}

}  // namespace vynoa
