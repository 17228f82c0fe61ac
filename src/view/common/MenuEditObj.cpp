/*
 * Turns a press, drag and release into the current tool of one editing area. PopupAt stores the
 * kind, rebuilds the row of item widgets and hovers once; HoverAt records the tool under the
 * pointer in hovered_tool; CloseAndApply copies it into current_tools under the stored kind.
 * PopupAt has to come first, because the other two return false while the palette is hidden.
 */
#include "view/common/MenuEditObj.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QRect>

#include <cmath>

namespace vynoa {

namespace {
constexpr int kItemHeight = 28;
constexpr int kItemWidth = 30;      // first and middle items
constexpr int kLastItemWidth = 28;  // the palette itself allows 28 per tool
constexpr int kPointerInset = 15;   // the pointer lands inside the first item
// Skipped at the left of each item, so a pixel in the overlap hits only the item on its left.
constexpr int kHitInset = 2;        // neighbouring items overlap by 2 pixels

// Indexed by tool number, so the order here has to follow the tool numbering.
const char* const kToolIcons[] = {
    ":/img/menu/mouse", ":/img/menu/pen",           ":/img/menu/eraser",  ":/img/menu/mute",
    ":/img/menu/cut",   ":/img/menu/control_point", ":/img/menu/vibrato", ":/img/menu/fader",
};

MenuEditObj* instance = nullptr;
}  // namespace

MenuEditObj* MenuEditObj::Existing() {
    return instance;
}

MenuEditObj* MenuEditObj::GetInstance() {
    if (!instance) {
        instance = new MenuEditObj();
        // Widgets must go while the application still exists.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            delete instance;
            instance = nullptr;
        });
    }
    return instance;
}

