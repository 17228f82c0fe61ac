// The number dialogs of the track view, each run with exec() as the track
// view runs it and driven by real keys and clicks while it waits: the
// transpose dialog (typed and picked values, its value list), the tempo
// dialog and the time-signature dialog (what is stored, and what is typed,
// taken when a field is left and when it is read; the denominator list).
// A value out of range, text that is no number and a refused key are told
// by a toast naming the range, and the field shows the value taken. For all
// three: only the confirm button reports, Return and Enter confirm (in a
// field, as the dialog opened, on "确认") and on the other buttons press
// those, every way out deletes the dialog, and the form's look.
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

#include <cmath>
#include <functional>
#include <utility>

#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/create/BPMSettingDialog.h"
#include "view/create/RisingFallingToneDialog.h"
#include "view/create/TimeSignatureSettingDialog.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

constexpr char kGroup[] = "preferences";
const QString kToneRange = QStringLiteral("数字调节范围为：-6~6");
const QString kBpmRange = QStringLiteral("数字调节范围为：30~400，最多1位小数");
const QString kNumeratorRange = QStringLiteral("数字调节范围为：1~16");
const QString kDenominators = QStringLiteral("只支持1、2、4、8、16哦~");

ModelProvider* Settings() {
    return ModelProvider::GetInstance();
}

// Stores `value` under `key` unless it is invalid (then nothing is stored:
// only a row before any store sees no setting).
void StoreIfValid(const char* key, const QVariant& value) {
    if (value.isValid()) {
        Settings()->SetValue(kGroup, key, value);
    }
}

