/*
 * Lets the user tick tracks and two extra options before an import. The constructor builds an
 * empty list, the option boxes and the buttons; SetMidiTracks then fills the list and lays the Tab
 * order through everything. The answer leaves by two ways: each row writes its own tick into the
 * shared track record as it changes, while ConfirmImport carries just the two options. Cancelling
 * therefore does not undo ticks already written to the records.
 */
#include "view/midi/ImportMidiDialog.h"

#include "view/common/AccessibleRows.h"
#include "view/common/DialogSetUp.h"
#include "view/midi/ItemImportMidi.h"
#include "view/midi/MidiDialogStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vynoa {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 426;
constexpr int kListWidth = 280;
constexpr int kListHeight = 168;
// The frame leaves 280 - 10 - 10 = 260 pixels for the list, the width ItemImportMidi fixes for
// itself. The height below must match that widget's height too: the item only reserves the space,
// the row widget does not adapt to it.
constexpr int kRowWidth = 266;
constexpr int kRowHeight = 32;

const QString kHintStyle = QStringLiteral("QLabel { color: #FFFFFF; font-size: 12px; }");
const QString kFrameStyle =
    QStringLiteral("QWidget#list_frame { background-color: #1C1F22; border-radius: 4px; }");
const QString kListStyle = QStringLiteral(
    "QListWidget { background: transparent; border: none; }"
    " QScrollBar:vertical { width: 4px; background: transparent; padding-top: 9px; padding-bottom: 9px; }"
    " QScrollBar::handle:vertical { background: #FFFFFF; border-radius: 2px; }"
    " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");

QLabel* HeaderLabel(const QString& text, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(kHintStyle);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

}  // namespace

ImportMidiDialog::ImportMidiDialog(QWidget* parent) : QDialog(parent) {
    setFixedSize(kWidth, kHeight);
    const midi_dialog::Frame card = midi_dialog::AddTitleAndBody(this, tr("导入midi"));
    QWidget* body = card.body;

    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(40, 30, 40, 20);
    content->setSpacing(20);

    auto* hint = new QLabel(tr("请选择需要导入的midi轨道"), body);
    hint->setObjectName(QStringLiteral("tips1_text"));
    hint->setStyleSheet(kHintStyle);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hint->setFixedHeight(20);
    content->addWidget(hint);

    auto* frame = new QWidget(body);
    frame->setObjectName(QStringLiteral("list_frame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(kFrameStyle);
    frame->setFixedSize(kListWidth, kListHeight);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(10, 6, 10, 6);
    frame_layout->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setSpacing(43);
    QLabel* select = HeaderLabel(tr("选择"), Qt::AlignLeft, frame);
    select->setFixedWidth(26);
    header->addWidget(select);
    header->addWidget(HeaderLabel(tr("轨道名称"), Qt::AlignLeft, frame), 1);
    header->addWidget(HeaderLabel(tr("音符数量"), Qt::AlignRight, frame));
    frame_layout->addLayout(header);
    list_view_ = new QListWidget(frame);
    list_view_->setObjectName(QStringLiteral("list_view"));
    list_view_->setStyleSheet(kListStyle);
    // A bar that is always there keeps the width left for the rows the same for few tracks and for
    // many.
    list_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard goes through the rows' check boxes, which show its focus
    // (the list itself, whose rows are not selectable, would show none).
    list_view_->setFocusPolicy(Qt::NoFocus);
    frame_layout->addWidget(list_view_, 1);
    content->addWidget(frame);

    const QString box_style = midi_dialog::CheckBoxStyle(QStringLiteral("#dbffffff"), 17);
    import_bpm_cb_ = new QCheckBox(tr("同步导入曲速"), body);
    import_bpm_cb_->setObjectName(QStringLiteral("import_bpm_cb"));
    import_bpm_cb_->setStyleSheet(box_style);
    // Both options start ticked, so confirming without touching them emits ConfirmImport(true,
    // true).
    import_bpm_cb_->setChecked(true);
    content->addWidget(import_bpm_cb_);
    impot_lrc_cb_ = new QCheckBox(tr("同步导入歌词信息"), body);
    impot_lrc_cb_->setObjectName(QStringLiteral("impot_lrc_cb"));
    impot_lrc_cb_->setStyleSheet(box_style);
    impot_lrc_cb_->setChecked(true);
    content->addWidget(impot_lrc_cb_);

    const midi_dialog::Buttons buttons =
        midi_dialog::AddButtons(content, body, tr("取消"), tr("确认"), QMargins(0, 19, 19, 19), 20);
    // Kept as members because SetMidiTracks needs both buttons later to end the Tab order.
    cancel_button_ = buttons.cancel;
    post_button_ = buttons.post;
    // Return imports; the dialog opens on the list's first row (below).
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)->Title(card.title)->Default(post_button_);

    connect(buttons.post, &QPushButton::clicked, this, &ImportMidiDialog::onPost);
    connect(buttons.cancel, &QPushButton::clicked, this, &ImportMidiDialog::onCancel);
    // A row that Tab reaches scrolls into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // `now` is null when the focus leaves the application, and the signal also reports widgets
        // of other windows; both are skipped here. indexAt expects viewport coordinates, hence the
        // mapping of the focused box's top left corner.
        if (now && list_view_->viewport()->isAncestorOf(now)) {
            list_view_->scrollTo(list_view_->indexAt(now->mapTo(list_view_->viewport(), QPoint(0, 0))));
        }
    });
}

// Meant to be called once: rows are appended, never cleared, and the Tab order is built from this
// call's rows alone. The records are shared with the caller, so ticks made later show up in the
// caller's list.
void ImportMidiDialog::SetMidiTracks(const QList<std::shared_ptr<SimpleMidiTrack>>& tracks) {
    QList<QWidget*> rows;
    for (const auto& track : tracks) {
        auto* item = new QListWidgetItem(list_view_);
        item->setSizeHint(QSize(kRowWidth, kRowHeight));
        // The row widget takes the clicks, not the item.
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        auto* row = new ItemImportMidi(track, list_view_);
        // The list takes ownership of the row widget and places it over the item; the item itself
        // was added to the list by its constructor.
        list_view_->setItemWidget(item, row);
        AccessibleRows::ReadAsShown(item, row);
        // The box goes into the chain, not the row, since the box is what takes the focus.
        rows.append(row->Box());
    }
    // Tab goes from the list's rows, top to bottom, on to the check boxes
    // and buttons under the list; the dialog opens on the first row.
    rows << import_bpm_cb_ << impot_lrc_cb_ << cancel_button_ << post_button_;
    // setTabOrder links two widgets at a time, so neighbours are linked pair by pair. Two tracks
    // give 2 + 4 = 6 widgets and five links.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QWidget::setTabOrder(rows.at(i - 1), rows.at(i));
    }
    // Never empty, because the four fixed widgets were appended above; without tracks the focus
    // goes to the tempo box.
    rows.first()->setFocus(Qt::OtherFocusReason);
}

void ImportMidiDialog::onPost() {
    // Emitted while the dialog is still open; a directly connected receiver reads the records
    // before accept() closes it.
    emit ConfirmImport(import_bpm_cb_->isChecked(), impot_lrc_cb_->isChecked());
    accept();
}

void ImportMidiDialog::onCancel() {
    reject();
}

}  // namespace vynoa
