#pragma once
// Look shared by the common widgets: style sheets that several classes apply
// and the names of the reverb presets. Built before main runs, never changed.

#include <QColor>
#include <QString>
#include <QStringList>

#include "common/Constants.h"

class QWidget;

namespace vynoa {

// The keyboard's focus: a frame of kKeyboardFocusWidth px in the blue of the
// highlighted menu entries, clear on the dark ground and beside the red
// buttons and every track colour. Buttons draw it round themselves
// (KeyboardFocusStyle), the timeline views round their viewport.
inline constexpr QColor kKeyboardFocusColour(0x4D, 0xAD, 0xDA);
inline constexpr int kKeyboardFocusWidth = 2;

// The in-place rename edit: borderless, transparent, red selection.
extern const QString kRenameEditStyle;

// The four looks of VNMenu (see VNMenu's kinds).
extern const QString kMenuStyleDefault;    // context menus: 13 px, red band, 90 px items
extern const QString kMenuStyleCheckable;  // track header column: 10 px, thin border, check image
extern const QString kMenuStyleWide;       // works list: 10 px, wide padding, blue band
extern const QString kMenuStyleCompact;    // parameter toolbars: as checkable, narrower items

// Thin vertical scroll bars of the dark lists (chat, home works lists):
// 6 px on #101216, a 12 % white handle (16 % hovered).
extern const QString kVerticalScrollBarStyle;
// The home works lists: borderless, #101216, rounded, no focus outline, a
// selected row keeps a transparent background.
extern const QString kDarkListStyle;

// The home works panel's switch buttons (radio buttons without indicator):
// the chosen one light on #282C30, the other dim on a transparent ground.
extern const QString kSwitchButtonChosenStyle;
extern const QString kSwitchButtonOtherStyle;

// Preset id = index; the one list of the core library under the widgets' name.
inline const QStringList& kReverbPresetNames = REVERB_PRESET_NAMES;

// The setting menus' style: dark, white items with 10 px left padding, a
// band of `band_color` under the hovered item and an 18 px check image.
// `item_height` (0: natural) and `selected_right_padding` (0: none) serve
// the single-choice drop-down.
QString SettingMenuStyle(int font_px, const QString& band_color, int item_height = 0,
                         int selected_right_padding = 0);

// Gives `widget` the sheet `style` unless it already has it: every sheet set,
// even an equal one, restyles the widget and all its children.
void ApplyStyleSheet(QWidget* widget, const QString& style);

}  // namespace vynoa
