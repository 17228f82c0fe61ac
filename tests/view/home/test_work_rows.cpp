// The rows of the works lists and the delete dialog: the duration, relative
// time and singer texts; a template row's folder name and key points; the
// recent row's check box and in-place rename (Enter and Escape); the delete
// dialog's answers with real clicks and keys.
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "models/records/TemplateWorkInfo.h"
#include "models/records/UserWorkInfo.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/RenameLineEdit.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/home/ItemTemplateWorkListWidget.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/WorkTextFormat.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// Every record lasts 125 seconds, which is 2 * 60 + 5 and so reads "02:05" in a row. The pointer
// is shared with the row built from it, so a case that keeps its own copy can change the record
// under a live row.
std::shared_ptr<UserWorkInfo> Record(int id, const QString& path) {
    auto info = std::make_shared<UserWorkInfo>();
    info->SetId(id);
    info->SetPath(path);
    info->SetDuration(125);
    // Three days back lies on an earlier calendar day, so the expected text is the month and day
    // and does not depend on the hour at which the test runs.
    info->SetModifyTime(QDateTime::currentDateTime().addDays(-3));
    info->SetSingers({QStringLiteral("甲"), QStringLiteral("乙")});
    return info;
}

}  // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data runs first and fills
// the table for its namesake, which is then called once per row.
class TestWorkRows : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void formatDuration_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("59") << 59 << "00:59";
        QTest::newRow("60") << 60 << "01:00";
        // Minutes are not carried into hours and may outgrow two digits: 6005 is 100 * 60 + 5, and
        // 3725 in the next row is 62 * 60 + 5.
        QTest::newRow("over 99 minutes") << 6005 << "100:05";
        QTest::newRow("3725") << 3725 << "62:05";
    }
    void formatDuration() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(seconds), text);
    }

    // Both the time and "now" come from the table, so no row depends on the real clock.
    void formatModifyTime_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime noon(QDate(2026, 3, 9), QTime(12, 0, 0));
        QTest::newRow("this second") << noon << noon << "刚刚";
        // A time still ahead of now on the same day reads as "just now", not as a negative number
        // of seconds.
        QTest::newRow("later today") << noon.addSecs(60) << noon << "刚刚";
        QTest::newRow("1 s") << noon.addSecs(-1) << noon << "1秒前";
        QTest::newRow("30 s") << noon.addSecs(-30) << noon << "30秒前";
        // Units are cut, not rounded: 90 seconds is one full minute, and 3599 seconds stays at 59
        // minutes until the 3600th starts the hours.
        QTest::newRow("90 s") << noon.addSecs(-90) << noon << "1分钟前";
        QTest::newRow("3599 s") << noon.addSecs(-3599) << noon << "59分钟前";
        QTest::newRow("3600 s") << noon.addSecs(-3600) << noon << "1小时前";
        // Midnight of the same date is twelve hours back and still gets the hours form, because
        // the date has not changed.
        QTest::newRow("12 h") << QDateTime(QDate(2026, 3, 9), QTime(0, 0)) << noon << "12小时前";
        // 00:01 less 120 seconds is 23:59 on 9 March. Only two minutes have passed, yet the date
        // differs, so the text is the date and not "2 minutes ago".
        const QDateTime after_midnight(QDate(2026, 3, 10), QTime(0, 1));
        QTest::newRow("across midnight") << after_midnight.addSecs(-120) << after_midnight << "03-09";
        QTest::newRow("last year") << QDateTime(QDate(2025, 12, 31), QTime(23, 0)) << noon << "12-31";
        QTest::newRow("a later day") << noon.addDays(2).addSecs(-60) << noon << "1分钟前";
    }
    void formatModifyTime() {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(FormatModifyTime(time, now), text);
    }

    void singerNames_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        // Up to three names are joined in full. From the fourth on, the first three are kept and
        // the suffix stands for the rest, so four and five names give the same text.
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"甲"} << "甲";
        QTest::newRow("three") << QStringList{"甲", "乙", "丙"} << "甲、乙、丙";
        QTest::newRow("four") << QStringList{"甲", "乙", "丙", "丁"} << "甲、乙、丙等";
        QTest::newRow("five") << QStringList{"甲", "乙", "丙", "丁", "戊"} << "甲、乙、丙等";
    }
    void singerNames() {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(FormatSingerNames(names), text);
        // The template row follows the same rule.
        auto info = std::make_shared<TemplateWorkInfo>();
        info->SetSingers(names);
        info->SetFile(QStringLiteral("/t/a/a.vynp3"));
        QCOMPARE(ItemTemplateWorkListWidget(info).SingersText(), text);
    }

    // The name comes from the folder that holds the file, not from the file's own base name
    // "project". The 185 seconds are 3 * 60 + 5. All five key points are joined, unlike the
    // singers, which stop after three.
    void templateRow() {
        auto info = std::make_shared<TemplateWorkInfo>();
        info->SetFile(QStringLiteral("/opt/templates/春天的歌/project.vynp3"));
        info->SetDuration(185);
        info->SetKeyPoints({"转音", "气声", "真假音", "颤音", "咬字"});
        ItemTemplateWorkListWidget row(info);
        QCOMPARE(row.WorkNameText(), QStringLiteral("春天的歌"));
        QCOMPARE(row.DurationText(), QStringLiteral("03:05"));
        QCOMPARE(row.KeyPointsText(), QStringLiteral("转音、气声、真假音、颤音、咬字"));
        QCOMPARE(row.GetWorkPath(), info->GetFile());
    }

    void recentRowTexts() {
        auto info = Record(7, QStringLiteral("/w/歌/歌.vynp3"));
        ItemUserWorkListWidget row(info);
        QCOMPARE(row.GetWorkId(), 7);
        // Folder and file share a name in this path, so it cannot tell which one the label uses.
        // The path in rename(), /w/歌.vynp3, does: there only the base name gives this text.
        QCOMPARE(row.WorkNameText(), QStringLiteral("歌"));
        QCOMPARE(row.DurationText(), QStringLiteral("02:05"));
        QCOMPARE(row.SingersText(), QStringLiteral("甲、乙"));
        QCOMPARE(row.ModifyTimeText(), info->GetModifyTime().toString(QStringLiteral("MM-dd")));
        // The row itself is not shown here, so isVisible() would be false for every child.
        // isHidden() tells whether the edit itself is hidden.
        QVERIFY(row.RenameEdit()->isHidden());
        // The record is shared: a path the centre changes is seen at once,
        // while the label keeps its text.
        info->SetPath(QStringLiteral("/w/x.vynp3"));
        QCOMPARE(row.GetWorkPath(), QStringLiteral("/w/x.vynp3"));
        QCOMPARE(row.WorkNameText(), QStringLiteral("歌"));
    }

    void checkBox() {
        ItemUserWorkListWidget row(Record(1, QStringLiteral("/w/a.vynp3")));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSignalSpy checked(&row, &ItemUserWorkListWidget::SnOnItemChecked);
        // Setting the box from code must change it without a signal. It is ticked now, so the
        // click below clears it, and that user action is the one that is reported.
        row.SetChecked(true);
        QVERIFY(row.IsChecked());
        QCOMPARE(checked.count(), 0);
        QTest::mouseClick(row.CheckBox(), Qt::LeftButton);
        QVERIFY(!row.IsChecked());
        QCOMPARE(checked.count(), 1);
    }

    void rename_data() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("result");
        QTest::newRow("Enter") << false << "song2";
        QTest::newRow("Escape") << true << "歌";
    }
    void rename() {
        QFETCH(bool, escape);
        QFETCH(QString, result);
        ItemUserWorkListWidget row(Record(3, QStringLiteral("/w/歌.vynp3")));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The edit takes keys and gives up focus like a real one only in an active window, and the
        // Escape row depends on that loss of focus.
        row.activateWindow();
        QSignalSpy finished(&row, &ItemUserWorkListWidget::SnOnRenameEditFinished);
        row.StartRename();
        RenameLineEdit* edit = row.RenameEdit();
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("歌"));
        // The whole name is selected when the rename starts, so the typed text replaces it.
        // Without the selection "song2" would be added to the old name.
        QCOMPARE(edit->selectedText(), QStringLiteral("歌"));
        QTest::keyClicks(edit, QStringLiteral("song2"));
        if (escape) {
            // Escape hides the edit; losing the focus finishes it with the
            // name it started with.
            QTest::keyClick(edit, Qt::Key_Escape);
        } else {
            QTest::keyClick(edit, Qt::Key_Return);
        }
        // The signal may arrive more than once, so the checks read the last emission: the record's
        // id first, then the name.
        QVERIFY(!finished.isEmpty());
        QCOMPARE(finished.last().at(0).toInt(), 3);
        QCOMPARE(finished.last().at(1).toString(), result);
        QVERIFY(edit->isHidden());
    }

    void deleteDialog_data() {
        // "how" is the object name of the button to click, and an empty string means the Escape
        // key. The results are QDialog's codes, 1 for accepted and 0 for rejected.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::newRow("确认, box ticked") << "ok_btn_" << true << 1;
        QTest::newRow("确认, box cleared") << "ok_btn_" << false << 1;
        QTest::newRow("取消") << "cancel_btn_" << true << 0;
        QTest::newRow("Escape") << "" << false << 0;
    }
    void deleteDialog() {
        QFETCH(QString, how);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QWidget parent;
        parent.show();
        // The dialog deletes itself after closing, so it must be created with new. The QPointer
        // turns null at that moment and is what the last check watches.
        QPointer<DeleteWorkDialog> dialog = new DeleteWorkDialog(&parent);
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!dialog->IsDeleteLocalFile());
        // Starts as the opposite of the expected answer, so the final comparison fails if the
        // finished handler never runs.
        bool ticked_on_finish = !tick;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        // The box is read inside the signal, while the dialog still exists, as later its deletion
        // makes the answer unreachable.
        connect(dialog.data(), &QDialog::finished, this, [&] { ticked_on_finish = dialog->IsDeleteLocalFile(); });
        // open() returns at once, whereas exec() would block here and the clicks below would never
        // be sent.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        if (tick) {
            // The click goes near the left edge, onto the box itself. By default QTest clicks the
            // widget's centre, which can lie beyond the text of a wide check box and miss.
            QTest::mouseClick(dialog->DeleteLocalFileBox(), Qt::LeftButton, {}, QPoint(4, 8));
        }
        QCOMPARE(dialog->IsDeleteLocalFile(), tick);
        if (how.isEmpty()) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(how), Qt::LeftButton);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), result);
        QCOMPARE(ticked_on_finish, tick);
        QTRY_VERIFY(dialog.isNull());  // deletes itself once closed
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(TestWorkRows)
#include "test_work_rows.moc"
