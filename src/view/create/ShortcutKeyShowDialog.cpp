#include "view/create/ShortcutKeyShowDialog.h"

#include <QKeySequence>
#include <QListWidgetItem>
#include <QScrollBar>

#include <algorithm>
#include <array>

#include "ui_ShortcutKeyShowDialog.h"
#include "view/common/FramelessWindow.h"
#include "view/create/EditorKeys.h"
#include "view/create/ItemShortCutKeyShow.h"

namespace vynoa {

namespace {

constexpr QSize kRowSize(240, 22);
constexpr QSize kSeparatorSize(240, 1);
// The rows after which a group ends.
constexpr std::array<int, 5> kGroupEnds{7, 12, 16, 20, 27};

QString KeyText(Qt::Key key) {
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString CtrlText(const QString& rest) {
    return QKeySequence(Qt::ControlModifier).toString(QKeySequence::PortableText) + rest;
}

}  // namespace

ShortcutKeyShowDialog::ShortcutKeyShowDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::ShortcutKeyShowDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kTool);
    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    ui_->list_widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InitKeyList();
}

ShortcutKeyShowDialog::~ShortcutKeyShowDialog() = default;

ShortcutKeyItem ShortcutKeyShowDialog::MakeKeyItem(const QString& name, QString key) {
    const QChar line('\r');
    switch (key.size()) {
        case 0:
            key = QStringLiteral("暂无");
            break;
        case 2:
            key.insert(1, line);
            break;
        case 3:
            key.insert(2, line);
            key.insert(1, line);
            break;
        case 5:
            key.insert(3, line);
            key.insert(2, line);
            key.insert(1, line);
            break;
        default:
            break;
    }
    return {name, key};
}

void ShortcutKeyShowDialog::InitKeyList() {
    const auto command = [](EditorCommand c) { return EditorKeys::KeyText(c); };
    const QList<ShortcutKeyItem> items{
        // Delete answers to two keys; the cap names both.
        MakeKeyItem(QStringLiteral("删除"), QStringLiteral("back\r/\rdel")),
        MakeKeyItem(QStringLiteral("撤销"), command(EditorCommand::kUndo)),
        // Redo answers to two keys; the cap names both.
        MakeKeyItem(QStringLiteral("恢复"), EditorKeys::AllKeysText(EditorCommand::kRedo, QStringLiteral("\r/\r"))),
        MakeKeyItem(QStringLiteral("复制"), command(EditorCommand::kCopy)),
        MakeKeyItem(QStringLiteral("粘贴"), command(EditorCommand::kPaste)),
        MakeKeyItem(QStringLiteral("克隆"), command(EditorCommand::kClone)),
        MakeKeyItem(QStringLiteral("剪切"), command(EditorCommand::kCut)),
        MakeKeyItem(QStringLiteral("全选"), command(EditorCommand::kSelectAll)),
        MakeKeyItem(QStringLiteral("新建工程"), command(EditorCommand::kNew)),
        MakeKeyItem(QStringLiteral("打开工程"), command(EditorCommand::kOpen)),
        MakeKeyItem(QStringLiteral("保存"), command(EditorCommand::kSave)),
        MakeKeyItem(QStringLiteral("另存为"), command(EditorCommand::kSaveAs)),
        MakeKeyItem(QStringLiteral("退出工程/软件"), command(EditorCommand::kQuit)),
        MakeKeyItem(QStringLiteral("选中"), KeyText(Qt::Key_F1)),
        MakeKeyItem(QStringLiteral("画笔"), KeyText(Qt::Key_F2)),
        MakeKeyItem(QStringLiteral("橡皮"), KeyText(Qt::Key_F3)),
        MakeKeyItem(QStringLiteral("分割"), KeyText(Qt::Key_F4)),
        MakeKeyItem(QStringLiteral("添加换气"), KeyText(Qt::Key_V)),
        MakeKeyItem(QStringLiteral("添加停顿"), KeyText(Qt::Key_B)),
        MakeKeyItem(QStringLiteral("升八度"), CtrlText(KeyText(Qt::Key_Up))),
        MakeKeyItem(QStringLiteral("降八度"), CtrlText(KeyText(Qt::Key_Down))),
        MakeKeyItem(QStringLiteral("吸附"), KeyText(Qt::Key_AsciiTilde)),
        MakeKeyItem(QStringLiteral("1/4 音符"), KeyText(Qt::Key_1)),
        MakeKeyItem(QStringLiteral("1/8 音符"), KeyText(Qt::Key_2)),
        MakeKeyItem(QStringLiteral("1/16 音符"), KeyText(Qt::Key_3)),
        MakeKeyItem(QStringLiteral("1/32 音符"), KeyText(Qt::Key_4)),
        MakeKeyItem(QStringLiteral("1/64 音符"), KeyText(Qt::Key_5)),
        MakeKeyItem(QStringLiteral("1/128 音符"), KeyText(Qt::Key_6)),
        MakeKeyItem(QStringLiteral("音高调节"), KeyText(Qt::Key_Q)),
        MakeKeyItem(QStringLiteral("音素调节"), KeyText(Qt::Key_W)),
        MakeKeyItem(QStringLiteral("参数调节"), KeyText(Qt::Key_E)),
    };
    AddKeyItems(items);
}

void ShortcutKeyShowDialog::AddKeyItems(const QList<ShortcutKeyItem>& items) {
    QListWidget* list = ui_->list_widget;
    for (int row = 0; row < items.size(); ++row) {
        auto* item = new QListWidgetItem();
        auto* widget = new ItemShortCutKeyShow(items.at(row), list);
        item->setSizeHint(kRowSize);
        // Rows can be neither selected nor clicked.
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        list->addItem(item);
        list->setItemWidget(item, widget);
        if (std::find(kGroupEnds.cbegin(), kGroupEnds.cend(), row) != kGroupEnds.cend()) {
            auto* separator = new QListWidgetItem();
            separator->setFlags(separator->flags() & ~Qt::ItemIsEnabled);
            separator->setSizeHint(kSeparatorSize);
            list->addItem(separator);
        }
    }
}

}  // namespace vynoa
