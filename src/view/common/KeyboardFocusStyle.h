#pragma once
// The program's style: the platform's own (Fusion on a bare desktop) with
// one change, how buttons show the keyboard's focus.
//
// A button of any kind (push, tool, check box, radio) or a tab bar shows
// its focus as a frame in kKeyboardFocusColour (StyleConstants.h),
// kKeyboardFocusWidth px wide (1 px on a button under 16 px, the title
// bars' close buttons): round the whole of a push or tool button, round the
// label, indicator or tab that a check box, a radio button or a tab bar
// marks as its focus. It shows when the keyboard gave the focus (Tab,
// Backtab, a mnemonic), and when a window opened with the focus on it (or
// the program moved the focus there) while the keyboard is in use: a key
// was pressed after the last mouse press (also one a shortcut took, as
// Return on a button that opens a dialog), so the notice that Return on
// "开始创作" opens shows where its focus is, and one that a click opened
// does not until a key is pressed. A button that a click gave the focus, or
// that was clicked while it had it, shows nothing until the keyboard moves
// the focus again; nor does Qt's own focus box (on a styled button a
// translucent box over its contents, in the middle of a padded button) or
// the platform style's focus outline ever show on these widgets. A popup,
// the menu bar or another window that only borrows the focus gives back
// what was shown.
//
// Style sheets keep working: a widget with a sheet is drawn by Qt's
// style-sheet style, which draws the focus through this one. Nothing else
// about any widget changes.
//
// Install makes it the application's style and lets it watch the focus and
// the keys and mouse presses of the whole application; start-up calls it
// before any widget exists, and the view tests' base does the same. UI
// thread only.

#include <QProxyStyle>

namespace vynoa {

class KeyboardFocusStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Makes a KeyboardFocusStyle over the application's current style the
    // application's style; nothing when it is already.
    static void Install();
    // The keyboard counts as not in use, as at start (for the view tests'
    // reset of process state); nothing when the style is not installed.
    static void ForgetKeyboardUse();
    // A widget that acts as a button without being one (a label a press
    // acts on): Tab reaches it, a click gives it no focus, and while it has
    // the focus its style sheet frames it in the focus colour. `look` is its
    // own style sheet's rules; the frame's room is kept clear when it does
    // not show, so that nothing moves. The widget has an object name.
    static void MakeFramedTabStop(QWidget* widget, const QString& look);
    // The focus `widget` has (or is given next, by the program or as its
    // window opens) shows as the keyboard's, whichever input was used last:
    // a window the program opens by itself shows where Return acts. A click
    // or the keyboard moving the focus again decides anew.
    static void ShowFocusAsKeyboards(QWidget* widget);
    // Whether `widget` has the focus and shows it as the keyboard's (the
    // frame above): the focus that Tab gave, not a click's. Without this
    // style installed, whether it has the focus.
    static bool ShowsKeyboardFocus(const QWidget* widget);
    // A control that paints itself (a fader, a knob) takes the buttons'
    // frame: marked once, it draws its focus with DrawFocusFrame at the end
    // of its paint event, and the frame shows by the same rule as a
    // button's.
    static void TakeFocusFrame(QWidget* control);
    static void DrawFocusFrame(QWidget* control, QPainter* painter);
    // A read-out that opens a menu (a label or a read-only field: the time
    // signature, the key, the grid) is reached by Tab only (a click opens
    // its menu and leaves the focus where it was) and shows the focus as a
    // frame of the buttons' colour drawn by its style sheet, one that takes
    // no room from its text: TakeReadOutFocus sets the focus policy and
    // appends ReadOutFocusSheet to the sheet (a widget that sets its sheet
    // anew appends the rules itself).
    static void TakeReadOutFocus(QWidget* read_out);
    static QString ReadOutFocusSheet(const QWidget* read_out);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

protected:
    // On the application: where each button's focus came from, and whether
    // the keyboard or the mouse was used last.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardFocusStyle(QStyle* base);

    // `widget` (one that shows the frame) draws its focus now.
    bool ShowsFocus(const QWidget* widget) const;
    // The widget has the focus in `option` but shows nothing of it.
    bool HidesFocus(const QStyleOption* option, const QWidget* widget) const;
    // The focus widget is drawn again when this changes what it shows.
    void SetKeyboardInUse(bool in_use);

    bool keyboard_in_use_ = false;
};

}  // namespace vynoa
