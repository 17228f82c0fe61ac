// The MIDI dialogs, headless, driven by real key and mouse events: what the
// export dialog reports or refuses, what the import dialog's rows and boxes
// write and emit, the prepared import question, and the export receiver's
// road from the dialog's answer to the file.

#include "Vynoa_lib/midi/MidiWorkSupport.h"
#include "view/common/QuietOffscreen.h"

#include "midi/works/MidiImport.h"
#include "models/midi/OpenWorkMidi.h"
#include "models/records/SimpleMidiTrack.h"
#include "models/works/WorkServices.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/midi/ItemImportMidi.h"
#include "view/support/ViewTestCase.h"
#include "works/bean/Work.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Upper bound for each wait on a window or a deletion, not a fixed delay: the waits return as soon
// as their condition holds.
constexpr int kWaitMs = 30000;
// Marks a row that leaves the chooser alone. An empty string can't do that, because it already
// stands for a chooser that was opened and cancelled.
const QString kKeepFolder = QStringLiteral("<not chosen>");

// Searches the whole tree below `parent` by object name. Since it returns a value, it can't use
// QVERIFY; a missing name is recorded with qFail, which marks the test failed but does not leave
// the function, so null still goes back to the caller.
template <typename T>
T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        QTest::qFail(qPrintable(QStringLiteral("no child ") + QLatin1String(name)), __FILE__, __LINE__);
    }
    return child;
}

// Uses show() and not exec(), so control comes back to the test, which can then send events to the
// open dialog. False means the window was not exposed in time.
bool Show(QDialog* dialog) {
    dialog->show();
    return QTest::qWaitForWindowExposed(dialog, kWaitMs);
}

