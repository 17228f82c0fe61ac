#pragma once
// Answers a modal box that the code under test opens and waits on (a
// QMessageBox, a QDialog run with exec()). Create it before the action that
// opens the box: a zero-delay timer looks for QApplication::activeModalWidget
// on every turn of the event loop, the box's own loop included, and hands
// the first visible one to the answer, once. With a class given, only a
// modal widget of that class is answered (another dialog may be up at the
// same time):
//
//     test::ModalAnswerer answer(test::ModalAnswerer::ClickButton(QMessageBox::Ok), kViewWaitMs, "QMessageBox");
//
//     test::ModalAnswerer answer(test::ModalAnswerer::ClickButton(QMessageBox::Yes));
//     QTest::mouseClick(close_button, Qt::LeftButton);
//     QVERIFY(answer.Answered());
//     QCOMPARE(answer.Text(), QStringLiteral("..."));
//
// A popup menu run with exec() is found too when the class asked for is a
// menu's ("QMenu"):
//
//     test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry("删除"), kViewWaitMs, "QMenu");

#include <QByteArray>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "view/support/FixtureWork.h"

class QWidget;

namespace vynoa::test {

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget* modal)>;

    // Stops looking after `timeout_ms` without a box. `class_name`, when
    // given, is the class the box must inherit (QObject::inherits).
    explicit ModalAnswerer(Answer answer, int timeout_ms = kViewWaitMs, const char* class_name = nullptr);

    // Ready-made answers.
    // Clicks that standard button of a QMessageBox (with a mouse click).
    static Answer ClickButton(QMessageBox::StandardButton button);
    // Clicks the first button whose text is `text`.
    static Answer ClickButtonWithText(const QString& text);
    // Ends a QDialog with `result`; closes any other widget.
    static Answer Finish(int result);
    // Types `path` into a QFileDialog as a user would (its folder opened,
    // its name typed, Return pressed), open and save dialogs alike.
    static Answer ChooseFile(const QString& path);
    // Cancels a QFileDialog after reading the folder it started in (its
    // canonical path) into *folder.
    static Answer CancelFileDialogIn(QString* folder);
    // Clicks the entry whose text is `text` in a QMenu (an empty text, or
    // none found or only a disabled one, closes the menu without a choice).
    static Answer ChooseEntry(const QString& text);

    bool Answered() const { return answered_; }
    // Waits for the answer (for a box opened later, from a queued call).
    bool WaitAnswered(int timeout_ms = kViewWaitMs);
    // What the box showed: its window title and, for a QMessageBox, its text.
    QString Title() const { return title_; }
    QString Text() const { return text_; }
    // The class of the modal widget answered, e.g. "QMessageBox".
    QString ClassName() const { return class_name_; }
    // For a menu: the texts of its entries (separators left out) and of
    // those disabled.
    QStringList Entries() const { return entries_; }
    QStringList DisabledEntries() const { return disabled_entries_; }

private:
    void Poll();
    // The modal widget to answer now, or null.
    QWidget* FindModal() const;

    Answer answer_;
    int timeout_ms_;
    QByteArray class_name_wanted_;
    QTimer timer_;
    QElapsedTimer since_;
    bool answered_ = false;
    QString title_;
    QString text_;
    QString class_name_;
    QStringList entries_;
    QStringList disabled_entries_;
};

}  // namespace vynoa::test
