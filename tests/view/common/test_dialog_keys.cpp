// Every dialog the program opens, walked with real keys: where its focus
// opens (never on the title bar's close button; a field's value selected),
// Tab reaching every control it shows (links, the boxes of a menu, the
// buttons) with the close button the last stop of the walk from there, and Return as opened pressing the
// dialog's default ("确认", "应用", or the close button "关闭" of a dialog
// that only shows something), which accepts, applies or closes it. Then,
// dialog by dialog: Return where the focus takes no Return of its own
// presses the default, and a focused button answers Return itself. In the
// MIDI import, Tab goes through the rows of the track list (each row's box
// shows the keyboard's focus and scrolls into view) on to the boxes and
// buttons under it. Every control the focus can reach has a name for screen
// readers, a dialog the program opens by itself shows its first focus, and
// no control touches a dialog's sides at 100, 150 or 200 %.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "models/records/AppVersionInfo.h"
#include "models/records/SimpleMidiTrack.h"
#include "support/ChildProcess.h"
#include "view/common/DialogSetUp.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/OpEditDialog.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/StyleConstants.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/BPMSettingDialog.h"
#include "view/create/CoverFrameNoteDialog.h"
#include "view/create/FeedbackDialog.h"
#include "view/create/OutputDevices.h"
#include "view/create/PreferencesSettingDialog.h"
#include "view/create/RisingFallingToneDialog.h"
#include "view/create/SaveTipsDialog.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/create/TimeSignatureSettingDialog.h"
#include "view/developer/AiShortcutDialog.h"
#include "view/developer/InternalServerSelDialog.h"
#include "view/diagnostics/UploadCrashDialog.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/common/OpSelDialog.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/home/UserAgreementDialog.h"
#include "view/login/LoginDialog.h"
#include "view/login/LoginNewDialog.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/midi/ItemImportMidi.h"
#include "view/support/AccessibleNames.h"
#include "view/support/FocusFrame.h"
#include "view/support/OffscreenScreens.h"
#include "view/support/ScaledChild.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

using DialogMaker = std::function<QDialog*()>;
Q_DECLARE_METATYPE(DialogMaker)

namespace {

// A `result` of a row: Return leaves the dialog open.
constexpr int kStaysOpen = -100;
// More Tabs than any dialog has stops: a walk that never comes round fails.
constexpr int kMaxTabs = 64;
// The room every control keeps from a dialog's left and right sides.
constexpr int kSideRoom = 8;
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

// The name of `widget`: its object name, or its class when it has none.
QString NameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The name of the widget that has the focus in `dialog`: "" for the dialog's
// body (the dialog itself), "<outside>" when the focus is not in it.
QString FocusName(QDialog* dialog) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == dialog) {
        return {};
    }
    if (!focus || !dialog->isAncestorOf(focus)) {
        return QStringLiteral("<outside>");
    }
    return NameOf(focus);
}

// The first widget of `dialog` named `name`.
QWidget* Find(QDialog* dialog, const QString& name) {
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (NameOf(widget) == name) {
            return widget;
        }
    }
    return nullptr;
}

// What a user can act on in `dialog`, as shown: buttons, fields, lists that
// take the focus, tab bars, labels with links and anything the pointer shows
// as clickable.
QList<QWidget*> Controls(QDialog* dialog) {
    QList<QWidget*> controls;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (widget->window() != dialog || !widget->isVisibleTo(dialog) || !widget->isEnabled()) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(widget);
        const bool clickable =
            widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor;
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QTabBar*>(widget) || (view && view->focusPolicy() != Qt::NoFocus) ||
            (label && label->text().contains(QLatin1String("<a "))) || clickable) {
            controls << widget;
        }
    }
    return controls;
}

