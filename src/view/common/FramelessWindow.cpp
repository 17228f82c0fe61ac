#include "view/common/FramelessWindow.h"

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QWidget>

#include "view/common/FramelessWindowPlace.h"

namespace vynoa {

namespace {

constexpr QSize kTitleCloseButtonSize(10, 10);
constexpr QSize kTitleCloseIconSize(20, 20);

}  // namespace

void SetUpFramelessWindow(QWidget* window, FramelessWindowKind kind) {
    Qt::WindowFlags flags = window->windowFlags() | Qt::FramelessWindowHint;
    if (kind == FramelessWindowKind::kTool) {
        flags |= Qt::Tool;
    }
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->findChild<FramelessWindowPlace*>(QString(), Qt::FindDirectChildrenOnly)) {
        new FramelessWindowPlace(window);
    }
}

void SetUpTitleCloseButton(QPushButton* button) {
    button->setFixedSize(kTitleCloseButtonSize);
    button->setIcon(QIcon(QStringLiteral(":/img/tips/close")));
    // The picture's cross fills its middle half: at 20 x 20 it fits the
    // button's 10 x 10.
    button->setIconSize(kTitleCloseIconSize);
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    button->setAccessibleName(QStringLiteral("关闭"));
    button->setAutoDefault(false);
    button->setDefault(false);
    PutLastInTabOrder(button);
}

void PutLastInTabOrder(QWidget* widget, QWidget* first) {
    // The widgets of the window that take the focus, but `widget`, in the
    // order of its chain, which runs round from the window.
    QWidget* window = widget->window();
    QList<QWidget*> stops;
    for (QWidget* next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (next != widget && next->focusPolicy() != Qt::NoFocus && next->window() == window) {
            stops << next;
        }
    }
    if (stops.isEmpty()) {
        return;
    }
    // The walk from `first` comes round to the widget before it last.
    const int at = first ? static_cast<int>(stops.indexOf(first)) : -1;
    QWidget* last = at > 0 ? stops.at(at - 1) : stops.last();
    // Qt orders the widgets that take the focus as a ring: the first of them
    // counts as following the last already. The window joins the ring while
    // `widget` moves, so that the ring starts at the window.
    const Qt::FocusPolicy window_policy = window->focusPolicy();
    window->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(last, widget);
    window->setFocusPolicy(window_policy);
}

void NameWindowAfterTitle(QLabel* title) {
    QString text = title->text();
    if (title->textFormat() == Qt::RichText ||
        (title->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    title->window()->setWindowTitle(text.simplified());
}

}  // namespace vynoa
