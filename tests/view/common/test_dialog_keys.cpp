// Return and Tab in the program's dialogs, with real keys on the focus each
// has: every dialog opens with its focus in its body (never on the title
// bar's close button); Return where the focus takes no Return of its own
// presses the dialog's default ("确认", "我已知悉"), and a focused button
// answers Return itself. In the MIDI import, Tab goes through the rows of the
// track list (each row's box shows the keyboard's focus and scrolls into
// view) on to the boxes and buttons under it.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "models/records/SimpleMidiTrack.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/StyleConstants.h"
#include "view/create/SaveTipsDialog.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/home/OpSelDialog.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/midi/ItemImportMidi.h"
#include "view/support/FocusFrame.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

using DialogMaker = std::function<QDialog*()>;
Q_DECLARE_METATYPE(DialogMaker)

namespace {

QList<std::shared_ptr<SimpleMidiTrack>> Records(int count) {
    QList<std::shared_ptr<SimpleMidiTrack>> records;
    for (int i = 0; i < count; ++i) {
        records.append(std::make_shared<SimpleMidiTrack>(QStringLiteral("轨道%1").arg(i), QString::number(10 + i)));
    }
    return records;
}

ImportMidiDialog* MidiImport(int tracks) {
    auto* dialog = new ImportMidiDialog;
    dialog->SetMidiTracks(Records(tracks));
    return dialog;
}

// `box` shows the keyboard's focus: its frame, round the indicator of a
// check box without text, is drawn (a straight run of the focus colour).
bool ShowsFocusColour(QWidget* box) {
    const QImage look = test::Look(box);
    int count = 0;
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x) {
            count += look.pixelColor(x, y) == kKeyboardFocusColour ? 1 : 0;
        }
    }
    return count >= 8;
}

// The check box of a row of the MIDI import's track list.
QCheckBox* Box(QWidget* row) {
    return row->findChild<QCheckBox*>(QStringLiteral("item_cb"));
}

// The object name of the widget that has the focus (the class when it has
// none), or "" when the focus is not in `dialog`.
QString FocusName(QDialog* dialog) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !dialog->isAncestorOf(focus)) {
        return {};
    }
    return focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                         : focus->objectName();
}