// `control` was reached: it or a widget inside it had the focus (a box and
// its arrow button), or, for a radio button, one of its group (the arrows
// move among them).
bool Reached(QWidget* control, const QList<QWidget*>& visited) {
    for (QWidget* widget : visited) {
        if (widget == control || control->isAncestorOf(widget)) {
            return true;
        }
        if (qobject_cast<QRadioButton*>(control) && qobject_cast<QRadioButton*>(widget) &&
            widget->parentWidget() == control->parentWidget()) {
            return true;
        }
    }
    return false;
}

// The widgets Tab stops at, in the order of the dialog's Tab chain.
QList<QWidget*> TabStops(QDialog* dialog) {
    QList<QWidget*> stops;
    for (QWidget* widget = dialog->nextInFocusChain(); widget && widget != dialog;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == dialog && widget->isVisibleTo(dialog) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus)) {
            stops << widget;
        }
    }
    return stops;
}

// The text a focused field shows selected, and all it shows.
std::pair<QString, QString> SelectionAndText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        return {line->selectedText(), line->text()};
    }
    if (auto* text = qobject_cast<QTextEdit*>(field)) {
        return {text->textCursor().selectedText(), text->toPlainText()};
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        return {plain->textCursor().selectedText(), plain->toPlainText()};
    }
    return {};
}

LoginNewDialog* BrowserLogin() {
    LoginNewDialog::Options options;
    options.open_url = [](const QUrl&) { return true; };
    return new LoginNewDialog(nullptr, options);
}

ExportMidiDialog* MidiExport() {
    auto* dialog = new ExportMidiDialog;
    dialog->findChild<QLineEdit*>(QStringLiteral("file_name_edit"))->setText(QStringLiteral("歌"));
    return dialog;
}

OpEditDialog* TextInput() {
    auto* dialog = new OpEditDialog;
    dialog->SetTitle(QStringLiteral("编辑全部歌词"));
    dialog->SetContent(QStringLiteral("啦啦\n啦"));
    return dialog;
}

