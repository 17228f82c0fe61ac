// The number dialogs of the track view, each run with exec() as the track
// view runs it and driven by real keys and clicks while it waits: the
// transpose dialog (typed and picked values, the fix-up to the opening value,
// its value list).
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/RisingFallingToneDialog.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

template <typename T = QWidget>
T* Child(QWidget* dialog, const char* name) {
    return dialog ? dialog->findChild<T*>(QLatin1String(name)) : nullptr;
}

// Makes the dialog the active window, as a desktop does when it opens.
bool Activate(QWidget* dialog) {
    QApplication::setActiveWindow(dialog);
    return QTest::qWaitForWindowActive(dialog);
}

// Replaces the field's text as a user does: a click into it, all selected
// and deleted, then `text` typed key by key (the validator sees each key).
bool Retype(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    if (!QTest::qWaitFor([field] { return field->hasFocus(); })) {
        return false;
    }
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    return true;
}

// Runs `dialog` with exec() while `steps` drive it; the dialog's exec()
// result, or -2 when nothing answered it.
int ExecDriven(QDialog* dialog, const std::function<void(QDialog*)>& steps) {
    bool answered = false;
    test::ModalAnswerer answer(
        [&](QWidget* modal) {
            answered = true;
            if (!Activate(modal)) {
                qWarning("the dialog never became active");
            }
            steps(static_cast<QDialog*>(modal));
        },
        kViewWaitMs, dialog->metaObject()->className());
    const int result = dialog->exec();
    return answered ? result : -2;
}

// Closes the menu that runs, noting its entries and those shown checked.
test::ModalAnswerer::Answer NoteEntriesAndClose(QStringList* entries, QStringList* checked, QPoint* pos) {
    return [=](QWidget* modal) {
        *pos = modal->pos();
        for (const QAction* action : static_cast<QMenu*>(modal)->actions()) {
            *entries << action->text();
            if (action->isChecked()) {
                *checked << action->text();
            }
        }
        modal->close();
    };
}

// Picks `entry` from the list the button `opener` opens; false when no list
// opened. The list takes the activation; the dialog gets it back.
bool PickFromList(QDialog* dialog, const char* opener, const QString& entry) {
    test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), kViewWaitMs, "QMenu");
    QTest::mouseClick(Child(dialog, opener), Qt::LeftButton);
    return menu.Answered() && Activate(dialog);
}

}  // namespace

