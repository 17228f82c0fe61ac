#include "view/common/KeyboardFocusStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>

#include "view/common/StyleConstants.h"

namespace vynoa {

namespace {

// The corners of the frame round a framed tab stop.
constexpr int kFramedTabStopRadius = 2;

// Where a widget's focus came from, kept on the widget; absent until it
// first had the focus from the keyboard or a click.
constexpr char kFocusSourceProperty[] = "vynoaFocusSource";
enum FocusSource { kFromKeyboard = 1, kFromClick = 2 };
// Marks a self-painted control that shows its focus as the buttons do.
constexpr char kFramedControlProperty[] = "vynoaFocusFrame";

// The frame's corners: the radius of the dialogs' buttons.
constexpr qreal kFrameRadius = 4.0;
// A frame on something narrower than this (the title bars' 10 x 10 close
// buttons) is one pixel wide, so that it leaves the picture visible.
constexpr int kThinFrameBelow = 16;

// The widgets that show the keyboard's focus this way: the buttons of
// every kind and the tab bars.
bool TakesFocusFrame(const QObject* object) {
    return qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QTabBar*>(object) ||
           (object && object->property(kFramedControlProperty).toBool());
}

// Where the frame goes: round a whole push or tool button; round what a
// check box, a radio button or a tab bar marks as its focus (a label, an
// indicator, the current tab), widened by the frame, inside the widget.
QRect FrameRect(const QStyleOption& option, const QWidget& widget) {
    if (!qobject_cast<const QCheckBox*>(&widget) && !qobject_cast<const QRadioButton*>(&widget) &&
        !qobject_cast<const QTabBar*>(&widget)) {
        return widget.rect();
    }
    const int w = kKeyboardFocusWidth;
    return option.rect.adjusted(-w, -w, w, w).intersected(widget.rect());
}

void DrawFrame(QPainter* painter, const QRect& rect) {
    const int side = std::min(rect.width(), rect.height());
    const int width = side < kThinFrameBelow ? 1 : kKeyboardFocusWidth;
    const qreal radius = std::min(kFrameRadius, side / 4.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(kKeyboardFocusColour, width));
    // The pen's middle half its width inside: the frame covers the
    // rectangle's outer pixels exactly.
    const qreal inset = width / 2.0;
    painter->drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

template <typename Option, typename Draw>
bool DrawCopyWithoutFocus(const QStyleOption* option, const Draw& draw) {
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed) {
        return false;
    }
    Option copy(*typed);
    copy.state &= ~QStyle::State_HasFocus;
    draw(&copy);
    return true;
}

// Draws with the focus left out of the option (the base style draws its own
// focus outline on a button's bevel or a check box's indicator); false for
// options of kinds these widgets do not use.
template <typename Draw>
bool DrawWithoutFocus(const QStyleOption* option, const Draw& draw) {
    if (option->type == QStyleOption::SO_Default) {
        QStyleOption copy(*option);
        copy.state &= ~QStyle::State_HasFocus;
        draw(&copy);
        return true;
    }
    return DrawCopyWithoutFocus<QStyleOptionButton>(option, draw) ||
           DrawCopyWithoutFocus<QStyleOptionToolButton>(option, draw) ||
           DrawCopyWithoutFocus<QStyleOptionTab>(option, draw);
}

}  // namespace

KeyboardFocusStyle::KeyboardFocusStyle(QStyle* base) : QProxyStyle(base) {}

void KeyboardFocusStyle::Install() {
    if (qobject_cast<KeyboardFocusStyle*>(QApplication::style())) {
        return;
    }
    // Over the style the application chose (the platform's, or the one the
    // command line or QT_STYLE_OVERRIDE named).
    auto* style = new KeyboardFocusStyle(QStyleFactory::create(QApplication::style()->name()));
    QApplication::setStyle(style);
    // Removed with the style, should another replace it.
    qApp->installEventFilter(style);
}

void KeyboardFocusStyle::MakeFramedTabStop(QWidget* widget, const QString& look) {
    widget->setFocusPolicy(Qt::TabFocus);
    widget->setStyleSheet(QStringLiteral("#%1 { %2 border: %3px solid transparent; border-radius: %4px; }"
                                         " #%1:focus { border-color: %5; }")
                              .arg(widget->objectName(), look)
                              .arg(kKeyboardFocusWidth)
                              .arg(kFramedTabStopRadius)
                              .arg(kKeyboardFocusColour.name()));
}

void KeyboardFocusStyle::ForgetKeyboardUse() {
    if (auto* style = qobject_cast<KeyboardFocusStyle*>(QApplication::style())) {
        style->SetKeyboardInUse(false);
    }
}

void KeyboardFocusStyle::ShowFocusAsKeyboards(QWidget* widget) {
    widget->setProperty(kFocusSourceProperty, kFromKeyboard);
    widget->update();
}

bool KeyboardFocusStyle::ShowsKeyboardFocus(const QWidget* widget) {
    if (!widget || !widget->hasFocus()) {
        return false;
    }
    const auto* style = qobject_cast<const KeyboardFocusStyle*>(QApplication::style());
    return !style || style->ShowsFocus(widget);
}

void KeyboardFocusStyle::TakeFocusFrame(QWidget* control) {
    control->setProperty(kFramedControlProperty, true);
}

void KeyboardFocusStyle::DrawFocusFrame(QWidget* control, QPainter* painter) {
    if (!control->hasFocus()) {
        return;
    }
    QStyleOptionFocusRect option;
    option.initFrom(control);
    control->style()->drawPrimitive(PE_FrameFocusRect, &option, painter, control);
}

void KeyboardFocusStyle::TakeReadOutFocus(QWidget* read_out) {
    read_out->setFocusPolicy(Qt::TabFocus);
    read_out->setStyleSheet(read_out->styleSheet() + ReadOutFocusSheet(read_out));
}

QString KeyboardFocusStyle::ReadOutFocusSheet(const QWidget* read_out) {
    return QStringLiteral("%1{border:%2px solid transparent;border-radius:%3px;}%1:focus{border-color:%4;}")
        .arg(QString::fromLatin1(read_out->metaObject()->className()))
        .arg(kKeyboardFocusWidth)
        .arg(static_cast<int>(kFrameRadius))
        .arg(kKeyboardFocusColour.name());
}

bool KeyboardFocusStyle::ShowsFocus(const QWidget* widget) const {
    switch (widget->property(kFocusSourceProperty).toInt()) {
        case kFromKeyboard:
            return true;
        case kFromClick:
            return false;
        default:
            return keyboard_in_use_;
    }
}

bool KeyboardFocusStyle::HidesFocus(const QStyleOption* option, const QWidget* widget) const {
    return option && (option->state & State_HasFocus) && TakesFocusFrame(widget) && !ShowsFocus(widget);
}

void KeyboardFocusStyle::SetKeyboardInUse(bool in_use) {
    if (keyboard_in_use_ == in_use) {
        return;
    }
    keyboard_in_use_ = in_use;
    QWidget* focus = QApplication::focusWidget();
    if (focus && TakesFocusFrame(focus)) {
        focus->update();
    }
}

void KeyboardFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    if (element == PE_FrameFocusRect && TakesFocusFrame(widget)) {
        if ((option->state & State_HasFocus) && ShowsFocus(widget)) {
            DrawFrame(painter, FrameRect(*option, *widget));
        }
        return;
    }
    if (HidesFocus(option, widget) && DrawWithoutFocus(option, [&](const QStyleOption* shown) {
            QProxyStyle::drawPrimitive(element, shown, painter, widget);
        })) {
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KeyboardFocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (HidesFocus(option, widget) && DrawWithoutFocus(option, [&](const QStyleOption* shown) {
            QProxyStyle::drawControl(element, shown, painter, widget);
        })) {
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KeyboardFocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    if (HidesFocus(option, widget) &&
        DrawCopyWithoutFocus<QStyleOptionToolButton>(option, [&](const QStyleOption* shown) {
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(shown), painter,
                                            widget);
        })) {
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

bool KeyboardFocusStyle::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        // Sent first for every key pressed: a key that a shortcut takes
        // (Return on a button that opens a dialog) reaches nobody as a key
        // press.
        case QEvent::ShortcutOverride:
            SetKeyboardInUse(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            SetKeyboardInUse(false);
            // Also a click on a button that Tab had reached.
            if (TakesFocusFrame(watched)) {
                watched->setProperty(kFocusSourceProperty, kFromClick);
            }
            break;
        case QEvent::FocusIn:
            // Not the focus event a dialog being shown sends to the widget
            // that will have its focus, always as if by Tab, before it has.
            if (TakesFocusFrame(watched) && static_cast<QWidget*>(watched)->hasFocus()) {
                switch (static_cast<QFocusEvent*>(event)->reason()) {
                    case Qt::MouseFocusReason:
                        watched->setProperty(kFocusSourceProperty, kFromClick);
                        break;
                    case Qt::TabFocusReason:
                    case Qt::BacktabFocusReason:
                    case Qt::ShortcutFocusReason:
                        watched->setProperty(kFocusSourceProperty, kFromKeyboard);
                        break;
                    case Qt::PopupFocusReason:
                    case Qt::MenuBarFocusReason:
                    case Qt::ActiveWindowFocusReason:
                        // Given back by a popup, the menu bar or another
                        // window: shown as it was (at a window's first
                        // opening, as the input in use says).
                        break;
                    default:
                        // Moved by the program: as the input in use says.
                        watched->setProperty(kFocusSourceProperty, QVariant());
                        break;
                }
            }
            break;
        default:
            break;
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace vynoa
