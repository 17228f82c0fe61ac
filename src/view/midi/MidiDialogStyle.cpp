/*
 * Supplies the common look of the MIDI dialogs: a title strip over a body, a right-aligned pair of
 * buttons and a check box style. A dialog calls AddTitleAndBody first, puts its own layout on the
 * returned body, and hands that layout to AddButtons once its other content is in.
 */
#include "view/midi/MidiDialogStyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vynoa::midi_dialog {
namespace {

constexpr int kTitleHeight = 30;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 22;

const QString kTitleStyle = QStringLiteral(
    "QLabel { color: #FFFFFF; font-size: 12px; background-color: #1C1F22;"
    " border-top-left-radius: 4px; border-top-right-radius: 4px; }");
// Bound to the object name, because a bare QWidget rule would also colour the widgets placed
// inside the body.
const QString kBodyStyle = QStringLiteral(
    "QWidget#midi_dialog_body { background-color: #24282C;"
    " border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }");

QString ButtonStyle(const QString& background) {
    return QStringLiteral(
               "QPushButton { color: #FFFFFF; font-size: 10px; background-color: %1; border: none;"
               " border-radius: 4px; }")
        .arg(background);
}

}  // namespace

// Installs the dialog's top-level layout, so the dialog must not have one yet. The title keeps 30
// pixels and the body takes the rest: a height of 220 leaves it 190.
Frame AddTitleAndBody(QDialog* dialog, const QString& text) {
    auto* title = new QLabel(text, dialog);
    title->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title->setFixedHeight(kTitleHeight);
    title->setStyleSheet(kTitleStyle);
    layout->addWidget(title);
    auto* body = new QWidget(dialog);
    body->setObjectName(QStringLiteral("midi_dialog_body"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(kBodyStyle);
    layout->addWidget(body, 1);
    return {title, body};
}

Buttons AddButtons(QBoxLayout* content, QWidget* body, const QString& cancel_text, const QString& post_text,
                   const QMargins& margins, int spacing) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    // The stretch comes first and pushes both buttons to the right.
    row->addStretch(1);
    const auto make = [&](const QString& text, const char* name, const char* background) {
        auto* button = new QPushButton(text, body);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setStyleSheet(ButtonStyle(QLatin1String(background)));
        row->addWidget(button);
        return button;
    };
    // Braced initialisers run left to right, and make() adds to the row as it runs, so cancel
    // stands left of post.
    Buttons buttons{make(cancel_text, "cancel_bt", "#282C30"), make(post_text, "post_bt", "#FF3A3A")};
    content->addLayout(row);
    return buttons;
}

// Each arg() fills the lowest marker left, so colour must come before spacing: ("#FFFFFF", 0)
// gives "color: #FFFFFF" and "spacing: 0px".
QString CheckBoxStyle(const QString& text_color, int spacing) {
    return QStringLiteral(
               "QCheckBox { color: %1; font-size: 12px; spacing: %2px; }"
               " QCheckBox::indicator { width: 16px; height: 16px; }"
               " QCheckBox::indicator:checked { image: url(:/img/tips/cb_checked_openmusic); }")
        .arg(text_color)
        .arg(spacing);
}

}  // namespace vynoa::midi_dialog
