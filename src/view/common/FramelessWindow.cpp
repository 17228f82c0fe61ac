#include "view/common/FramelessWindow.h"

#include <QIcon>
#include <QLabel>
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
    // Last in the window's Tab order (the chain runs round from the window).
    QWidget* last = button->window()->previousInFocusChain();
    if (last != button) {
        QWidget::setTabOrder(last, button);
    }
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