// Types `text` key by key; characters beyond ASCII arrive as the text of a
// key event, as an input method delivers them.
void Type(QWidget* widget, const QString& text) {
    // Steps through UTF-16 units. Each character typed in these tests fits in one unit, so each
    // gets one key event.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Clicks a check box on its indicator, at its left (the box may be wider
// than its text).
void ClickBox(QCheckBox* box) {
    // The x is fixed near the left edge because a check box reacts only over its indicator and
    // text; the centre of a stretched box may hit neither.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Records what a dialog toasts.
struct ToastLog {
    QStringList texts;
    // The returned function holds `this`, so the log must outlive whatever can still call it. An
    // entry is the kind, a colon and the text, such as "0:路径或文件名不能为空哦", which is the form the
    // toast columns use.
    decltype(ExportMidiDialog::Seams::toast) Sink() {
        return [this](int kind, const QString& text) { texts << QStringLiteral("%1:%2").arg(kind).arg(text); };
    }
};

// Record i is named 轨道i and carries the count 10 + i, so each row can be told from its neighbours:
// record 7 shows "轨道7" and "17".
QList<std::shared_ptr<SimpleMidiTrack>> Records(int count) {
    QList<std::shared_ptr<SimpleMidiTrack>> records;
    for (int i = 0; i < count; ++i) {
        records.append(std::make_shared<SimpleMidiTrack>(QStringLiteral("轨道%1").arg(i), QString::number(10 + i)));
    }
    return records;
}

}  // namespace

class TestMidiDialogs : public test::ViewTestCase {
    Q_OBJECT

    // The open work the code under test sees.
    std::optional<WorkServices::Scoped> services_;

protected:
    // answerExportsTheOpenWork fills `services_` and doesn't clear it itself, since a failed check
    // returns from the middle of the test. Resetting it here keeps its work from staying open for
    // later rows.
    void tidyUp() override { services_.reset(); }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    // Rows: what is typed into the name, the folder chooser's answer (or the
    // chooser left alone), how the answer is confirmed ("确认" clicked, or
    // Return or Enter in the name field, which never opens the chooser), and
    // then either the toast or the reported answer.
    void exportDialogReportsOrRefuses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        // 0 means a click on the confirm button; other values are the Qt::Key pressed in the name
        // field.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("toast");
        // Name, then folder. An empty list means the answer is refused and the dialog stays open.
        QTest::addColumn<QStringList>("reported");

        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const int click = 0;
        // The name field takes 20 characters, so the last of the 21 key presses changes nothing
        // and 20 are reported.
        QTest::newRow("a 21st character is not typed")
            << QString(21, 'a') << kKeepFolder << click << QString() << QStringList{QString(20, 'a'), desktop};
        QTest::newRow("a chosen folder") << "我的歌" << "/tmp/导出" << click << QString()
                                         << QStringList{"我的歌", "/tmp/导出"};
        QTest::newRow("a cancelled chooser keeps the folder")
            << "我的歌" << "" << click << QString() << QStringList{"我的歌", desktop};
        QTest::newRow("no name") << "" << kKeepFolder << click << "0:路径或文件名不能为空哦" << QStringList{};
        // The C++ literal is a/b\c, so both kinds of separator are covered and each becomes one
        // underscore.
        QTest::newRow("separators become _") << "a/b\\c" << "/tmp" << click << QString()
                                             << QStringList{"a_b_c", "/tmp"};
        QTest::newRow("Return confirms") << "我的歌" << kKeepFolder << int(Qt::Key_Return) << QString()
                                         << QStringList{"我的歌", desktop};
        QTest::newRow("Enter confirms a chosen folder")
            << "歌" << "/tmp" << int(Qt::Key_Enter) << QString() << QStringList{"歌", "/tmp"};
        QTest::newRow("Return without a name")
            << "" << kKeepFolder << int(Qt::Key_Return) << "0:路径或文件名不能为空哦" << QStringList{};
    }

    void exportDialogReportsOrRefuses() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(int, key);
        QFETCH(QString, toast);
        QFETCH(QStringList, reported);

        // The dialog deletes itself after closing, so it lives on the heap, and the QPointer turns
        // null at that moment, which the last check waits for.
        QPointer<ExportMidiDialog> dialog = new ExportMidiDialog();
        ToastLog toasts;
        dialog->seams.toast = toasts.Sink();
        int chooser_runs = 0;
        // Stands in for the folder chooser, which would otherwise wait for a user. The count shows
        // whether confirming runs it.
        dialog->seams.choose_folder = [chosen, &chooser_runs](const QString&) {
            ++chooser_runs;
            return chosen;
        };
        QSignalSpy posted(dialog.data(), &ExportMidiDialog::postSettingResult);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(Show(dialog));

        auto* edit = Child<QLineEdit>(dialog, "file_name_edit");
        QVERIFY(edit->text().isEmpty());
        edit->setFocus();
        Type(edit, typed);
        if (chosen != kKeepFolder) {
            const QString before = Child<QLabel>(dialog, "file_path_label")->text();
            Click(Child<QPushButton>(dialog, "file_save_bt"));
            // The label must follow the answer, and keep its old text when the chooser was
            // cancelled.
            QCOMPARE(Child<QLabel>(dialog, "file_path_label")->text(), chosen.isEmpty() ? before : chosen);
        }
        // Counted after the deliberate chooser click, so that only runs caused by confirming show
        // up. In a QDialog, Return can trigger an auto-default push button, and the folder button
        // must not be the one.
        const int chosen_before = chooser_runs;
        if (key == 0) {
            Click(Child<QPushButton>(dialog, "post_bt"));
        } else {
            edit->setFocus();
            // The click on the folder button may have moved the focus, so the key waits until the
            // name field has it again.
            QTRY_VERIFY(edit->hasFocus());
            QTest::keyClick(edit, Qt::Key(key));
        }
        QCOMPARE(chooser_runs, chosen_before);

        // Joining the entries checks their number too: no toast gives an empty string, and a
        // second one would add a "|".
        QCOMPARE(toasts.texts.join(QLatin1Char('|')), toast);
        if (reported.isEmpty()) {
            QCOMPARE(posted.count(), 0);
            QVERIFY(dialog->isVisible());
            // A refused dialog never closed, so it won't delete itself.
            delete dialog;
            return;
        }
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted[0][0].toString(), reported[0]);
        QCOMPARE(posted[0][1].toString(), reported[1]);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
        // It deletes itself once closed.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // Two dialogs in turn: the first is confirmed with control characters in its name, the second
    // is cancelled although its name is valid.
    void exportDialogCancelsAndCleansControlCharacters() {
        QPointer<ExportMidiDialog> dialog = new ExportMidiDialog();
        QSignalSpy posted(dialog.data(), &ExportMidiDialog::postSettingResult);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(Show(dialog));
        const QImage image = dialog->grab().toImage();
        // The grab is in device pixels, so the expected size scales with the ratio: at 2 it is 720
        // x 382.
        QCOMPARE(image.size(), QSize(360, 191) * image.devicePixelRatio());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("MIDI 导出设置"));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(Child<QLabel>(dialog, "file_path_label")->text(),
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));

        // Set directly rather than typed, because a tab key press could move the focus instead of
        // entering a character. The tab and the 0x01 each become an underscore.
        Child<QLineEdit>(dialog, "file_name_edit")->setText(QStringLiteral("a\tb\x01"));
        dialog->onPost();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted[0][0].toString(), QStringLiteral("a_b_"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);

        dialog = new ExportMidiDialog();
        // The earlier spies were tied to the deleted dialog, so the new one needs its own.
        QSignalSpy cancelled(dialog.data(), &QDialog::finished);
        QSignalSpy none(dialog.data(), &ExportMidiDialog::postSettingResult);
        QVERIFY(Show(dialog));
        Type(Child<QLineEdit>(dialog, "file_name_edit"), QStringLiteral("歌"));
        Click(Child<QPushButton>(dialog, "cancel_bt"));
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled[0][0].toInt(), int(QDialog::Rejected));
        QCOMPARE(none.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // Rows: the rows unticked, the two boxes, the button pressed, and then
    // what ConfirmImport carries ("" when nothing is emitted) and the
    // records' selected flags.
    void importDialogWritesRecordsAndConfirms_data() {
        QTest::addColumn<QList<int>>("untick");
        QTest::addColumn<bool>("bpm");
        QTest::addColumn<bool>("lyrics");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<QList<bool>>("selected");

        QTest::newRow("everything ticked") << QList<int>{} << true << true << "post_bt" << "true,true"
                                           << QList<bool>{true, true, true};
        QTest::newRow("an unticked row") << QList<int>{1} << true << true << "post_bt" << "true,true"
                                         << QList<bool>{true, false, true};
        // Listing a row twice clicks its box twice, which ends with it ticked.
        QTest::newRow("a row ticked again") << QList<int>{2, 2} << true << true << "post_bt" << "true,true"
                                            << QList<bool>{true, true, true};
        QTest::newRow("both boxes unticked") << QList<int>{} << false << false << "post_bt" << "false,false"
                                             << QList<bool>{true, true, true};
        QTest::newRow("tempos only") << QList<int>{0} << true << false << "post_bt" << "true,false"
                                     << QList<bool>{false, true, true};
        // Row 0 stays unselected although the dialog was cancelled: a click on a row writes to its
        // record at once, not on confirming.
        QTest::newRow("cancel emits nothing") << QList<int>{0} << false << true << "cancel_bt" << ""
                                              << QList<bool>{false, true, true};
    }

    void importDialogWritesRecordsAndConfirms() {
        QFETCH(QList<int>, untick);
        QFETCH(bool, bpm);
        QFETCH(bool, lyrics);
        QFETCH(QString, button);
        QFETCH(QString, confirmed);
        QFETCH(QList<bool>, selected);

        // The test shares ownership of the records, so their flags can be read whatever has become
        // of the dialog.
        const auto records = Records(3);
        QPointer<ImportMidiDialog> dialog = new ImportMidiDialog();
        dialog->SetMidiTracks(records);
        QSignalSpy confirm(dialog.data(), &ImportMidiDialog::ConfirmImport);
        QVERIFY(Show(dialog));

        auto* list = Child<QListWidget>(dialog, "list_view");
        QCOMPARE(list->count(), 3);
        for (int row : untick) {
            auto* item = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(row)));
            QVERIFY(item);
            ClickBox(Child<QCheckBox>(item, "item_cb"));
        }
        auto* bpm_box = Child<QCheckBox>(dialog, "import_bpm_cb");
        auto* lyric_box = Child<QCheckBox>(dialog, "impot_lrc_cb");
        // Both boxes start ticked, so a click is needed only where the row wants false.
        QVERIFY(bpm_box->isChecked() && lyric_box->isChecked());
        if (!bpm) {
            ClickBox(bpm_box);
        }
        if (!lyrics) {
            ClickBox(lyric_box);
        }
        Click(Child<QPushButton>(dialog, qPrintable(button)));

        QStringList emitted;
        // One entry per emission, tempo flag first. A repeated signal would show as a second
        // entry, and a cancel leaves the text empty.
        for (const auto& args : confirm) {
            emitted << QStringLiteral("%1,%2").arg(args[0].toBool() ? "true" : "false", args[1].toBool() ? "true" : "false");
        }
        QCOMPARE(emitted.join(QLatin1Char('|')), confirmed);
        QList<bool> flags;
        for (const auto& record : records) {
            flags << record->IsSelected();
        }
        QCOMPARE(flags, selected);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    void importDialogShowsOneRowPerRecord() {
        QPointer<ImportMidiDialog> dialog = new ImportMidiDialog();
        dialog->SetMidiTracks({});
        auto* list = Child<QListWidget>(dialog, "list_view");
        QCOMPARE(list->count(), 0);
        dialog->SetMidiTracks(Records(8));
        QCOMPARE(list->count(), 8);
        QVERIFY(Show(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导入midi"));
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        auto* row = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(7)));
        QVERIFY(row);
        QCOMPARE(Child<QLabel>(row, "track_name_text")->text(), QStringLiteral("轨道7"));
        QCOMPARE(Child<QLabel>(row, "count_text")->text(), QStringLiteral("17"));
        // The list item is disabled, but that doesn't disable the widget set on it, so the row's
        // check box still takes clicks.
        QVERIFY(!list->item(7)->flags().testFlag(Qt::ItemIsEnabled));
        const QImage image = dialog->grab().toImage();
        QCOMPARE(image.size(), QSize(360, 426) * image.devicePixelRatio());
        delete dialog;
    }

    void importPreDialogCloseRejects_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("close") << "close_bt" << int(QDialog::Rejected);
        QTest::newRow("cancel") << "cancel_bt" << int(QDialog::Rejected);
        QTest::newRow("confirm") << "post_bt" << int(QDialog::Accepted);
    }

    void importPreDialogCloseRejects() {
        QFETCH(QString, button);
        QFETCH(int, result);
        QPointer<ImportPreDialog> dialog = new ImportPreDialog();
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(Show(dialog));
        const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 2);
        for (QCheckBox* box : boxes) {
            // Without auto-exclusion, ticking one box doesn't untick the other, so both can be
            // chosen together.
            QVERIFY(!box->isChecked() && !box->autoExclusive());
        }
        QVERIFY(!dialog->grab().isNull());
        Click(Child<QPushButton>(dialog, qPrintable(button)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), result);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // The top toolbar's receiver: the dialog's answer becomes the path, the
    // open work is written there (a folder not there yet is made) and the
    // outcome is toasted.
    void answerExportsTheOpenWork_data() {
        QTest::addColumn<QString>("subfolder");  // of a fresh folder; empty: that folder
        QTest::addColumn<QString>("toast");
        QTest::newRow("written") << "" << "2:导出成功";
        QTest::newRow("into a missing folder") << "不存在" << "2:导出成功";
        // 文件 is created below as a plain file, so no folder can be made under it and the export
        // has to fail.
        QTest::newRow("a folder that cannot be made") << "文件/不存在" << "3:导出失败";
    }

    void answerExportsTheOpenWork() {
        QFETCH(QString, subfolder);
        QFETCH(QString, toast);
        const bool written_ok = toast.startsWith(QLatin1String("2:"));

        const auto work = MakeEmptyWork(120.0f);
        AddPattern(*AddSingTrack(*work, QStringLiteral("人声")), QStringLiteral("主歌"), 0, 1920,
                   QStringLiteral("0+480:60:你/ni 480+480:62:好/hao"));
        // Must come before HasExportableNotes and ExportMidiFile, which are handed no work and
        // look at the open one.
        services_.emplace(WorkServices::WithOpenWork(work));
        QVERIFY(HasExportableNotes());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile blocking_file(dir.filePath(QStringLiteral("文件")));  // a file where a folder would go
        QVERIFY(blocking_file.open(QIODevice::WriteOnly));
        blocking_file.close();
        const QString folder = subfolder.isEmpty() ? dir.path() : dir.filePath(subfolder);
        QPointer<ExportMidiDialog> dialog = new ExportMidiDialog();
        dialog->seams.choose_folder = [folder](const QString&) { return folder; };
        ToastLog toasts;
        QString written;
        // The test plays the receiver here. The signal is delivered directly during the click on
        // the confirm button, so the locals captured by reference are still alive and the results
        // can be compared without waiting.
        connect(dialog.data(), &ExportMidiDialog::postSettingResult, this,
                [&](const QString& name, const QString& save_path) {
                    written = ExportMidiDialog::ExportPath(name, save_path);
                    const bool ok = ExportMidiFile(written);
                    toasts.Sink()(ok ? 2 : 3, ok ? QStringLiteral("导出成功") : QStringLiteral("导出失败"));
                });
        QVERIFY(Show(dialog));
        Type(Child<QLineEdit>(dialog, "file_name_edit"), QStringLiteral("我的歌"));
        Click(Child<QPushButton>(dialog, "file_save_bt"));
        Click(Child<QPushButton>(dialog, "post_bt"));

        QCOMPARE(toasts.texts.join(QLatin1Char('|')), toast);
        // The path is built before writing is tried, so it is the same for the failing row.
        QCOMPARE(written, folder + QStringLiteral("/我的歌.mid"));
        QCOMPARE(QFileInfo::exists(written), written_ok);
        if (written_ok) {
            const auto project = ImportMidiFile(written, 0);
            QVERIFY(project);
            // Positions, lengths and pitches survive the round trip, while the lyrics come back as
            // their syllables: 你/ni is read as ni/ni.
            QCOMPARE(DescribePatterns(*project), QStringList{"0+480:60:ni/ni 480+480:62:hao/hao"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }
};

// Supplies main with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMidiDialogs)
#include "test_midi_dialogs.moc"