// Every dialog the program opens, as it opens it: the dialog, the focus it
// opens with ("" for its body), the modifiers of the Return that confirms
// it, the button that Return presses ("" for none), the dialog's result then
// (kStaysOpen: it stays open), and whether the button may act here (one
// that would reach the network or start an export only counts its click).
void AddEveryDialog() {
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QString>("opens_on");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("acts");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const auto row = [](const char* name, DialogMaker make, const char* opens_on, int modifiers, const char* pressed,
                        int result, bool acts) {
        QTest::newRow(name) << make << QString::fromLatin1(opens_on) << modifiers << QString::fromLatin1(pressed)
                            << result << acts;
    };
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    // The editor's menus and track view.
    row("关于", [] { return new AboutVnDialog; }, "", none, "close_bt", rejected, true);
    row("反馈与建议", [] { return new FeedbackDialog; }, "", none, "close_bt", rejected, true);
    row("快捷键", [] { return new ShortcutKeyShowDialog; }, "list_widget", none, "close_bt", rejected, true);
    row("偏好设置", [] { return new PreferencesSettingDialog(nullptr, false); }, "bpm_line_edit", none,
        "tab1_post_bt", accepted, true);
    row("偏好设置, device list changed", [] { return new PreferencesSettingDialog(nullptr, true); },
        "tab2_post_bt", none, "tab2_post_bt", accepted, true);
    row("曲速设置", [] { return new BPMSettingDialog; }, "bpm_et_", none, "post_bt", accepted, true);
    row("拍号设置", [] { return new TimeSignatureSettingDialog; }, "ts1_et_", none, "post_bt", accepted, true);
    row("升降调", [] { return new RisingFallingToneDialog(0); }, "tone_edit", none, "post_bt", accepted, true);
    row("音符位于Frame边界", [] { return new CoverFrameNoteDialog; }, "rb1", none, "post_bt", accepted, true);
    row("工程尚未保存", [] { return new SaveTipsDialog; }, "save_bt", none, "save_bt", SaveTipsDialog::kSave, true);
    row("编辑全部歌词", [] { return TextInput(); }, "content_line_edit", ctrl, "confirm_bt", accepted, true);
    row("删除轨道", [] { return new OpSelDialog(QStringLiteral("删除轨道"), QStringLiteral("?")); }, "confirm_bt",
        none, "confirm_bt", accepted, true);
    row("导出设置", [] { return new ExportAudioSettingDialog; }, "file_name_edit", none, "post_bt", kStaysOpen,
        false);
    row("导出进度", [] { return new ExportAudioProgressDialog; }, "", none, "", kStaysOpen, true);
    row("MIDI 导出设置", [] { return MidiExport(); }, "file_name_edit", none, "post_bt", accepted, true);
    row("导入midi", [] { return MidiImport(3); }, "item_cb", none, "post_bt", accepted, true);
    row("导入", [] { return new ImportPreDialog; }, "post_bt", none, "post_bt", accepted, true);
    // The home page.
    row("用户协议, box not ticked", [] { return new UserAgreementDialog; }, "agree_cb", none, "", kStaysOpen, true);
    row("创作须知", [] { return new CreateAgreement1Dialog; }, "post_bt", none, "post_bt", accepted, true);
    row("恢复工程文件", [] { return new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("?")); },
        "confirm_bt", none, "confirm_bt", accepted, true);
    row("删除工程", [] { return new DeleteWorkDialog; }, "ok_btn_", none, "ok_btn_", accepted, true);
    row("账号已关闭", [] { return new BlackUserDialog; }, "post_bt", none, "post_bt", accepted, true);
    row("版本更新", [] { return new UpdateVersionDialog(std::make_shared<AppVersionInfo>()); }, "post_bt", none,
        "post_bt", kStaysOpen, false);
    row("问题日志上传", [] { return new UploadCrashDialog(QStringLiteral("dump"), 1); }, "post_bt", none, "post_bt",
        kStaysOpen, false);
    row("扫码登录", [] { return new LoginDialog; }, "", none, "close_bt", rejected, true);
    row("浏览器登录", [] { return BrowserLogin(); }, "cancel_bt", none, "cancel_bt", rejected, true);
    // The developers' dialogs (nothing opens them yet).
    row("AI快捷设置", [] { return new AiShortcutDialog; }, "info_input_", ctrl, "ok_btn_", accepted, true);
    row("选择地址", [] { return new InternalServerSelDialog; }, "post_bt", none, "post_bt", kStaysOpen, true);
}

}  // namespace

class TestDialogKeys : public test::ViewTestCase {
    Q_OBJECT
public:
    // A child run at a scale gets a screen large enough for every dialog.
    static void initMain() {
        if (test::IsScaledChild()) {
            test::UseOffscreenScreens({{QStringLiteral("monitor"), QRect(0, 0, 3840, 2160)}});
        }
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        // The preferences' "应用" switches the output device: here to one of
        // the test's.
        devices_.names = [] { return QStringList{QStringLiteral("Default")}; };
        devices_.current = [] { return QStringLiteral("Default"); };
        devices_.set = [](const QString&) {};
        seam_ = std::make_unique<OutputDevices::Scoped>(devices_);
    }

