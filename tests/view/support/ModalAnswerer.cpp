#include "view/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

namespace vynoa::test {

ModalAnswerer::ModalAnswerer(Answer answer, int timeout_ms) : answer_(std::move(answer)), timeout_ms_(timeout_ms) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    since_.start();
    timer_.start();
}

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        if (since_.elapsed() > timeout_ms_) {
            timer_.stop();
        }
        return;
    }
    timer_.stop();
    answered_ = true;
    title_ = modal->windowTitle();
    class_name_ = QString::fromLatin1(modal->metaObject()->className());
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
        text_ = box->text();
    }
    if (answer_) {
        answer_(modal);
    }
}

bool ModalAnswerer::WaitAnswered(int timeout_ms) {
    return QTest::qWaitFor([this] { return answered_; }, timeout_ms);
}

ModalAnswerer::Answer ModalAnswerer::ClickButton(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QAbstractButton* target = box ? box->button(button) : nullptr;
        if (!target) {
            qWarning("ModalAnswerer: the modal box has no such button; closing it");
            modal->close();
            return;
        }
        QTest::mouseClick(target, Qt::LeftButton);
    };
}

ModalAnswerer::Answer ModalAnswerer::ClickButtonWithText(const QString& text) {
    return [text](QWidget* modal) {
        const QList<QAbstractButton*> buttons = modal->findChildren<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        qWarning("ModalAnswerer: no button \"%s\"; closing the modal box", qPrintable(text));
        modal->close();
    };
}

ModalAnswerer::Answer ModalAnswerer::Finish(int result) {
    return [result](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(result);
        } else {
            modal->close();
        }
    };
}

}  // namespace vynoa::test
