/*
 * Builds a fixed-size question with two check boxes and wires its three buttons. The frame and
 * button row come from midi_dialog; the title strip is filled here because it also has to hold a
 * close button. The outcome is only the dialog's accepted or rejected result, as the boxes are not
 * kept in members.
 */
#include "view/midi/ImportPreDialog.h"

#include "view/midi/MidiDialogStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/DialogSetUp.h"

namespace vynoa {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 220;

const QString kTextStyle = QStringLiteral("QLabel { color: #FFFFFF; font-size: 12px; }");

}  // namespace

ImportPreDialog::ImportPreDialog(QWidget* parent) : QDialog(parent) {
    setFixedSize(kWidth, kHeight);

    // The title strip holds the close button at its left and the centred title.
    const midi_dialog::Frame frame = midi_dialog::AddTitleAndBody(this, QString());
    QLabel* title = frame.title;
    QWidget* body = frame.body;
    // The title was created with empty text, so the label serves as a plain strip whose layout
    // holds the button and the caption.
    auto* strip = new QHBoxLayout(title);
    strip->setContentsMargins(16, 0, 0, 0);
    auto* close = new QPushButton(title);
    close->setObjectName(QStringLiteral("close_bt"));
    strip->addWidget(close);
    auto* caption = new QLabel(tr("导入"), title);
    caption->setAlignment(Qt::AlignCenter);
    // The caption is a child of the title label and would inherit its QLabel background;
    // "transparent" overrides that. The right padding shifts the centred text left, against the
    // space the close button takes.
    caption->setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; font-size: 12px; background: transparent;"
                                          " padding-right: 26px; }"));
    strip->addWidget(caption, 1);

    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(40, 20, 40, 10);
    content->setSpacing(14);
    auto* text = new QLabel(tr("当前选中轨道内已有内容"), body);
    text->setStyleSheet(kTextStyle);
    content->addWidget(text);
    const QString box_style = midi_dialog::CheckBoxStyle(QStringLiteral("#dbffffff"), 17);
    for (const QString& choice : {tr("清空当前轨道并导入"), tr("新建空轨道并导入")}) {
        auto* box = new QCheckBox(choice, body);
        box->setStyleSheet(box_style);
        // The boxes do not exclude each other: both can be ticked, or neither.
        box->setAutoExclusive(false);
        content->addWidget(box);
    }
    content->addStretch(1);

    const midi_dialog::Buttons buttons =
        midi_dialog::AddButtons(content, body, tr("取消"), tr("确定"), QMargins(), 20);

    // Opens on "确定", the default.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)->Title(caption)->Close(close)->Default(buttons.post);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.post, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vynoa
