/*
 * Shows one track record as a row and passes changes of its box back to that record. The record is
 * shared, so whoever else holds it sees the new flag at once.
 */
#include "view/midi/ItemImportMidi.h"

#include "models/records/SimpleMidiTrack.h"
#include "view/midi/MidiDialogStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vynoa {
namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 32;
constexpr int kCheckWidth = 24;
const QString kTextStyle = QStringLiteral("QLabel { color: #FFFFFF; font-size: 12px; }");

}  // namespace

// The parameter is moved from in the initialiser list and empty afterwards, so the body must use
// track_, which must not be null.
ItemImportMidi::ItemImportMidi(std::shared_ptr<SimpleMidiTrack> track, QWidget* parent)
    : QWidget(parent), track_(std::move(track)) {
    // A child of the list, never a window of its own: no window flags.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(40);
    const QMargins margins = layout->contentsMargins();
    // Only the right margin stays as the style gives it.
    layout->setContentsMargins(11, 0, margins.right(), 0);

    item_cb_ = new QCheckBox(this);
    item_cb_->setObjectName(QStringLiteral("item_cb"));
    item_cb_->setFixedWidth(kCheckWidth);
    item_cb_->setStyleSheet(midi_dialog::CheckBoxStyle(QStringLiteral("#FFFFFF"), 0));
    item_cb_->setChecked(true);
    // The box has no text of its own that could name it.
    item_cb_->setAccessibleName(track_->GetName());
    layout->addWidget(item_cb_, 0, Qt::AlignVCenter);

    auto* name = new QLabel(track_->GetName(), this);
    name->setObjectName(QStringLiteral("track_name_text"));
    name->setStyleSheet(kTextStyle);
    layout->addWidget(name, 1);

    auto* count = new QLabel(track_->GetNoteCount(), this);
    count->setObjectName(QStringLiteral("count_text"));
    count->setStyleSheet(kTextStyle);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(count);

    // Connected after setChecked(true), so the initial tick does not call check(); only later
    // changes reach the record.
    connect(item_cb_, &QCheckBox::stateChanged, this, &ItemImportMidi::check);
}

void ItemImportMidi::check(int state) {
    track_->SetSelected(state == Qt::Checked);
}

}  // namespace vynoa
