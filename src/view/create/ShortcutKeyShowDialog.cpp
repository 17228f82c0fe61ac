/*
 * Turns a fixed table of editor commands into a scrollable list of names and key texts. The
 * constructor fills the list once: each table row's keys are looked up by its command, joined into
 * one text and paired with the row's name, then the pairs are built into list items together with
 * the positions where a group ends. A binding changed while the dialog is open is therefore not
 * shown. Afterwards an event filter on the list turns plain navigation keys into scroll bar
 * actions.
 */
#include "view/create/ShortcutKeyShowDialog.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "ui_ShortcutKeyShowDialog.h"
#include "view/common/AccessibleRows.h"
#include "view/common/EditorKeys.h"
#include "view/common/DialogSetUp.h"
#include "view/create/ItemShortCutKeyShow.h"

namespace vynoa {

namespace {

constexpr QSize kRowSize(240, 22);

// The keys that scroll the list, and how.
constexpr std::pair<int, QAbstractSlider::SliderAction> kScrollKeys[] = {
    {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},   {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
    {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub}, {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
    {Qt::Key_Home, QAbstractSlider::SliderToMinimum},     {Qt::Key_End, QAbstractSlider::SliderToMaximum},
};
constexpr QSize kSeparatorSize(240, 1);

// What a key cap says for one key.
QString CapText(const QKeySequence& key) {
    // The whole sequence is compared, so only the bare key gets the short form: Ctrl+Backspace
    // falls through and reads "Ctrl+Backspace".
    if (key == QKeySequence(Qt::Key_Backspace)) {
        return QStringLiteral("back");
    }
    if (key == QKeySequence(Qt::Key_Delete)) {
        return QStringLiteral("del");
    }
    return key.toString(QKeySequence::PortableText);
}

// One row: what the key does, as shown, its command, and whether a thin gap
// follows it (the end of a group).
struct Row {
    const char* name;
    EditorCommand command;
    bool group_end;
};

// The order here is the order on screen. A name need not be unique: "分割" stands for both kSplit
// and kCutTool, and the keys are looked up by the command alone.
constexpr Row kRows[] = {
    {"删除", EditorCommand::kDelete, false},
    {"撤销", EditorCommand::kUndo, false},
    {"恢复", EditorCommand::kRedo, false},
    {"复制", EditorCommand::kCopy, false},
    {"粘贴", EditorCommand::kPaste, false},
    {"克隆", EditorCommand::kClone, false},
    {"剪切", EditorCommand::kCut, false},
    {"全选", EditorCommand::kSelectAll, false},
    {"取消选择", EditorCommand::kDeselect, false},
    {"分割", EditorCommand::kSplit, true},
    {"新建工程", EditorCommand::kNew, false},
    {"打开工程", EditorCommand::kOpen, false},
    {"保存", EditorCommand::kSave, false},
    {"另存为", EditorCommand::kSaveAs, false},
    {"退出工程/软件", EditorCommand::kQuit, false},
    {"偏好设置", EditorCommand::kPreferences, true},
    {"选中", EditorCommand::kPointerTool, false},
    {"画笔", EditorCommand::kPenTool, false},
    {"橡皮", EditorCommand::kEraserTool, false},
    {"分割", EditorCommand::kCutTool, false},
    {"锚点", EditorCommand::kAnchorTool, false},
    {"颤音", EditorCommand::kVibratoTool, true},
    {"添加换气", EditorCommand::kBreath, false},
    {"升八度", EditorCommand::kOctaveUp, false},
    {"降八度", EditorCommand::kOctaveDown, false},
    {"升半音", EditorCommand::kSemitoneUp, false},
    {"降半音", EditorCommand::kSemitoneDown, false},
    {"左移一格", EditorCommand::kStepLeft, false},
    {"右移一格", EditorCommand::kStepRight, true},
    {"吸附", EditorCommand::kSnap, false},
    {"1/4 音符", EditorCommand::kGrid4, false},
    {"1/8 音符", EditorCommand::kGrid8, false},
    {"1/16 音符", EditorCommand::kGrid16, false},
    {"1/32 音符", EditorCommand::kGrid32, false},
    {"1/64 音符", EditorCommand::kGrid64, false},
    {"1/128 音符", EditorCommand::kGrid128, false},
    {"三连音", EditorCommand::kTriplets, true},
    {"音高调节", EditorCommand::kPitchMode, false},
    {"音素调节", EditorCommand::kPhonemeMode, false},
    {"参数调节", EditorCommand::kParamsMode, true},
    {"播放/暂停", EditorCommand::kPlayPause, false},
};

}  // namespace

ShortcutKeyShowDialog::ShortcutKeyShowDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::ShortcutKeyShowDialog>()) {
    ui_->setupUi(this);
    // The list has the keys (it scrolls with the arrows and pages); Return
    // closes the dialog, as the close button does.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label)
        ->Close(ui_->close_bt)
        ->Default(ui_->close_bt)
        ->FirstFocus(ui_->list_widget);
    ui_->list_widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_->list_widget->setAccessibleName(ui_->label->text());
    // The rows take no part (they are neither selected nor current): the
    // arrows and the page keys scroll the list.
    ui_->list_widget->installEventFilter(this);
    InitKeyList();
}

ShortcutKeyShowDialog::~ShortcutKeyShowDialog() = default;

bool ShortcutKeyShowDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->list_widget && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the numeric pad carry KeypadModifier, so it is masked out and they scroll too.
        // With Ctrl, Shift or Alt held the key passes on unchanged.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            for (const auto& [pressed, action] : kScrollKeys) {
                if (key->key() == pressed) {
                    ui_->list_widget->verticalScrollBar()->triggerAction(action);
                    // Consumed, so the list does not handle the same key a second time.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

ShortcutKeyItem ShortcutKeyShowDialog::MakeKeyItem(const QString& name, QString key) {
    // A command without bindings arrives here as an empty text, because joining no keys gives one.
    if (key.isEmpty()) {
        key = QStringLiteral("暂无");
    }
    return {name, key};
}

QString ShortcutKeyShowDialog::KeyCapText(const QList<QKeySequence>& keys) {
    QList<QKeySequence> sorted = keys;
    // Modifiers sit in the high bits of the combined code, so unmodified keys come first, and
    // Ctrl+Y precedes Ctrl+Shift+Z. Only the first chord of a sequence counts, so each sequence
    // must have one.
    std::sort(sorted.begin(), sorted.end(),
              [](const QKeySequence& a, const QKeySequence& b) { return a[0].toCombined() < b[0].toCombined(); });
    QStringList texts;
    for (const QKeySequence& key : sorted) {
        texts << CapText(key);
    }
    return texts.join(QStringLiteral(" / "));
}

void ShortcutKeyShowDialog::InitKeyList() {
    QList<ShortcutKeyItem> items;
    QList<int> group_ends;
    for (const Row& row : kRows) {
        if (row.group_end) {
            // Taken before the row is appended, the size equals that row's index: the first group
            // has ten rows, so its end is recorded as 9.
            group_ends << static_cast<int>(items.size());
        }
        items << MakeKeyItem(QString::fromUtf8(row.name), KeyCapText(EditorKeys::Bindings(row.command)));
    }
    AddKeyItems(items, group_ends);
}

void ShortcutKeyShowDialog::AddKeyItems(const QList<ShortcutKeyItem>& items, const QList<int>& group_ends) {
    QListWidget* list = ui_->list_widget;
    // `row` counts the entries of `items`, not list rows, since each gap shifts what follows: with
    // a gap after row 9, entry 10 lands in list row 11.
    for (int row = 0; row < items.size(); ++row) {
        auto* item = new QListWidgetItem();
        auto* widget = new ItemShortCutKeyShow(items.at(row), list);
        // The list takes the row height from the item's hint, not from the widget placed on it.
        item->setSizeHint(kRowSize);
        // Rows can be neither selected nor clicked.
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        // The item must be in the list before setItemWidget, which finds its place through the
        // item's index. The list then owns both the item and the widget.
        list->addItem(item);
        list->setItemWidget(item, widget);
        AccessibleRows::ReadAsShown(item, widget);
        if (group_ends.contains(row)) {
            auto* separator = new QListWidgetItem();
            // Disabled like the rows, so the gap cannot be selected or clicked either.
            separator->setFlags(separator->flags() & ~Qt::ItemIsEnabled);
            separator->setSizeHint(kSeparatorSize);
            list->addItem(separator);
        }
    }
}

}  // namespace vynoa
