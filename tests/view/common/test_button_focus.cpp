// The keyboard's focus on the buttons of the program's dialogs, with real
// Tab keys and mouse presses: every push button that Tab reaches draws the
// focus frame round itself (the focus blue along its edges), and a button
// that a click gave the focus looks exactly as it does without the focus (no
// frame, and not the platform style's box over its contents). A dialog
// opened by a key shows the frame on the button it opens with the focus on;
// one opened by a click does not, until a key is pressed. The look is the
// behaviour here, so the pixels are read.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <functional>

#include "view/common/ButtonKeys.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/StyleConstants.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/FeedbackDialog.h"
#include "view/create/PreferencesSettingDialog.h"
#include "view/create/SaveTipsDialog.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/common/OpSelDialog.h"
#include "view/home/UserAgreementDialog.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/support/FocusFrame.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

using DialogMaker = std::function<QDialog*()>;
Q_DECLARE_METATYPE(DialogMaker)

namespace {

QPushButton* FocusedPushButton() {
    return qobject_cast<QPushButton*>(QApplication::focusWidget());
}

}  // namespace

class TestButtonFocus : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    // The dialogs and the buttons Tab must reach in them.
    void tabShowsTheFrame_data() {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("creation notice") << DialogMaker([] { return new CreateAgreement1Dialog; })
                                         << QStringList{"post_bt"};
        QTest::newRow("user agreement") << DialogMaker([] { return new UserAgreementDialog; })
                                        << QStringList{"user_agreement_bt", "privacy_policy_bt", "cancel_bt", "post_bt"};
        QTest::newRow("关于") << DialogMaker([] { return new AboutVnDialog; })
                            << QStringList{"close_bt", "bt1", "bt2", "bt3"};
        QTest::newRow("反馈与建议") << DialogMaker([] { return new FeedbackDialog; }) << QStringList{"close_bt"};
        QTest::newRow("偏好设置") << DialogMaker([] { return new PreferencesSettingDialog(nullptr, false); })
                              << QStringList{"close_bt", "beat_click_bt", "tone_click_bt", "tab1_cancel_bt",
                                             "tab1_post_bt"};
        QTest::newRow("save prompt") << DialogMaker([] { return new SaveTipsDialog; })
                                     << QStringList{"close_bt", "not_save_bt", "cancel_bt", "save_bt"};
        QTest::newRow("audio export") << DialogMaker([] { return new ExportAudioSettingDialog; })
                                      << QStringList{"file_save_bt", "cancel_bt", "post_bt"};
        QTest::newRow("MIDI export") << DialogMaker([] { return new ExportMidiDialog; })
                                     << QStringList{"file_save_bt", "cancel_bt", "post_bt"};
        QTest::newRow("MIDI import") << DialogMaker([] { return new ImportMidiDialog; })
                                     << QStringList{"cancel_bt", "post_bt"};
        QTest::newRow("MIDI track choice") << DialogMaker([] { return new ImportPreDialog; })
                                           << QStringList{"close_bt"};
    }
    // Each push button that Tab gives the focus shows the frame; Tab goes
    // round the whole dialog.
    void tabShowsTheFrame() {
        QFETCH(DialogMaker, make);
        QFETCH(QStringList, buttons);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        QSet<QString> framed;
        // Twice round the focus chain at most.
        const int stops = 2 * dialog->findChildren<QWidget*>().size();
        for (int i = 0; i < stops && framed.size() < buttons.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            if (QPushButton* button = FocusedPushButton()) {
                QVERIFY2(test::ShowsFocusFrame(button), qPrintable(button->objectName()));
                if (buttons.contains(button->objectName())) {
                    framed << button->objectName();
                }
            }
        }
        QCOMPARE(framed, QSet<QString>(buttons.cbegin(), buttons.cend()));
        delete dialog;
    }

    // A click's focus shows nothing, after the keyboard has been used in
    // the window (which wakes the platform style's own focus marks): the
    // button pressed, whether Tab had just reached it or not, looks as it
    // does once the focus has gone.
    void clickShowsNothing_data() { tabShowsTheFrame_data(); }
    void clickShowsNothing() {
        QFETCH(DialogMaker, make);
        QFETCH(QStringList, buttons);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        for (const QString& name : buttons) {
            auto* button = dialog->findChild<QPushButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(test::FocusByPress(button), qPrintable(name));
            QVERIFY2(!test::ShowsFocusFrame(button), qPrintable(name));
            const QImage clicked = test::Look(button);
            button->clearFocus();
            QVERIFY2(test::Look(button) == clicked, qPrintable(name));
        }
        delete dialog;
    }

    // The save prompt opens with the focus on "确认": opened by a key on the
    // button that opens it, "确认" shows the frame at once; opened by a
    // click, it looks as without the focus until a key (one that moves
    // nothing) is pressed.
    void openingShowsTheFocusAsTheKeysAreUsed_data() {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("opened by Space") << true;
        QTest::newRow("opened by a click") << false;
    }
    void openingShowsTheFocusAsTheKeysAreUsed() {
        QFETCH(bool, by_key);
        QWidget window;
        auto* opener = new QPushButton(QStringLiteral("关闭工程"), &window);
        QPointer<QDialog> dialog;
        connect(opener, &QPushButton::clicked, &window, [&dialog] {
            dialog = new SaveTipsDialog;
            dialog->show();
        });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (by_key) {
            opener->setFocus(Qt::TabFocusReason);
            QTest::keyClick(opener, Qt::Key_Space);
        } else {
            QTest::mouseClick(opener, Qt::LeftButton);
        }
        QVERIFY(dialog);
        QVERIFY(test::ShowActive(dialog));
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save_bt"));
        QVERIFY(save->hasFocus());
        QCOMPARE(test::ShowsFocusFrame(save), by_key);
        if (!by_key) {
            const QImage focused = test::Look(save);
            save->clearFocus();
            QCOMPARE(test::Look(save), focused);
            save->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(save, Qt::Key_Shift);
            QVERIFY(save->hasFocus());
            QVERIFY(test::ShowsFocusFrame(save));
        }
        delete dialog;
    }

    // A dialog opened by Return on a button that Return presses (a
    // shortcut of the button's: the key never reaches the button as a key
    // press), after the pointer gave that button its focus, shows the
    // keyboard's focus where it opens: the recovery question's "确定", the
    // user agreement's box.
    void openedByReturnShowsTheFrame_data() {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("opens_on");
        QTest::newRow("恢复工程文件")
            << DialogMaker([] { return new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("?")); })
            << "confirm_bt";
        QTest::newRow("用户协议") << DialogMaker([] { return new UserAgreementDialog; }) << "agree_cb";
        QTest::newRow("工程尚未保存") << DialogMaker([] { return new SaveTipsDialog; }) << "save_bt";
    }
    void openedByReturnShowsTheFrame() {
        QFETCH(DialogMaker, make);
        QFETCH(QString, opens_on);
        QWidget window;
        auto* opener = new QPushButton(QStringLiteral("打开"), &window);
        ReturnClicks(opener);
        QPointer<QDialog> dialog;
        connect(opener, &QPushButton::clicked, &window, [&dialog, &make] {
            dialog = make();
            dialog->open();
        });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(test::FocusByPress(opener));
        QTest::keyClick(opener, Qt::Key_Return);
        QVERIFY(dialog);
        QVERIFY(test::ShowActive(dialog));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), opens_on);
        // Round the whole of a button; round the indicator of a box.
        int blue = 0;
        const QImage look = test::Look(focus);
        for (int y = 0; y < look.height(); ++y) {
            for (int x = 0; x < look.width(); ++x) {
                blue += look.pixelColor(x, y) == kKeyboardFocusColour ? 1 : 0;
            }
        }
        QVERIFY2(blue >= 8, qPrintable(QString::number(blue)));
        delete dialog;
    }

    // Tab after a click shows the frame again; Backtab too (from "确认",
    // where the prompt opens, Backtab reaches the close button, the last
    // stop of the walk from there).
    void keyboardAfterClick() {
        QPointer<QDialog> dialog = new SaveTipsDialog;
        QVERIFY(test::ShowActive(dialog));
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save_bt"));
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close_bt"));
        QVERIFY(test::FocusByPress(save));
        QVERIFY(!test::ShowsFocusFrame(save));
        QTest::keyClick(save, Qt::Key_Backtab);
        QVERIFY(close->hasFocus());
        QVERIFY(test::ShowsFocusFrame(close));
        QTest::keyClick(close, Qt::Key_Tab);
        QVERIFY(save->hasFocus());
        QVERIFY(test::ShowsFocusFrame(save));
        delete dialog;
    }
};

QTEST_MAIN(TestButtonFocus)
#include "test_button_focus.moc"
