/*
 * Lays out the export choices, turns user input into calls on the presenter, and writes back into
 * the widgets what the presenter reports. Choices travel as positions: a slot hands over the index
 * of a radio button or menu entry, and ShowSetting uses the stored index to pick the text or
 * button again, so buttons, menus and the AppConfigCenter tables have to keep the same order.
 * Construction runs in a fixed sequence: widgets, progress window, presenter with its data, then
 * signal connections. Both ways of ending, FinishExport and CloseDialog, deal with the progress
 * window before the dialog itself closes.
 */
#include "view/export/ExportAudioSettingDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "models/audio/AudioControl.h"
#include "models/export/AppConfigCenter.h"
#include "models/export/ExportAudioSetting.h"
#include "view/common/FileDialogFolders.h"
#include "view/common/MenuCommon.h"
#include "view/common/StyleConstants.h"
#include "view/common/DialogSetUp.h"
#include "view/export/ExportAudioPresenter.h"
#include "view/export/ExportAudioProgressDialog.h"

namespace vynoa {

namespace {

const QString kCaptionStyle = QStringLiteral("font-size:12px;\ncolor:#CCFFFFFF;");
const QString kRadioStyle = QStringLiteral(
    "QRadioButton{font-size:12px;color:white;spacing:16px;}"
    "QRadioButton::indicator{width:16px;height:16px;}"
    "QRadioButton::indicator:checked{image:url(:img/tips/radio_check1);}"
    "QRadioButton::indicator:unchecked{image:url(:img/tips/radio_uncheck1);}");

// Each option is a map whose first key is the text to show. List order is kept, so position i here
// is the index stored in the setting and the row shown in the menu.
QStringList Texts(const AppConfigCenter::OptionList& options) {
    QStringList texts;
    for (const auto& option : options) {
        texts.append(option.firstKey());
    }
    return texts;
}

// The format table nests one level deeper than the sample rates: a format's first key is its name,
// its first value the list of bit options that go with it. Only the names are taken here.
QStringList FormatNames() {
    QStringList names;
    for (const auto& format : AppConfigCenter::FormatTable()) {
        names.append(format.firstKey());
    }
    return names;
}

// The position of the chosen entry in the menu's exclusive group.
int ActionIndex(QAction* action) {
    QActionGroup* group = action ? action->actionGroup() : nullptr;
    // An action that is null or belongs to no group gives -1, which cannot be confused with the
    // first entry, 0.
    return group ? static_cast<int>(group->actions().indexOf(action)) : -1;
}

// Looks the button up by position, because the groups assign no ids of their own. An index outside
// the group yields null and leaves the current choice alone. Checking one button is enough: the
// exclusive group unchecks the other.
void CheckButton(QButtonGroup* group, int index) {
    if (QAbstractButton* button = group->buttons().value(index)) {
        button->setChecked(true);
    }
}

}  // namespace

ExportAudioSettingDialog* ExportAudioSettingDialog::Open(QWidget* parent) {
    // Rendering is interrupted before the dialog exists, so it is already asked to stop when the
    // presenter loads its data.
    AudioControl::GetInstance()->InterruptRendering();
    auto* dialog = new ExportAudioSettingDialog(parent);
    // QDialog::open() returns at once, so the caller gets the dialog while it is still showing;
    // the outcome arrives later through the dialog's signals.
    dialog->open();
    return dialog;
}

// The default value of Functions::choose_folder, used as long as no other function has been
// installed in its place.
QString ExportAudioSettingDialog::Functions::ProgramChooseFolder(const QString& shown_folder) {
    return FileDialogFolders::ChooseExportFolder(shown_folder);
}

ExportAudioSettingDialog::ExportAudioSettingDialog(QWidget* parent) : QDialog(parent) {
    // The widgets have to exist before the presenter does, since ShowSetting writes to them
    // without null checks.
    InitView();
    progress_ = new ExportAudioProgressDialog(this);
    // The lambda reads presenter_ when the signal arrives, not now, so it may be connected before
    // the presenter is created on the next line.
    connect(progress_, &ExportAudioProgressDialog::SnCancel, this, [this] { presenter_->CancelExport(); });
    presenter_ = new ExportAudioPresenter(this, this);
    presenter_->InitData();
    // Connected only after InitData, so filling the form with the initial choices does not come
    // back through the slots as if the user had made them.
    InitConnect();
    presenter_->InitSn();
}

ExportAudioSettingDialog::~ExportAudioSettingDialog() {
    // The presenter stops an attempt still running before the widgets go.
    delete presenter_;
    // Cleared so that nothing running during the rest of the teardown can reach the deleted
    // presenter through Presenter().
    presenter_ = nullptr;
    // Null after FinishExport, which hands the window on to live a little longer; only a window
    // still held here is closed.
    if (progress_) {
        progress_->reject();
    }
}

void ExportAudioSettingDialog::InitView() {
    setObjectName(QStringLiteral("ExportAudioSettingDialog"));
    setFixedSize(360, 450);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QLabel(QStringLiteral("导出设置"), this);
    header->setFixedHeight(30);
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(
        QStringLiteral("font-size:12px;\ncolor:white;\nbackground-color:#1C1F22;\nborder-top-left-radius:4px;\n"
                       "border-top-right-radius:4px;"));
    outer->addWidget(header);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body_widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background and rounded corners to this widget; a rule without a
    // selector would also apply to its children.
    body->setStyleSheet(QStringLiteral("#body_widget{background-color:#24282C;\nborder:none;\n"
                                       "border-bottom-left-radius:4px;\nborder-bottom-right-radius:4px;}"));
    outer->addWidget(body);
    auto* rows = new QVBoxLayout(body);
    // The side margins leave 360 - 40 - 40 = 280 px for a row. AddRow takes 60 px for the caption
    // and 10 px for the gap, so 210 px remain for the input.
    rows->setContentsMargins(40, 30, 40, 10);
    rows->setSpacing(20);

    // File name.
    QWidget* name_row = AddRow(rows, QStringLiteral("文件名称"));
    name_edit_ = new QLineEdit(name_row);
    name_edit_->setObjectName(QStringLiteral("file_name_edit"));
    name_edit_->setStyleSheet(QStringLiteral(
        "color:#CCFFFFFF;\nfont-size:10px;\nbackground-color:#1C1F22;\nborder-radius:4px;\npadding-left:4px;"));
    name_edit_->setAccessibleName(QStringLiteral("文件名称"));
    name_row->layout()->addWidget(name_edit_);

    // Folder.
    QWidget* folder_row = AddRow(rows, QStringLiteral("存储位置"));
    auto* folder_box = new QWidget(folder_row);
    folder_box->setObjectName(QStringLiteral("widget_9"));
    folder_box->setAttribute(Qt::WA_StyledBackground);
    folder_box->setStyleSheet(QStringLiteral("#widget_9{background-color:#1C1F22;border-radius:4px;}"));
    auto* folder_layout = new QHBoxLayout(folder_box);
    folder_layout->setContentsMargins(4, 3, 4, 3);
    folder_layout->setSpacing(7);
    path_label_ = new QLabel(folder_box);
    path_label_->setObjectName(QStringLiteral("file_path_label"));
    path_label_->setStyleSheet(QStringLiteral("color:#ccffffff;\nfont-size:10px;"));
    folder_button_ = new QPushButton(folder_box);
    folder_button_->setObjectName(QStringLiteral("file_save_bt"));
    folder_button_->setFixedSize(14, 14);
    folder_button_->setStyleSheet(QStringLiteral("border:none;"));
    folder_button_->setAccessibleName(QStringLiteral("选择导出目录"));
    QPixmap folder_icon = QPixmap(QStringLiteral(":/img/tips/open_file"))
                              .scaled(QSize(14, 14) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
    // The icon is scaled in device pixels and then marked with the same ratio. At a ratio of 2 it
    // is scaled to fit 28x28 pixels and still drawn within 14x14, so it stays sharp; without this
    // line the pixmap would count as twice as large.
    folder_icon.setDevicePixelRatio(devicePixelRatioF());
    folder_button_->setIcon(QIcon(folder_icon));
    folder_button_->setIconSize(QSize(14, 14));
    // The stretch gives the path all the width the fixed 14 px button does not need.
    folder_layout->addWidget(path_label_, 1);
    folder_layout->addWidget(folder_button_);
    folder_row->layout()->addWidget(folder_box);

    // The first button stands for the value 0 and the second for 1, here and in the two rows
    // below. Swapping the buttons would swap the meaning of the stored values.
    range_group_ = AddChoiceRow(rows, QStringLiteral("导出范围"), "cb1_buttonGroup", "cb1_1_bt", QStringLiteral("全部"),
                                "cb1_2_bt", QStringLiteral("选中区域"));
    tracks_group_ = AddChoiceRow(rows, QStringLiteral("导出轨道"), "cb2_buttonGroup", "cb2_1_bt",
                                 QStringLiteral("合并"), "cb2_2_bt", QStringLiteral("分轨"));
    // Position 0 is 单声道 and 1 is 立体声. GetIsSingleTrack() and SetIsSingleTrack() carry this
    // position, so a value of 1 means stereo.
    channels_group_ = AddChoiceRow(rows, QStringLiteral("声道"), "cb3_buttonGroup", "cb3_1_bt",
                                   QStringLiteral("单声道"), "cb3_2_bt", QStringLiteral("立体声"));

    format_field_ = AddMenuField(rows, QStringLiteral("格式"), 1, &format_label_);
    bit_field_ = AddMenuField(rows, QStringLiteral("比特率"), 2, &bit_label_);
    sample_field_ = AddMenuField(rows, QStringLiteral("采样率"), 3, &sample_label_);
    // Takes up the spare height of the fixed 450 px window, which keeps the buttons at the bottom.
    rows->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_button_ = new QPushButton(QStringLiteral("取消"), body);
    cancel_button_->setObjectName(QStringLiteral("cancel_bt"));
    cancel_button_->setFixedSize(60, 22);
    cancel_button_->setStyleSheet(
        QStringLiteral("color:white;\nfont-size:10px;\nborder-radius:4px;\nbackground-color:#282C30;"));
    post_button_ = new QPushButton(QStringLiteral("确认"), body);
    post_button_->setObjectName(QStringLiteral("post_bt"));
    post_button_->setFixedSize(60, 22);
    post_button_->setStyleSheet(
        QStringLiteral("color:white;\nfont-size:10px;\nborder-radius:4px;\nbackground-color:#FF3A3A;"));
    buttons->addWidget(cancel_button_);
    buttons->addWidget(post_button_);
    rows->addLayout(buttons);
    // Opens in the name field, its text selected. Return where the focus
    // takes none of its own (the name field, a choice) exports, as "确认"
    // does; a focused button takes its own Return.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(header)
        ->Default(post_button_)
        ->FirstFocus(name_edit_);
}

// Returns a row that already holds its caption; callers append their input to the row's layout.
// That layout must remain a QHBoxLayout, because AddChoiceRow and AddMenuField cast to it to use
// addStretch.
QWidget* ExportAudioSettingDialog::AddRow(QLayout* body, const QString& caption) {
    auto* row = new QWidget(body->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* label = new QLabel(caption, row);
    label->setFixedWidth(60);
    label->setStyleSheet(kCaptionStyle);
    layout->addWidget(label);
    body->addWidget(row);
    return row;
}

QButtonGroup* ExportAudioSettingDialog::AddChoiceRow(QLayout* body, const QString& caption, const char* group_name,
                                                     const char* first_name, const QString& first,
                                                     const char* second_name, const QString& second) {
    QWidget* row = AddRow(body, caption);
    auto* group = new QButtonGroup(this);
    group->setObjectName(QString::fromLatin1(group_name));
    group->setExclusive(true);
    const std::pair<const char*, QString> buttons[] = {{first_name, first}, {second_name, second}};
    for (const auto& [name, text] : buttons) {
        auto* button = new QRadioButton(text, row);
        button->setObjectName(QString::fromLatin1(name));
        button->setStyleSheet(kRadioStyle);
        // Added without an id, so a button is known by its place in group->buttons(), which
        // follows the order of this loop.
        group->addButton(button);
        static_cast<QHBoxLayout*>(row->layout())->addWidget(button);
    }
    // One button is checked from the start, so checkedButton() is not null when the slots ask for
    // it. An exclusive group does not let the user uncheck it again, only move to the other one.
    group->buttons().first()->setChecked(true);
    static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    return group;
}

// Imitates a combo box with a plain widget holding a text and an arrow. The widget has no
// behaviour of its own: the dialog's event filter handles its mouse and keys, and ShowSetting
// fills the label returned through text_label.
QWidget* ExportAudioSettingDialog::AddMenuField(QLayout* body, const QString& caption, int index,
                                                QLabel** text_label) {
    QWidget* row = AddRow(body, caption);
    auto* field = new QWidget(row);
    // The index makes the name unique, and the style sheet below selects by it: index 1 gives
    // cbox1_parent_layout. Name and selector have to change together.
    field->setObjectName(QStringLiteral("cbox%1_parent_layout").arg(index));
    field->setFixedSize(126, 20);
    field->setAttribute(Qt::WA_StyledBackground);
    // Tab reaches the field (a click opens its menu and gives no focus); the
    // keyboard's focus shows as the buttons show it.
    field->setStyleSheet(QStringLiteral("#cbox%1_parent_layout{background-color:#1C1F22;border-radius:4px;}"
                                        "#cbox%1_parent_layout:focus{border:%2px solid %3;}")
                             .arg(index)
                             .arg(kKeyboardFocusWidth)
                             .arg(kKeyboardFocusColour.name()));
    field->setFocusPolicy(Qt::TabFocus);
    field->setCursor(Qt::PointingHandCursor);
    field->setAccessibleName(caption);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* label = new QLabel(field);
    label->setObjectName(QStringLiteral("cbox%1_text1_label").arg(index));
    label->setStyleSheet(QStringLiteral("font-size:10px;\ncolor:white;"));
    auto* arrow = new QLabel(field);
    arrow->setFixedSize(12, 12);
    arrow->setStyleSheet(QStringLiteral("image: url(:/img/tips/arrow_down1);"));
    layout->addWidget(label, 1);
    layout->addWidget(arrow);
    static_cast<QHBoxLayout*>(row->layout())->addWidget(field);
    static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    field->setEnabled(true);
    // A press on the text or arrow label is ignored by the QLabel and passed up to the field, so
    // this one filter covers the whole area.
    field->installEventFilter(this);
    *text_label = label;
    return field;
}

void ExportAudioSettingDialog::InitConnect() {
    // textEdited fires for typing but not for setText, so a name written by ShowSetting is not
    // reported back as user input.
    connect(name_edit_, &QLineEdit::textEdited, this, &ExportAudioSettingDialog::onNameChanged);
    // Both buttons of a group are connected, so one switch runs the slot twice: once for the
    // button going off, once for the one going on. The group has already recorded the new button
    // by then, and both runs pass the same value.
    for (QAbstractButton* button : range_group_->buttons()) {
        connect(button, &QAbstractButton::toggled, this, &ExportAudioSettingDialog::onCb1Check);
    }
    for (QAbstractButton* button : tracks_group_->buttons()) {
        connect(button, &QAbstractButton::toggled, this, &ExportAudioSettingDialog::onCb2Check);
    }
    for (QAbstractButton* button : channels_group_->buttons()) {
        connect(button, &QAbstractButton::toggled, this, &ExportAudioSettingDialog::onCb3Check);
    }
    connect(folder_button_, &QPushButton::clicked, this, &ExportAudioSettingDialog::onChooseFolder);
    connect(post_button_, &QPushButton::clicked, this, &ExportAudioSettingDialog::onPost);
    connect(cancel_button_, &QPushButton::clicked, this, &ExportAudioSettingDialog::onCancel);
}

// ---- View interface ----

void ExportAudioSettingDialog::ShowSetting(const ExportAudioSetting& setting) {
    const auto& formats = AppConfigCenter::FormatTable();
    const int dwg = setting.GetDwg();
    // The format index must be a valid row here, since firstKey() needs a map with an entry. The
    // bit and sample lookups below use value() on a list of texts and give an empty label for an
    // index out of range.
    format_label_->setText(formats.value(dwg).firstKey());
    // The bit options belong to the chosen format, so the same bit index can stand for a different
    // text once the format changes.
    bit_label_->setText(Texts(formats.value(dwg).first()).value(setting.GetBit()));
    sample_label_->setText(Texts(AppConfigCenter::SampleRateTable()).value(setting.GetSample()));
    // The accessible name of a field is its caption; the current choice goes into the description,
    // so a screen reader can report both. The label's parent is the field, as AddMenuField builds
    // it.
    for (QLabel* label : {format_label_, bit_label_, sample_label_}) {
        label->parentWidget()->setAccessibleDescription(label->text());
    }
    path_label_->setText(setting.GetSavePath());
    path_label_->setToolTip(setting.GetSavePath());
    // Setting an equal text would still move the cursor to the end and clear the undo history,
    // which would disturb a user in the middle of typing.
    if (name_edit_->text() != setting.GetName()) {
        name_edit_->setText(setting.GetName());
    }
    // Runs after the slots are connected too: a button that really changes emits toggled, and the
    // slot hands the presenter the value just shown.
    CheckButton(range_group_, setting.GetIsRange());
    CheckButton(tracks_group_, setting.GetIsSubTrack());
    CheckButton(channels_group_, setting.GetIsSingleTrack());
}

void ExportAudioSettingDialog::ShowProgressState(int state) {
    if (!progress_) {
        return;
    }
    // Only the start of an attempt opens the window. Later states update it without opening it, so
    // they do not undo a cancel or a click on its close button from here.
    if (state == kPreparing && !progress_->isVisible()) {
        progress_->open();
    }
    progress_->SetState(state);
}

void ExportAudioSettingDialog::ShowProgress(int percent) {
    if (progress_) {
        progress_->SetProgress(percent);
    }
}

void ExportAudioSettingDialog::HideProgress() {
    if (progress_) {
        progress_->MarkCancelled();
    }
}

void ExportAudioSettingDialog::FinishExport() {
    if (ExportAudioProgressDialog* progress = progress_) {
        // Let go of first: later progress calls, CloseDialog and the destructor then find null and
        // leave the window alone.
        progress_ = nullptr;
        // The window outlives the dialog for a moment, so that the user sees
        // the export finish; it no longer blocks anything.
        progress->hide();
        // Moved to the dialog's parent, otherwise it would be destroyed along with the dialog. The
        // flags are passed on because setParent without them would turn the window into an
        // embedded child widget.
        progress->setParent(parentWidget(), progress->windowFlags());
        // Qt applies a change of modality only to a hidden window, hence the hide() above.
        progress->setWindowModality(Qt::NonModal);
        progress->SetState(kDone);
        // The window is the timer's context object, so if it is destroyed within the 1500 ms the
        // call is simply dropped.
        QTimer::singleShot(kDoneShowMs, progress, &QDialog::accept);
    }
    accept();
}

void ExportAudioSettingDialog::CloseDialog() {
    if (progress_) {
        progress_->reject();
        // The QPointer would clear itself only when the window is really destroyed; clearing it
        // now keeps the destructor from rejecting it a second time.
        progress_ = nullptr;
    }
    reject();
}

// ---- Input ----

bool ExportAudioSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != format_field_ && watched != bit_field_ && watched != sample_field_) {
        return QDialog::eventFilter(watched, event);
    }
    auto* field = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click opens the menu at the pointer, whereas the keyboard opens it at the field's
        // lower left corner, as the pointer may be anywhere then.
        OpenMenu(field, QCursor::pos());
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // The keys of a combo box: the arrows step through the choices,
        // Space, F4 and Alt+Down open the list under the field; Return is
        // left to the dialog.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the plain arrows, or Alt+Down would step to the next choice instead of
        // opening the list.
        const bool open = key->key() == Qt::Key_Space || key->key() == Qt::Key_F4 ||
                          (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
        if (open) {
            OpenMenu(field, field->mapToGlobal(field->rect().bottomLeft()));
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            StepChoice(field, key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Adds the step to the stored index without clamping: Up on entry 0 passes -1 to the presenter's
// Choose method, and Down on the last entry passes the list's length.
void ExportAudioSettingDialog::StepChoice(QWidget* field, int step) {
    const ExportAudioSetting& setting = *presenter_->GetSetting();
    if (field == format_field_) {
        presenter_->ChooseFormat(setting.GetDwg() + step);
    } else if (field == bit_field_) {
        presenter_->ChooseBit(setting.GetBit() + step);
    } else {
        presenter_->ChooseSample(setting.GetSample() + step);
    }
}

void ExportAudioSettingDialog::OpenMenu(QWidget* field, const QPoint& place) {
    const ExportAudioSetting& setting = *presenter_->GetSetting();
    auto* menu = new MenuCommon(110, this);
    if (field == format_field_) {
        menu->SetItems(FormatNames(), setting.GetDwg());
        connect(menu, &QMenu::triggered, this, &ExportAudioSettingDialog::onCbox1Change);
    } else if (field == bit_field_) {
        // The list is built from the format chosen at this moment, so the menu is created anew on
        // each opening.
        menu->SetItems(Texts(AppConfigCenter::FormatTable().value(setting.GetDwg()).first()), setting.GetBit());
        connect(menu, &QMenu::triggered, this, &ExportAudioSettingDialog::onCbox2Change);
    } else {
        menu->SetItems(Texts(AppConfigCenter::SampleRateTable()), setting.GetSample());
        connect(menu, &QMenu::triggered, this, &ExportAudioSettingDialog::onCbox3Change);
    }
    // Blocks in a nested event loop until the menu closes. The slot has to be connected before
    // this, since triggered is emitted while the menu runs.
    menu->exec(place);
}

void ExportAudioSettingDialog::onNameChanged(const QString& str) {
    presenter_->SetName(str);
}

void ExportAudioSettingDialog::onCb1Check() {
    presenter_->SetIsRange(range_group_->buttons().indexOf(range_group_->checkedButton()) == 0 ? 0 : 1);
}

void ExportAudioSettingDialog::onCb2Check() {
    presenter_->SetIsSubTrack(tracks_group_->buttons().indexOf(tracks_group_->checkedButton()) == 0 ? 0 : 1);
}

void ExportAudioSettingDialog::onCb3Check() {
    presenter_->SetIsSingleTrack(channels_group_->buttons().indexOf(channels_group_->checkedButton()) == 0 ? 0 : 1);
}

void ExportAudioSettingDialog::onCbox1Change(QAction* action) {
    presenter_->ChooseFormat(ActionIndex(action));
}

void ExportAudioSettingDialog::onCbox2Change(QAction* action) {
    presenter_->ChooseBit(ActionIndex(action));
}

void ExportAudioSettingDialog::onCbox3Change(QAction* action) {
    presenter_->ChooseSample(ActionIndex(action));
}

void ExportAudioSettingDialog::onChooseFolder() {
    // A copy: the chooser may run a nested event loop.
    const std::function<QString(const QString&)> choose_folder = InstalledSeam<Functions>().choose_folder;
    // The dialog starts from the stored folder, and whatever comes back is passed on as it is,
    // including the empty string of a cancelled choice.
    presenter_->SetSavePath(choose_folder(presenter_->GetSetting()->GetSavePath()));
}

void ExportAudioSettingDialog::onPost() {
    // Does not close the dialog. It stays open during the attempt and goes away when FinishExport
    // is called.
    presenter_->Post();
}

void ExportAudioSettingDialog::onCancel() {
    // The close comes back through CloseDialog, which also takes down the progress window, so
    // reject() is not called directly here.
    presenter_->Cancel();
}

}  // namespace vynoa