    // Opened as the program opens it, the focus is where the dialog's first
    // answer is (a field's value selected); Tab comes round through every
    // control the dialog shows, the close button last before it comes back.
    void tabReachesEveryControl_data() { AddEveryDialog(); }
    void tabReachesEveryControl() {
        QFETCH(DialogMaker, make);
        QFETCH(QString, opens_on);
        QPointer<QDialog> dialog = make();
        test::UrlRecorder browser(QStringLiteral("https"));
        QVERIFY(test::ShowActive(dialog));
        QCOMPARE(FocusName(dialog), opens_on);
        QWidget* first = QApplication::focusWidget();
        auto [selected, text] = SelectionAndText(first);
        QCOMPARE(selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n')), text);

        const QList<QWidget*> stops = TabStops(dialog);
        QVERIFY(!stops.isEmpty());
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close_bt"));
        const bool shows_close = close && close->isVisibleTo(dialog);
        QList<QWidget*> visited;
        for (int tab = 0; tab < kMaxTabs && dialog; ++tab) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && (focus == dialog || dialog->isAncestorOf(focus)));
            if (focus != dialog && visited.contains(focus) && focus == visited.first()) {
                break;
            }
            if (focus != dialog) {
                visited << focus;
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY(dialog);
        QVERIFY2(visited.size() < kMaxTabs, "Tab never came round");
        // The close button is the last stop of the walk from where the focus
        // opened, whichever control that is.
        if (shows_close) {
            QCOMPARE(NameOf(visited.last()), QStringLiteral("close_bt"));
        }
        QStringList missed;
        for (QWidget* control : Controls(dialog)) {
            if (!Reached(control, visited)) {
                missed << NameOf(control);
            }
        }
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        QCOMPARE(browser.urls, QList<QUrl>{});
        delete dialog;
    }

    // Screen readers can name every control the focus can reach: each
    // widget of the dialog that takes the focus has an accessible name (its
    // own, its text, or that of a label whose buddy it is). A field's own
    // line edit stands for its field. And at each stop of Tab going round,
    // every widget that says it has the focus has a name: a reader is told
    // of all of them as focused, a tab widget too while its tab bar (the
    // widget it hands the focus to) has it.
    void everyFocusableControlHasAName_data() { AddEveryDialog(); }
    void everyFocusableControlHasAName() {
        QFETCH(DialogMaker, make);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        QStringList nameless;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            if (widget->window() != dialog || !widget->isVisibleTo(dialog) || widget->focusPolicy() == Qt::NoFocus ||
                widget->focusProxy()) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            if (accessible->text(QAccessible::Name).trimmed().isEmpty()) {
                nameless << NameOf(widget);
            }
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));