// The first widget of `dialog` named `name` (its object name, or its class
// when it has none).
QWidget* Find(QDialog* dialog, const QString& name) {
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        const QString own = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName();
        if (own == name) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

class TestDialogKeys : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // The dialog, the focus it opens with, the widget given the focus
    // before Return ("" for the focus it opened with), and the one button
    // Return must press.
    void returnPressesTheDefault_data() {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("opens_on");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("pressed");
        const DialogMaker save_prompt([] { return new SaveTipsDialog; });
        const DialogMaker notice([] { return new CreateAgreement1Dialog; });
        const DialogMaker import([] { return MidiImport(3); });
        const DialogMaker audio_export([] { return new ExportAudioSettingDialog; });
        const DialogMaker track_choice([] { return new ImportPreDialog; });
        QTest::newRow("save prompt, as opened") << save_prompt << "save_bt" << "" << "save_bt";
        QTest::newRow("save prompt, on 不保存") << save_prompt << "save_bt" << "not_save_bt" << "not_save_bt";
        QTest::newRow("save prompt, on 取消") << save_prompt << "save_bt" << "cancel_bt" << "cancel_bt";
        QTest::newRow("creation notice, as opened") << notice << "post_bt" << "" << "post_bt";
        QTest::newRow("creation notice, on its box") << notice << "post_bt" << "not_show_cb" << "post_bt";
        QTest::newRow("MIDI import, on a track's box") << import << "item_cb" << "item_cb" << "post_bt";
        QTest::newRow("MIDI import, on 同步导入曲速") << import << "item_cb" << "import_bpm_cb" << "post_bt";
        QTest::newRow("MIDI import, on 取消") << import << "item_cb" << "cancel_bt" << "cancel_bt";
        QTest::newRow("audio export, in the name field")
            << audio_export << "file_name_edit" << "file_name_edit" << "post_bt";
        QTest::newRow("audio export, on the folder button")
            << audio_export << "file_name_edit" << "file_save_bt" << "file_save_bt";
        QTest::newRow("MIDI export, in the name field")
            << DialogMaker([] { return new ExportMidiDialog; }) << "file_name_edit" << "file_name_edit" << "post_bt";
        QTest::newRow("MIDI track choice, as opened") << track_choice << "post_bt" << "" << "post_bt";
        QTest::newRow("MIDI track choice, on a choice") << track_choice << "post_bt" << "QCheckBox" << "post_bt";
        const DialogMaker question([] { return new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("?")); });
        QTest::newRow("question, as opened") << question << "confirm_bt" << "" << "confirm_bt";
        QTest::newRow("question, on 取消") << question << "confirm_bt" << "cancel_bt" << "cancel_bt";
    }
    void returnPressesTheDefault() {
        QFETCH(DialogMaker, make);
        QFETCH(QString, opens_on);
        QFETCH(QString, focus);
        QFETCH(QString, pressed);
        QPointer<QDialog> dialog = make();
        // Nothing that a button would start happens: the test reads which
        // button Return pressed, not what the button does.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QStringList names;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            button->disconnect(SIGNAL(clicked(bool)));
            spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            names << button->objectName();
        }
        QVERIFY(test::ShowActive(dialog));
        QCOMPARE(FocusName(dialog), opens_on);
        if (!focus.isEmpty()) {
            QWidget* target = Find(dialog, focus);
            QVERIFY2(target, qPrintable(focus));
            target->setFocus(Qt::TabFocusReason);
            QCOMPARE(FocusName(dialog), focus);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QStringList clicked;
        for (size_t i = 0; i < spies.size(); ++i) {
            for (int n = 0; n < spies[i]->count(); ++n) {
                clicked << names[static_cast<int>(i)];
            }
        }
        QCOMPARE(clicked, QStringList{pressed});
        delete dialog;
    }

    // Return on the MIDI import's track list imports what is ticked: the
    // dialog confirms with both boxes' states and closes accepted.
    void returnImportsFromTheTrackList() {
        QPointer<ImportMidiDialog> dialog = MidiImport(2);
        QSignalSpy confirmed(dialog.data(), &ImportMidiDialog::ConfirmImport);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(test::ShowActive(dialog));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(qobject_cast<QCheckBox*>(focus));
        QCOMPARE(focus->objectName(), QStringLiteral("item_cb"));
        QTest::keyClick(focus, Qt::Key_Space);  // the first track unticked
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed[0], (QList<QVariant>{true, true}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
        delete dialog;
    }

    // Tab from the first row reaches every row's box in order, each showing
    // the keyboard's focus and scrolled into the list's view, then the
    // boxes and buttons under the list.
    void tabGoesThroughTheTrackList() {
        constexpr int kTracks = 8;
        QPointer<ImportMidiDialog> dialog = MidiImport(kTracks);
        QVERIFY(test::ShowActive(dialog));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("list_view"));
        QVERIFY(list);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);  // not every row fits
        // The keyboard in use (a key that moves nothing): the focus the
        // dialog opened with shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
        for (int row = 0; row < kTracks; ++row) {
            auto* item = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(row)));
            QVERIFY(item);
            QVERIFY2(Box(item)->hasFocus(), qPrintable(QString::number(row)));
            // Scrolled into the list's height (the rows are a little wider
            // than the view).
            QTRY_VERIFY2(item->geometry().top() >= 0 && item->geometry().bottom() < list->viewport()->height(),
                         qPrintable(QStringLiteral("row %1 at %2..%3 of %4")
                                        .arg(row)
                                        .arg(item->geometry().top())
                                        .arg(item->geometry().bottom())
                                        .arg(list->viewport()->height())));
            QVERIFY2(ShowsFocusColour(Box(item)), qPrintable(QString::number(row)));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        auto* first = qobject_cast<ItemImportMidi*>(list->itemWidget(list->item(0)));
        QVERIFY(!ShowsFocusColour(Box(first)));  // shown only while it has the focus
        for (const char* name : {"import_bpm_cb", "impot_lrc_cb", "cancel_bt", "post_bt"}) {
            QCOMPARE(FocusName(dialog), QLatin1String(name));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        delete dialog;
    }
};

QTEST_MAIN(TestDialogKeys)
#include "test_dialog_keys.moc"