class TestNumberDialogs : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;

    static QLineEdit* ToneField(QWidget* dialog) { return Child<QLineEdit>(dialog, "tone_edit"); }

    // One step of a transpose table row: "type:<text>" replaces the field's
    // text, "return" presses Return in it, "pick:<value>" picks from the
    // list; "confirm" and "cancel" end the dialog.
    static void RunToneStep(QDialog* dialog, const QString& step) {
        QLineEdit* field = ToneField(dialog);
        if (step.startsWith(QLatin1String("type:"))) {
            QVERIFY(Retype(field, step.mid(5)));
        } else if (step == QLatin1String("return")) {
            QVERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(!field->hasFocus());
            QVERIFY(dialog->isVisible());
        } else if (step.startsWith(QLatin1String("pick:"))) {
            QVERIFY(PickFromList(dialog, "tone_sel_click", step.mid(5)));
        } else if (step == QLatin1String("confirm")) {
            QTest::mouseClick(Child(dialog, "post_bt"), Qt::LeftButton);
        } else if (step == QLatin1String("cancel")) {
            QTest::mouseClick(Child(dialog, "cancel_bt"), Qt::LeftButton);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir_.path())});
    }

    void init() {
        // A style sheet of the forms that does not parse is only a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
    }

    // ---- Transpose ----

    void transpose_data() {
        QTest::addColumn<int>("opening");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");  // the field when the dialog ends
        QTest::addColumn<QList<int>>("reported");

        const QList<int> none;
        QTest::newRow("opened with 0, confirmed unchanged") << 0 << QStringList{"confirm"} << "0" << none;
        QTest::newRow("opened with 2, -3 picked, confirmed")
            << 2 << QStringList{"pick:-3", "confirm"} << "-3" << QList<int>{-3};
        QTest::newRow("opened with 2, -3 picked, cancelled") << 2 << QStringList{"pick:-3", "cancel"} << "-3" << none;
        QTest::newRow("opened with 2, 5 typed, Return, confirmed")
            << 2 << QStringList{"type:5", "return", "confirm"} << "5" << QList<int>{5};
        QTest::newRow("opened with 2, -6 typed, confirmed at once")
            << 2 << QStringList{"type:-6", "confirm"} << "-6" << QList<int>{-6};
        QTest::newRow("opened with -1, 0 picked, confirmed")
            << -1 << QStringList{"pick:0", "confirm"} << "0" << QList<int>{0};
        // An emptied field, a lone minus or a number out of range falls back
        // to the opening value, never to another transposition.
        QTest::newRow("opened with 2, emptied, Return") << 2 << QStringList{"type:", "return", "confirm"} << "2" << none;
        QTest::newRow("opened with 2, emptied, confirmed at once") << 2 << QStringList{"type:", "confirm"} << "" << none;
        QTest::newRow("opened with 2, lone minus, Return")
            << 2 << QStringList{"type:-", "return", "confirm"} << "2" << none;
        QTest::newRow("opened with 2, lone minus, confirmed at once")
            << 2 << QStringList{"type:-", "confirm"} << "-" << none;
        QTest::newRow("opened with 2, 9 typed, Return") << 2 << QStringList{"type:9", "return", "confirm"} << "2" << none;
        QTest::newRow("opened with -4, -7 typed (the 7 refused), confirmed at once")
            << -4 << QStringList{"type:-7", "confirm"} << "-" << none;
        // Keys that can lead to no number are refused.
        QTest::newRow("opened with 2, letters typed, Return")
            << 2 << QStringList{"type:x1", "return", "confirm"} << "1" << QList<int>{1};
    }
    void transpose() {
        QFETCH(int, opening);
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QList<int>, reported);

        QPointer<RisingFallingToneDialog> dialog = new RisingFallingToneDialog(opening, nullptr);
        QCOMPARE(ToneField(dialog)->text(), QString::number(opening));
        QList<int> tones;
        connect(dialog, &RisingFallingToneDialog::notifyToneChange, this, [&tones](int tone) { tones << tone; });
        QString last_shown;
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            for (const QString& step : steps) {
                if (step == QLatin1String("confirm") || step == QLatin1String("cancel")) {
                    last_shown = ToneField(modal)->text();
                }
                RunToneStep(modal, step);
                if (QTest::currentTestFailed()) {
                    modal->reject();
                    return;
                }
            }
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(result, steps.last() == QLatin1String("confirm") ? 1 : 0);
        QCOMPARE(last_shown, shown);
        QCOMPARE(tones, reported);
        QVERIFY(dialog.isNull());
    }

    void transposeList_data() {
        QTest::addColumn<int>("opening");
        QTest::addColumn<QString>("checked");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("2") << 2 << "2";
        QTest::newRow("6") << 6 << "6";
        QTest::newRow("-6") << -6 << "-6";
        // A value the list does not hold marks its first entry.
        QTest::newRow("8, out of range") << 8 << "6";
    }
    // The thirteen values, 6 down to -6, the field's own checked; the list
    // opens 222 pixels above the pointer and only fills the field.
    void transposeList() {
        QFETCH(int, opening);
        QFETCH(QString, checked);

        QPointer<RisingFallingToneDialog> dialog = new RisingFallingToneDialog(opening, nullptr);
        QSignalSpy reported(dialog.data(), &RisingFallingToneDialog::notifyToneChange);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint pointer(screen.center().x(), screen.top() + 300);
        QStringList entries;
        QStringList checked_entries;
        QPoint list_pos;
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            QCursor::setPos(pointer);
            test::ModalAnswerer menu(NoteEntriesAndClose(&entries, &checked_entries, &list_pos), kViewWaitMs,
                                     "QMenu");
            QTest::mouseClick(Child(modal, "tone_sel_click"), Qt::LeftButton);
            QVERIFY(menu.Answered());
            QVERIFY(Activate(modal));
            QCOMPARE(ToneField(modal)->text(), QString::number(opening));
            modal->reject();
        });
        QCOMPARE(result, 0);
        QCOMPARE(entries, QStringList({"6", "5", "4", "3", "2", "1", "0", "-1", "-2", "-3", "-4", "-5", "-6"}));
        QCOMPARE(checked_entries, QStringList{checked});
        QCOMPARE(list_pos, pointer - QPoint(0, 222));
        QCOMPARE(reported.count(), 0);
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestNumberDialogs)
#include "test_number_dialogs.moc"