        const QStringList nameless_focused = test::NamelessAroundTheTabRing(dialog, kMaxTabs);
        QVERIFY(dialog);
        QVERIFY2(nameless_focused.isEmpty(), qPrintable(nameless_focused.join(QStringLiteral(", "))));
        delete dialog;
    }

    // A list whose rows are widgets reads as it shows: a screen reader
    // finds each such row named (the list's cells, read through its
    // accessible interface; the row widgets are not on the tree).
    void listRowsReadAsShown_data() { AddEveryDialog(); }
    void listRowsReadAsShown() {
        QFETCH(DialogMaker, make);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        QStringList unread;
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
            const QStringList read = test::AccessibleRowNames(view);
            for (int row = 0; view->model() && row < view->model()->rowCount(); ++row) {
                if (view->indexWidget(view->model()->index(row, 0)) && read.value(row).trimmed().isEmpty()) {
                    unread << QStringLiteral("%1 row %2").arg(NameOf(view)).arg(row);
                }
            }
        }
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QStringLiteral(", "))));
        delete dialog;
    }

    // A dialog the program opens by itself (at start, on the server's word)
    // shows the focus it opens with framed, though the mouse was used last:
    // the user sees what Return answers. One a click opened does not.
    void unaskedDialogShowsItsFirstFocus_data() {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<bool>("framed");
        QTest::newRow("恢复工程文件") << DialogMaker([] {
            auto* question = new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("?"));
            DialogSetUp::Of(question)->OpensUnasked();  // as the home window opens it
            return question;
        }) << true;
        QTest::newRow("问题日志上传") << DialogMaker([] { return new UploadCrashDialog(QStringLiteral("dump"), 1); })
                                << true;
        QTest::newRow("版本更新")
            << DialogMaker([] { return new UpdateVersionDialog(std::make_shared<AppVersionInfo>()); }) << true;
        QTest::newRow("账号已关闭") << DialogMaker([] { return new BlackUserDialog; }) << true;
        QTest::newRow("删除轨道, opened by a click")
            << DialogMaker([] { return new OpSelDialog(QStringLiteral("删除轨道"), QStringLiteral("?")); }) << false;
    }
    void unaskedDialogShowsItsFirstFocus() {
        QFETCH(DialogMaker, make);
        QFETCH(bool, framed);
        // The mouse used last: a click in another window.
        QWidget other;
        QVERIFY(test::ShowActive(&other));
        QTest::mouseClick(&other, Qt::LeftButton);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY(focus && dialog->isAncestorOf(focus));
        QCOMPARE(KeyboardFocusStyle::ShowsKeyboardFocus(focus), framed);
        QCOMPARE(test::ShowsFocusFrame(focus), framed);
        delete dialog;
    }

    // No field or button of a dialog touches its sides: each keeps
    // kSideRoom from the left and right edges, at the scales laptops and
    // monitors use. A scale is fixed for the life of a process (QT_SCALE_FACTOR is read as
    // the application is made), so each row runs this binary again as a
    // child at that scale, which runs controlsClearOfTheSides.
    void controlsClearOfTheSidesAtEachScale_data() { test::AddScaleRows(); }
    void controlsClearOfTheSidesAtEachScale() {
        QFETCH(QString, scale);
        const test::ChildResult run = test::RunFunctionAtScale(QStringLiteral("controlsClearOfTheSides"), scale);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
    }
    void controlsClearOfTheSides_data() { AddEveryDialog(); }
    void controlsClearOfTheSides() {
        if (!test::IsScaledChild()) {
            QSKIP("run by controlsClearOfTheSidesAtEachScale at each scale");
        }
        QFETCH(DialogMaker, make);
        QPointer<QDialog> dialog = make();
        QVERIFY(test::ShowActive(dialog));
        QStringList touching;
        for (QWidget* control : Controls(dialog)) {
            // A list, a tab bar or a text box of many lines is a pane, not a
            // field: it may run from side to side (its text set in).
            if (qobject_cast<QAbstractItemView*>(control) || qobject_cast<QTabBar*>(control) ||
                qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
                continue;
            }
            // A check box or radio button shows no more than its hint.
            const bool marked = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
            const int shown = marked ? std::min(control->width(), control->sizeHint().width()) : control->width();
            const QRect place(control->mapTo(dialog, QPoint(0, 0)), QSize(shown, control->height()));
            if (place.left() < kSideRoom || place.right() > dialog->width() - 1 - kSideRoom) {
                touching << QStringLiteral("%1 at %2..%3 of %4")
                                .arg(NameOf(control))
                                .arg(place.left())
                                .arg(place.right())
                                .arg(dialog->width());
            }
        }
        QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QStringLiteral(", "))));
        delete dialog;
    }

    // Return as the dialog opened presses its default once: the dialog is
    // accepted, applied or closed (a field of many lines takes Ctrl+Return).
    void returnAsOpenedGivesTheDefault_data() { AddEveryDialog(); }
    void returnAsOpenedGivesTheDefault() {
        QFETCH(DialogMaker, make);
        QFETCH(int, modifiers);
        QFETCH(QString, pressed);
        QFETCH(int, result);
        QFETCH(bool, acts);
        QPointer<QDialog> dialog = make();
        test::UrlRecorder browser(QStringLiteral("https"));
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QStringList names;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!acts && button->objectName() == pressed) {
                button->disconnect(SIGNAL(clicked(bool)));
            }
            spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            names << button->objectName();
        }
        QVERIFY(test::ShowActive(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QStringList clicked;
        for (size_t i = 0; i < spies.size(); ++i) {
            for (int n = 0; n < spies[i]->count(); ++n) {
                clicked << names[static_cast<int>(i)];
            }
        }
        QCOMPARE(clicked, pressed.isEmpty() ? QStringList{} : QStringList{pressed});
        if (result == kStaysOpen) {
            QCOMPARE(finished.count(), 0);
            QVERIFY(dialog->isVisible());
        } else {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished[0][0].toInt(), result);
        }
        QCOMPARE(browser.urls, QList<QUrl>{});
        delete dialog;
    }

    // Keypad Enter is Return: the tempo dialog opened and answered with it
    // alone.
    void keypadEnterGivesTheDefault() {
        QPointer<BPMSettingDialog> dialog = new BPMSettingDialog;
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QVERIFY(test::ShowActive(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(accepted.count(), 1);
        delete dialog;
    }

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
        QTest::newRow("save prompt, on the close button") << save_prompt << "save_bt" << "close_bt" << "close_bt";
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
        QTest::newRow("MIDI export, on 取消")
            << DialogMaker([] { return new ExportMidiDialog; }) << "file_name_edit" << "cancel_bt" << "cancel_bt";
        QTest::newRow("MIDI track choice, as opened") << track_choice << "post_bt" << "" << "post_bt";
        QTest::newRow("MIDI track choice, on a choice") << track_choice << "post_bt" << "QCheckBox" << "post_bt";
        const DialogMaker question([] { return new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("?")); });
        QTest::newRow("question, as opened") << question << "confirm_bt" << "" << "confirm_bt";
        QTest::newRow("question, on 取消") << question << "confirm_bt" << "cancel_bt" << "cancel_bt";
        const DialogMaker tempo([] { return new BPMSettingDialog; });
        QTest::newRow("tempo, on 确认") << tempo << "bpm_et_" << "post_bt" << "post_bt";
        QTest::newRow("tempo, on 取消") << tempo << "bpm_et_" << "cancel_bt" << "cancel_bt";
        const DialogMaker signature([] { return new TimeSignatureSettingDialog; });
        QTest::newRow("time signature, in the denominator") << signature << "ts1_et_" << "ts2_et_" << "post_bt";
        QTest::newRow("time signature, on 取消") << signature << "ts1_et_" << "cancel_bt" << "cancel_bt";
        const DialogMaker preferences([] { return new PreferencesSettingDialog(nullptr, false); });
        QTest::newRow("preferences, on the tabs") << preferences << "bpm_line_edit" << "qt_tabwidget_tabbar" << "tab1_post_bt";
        QTest::newRow("preferences, on 取消") << preferences << "bpm_line_edit" << "tab1_cancel_bt"
                                            << "tab1_cancel_bt";
        const DialogMaker about([] { return new AboutVnDialog; });
        QTest::newRow("about, on 用户协议") << about << "" << "bt1" << "bt1";
        QTest::newRow("about, on the close button") << about << "" << "close_bt" << "close_bt";
        const DialogMaker agreement([] { return new UserAgreementDialog; });
        QTest::newRow("user agreement, on 用户协议") << agreement << "agree_cb" << "user_agreement_bt"
                                                 << "user_agreement_bt";
        QTest::newRow("user agreement, on 不同意并退出") << agreement << "agree_cb" << "cancel_bt" << "cancel_bt";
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

    // The tempo dialog as a tempo mark opens it: typing replaces the tempo
    // shown, Return confirms it; the caller reads what was typed.
    void typedTempoAndReturn() {
        QPointer<BPMSettingDialog> dialog = new BPMSettingDialog;
        float bpm = 0;
        connect(dialog, &QDialog::accepted, this, [&] { bpm = dialog->GetBpm(); });
        QVERIFY(test::ShowActive(dialog));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("90"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(bpm, 90.0f);
        QTRY_VERIFY(dialog.isNull());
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

    // The feedback form's link: Tab reaches it, Return opens the form once.
    void returnOnTheFormLinkOpensTheForm() {
        QPointer<FeedbackDialog> dialog = new FeedbackDialog;
        test::UrlRecorder browser(QStringLiteral("https"));
        QVERIFY(test::ShowActive(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusName(dialog), QStringLiteral("form_label"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(browser.urls.size(), 1);
        QVERIFY(dialog->isVisible());
        delete dialog;
    }

private:
    OutputDevices::Functions devices_;
    std::unique_ptr<OutputDevices::Scoped> seam_;
};

QTEST_MAIN(TestDialogKeys)
#include "test_dialog_keys.moc"
