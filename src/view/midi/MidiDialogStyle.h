#pragma once
// The look the MIDI dialogs share: a 30-pixel title strip over a dark body
// with rounded corners, small white buttons at the bottom right, and
// 16-pixel check boxes with the red tick. How they stand on screen, their
// titles and keys are DialogSetUp's. UI thread only.

#include <QString>

class QBoxLayout;
class QMargins;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace vynoa::midi_dialog {

struct Frame {
    QLabel* title;
    QWidget* body;
};
// The title strip showing `title` centred (white 12-pixel text on #1C1F22,
// top corners rounded) and the body under it (#24282C, bottom corners
// rounded), both laid out in `dialog`.
Frame AddTitleAndBody(QDialog* dialog, const QString& title);

struct Buttons {
    QPushButton* cancel;
    QPushButton* post;
};
// The cancel button `cancel_bt` and the confirm button `post_bt` (60 x 22,
// white 10-pixel text on #282C30 and #FF3A3A) at the bottom right of
// `content`, in a row of those margins and spacing.
Buttons AddButtons(QBoxLayout* content, QWidget* body, const QString& cancel_text, const QString& post_text,
                   const QMargins& margins, int spacing);

// 16 x 16 indicators, the checked image, text in `text_color` `spacing`
// pixels from the box.
QString CheckBoxStyle(const QString& text_color, int spacing);

}  // namespace vynoa::midi_dialog
