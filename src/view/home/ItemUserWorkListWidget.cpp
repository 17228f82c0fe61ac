/*
 * Shows one recent work as a row and runs its in-place rename. The labels are filled from the
 * shared record, while the edit box lies over the name label and is opened by StartRename.
 * Whichever way the edit ends, by finishing or by being hidden, control comes to
 * SlOnEditingFinished, and editing_ lets one outcome through per StartRename. The row only reports
 * the typed text: it changes neither the record nor its own label until its owner calls
 * SetWorkName.
 */
#include "view/home/ItemUserWorkListWidget.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include "common/FileUtils.h"
#include "models/records/UserWorkInfo.h"
#include "view/common/RenameLineEdit.h"
#include "view/home/WorkListForm.h"
#include "view/home/WorkRowStyle.h"
#include "view/home/WorkTextFormat.h"

namespace vynoa {

namespace {

// The layout must already be set on its widget, since the label takes its parent from there. The
// spacer goes in before the label and may grow, so it takes up the width the fixed labels leave.
QLabel* AddLabel(QHBoxLayout* layout, int width, int spacer_before) {
    layout->addSpacerItem(new QSpacerItem(spacer_before, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* label = new QLabel(layout->parentWidget());
    label->setFixedWidth(width);
    label->setStyleSheet(kWorkRowLabelStyle);
    layout->addWidget(label);
    return label;
}

}  // namespace

ItemUserWorkListWidget::ItemUserWorkListWidget(std::shared_ptr<UserWorkInfo> work, QWidget* parent)
    : QWidget(parent), work_(std::move(work)) {
    setFixedSize(kWorkListRowSize);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setStyleSheet(QStringLiteral("background-color:transparent;"));
    outer->addWidget(body);
    auto* row = new QHBoxLayout(body);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    item_proj_cb_ = new QCheckBox(body);
    item_proj_cb_->setObjectName(QStringLiteral("item_proj_cb_"));
    item_proj_cb_->setStyleSheet(kWorkRowCheckBoxStyle);
    row->addWidget(item_proj_cb_);
    item_proj_name_lb_ = AddLabel(row, 110, 47);
    item_proj_singers_lb_ = AddLabel(row, 120, 49);
    item_proj_dur_lb_ = AddLabel(row, 35, 47);
    item_proj_lst_mdf_time_lb_ = AddLabel(row, 72, 48);

    rename_edit_ = new RenameLineEdit(this);

    SetWorkName(work_->GetPath());
    ShowRecord();

    // The edit lies over the name label; lay the row out first so the label
    // has its final size.
    layout()->activate();
    // The edit is in no layout, so its place and size are set by hand here and do not follow the
    // label later. Its height is at least 30: a label 20 high still gets an edit of 30.
    rename_edit_->move(59, 5);
    rename_edit_->setFixedSize(item_proj_name_lb_->width(), qMax(item_proj_name_lb_->height(), 30));
    rename_edit_->FinishRename();

    rename_edit_->installEventFilter(this);
    connect(rename_edit_, &RenameLineEdit::editingFinished, this, &ItemUserWorkListWidget::SlOnEditingFinished);
    // Qt emits clicked for a user's click but not for setChecked, which is why SetChecked can be
    // used by the list without a signal coming back.
    connect(item_proj_cb_, &QCheckBox::clicked, this, &ItemUserWorkListWidget::SlOnCheckStateChanged);
}

int ItemUserWorkListWidget::GetWorkId() const {
    return work_->GetId();
}

QString ItemUserWorkListWidget::GetWorkPath() const {
    return work_->GetPath();
}

bool ItemUserWorkListWidget::IsChecked() const {
    return item_proj_cb_->isChecked();
}

void ItemUserWorkListWidget::SetChecked(bool checked) {
    item_proj_cb_->setChecked(checked);
}

// editing_ is set before the edit opens, so any finish or hide from here on counts as this
// rename's outcome. The edit is raised because it shares its place with the name label.
void ItemUserWorkListWidget::StartRename() {
    editing_ = true;
    rename_edit_->StartRename(item_proj_name_lb_->text());
    rename_edit_->raise();
}

// Changes the label and the check box's spoken name together, and leaves the record alone. The
// spoken text of the whole row is not touched here; it comes from AccessibleText.
void ItemUserWorkListWidget::SetWorkName(const QString& path) {
    const QString name = FileUtils::GetFileBaseName(path);
    item_proj_name_lb_->setText(name);
    // The row's box has no text: screen readers go by its name.
    item_proj_cb_->setAccessibleName(QStringLiteral("选择 ") + name);
}

// Leaves the name out: that is set by SetWorkName alone.
void ItemUserWorkListWidget::ShowRecord() {
    SetDuration(work_->GetDuration());
    SetSingers(work_->GetSingers());
    SetModifyTimeText(FormatModifyTime(work_->GetModifyTime()));
}

// The name comes from a path of its own, so the caller can announce a name that differs from the
// record's current path.
QString ItemUserWorkListWidget::AccessibleText(const UserWorkInfo& work, const QString& name_path) {
    return RowAccessibleText(FileUtils::GetFileBaseName(name_path),
                             {{kSingersTitle, FormatSingerNames(work.GetSingers())},
                              {kDurationTitle, FormatDuration(work.GetDuration())},
                              {kModifyTimeTitle, FormatModifyTime(work.GetModifyTime())}});
}

void ItemUserWorkListWidget::SetDuration(int seconds) {
    item_proj_dur_lb_->setText(FormatDuration(seconds));
}

void ItemUserWorkListWidget::SetSingers(const QStringList& singers) {
    item_proj_singers_lb_->setText(FormatSingerNames(singers));
}

void ItemUserWorkListWidget::SetModifyTimeText(const QString& text) {
    item_proj_lst_mdf_time_lb_->setText(text);
}

QString ItemUserWorkListWidget::WorkNameText() const {
    return item_proj_name_lb_->text();
}

QString ItemUserWorkListWidget::SingersText() const {
    return item_proj_singers_lb_->text();
}

QString ItemUserWorkListWidget::DurationText() const {
    return item_proj_dur_lb_->text();
}

QString ItemUserWorkListWidget::ModifyTimeText() const {
    return item_proj_lst_mdf_time_lb_->text();
}

bool ItemUserWorkListWidget::eventFilter(QObject* watched, QEvent* event) {
    // Escape hides the edit, and a hidden edit need not lose the focus in a
    // way that finishes it: report the unchanged name then, so the list
    // does not wait for an outcome forever.
    if (watched == rename_edit_ && event->type() == QEvent::Hide && editing_) {
        // editing_ also keeps a hide outside a rename, such as the list going off screen, from
        // being reported as one.
        SlOnEditingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

void ItemUserWorkListWidget::SlOnEditingFinished() {
    if (!editing_) {
        return;  // a stray finish after the outcome was reported
    }
    // Cleared before the edit is closed: a finish or hide event raised by the calls below then
    // returns at the guard above, and the signal goes out once.
    editing_ = false;
    // When a Hide event led here, Qt already counts the edit as not visible, so it is not closed a
    // second time.
    if (rename_edit_->isVisible()) {
        rename_edit_->lower();
        rename_edit_->FinishRename();
    }
    emit SnOnRenameEditFinished(work_->GetId(), rename_edit_->ResultText());
}

void ItemUserWorkListWidget::SlOnCheckStateChanged(bool /*checked*/) {
    emit SnOnItemChecked();
}

}  // namespace vynoa
