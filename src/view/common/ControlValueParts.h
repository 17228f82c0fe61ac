#pragma once
// The two helpers of a value control that is dragged or typed into (pan
// knob, reverb bar, volume fader): the floating label that shows the value
// during a drag and the box a double-click opens for typing. Both are made
// on first use, as children of the control: a column of track heads holds
// three such controls per head, and most are never touched.
//
// The control is reached by Tab (a click leaves the focus where it was) and
// shows the keyboard's focus as the buttons do (KeyboardFocusStyle: it calls
// DrawFocusFrame at the end of its paint); Return or Enter on it opens the
// box (TypeOnKey), and Return in a box so opened gives the focus back to it.
//
// A member of its control. Its destruction, before the control's children
// go, cuts the box's commits to the control: typing still open then never
// reaches a half-destroyed control. UI thread only.

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

#include "view/common/NumberField.h"

class QKeyEvent;
class QWidget;

namespace vynoa {

class FocusClearLineEdit;
class WidgetValueIndicator;

class ControlValueParts {
public:
    // `edit_geometry` places the typing box in `control`; the box takes
    // numbers by `rule` (a NumberField: what is typed out of the rule is
    // mended, or refused, with a toast); `commit` gets the text the box
    // commits, taken, when it is another value than the one shown.
    ControlValueParts(QWidget* control, QRect edit_geometry, NumberRule rule,
                      std::function<void(const QString&)> commit);
    ~ControlValueParts();
    ControlValueParts(const ControlValueParts&) = delete;
    ControlValueParts& operator=(const ControlValueParts&) = delete;

    // Made hidden on the first call.
    WidgetValueIndicator* Indicator();
    FocusClearLineEdit* Edit();
    // Opens the typing box with `value` as the rule writes it, all
    // selected, with the focus. The box's text, taken, reaches `commit` only
    // when it differs from that: an entry whose keys were all refused, or
    // one that took the value shown, changes nothing and commits nothing
    // (the box just closes).
    void StartTyping(double value);
    // From the control's key press: Return or Enter open the box with
    // `value` (true, the key is taken); other keys are left (false).
    bool TypeOnKey(const QKeyEvent& key, double value);
    // Hide what exists; make nothing.
    void HideIndicator();
    void HideEdit();

private:
    QWidget* control;
    QRect edit_geometry;
    NumberRule rule;
    std::function<void(const QString&)> commit;
    // What the box showed when the typing began.
    QString opened;
    QPointer<WidgetValueIndicator> indicator;
    QPointer<FocusClearLineEdit> edit;
};

}  // namespace vynoa