// The three dialogs as the table rows name them, each built as the track
// view builds it: without a parent.
QDialog* MakeDialog(const QString& kind) {
    if (kind == QLatin1String("tempo")) {
        return new BPMSettingDialog(nullptr);
    }
    if (kind == QLatin1String("signature")) {
        return new TimeSignatureSettingDialog(nullptr);
    }
    return new RisingFallingToneDialog(0, nullptr);
}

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
    // text, "tab" leaves it with Tab, "pick:<value>" picks from the list;
    // "confirm" (a click on "确认"), "return" (Return in the field) and
    // "cancel" end the dialog.
    static void RunToneStep(QDialog* dialog, const QString& step) {
        QLineEdit* field = ToneField(dialog);
        if (step.startsWith(QLatin1String("type:"))) {
            QVERIFY(Retype(field, step.mid(5)));
        } else if (step == QLatin1String("tab")) {
            QVERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(!field->hasFocus());
            QVERIFY(dialog->isVisible());
        } else if (step == QLatin1String("return")) {
            QVERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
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
        VnToast::GetInstance()->SetShowTime(60000);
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
        QTest::addColumn<QString>("toast");  // empty: none

        const QList<int> none;
        QTest::newRow("opened with 0, confirmed unchanged") << 0 << QStringList{"confirm"} << "0" << none << "";
        QTest::newRow("opened with 2, -3 picked, confirmed")
            << 2 << QStringList{"pick:-3", "confirm"} << "-3" << QList<int>{-3} << "";
        QTest::newRow("opened with 2, -3 picked, cancelled")
            << 2 << QStringList{"pick:-3", "cancel"} << "-3" << none << "";
        QTest::newRow("opened with 2, 5 typed, Tab, confirmed")
            << 2 << QStringList{"type:5", "tab", "confirm"} << "5" << QList<int>{5} << "";
        QTest::newRow("opened with 2, 5 typed, Return")
            << 2 << QStringList{"type:5", "return"} << "5" << QList<int>{5} << "";
        QTest::newRow("opened with 2, 9 typed, Return")
            << 2 << QStringList{"type:9", "return"} << "9" << QList<int>{6} << kToneRange;
        QTest::newRow("opened with 2, -6 typed, confirmed at once")
            << 2 << QStringList{"type:-6", "confirm"} << "-6" << QList<int>{-6} << "";
        QTest::newRow("opened with -1, 0 picked, confirmed")
            << -1 << QStringList{"pick:0", "confirm"} << "0" << QList<int>{0} << "";
        // Text that is no number gives the value shown before: nothing is
        // reported, and the user is told.
        QTest::newRow("opened with 2, emptied, Tab")
            << 2 << QStringList{"type:", "tab", "confirm"} << "2" << none << kToneRange;
        QTest::newRow("opened with 2, emptied, confirmed at once")
            << 2 << QStringList{"type:", "confirm"} << "" << none << kToneRange;
        QTest::newRow("opened with 2, lone minus, Tab")
            << 2 << QStringList{"type:-", "tab", "confirm"} << "2" << none << kToneRange;
        QTest::newRow("opened with 2, lone minus, confirmed at once")
            << 2 << QStringList{"type:-", "confirm"} << "-" << none << kToneRange;
        // A number out of range is clamped, told and shown.
        QTest::newRow("opened with 2, 9 typed, Tab")
            << 2 << QStringList{"type:9", "tab", "confirm"} << "6" << QList<int>{6} << kToneRange;
        QTest::newRow("opened with -4, -7 typed, confirmed at once")
            << -4 << QStringList{"type:-7", "confirm"} << "-7" << QList<int>{-6} << kToneRange;
        // Keys that can lead to no number, and keys past the field's two
        // characters, are refused and told.
        QTest::newRow("opened with 2, letters typed, Tab")
            << 2 << QStringList{"type:x1", "tab", "confirm"} << "1" << QList<int>{1} << kToneRange;
        QTest::newRow("opened with 2, a third character typed, Tab")
            << 2 << QStringList{"type:-56", "tab", "confirm"} << "-5" << QList<int>{-5} << kToneRange;
        // An opening value out of range left as it is stays itself.
        QTest::newRow("opened with 8, confirmed unchanged") << 8 << QStringList{"confirm"} << "8" << none << "";
    }
    void transpose() {
        QFETCH(int, opening);
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QList<int>, reported);
        QFETCH(QString, toast);

        QPointer<RisingFallingToneDialog> dialog = new RisingFallingToneDialog(opening, nullptr);
        QCOMPARE(ToneField(dialog)->text(), QString::number(opening));
        QList<int> tones;
        connect(dialog, &RisingFallingToneDialog::notifyToneChange, this, [&tones](int tone) { tones << tone; });
        QString last_shown;
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            for (const QString& step : steps) {
                if (step == QLatin1String("confirm") || step == QLatin1String("return") ||
                    step == QLatin1String("cancel")) {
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
        QCOMPARE(result, steps.last() == QLatin1String("cancel") ? 0 : 1);
        QCOMPARE(last_shown, shown);
        QCOMPARE(tones, reported);
        QCOMPARE(test::ShownToast(), toast);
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

    // ---- Tempo ----

    // Rows storing nothing come first: nothing is ever removed from the
    // settings file.
    void tempo_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");  // null: the field is not touched
        QTest::addColumn<int>("leave");      // Tab: leaves the field, then "确认"; Return, Enter: confirm;
                                             // 0: "确认" at once
        QTest::addColumn<QString>("shown");  // after leaving and after GetBpm
        QTest::addColumn<double>("bpm");
        QTest::addColumn<QString>("toast");  // empty: none

        QTest::newRow("untouched, nothing stored") << QVariant() << QString() << 0 << "120.0" << 120.0 << "";
        QTest::newRow("untouched, 96 stored") << QVariant(96.0) << QString() << 0 << "96.0" << 96.0 << "";
        // A stored tempo no work may hold gives the default.
        QTest::newRow("untouched, 1000 stored") << QVariant(1000.0) << QString() << 0 << "120.0" << 120.0 << "";
        QTest::newRow("untouched, 29.9 stored") << QVariant(29.9) << QString() << 0 << "120.0" << 120.0 << "";
        QTest::newRow("untouched, nan stored") << QVariant("nan") << QString() << 0 << "120.0" << 120.0 << "";
        QTest::newRow("untouched, inf stored") << QVariant("inf") << QString() << 0 << "120.0" << 120.0 << "";
        const QVariant stored(120.0);
        QTest::newRow("20, Return") << stored << "20" << int(Qt::Key_Return) << "30.0" << 30.0 << kBpmRange;
        QTest::newRow("20, Enter") << stored << "20" << int(Qt::Key_Enter) << "30.0" << 30.0 << kBpmRange;
        QTest::newRow("20, Tab") << stored << "20" << int(Qt::Key_Tab) << "30.0" << 30.0 << kBpmRange;
        QTest::newRow("5, Tab") << stored << "5" << int(Qt::Key_Tab) << "30.0" << 30.0 << kBpmRange;
        QTest::newRow("emptied, Return") << stored << "" << int(Qt::Key_Return) << "120.0" << 120.0 << kBpmRange;
        QTest::newRow("emptied, confirmed at once") << stored << "" << 0 << "120.0" << 120.0 << kBpmRange;
        QTest::newRow("emptied, Tab") << stored << "" << int(Qt::Key_Tab) << "120.0" << 120.0 << kBpmRange;
        QTest::newRow("letters, Tab") << stored << "abc" << int(Qt::Key_Tab) << "120.0" << 120.0 << kBpmRange;
        QTest::newRow("450, Return") << stored << "450" << int(Qt::Key_Return) << "400.0" << 400.0 << kBpmRange;
        QTest::newRow("450, confirmed at once") << stored << "450" << 0 << "400.0" << 400.0 << kBpmRange;
        QTest::newRow("999, Tab") << stored << "999" << int(Qt::Key_Tab) << "400.0" << 400.0 << kBpmRange;
        QTest::newRow("1000, Tab") << stored << "1000" << int(Qt::Key_Tab) << "400.0" << 400.0 << kBpmRange;
        // A second decimal is refused as it is typed.
        QTest::newRow("96.55, Tab") << stored << "96.55" << int(Qt::Key_Tab) << "96.5" << 96.5 << kBpmRange;
        QTest::newRow("96.5, Tab") << stored << "96.5" << int(Qt::Key_Tab) << "96.5" << 96.5 << "";
        QTest::newRow("96.5, Return") << stored << "96.5" << int(Qt::Key_Return) << "96.5" << 96.5 << "";
        QTest::newRow("90, Return") << stored << "90" << int(Qt::Key_Return) << "90.0" << 90.0 << "";
        QTest::newRow("30, Tab") << stored << "30" << int(Qt::Key_Tab) << "30.0" << 30.0 << "";
        QTest::newRow("400, Tab") << stored << "400" << int(Qt::Key_Tab) << "400.0" << 400.0 << "";
    }
    void tempo() {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(int, leave);
        QFETCH(QString, shown);
        QFETCH(double, bpm);
        QFETCH(QString, toast);

        StoreIfValid("preferences_bpm", stored);
        if (stored == QVariant("nan")) {
            QVERIFY(std::isnan(Settings()->GetDoubleValue(kGroup, "preferences_bpm", 0)));
        }
        QPointer<BPMSettingDialog> dialog = new BPMSettingDialog(nullptr);
        QLineEdit* field = Child<QLineEdit>(dialog, "bpm_et_");
        float answer = -1;
        QString shown_after_read;
        // As the track view reads it: from the `accepted` handler.
        connect(dialog, &QDialog::accepted, this, [&] {
            answer = dialog->GetBpm();
            shown_after_read = field->text();
        });
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            if (!typed.isNull()) {
                QVERIFY(Retype(field, typed));
                if (leave == Qt::Key_Return || leave == Qt::Key_Enter) {
                    // The key confirms: the dialog reads the field.
                    QTest::keyClick(field, Qt::Key(leave));
                    QVERIFY(!modal->isVisible());
                    return;
                }
                if (leave != 0) {
                    QTest::keyClick(field, Qt::Key(leave));
                    QVERIFY(!field->hasFocus());
                    QCOMPARE(field->text(), shown);
                }
            }
            QTest::mouseClick(Child(modal, "post_bt"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        QCOMPARE(answer, float(bpm));
        QCOMPARE(shown_after_read, shown);
        QCOMPARE(test::ShownToast(), toast);
        QVERIFY(dialog.isNull());
    }

    // ---- Time signature ----

    void timeSignature_data() {
        QTest::addColumn<QVariant>("stored_x");
        QTest::addColumn<QVariant>("stored_y");
        QTest::addColumn<QString>("typed_x");  // null: the field is not touched
        QTest::addColumn<QString>("typed_y");
        QTest::addColumn<QString>("shown_x");  // after leaving and after the getters
        QTest::addColumn<QString>("shown_y");
        QTest::addColumn<QString>("toast");    // empty: none

        const QVariant four(4);
        QTest::newRow("untouched, nothing stored") << QVariant() << QVariant() << QString() << QString() << "4" << "4"
                                                   << "";
        QTest::newRow("untouched, 3/8 stored") << QVariant(3) << QVariant(8) << QString() << QString() << "3" << "8"
                                               << "";
        // The numerator is clamped, not snapped to an allowed denominator.
        QTest::newRow("3/4") << four << four << "3" << "4" << "3" << "4" << "";
        QTest::newRow("7/8") << four << four << "7" << "8" << "7" << "8" << "";
        QTest::newRow("12/8") << four << four << "12" << "8" << "12" << "8" << "";
        // A stored numerator a work may hold but this field does not shows
        // as 16; one no work may hold, and a denominator not allowed, give
        // the default.
        QTest::newRow("untouched, 20 stored") << QVariant(20) << four << QString() << QString() << "16" << "4" << "";
        QTest::newRow("untouched, 33 stored") << QVariant(33) << four << QString() << QString() << "4" << "4" << "";
        QTest::newRow("untouched, 5/12 stored") << QVariant(5) << QVariant(12) << QString() << QString() << "5" << "4"
                                                << "";
        QTest::newRow("numerator 20") << four << four << "20" << QString() << "16" << "4" << kNumeratorRange;
        QTest::newRow("numerator 0") << four << four << "0" << QString() << "1" << "4" << kNumeratorRange;
        QTest::newRow("empty numerator") << four << four << "" << QString() << "4" << "4" << kNumeratorRange;
        QTest::newRow("a letter, then 3") << four << four << "a3" << QString() << "3" << "4" << kNumeratorRange;
        // A denominator not allowed becomes the nearest allowed one, of two
        // as near the smaller.
        QTest::newRow("denominator 0") << four << four << QString() << "0" << "4" << "1" << kDenominators;
        QTest::newRow("denominator 3") << four << four << QString() << "3" << "4" << "2" << kDenominators;
        QTest::newRow("denominator 6") << four << four << QString() << "6" << "4" << "4" << kDenominators;
        QTest::newRow("denominator 7") << four << four << QString() << "7" << "4" << "8" << kDenominators;
        QTest::newRow("denominator 12") << four << four << QString() << "12" << "4" << "8" << kDenominators;
        QTest::newRow("denominator 16") << four << four << QString() << "16" << "4" << "16" << "";
    }
    void timeSignature() {
        QFETCH(QVariant, stored_x);
        QFETCH(QVariant, stored_y);
        QFETCH(QString, typed_x);
        QFETCH(QString, typed_y);
        QFETCH(QString, shown_x);
        QFETCH(QString, shown_y);
        QFETCH(QString, toast);

        StoreIfValid("preferences_beat_x", stored_x);
        StoreIfValid("preferences_beat_y", stored_y);
        QPointer<TimeSignatureSettingDialog> dialog = new TimeSignatureSettingDialog(nullptr);
        QLineEdit* numerator = Child<QLineEdit>(dialog, "ts1_et_");
        QLineEdit* denominator = Child<QLineEdit>(dialog, "ts2_et_");
        QList<int> answer;
        QStringList shown_after_read;
        connect(dialog, &QDialog::accepted, this, [&] {
            answer << dialog->GetBeatX() << dialog->GetBeatY();
            shown_after_read << numerator->text() << denominator->text();
        });
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            const auto type_and_leave = [](QLineEdit* field, const QString& text, const QString& expected) {
                QVERIFY(Retype(field, text));
                QTest::keyClick(field, Qt::Key_Tab);
                QVERIFY(!field->hasFocus());
                QCOMPARE(field->text(), expected);
            };
            if (!typed_x.isNull()) {
                type_and_leave(numerator, typed_x, shown_x);
            }
            if (!typed_y.isNull()) {
                type_and_leave(denominator, typed_y, shown_y);
            }
            QTest::mouseClick(Child(modal, "post_bt"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        QCOMPARE(answer, QList<int>({shown_x.toInt(), shown_y.toInt()}));
        QCOMPARE(shown_after_read, QStringList({shown_x, shown_y}));
        QCOMPARE(test::ShownToast(), toast);
        QVERIFY(dialog.isNull());
    }

    void denominatorList_data() {
        QTest::addColumn<int>("stored_y");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("choose");  // empty: the list is dismissed
        QTest::addColumn<int>("beat_y");
        QTest::newRow("4 marked, 8 chosen") << 4 << QStringList{"4"} << "8" << 8;
        QTest::newRow("16 marked, 1 chosen") << 16 << QStringList{"16"} << "1" << 1;
        // A stored denominator no work may hold shows as the default.
        QTest::newRow("3 stored: 4 marked, 8 chosen") << 3 << QStringList{"4"} << "8" << 8;
        QTest::newRow("3 stored: 4 marked, dismissed") << 3 << QStringList{"4"} << "" << 4;
    }
    // The allowed denominators in a list that marks the field's own entry
    // and sets the field to the entry chosen.
    void denominatorList() {
        QFETCH(int, stored_y);
        QFETCH(QStringList, checked);
        QFETCH(QString, choose);
        QFETCH(int, beat_y);

        Settings()->SetValue(kGroup, "preferences_beat_y", stored_y);
        QPointer<TimeSignatureSettingDialog> dialog = new TimeSignatureSettingDialog(nullptr);
        int answer = -1;
        connect(dialog, &QDialog::accepted, this, [&] { answer = dialog->GetBeatY(); });
        QStringList entries;
        QStringList checked_entries;
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            test::ModalAnswerer menu(
                [&](QWidget* list) {
                    for (const QAction* action : static_cast<QMenu*>(list)->actions()) {
                        entries << action->text();
                        if (action->isChecked()) {
                            checked_entries << action->text();
                        }
                    }
                    test::ModalAnswerer::ChooseEntry(choose)(list);
                },
                kViewWaitMs, "QMenu");
            QTest::mouseClick(Child(modal, "sel_bt_"), Qt::LeftButton);
            QVERIFY(menu.Answered());
            QVERIFY(Activate(modal));
            QCOMPARE(Child<QLineEdit>(modal, "ts2_et_")->text(), choose.isEmpty() ? QString::number(beat_y) : choose);
            QTest::mouseClick(Child(modal, "post_bt"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        QCOMPARE(entries, QStringList({"1", "2", "4", "8", "16"}));
        QCOMPARE(checked_entries, checked);
        QCOMPARE(answer, beat_y);
    }

    // ---- All three ----

    void waysOut_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        for (const char* kind : {"tempo", "signature", "transpose"}) {
            for (const char* way : {"确认", "取消", "close button", "Escape"}) {
                QTest::addRow("%s, %s", kind, way) << QString::fromLatin1(kind) << QString::fromUtf8(way);
            }
        }
    }
    // Only "确认" reports (the tempo and time-signature dialogs through
    // `accepted`, the transpose dialog a changed value through
    // notifyToneChange); every way out deletes the dialog once exec()
    // returns.
    void waysOut() {
        QFETCH(QString, kind);
        QFETCH(QString, way);

        QPointer<QDialog> dialog = MakeDialog(kind);
        const bool transpose = kind == QLatin1String("transpose");
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        int tones = 0;
        if (transpose) {
            connect(static_cast<RisingFallingToneDialog*>(dialog.data()), &RisingFallingToneDialog::notifyToneChange,
                    this, [&tones] { ++tones; });
        }
        const bool confirm = way == QStringLiteral("确认");
        const int result = ExecDriven(dialog, [&](QDialog* modal) {
            if (transpose) {
                QVERIFY(PickFromList(modal, "tone_sel_click", QStringLiteral("3")));
            }
            if (confirm) {
                QTest::mouseClick(Child(modal, "post_bt"), Qt::LeftButton);
            } else if (way == QStringLiteral("取消")) {
                QTest::mouseClick(Child(modal, "cancel_bt"), Qt::LeftButton);
            } else if (way == QLatin1String("close button")) {
                QTest::mouseClick(Child(modal, "close_bt"), Qt::LeftButton);
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        QCOMPARE(result, confirm ? 1 : 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(accepted.count(), confirm ? 1 : 0);
        QCOMPARE(tones, transpose && confirm ? 1 : 0);
        QVERIFY(dialog.isNull());
    }

    void returnConfirms_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("focus");  // "": as the dialog opened
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        const int ok = QDialog::Accepted;
        const int no = QDialog::Rejected;
        for (const auto& [kind, field] : {std::pair{"tempo", "bpm_et_"}, std::pair{"signature", "ts1_et_"},
                                          std::pair{"signature", "ts2_et_"}, std::pair{"transpose", "tone_edit"}}) {
            for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
                const char* name = key == Qt::Key_Return ? "Return" : "Enter";
                QTest::addRow("%s, %s, %s", kind, field, name) << kind << field << key << ok;
                QTest::addRow("%s, as opened, %s", kind, name) << kind << "" << key << ok;
                QTest::addRow("%s, 确认, %s", kind, name) << kind << "post_bt" << key << ok;
                QTest::addRow("%s, 取消, %s", kind, name) << kind << "cancel_bt" << key << no;
                QTest::addRow("%s, close button, %s", kind, name) << kind << "close_bt" << key << no;
            }
        }
    }
    // Return and Enter in a field or as the dialog opened press "确认"; on a
    // button they press that button.
    void returnConfirms() {
        QFETCH(QString, kind);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);

        QPointer<QDialog> dialog = MakeDialog(kind);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        const int answer = ExecDriven(dialog, [&](QDialog* modal) {
            QWidget* target = focus.isEmpty() ? QApplication::focusWidget() : Child(modal, qPrintable(focus));
            QVERIFY(target);
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key(key));
            if (modal->isVisible()) {  // the key did nothing: do not hang
                modal->reject();
            }
        });
        QCOMPARE(finished.count(), 1);
        QCOMPARE(answer, result);
        QVERIFY(dialog.isNull());
    }

    void look_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("title_label");
        QTest::newRow("tempo") << "tempo" << "曲速设置" << "label_5";
        QTest::newRow("time signature") << "signature" << "拍号设置" << "label_5";
        QTest::newRow("transpose") << "transpose" << "升降调" << "label";
    }
    // The fixed 360 x 180 form: the title strip and the red confirm button
    // in their colours, the rounded corners left transparent (the colours
    // are the look asked for, so they are sampled).
    void look() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, title_label);

        QPointer<QDialog> dialog = MakeDialog(kind);
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(Child<QLabel>(dialog, qPrintable(title_label))->text(), title);
        QCOMPARE(Child<QPushButton>(dialog, "post_bt")->text(), QStringLiteral("确认"));
        QCOMPARE(Child<QPushButton>(dialog, "cancel_bt")->text(), QStringLiteral("取消"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        const QImage image = dialog->grab().toImage();
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(360, 180));
        const qreal ratio = image.devicePixelRatio();
        const auto colour_at = [&](QPoint pos) { return image.pixelColor(pos * ratio); };
        QCOMPARE(colour_at({300, 15}), QColor(0x1C, 0x1F, 0x22));  // the title strip
        QCOMPARE(colour_at({10, 100}), QColor(0x24, 0x28, 0x2C));  // the body
        auto* confirm = Child<QPushButton>(dialog, "post_bt");
        QCOMPARE(confirm->size(), QSize(60, 20));
        QCOMPARE(colour_at(confirm->mapTo(dialog, QPoint(5, 10))), QColor(0xFF, 0x3A, 0x3A));
        QCOMPARE(colour_at({0, 0}).alpha(), 0);
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestNumberDialogs)
#include "test_number_dialogs.moc"