MenuEditObj::MenuEditObj()
    : QWidget(nullptr),
      normal_style(QStringLiteral("QWidget{padding:4px;%1border:none;background-color:#282C30;image: url(%2);}")),
      hover_style(QStringLiteral("QWidget{padding:4px;%1border:none;background-color:#FF3A3A;image: url(%2);}")),
      left_edge(QStringLiteral("border-top-left-radius: 4px;border-bottom-left-radius: 4px;padding-left:6px;"
                               "padding-top:4px;padding-bottom:4px;padding-right:4px;")),
      right_edge(QStringLiteral("border-top-right-radius: 4px;border-bottom-right-radius: 4px;padding-left:4px;"
                                "padding-top:4px;padding-bottom:4px;padding-right:6px;")) {
    ResetTools();
    setObjectName(QStringLiteral("menu_edit_obj"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Lets the screen show through where the outer items have rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

MenuEditObj::~MenuEditObj() {
    // Cleared here too, so that Existing() never returns a deleted palette, whoever deletes it.
    if (instance == this) {
        instance = nullptr;
    }
}

void MenuEditObj::ResetTools() {
    current_tools = {{kGeneralKind, kToolPointer}, {kNoteKind, kToolPointer}, {kPitchKind, kToolPen},
                     {kParamsKind, kToolPen}};
}

QList<int> MenuEditObj::ToolsOfKind(int kind) {
    switch (kind) {
    case kGeneralKind:
        return {kToolPointer, kToolPen, kToolEraser, kToolMute};
    case kNoteKind:
        return {kToolPointer, kToolPen, kToolEraser, kToolCut};
    case kPitchKind:
        return {kToolPen, kToolEraser, kToolAnchor, kToolVibrato};
    case kParamsKind:
        return {kToolPen, kToolEraser, kToolFader};
    default:
        // An unknown kind gets a palette without items, and closing it changes no tool.
        return {};
    }
}

bool MenuEditObj::PopupAt(int kind, QPointF global_pos) {
    this->kind = kind;
    // Forgets the last showing's choice, which a release would otherwise apply to the new kind.
    hovered_tool = kToolNone;
    tool_icons.clear();
    for (int tool : ToolsOfKind(kind)) {
        tool_icons.insert(tool, QString::fromLatin1(kToolIcons[tool]));
    }
    RebuildItems();
    show();
    // Truncated just as in HoverAt: a pointer at x 640.7 counts as 640 and the palette starts at
    // 625, so the pointer is 15 pixels into the first item.
    move(static_cast<int>(std::trunc(global_pos.x())) - kPointerInset,
         static_cast<int>(std::trunc(global_pos.y())) - kPointerInset);
    // Comes after show() and move(), because HoverAt refuses a hidden palette and compares global
    // positions.
    return HoverAt(global_pos);
}

void MenuEditObj::RebuildItems() {
    QLayout* box = layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        // takeAt hands over the layout item only; the widget is still a child of the palette and
        // has to be deleted separately.
        delete item->widget();
        delete item;
    }
    item_tools.clear();
    const int count = static_cast<int>(tool_icons.size());
    // Four tools get 112 pixels while their items add up to 30 + 30 + 30 + 28 = 118; the missing 6
    // are the three overlaps of 2.
    setFixedSize(kItemHeight * count, kItemHeight);
    int index = 0;
    // QMap iterates in increasing tool number.
    for (auto it = tool_icons.cbegin(); it != tool_icons.cend(); ++it, ++index) {
        auto* item = new QWidget(this);
        item->setObjectName(QStringLiteral("tool_%1").arg(it.key()));
        item->setAttribute(Qt::WA_StyledBackground);
        item->setFixedSize(index == count - 1 ? kLastItemWidth : kItemWidth, kItemHeight);
        item->setStyleSheet(ItemStyle(index, count, it.key(), false));
        box->addWidget(item);
        item_tools.insert(item, it.key());
    }
}

QString MenuEditObj::ItemStyle(int index, int count, int tool, bool highlighted) const {
    const QString edge = index == 0 ? left_edge : index == count - 1 ? right_edge : QString();
    return (highlighted ? hover_style : normal_style).arg(edge, tool_icons.value(tool));
}

bool MenuEditObj::HoverAt(QPointF global_pos) {
    if (!isVisible()) {
        return false;
    }
    const QPoint pos(static_cast<int>(std::trunc(global_pos.x())), static_cast<int>(std::trunc(global_pos.y())));
    const QList<QWidget*> items = ToolItems();
    const int count = static_cast<int>(items.size());
    for (int index = 0; index < count; ++index) {
        QWidget* item = items.at(index);
        const QPoint corner = item->mapToGlobal(QPoint(0, 0));
        const QRect hit(corner.x() + kHitInset, corner.y(), item->width() - kHitInset, item->height());
        const bool inside = hit.contains(pos);
        const int tool = item_tools.value(item, kToolNone);
        if (inside) {
            // Written only on a hit: leaving the palette removes the highlight but keeps the last
            // tool for CloseAndApply.
            hovered_tool = tool;
        }
        if (inside != IsItemHighlighted(item)) {  // a style sheet is costly to re-apply
            item->setStyleSheet(ItemStyle(index, count, tool, inside));
        }
    }
    return true;
}

bool MenuEditObj::CloseAndApply() {
    if (!isVisible()) {
        hovered_tool = kToolNone;
        return false;
    }
    hide();
    // Without a hit since the palette opened, the kind keeps the tool it had.
    if (hovered_tool != kToolNone) {
        current_tools.insert(kind, hovered_tool);
    }
    hovered_tool = kToolNone;
    return true;
}

QList<QWidget*> MenuEditObj::ToolItems() const {
    QList<QWidget*> items;
    QLayout* box = layout();
    for (int i = 0; i < box->count(); ++i) {
        if (QWidget* widget = box->itemAt(i)->widget()) {
            items << widget;
        }
    }
    return items;
}

bool MenuEditObj::IsItemHighlighted(QWidget* item) const {
    // The style sheet itself is the highlight state, so this colour has to stay the one in
    // hover_style and be absent from normal_style.
    return item && item->styleSheet().contains(QStringLiteral("#FF3A3A"));
}

}  // namespace vynoa
