/*
 * Answers a modal dialog or menu that blocks the test in its own event loop. A timer polls from
 * inside that loop until a fitting widget is visible, records its title, text or entries, and then
 * hands it to the answer function. The static methods make such functions for common cases. Each
 * instance answers once at most, and must be created before the call that blocks.
 */
#include "view/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace vynoa::test {

ModalAnswerer::ModalAnswerer(Answer answer, int timeout_ms, const char* class_name)
    : answer_(std::move(answer)), timeout_ms_(timeout_ms), class_name_wanted_(class_name) {
    // A zero interval fires each time the event loop has handled its pending events, and this
    // includes the nested loop of a dialog's exec().
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    since_.start();
    timer_.start();
}

QWidget* ModalAnswerer::FindModal() const {
    QWidget* active = QApplication::activeModalWidget();
    // Without a class name any visible active modal widget will do; popups such as menus are found
    // only when their class is named.
    if (class_name_wanted_.isEmpty()) {
        return active && active->isVisible() ? active : nullptr;
    }
    const auto wanted = [this](QWidget* widget) {
        return widget && widget->isVisible() && widget->isModal() && widget->inherits(class_name_wanted_.constData());
    };
    if (wanted(active)) {
        return active;
    }
    // A menu's own loop runs it as a popup, not as a modal widget.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && popup->isVisible() && popup->inherits(class_name_wanted_.constData())) {
        return popup;
    }
    // The wanted window may be modal without being the active one, for example when another modal
    // window lies above it.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (wanted(window)) {
            return window;
        }
    }
    return nullptr;
}

void ModalAnswerer::Poll() {
    QWidget* modal = FindModal();
    if (!modal) {
        // The time limit is checked only while nothing is found. After it the timer stops for good
        // and answered_ stays false.
        if (since_.elapsed() > timeout_ms_) {
            timer_.stop();
        }
        return;
    }
    // Stopped before the answer runs, since the answer may process events itself and a further
    // timeout would then answer a second time.
    timer_.stop();
    answered_ = true;
    // Everything is copied before the answer, which may close or even delete the widget.
    title_ = modal->windowTitle();
    class_name_ = QString::fromLatin1(modal->metaObject()->className());
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
        text_ = box->text();
    }
    if (const auto* menu = qobject_cast<QMenu*>(modal)) {
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            entries_ << action->text();
            if (!action->isEnabled()) {
                disabled_entries_ << action->text();
            }
        }
    }
    // With an empty answer the widget is only recorded and stays open.
    if (answer_) {
        answer_(modal);
    }
}

bool ModalAnswerer::WaitAnswered(int timeout_ms) {
    // qWaitFor() processes events while it waits, so the polling timer goes on firing.
    return QTest::qWaitFor([this] { return answered_; }, timeout_ms);
}

ModalAnswerer::Answer ModalAnswerer::ClickButton(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QAbstractButton* target = box ? box->button(button) : nullptr;
        // Closing the box lets the blocked exec() return, so a wrong expectation ends in a warning
        // and not in a test that hangs.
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
            // The whole text must match, including any & that marks a shortcut; the first match in
            // the child list is clicked.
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
            // done() makes the dialog's exec() return this very result; a widget that is not a
            // QDialog can only be closed.
            dialog->done(result);
        } else {
            modal->close();
        }
    };
}

ModalAnswerer::Answer ModalAnswerer::ChooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // The line edit is looked up by the object name it has in Qt's own file dialog. If it is
        // not found, the dialog is closed without a choice.
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            modal->close();
            return;
        }
        const QFileInfo file(path);
        // The path is split: for /tmp/a/song.vn the dialog moves to /tmp/a and song.vn is typed,
        // then Return accepts it.
        dialog->setDirectory(file.absolutePath());
        name->setText(file.fileName());
        QTest::keyClick(name, Qt::Key_Return);
    };
}

ModalAnswerer::Answer ModalAnswerer::CancelFileDialogIn(QString* folder) {
    // The pointer is kept until the dialog appears, so the string must live at least that long. It
    // is left unchanged if the modal widget is no file dialog.
    return [folder](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            *folder = dialog->directory().canonicalPath();
            dialog->reject();
            return;
        }
        modal->close();
    };
}

ModalAnswerer::Answer ModalAnswerer::ChooseEntry(const QString& text) {
    return [text](QWidget* modal) {
        auto* menu = qobject_cast<QMenu*>(modal);
        if (!menu) {
            modal->close();
            return;
        }
        // An empty text picks nothing and just closes the menu, which still leaves its entries
        // recorded by Poll().
        for (QAction* action : menu->actions()) {
            // A click on a disabled entry leaves the menu open for good.
            if (!text.isEmpty() && action->text() == text && action->isEnabled()) {
                // actionGeometry() is in the menu's own coordinates, as mouseClick() expects.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    };
}

}  // namespace vynoa::test
