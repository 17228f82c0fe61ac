// The preferences dialog with real keys, clicks and menus over a settings
// file of the test's own: the stored defaults shown and normalised, the
// tempo, time-signature and key edits, apply and the ways out, the output
// device through a recording stand-in (any list, current device and switch
// outcome), the device-change road with the real audio bridge on the null
// device, and "偏好设置" in the real editor window giving the next new work
// its defaults.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

#include "audio/Callbacks.h"
#include "models/audio/AudioBridge.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/EditorSeams.h"
#include "view/create/OutputDevices.h"
#include "view/create/PreferencesSettingDialog.h"
#include "view/support/EditorWindows.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

constexpr char kGroup[] = "preferences";
const QString kDenominatorToast = QStringLiteral("只支持1、2、4、8、16哦~");
const QString kSwitchFailedToast = QStringLiteral("输出设备切换失败");

// The engine's output devices as a test sets them; records every switch.
struct FakeDevices {
    QStringList names;
    QString current;
    bool switch_fails = false;
    QStringList set_calls;

    OutputDevices::Functions Functions() {
        OutputDevices::Functions functions;
        functions.names = [this] { return names; };
        functions.current = [this] { return current; };
        functions.set = [this](const QString& name) {
            set_calls << name;
            if (!switch_fails) {
                current = name;
            }
        };
        return functions;
    }
};

// Closes a menu, noting the entries it showed checked.
test::ModalAnswerer::Answer NoteCheckedAndClose(QStringList* checked) {
    return [checked](QWidget* modal) {
        for (const QAction* action : static_cast<QMenu*>(modal)->actions()) {
            if (action->isChecked()) {
                *checked << action->text();
            }
        }
        modal->close();
    };
}

}  // namespace

class TestPreferencesSettingDialog : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    FakeDevices devices_;
    std::optional<OutputDevices::Scoped> devices_seam_;
    QWidget host_;
    QLocale locale_;
    QPointer<PreferencesSettingDialog> dialog_;
    QPointer<CreateMainWindow> window_;

    static ModelProvider* Settings() { return ModelProvider::GetInstance(); }

    // The settings file once the values stored so far are written.
    QByteArray SettingsBytes() const {
        if (!Settings()->GetLocalProvider()->WaitForWrites(10000)) {
            return QByteArray("<still being written>");
        }
        QFile file(QDir(settings_dir_.path()).filePath(QStringLiteral("setting.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Store(double bpm, int x, int y, const QString& tone) {
        Settings()->SetValue(kGroup, "preferences_bpm", bpm);
        Settings()->SetValue(kGroup, "preferences_beat_x", x);
        Settings()->SetValue(kGroup, "preferences_beat_y", y);
        Settings()->SetValue(kGroup, "preferences_tone", tone);
    }

    // A dialog over the shown host, shown and active (its fields take keys).
    void Open(bool device_change) {
        dialog_ = new PreferencesSettingDialog(&host_, device_change);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.data()));
        dialog_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.data()));
    }

    template <typename T>
    T* Child(const char* name) const {
        return dialog_ ? dialog_->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QLineEdit* Tempo() const { return Child<QLineEdit>("bpm_line_edit"); }
    QLineEdit* Signature() const { return Child<QLineEdit>("beat_line_edit"); }
    QLabel* Key() const { return Child<QLabel>("tone_text_label"); }
    QLabel* Device() const { return Child<QLabel>("out_dev_text_label"); }

    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }

    // Presses the field `name` (beat_layout, tone_layout, out_dev_layout)
    // and answers its menu with `answer`; false when no menu opened.
    bool PressAndAnswer(const char* field, const test::ModalAnswerer::Answer& answer, int timeout_ms = kViewWaitMs) {
        test::ModalAnswerer menu(answer, timeout_ms, "QMenu");
        Click(field);
        // The offscreen platform makes a shown menu the active window and
        // leaves none active when it closes; a desktop gives the activation
        // back to the dialog.
        if (menu.Answered() && dialog_) {
            QApplication::setActiveWindow(dialog_.data());
            if (!QTest::qWaitForWindowActive(dialog_.data())) {
                return false;
            }
        }
        return menu.Answered();
    }
    bool Choose(const char* field, const QString& entry) {
        return PressAndAnswer(field, test::ModalAnswerer::ChooseEntry(entry));
    }

    // Types into the tempo field, replacing its text.
    void TypeTempo(const QString& text) {
        QTest::mouseClick(Tempo(), Qt::LeftButton);
        QTRY_VERIFY(Tempo()->hasFocus());
        Tempo()->selectAll();
        QTest::keyClick(Tempo(), Qt::Key_Backspace);
        QTest::keyClicks(Tempo(), text);
    }

    // Ends the dialog by `way` ("apply", "cancel", "close") on its tab `tab`.
    void End(const QString& way, int tab = 1) {
        QSignalSpy finished(dialog_.data(), &QDialog::finished);
        const QByteArray prefix = "tab" + QByteArray::number(tab);
        if (way == QLatin1String("apply")) {
            Click((prefix + "_post_bt").constData());
        } else if (way == QLatin1String("cancel")) {
            Click((prefix + "_cancel_bt").constData());
        } else {
            Click("close_bt");
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), way == QLatin1String("apply") ? 1 : 0);
        QTRY_VERIFY(dialog_.isNull());
    }

    QList<QVariant> Stored() const {
        return {Settings()->GetDoubleValue(kGroup, "preferences_bpm", -1),
                Settings()->GetIntValue(kGroup, "preferences_beat_x", -1),
                Settings()->GetIntValue(kGroup, "preferences_beat_y", -1),
                Settings()->GetStringValue(kGroup, "preferences_tone", QString())};
    }

    static QList<PreferencesSettingDialog*> DeviceDialogs() {
        QList<PreferencesSettingDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<PreferencesSettingDialog*>(widget); dialog && dialog->isVisible()) {
                found << dialog;
            }
        }
        return found;
    }

protected:
    void tidyUp() override {
        delete dialog_.data();
        delete window_.data();
        devices_seam_.reset();  // the bridge's own devices
        QLocale::setDefault(locale_);
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                                 test::FakeWorksDatabase::Entry(&database_)}));
        locale_ = QLocale();
        host_.resize(600, 400);
        host_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host_));
    }

    void init() {
        Store(120.0, 4, 4, QStringLiteral("C大调"));
        devices_ = FakeDevices{{QStringLiteral("扬声器"), QStringLiteral("耳机")}, QStringLiteral("扬声器"), false, {}};
        devices_seam_.emplace(devices_.Functions());
    }

    // ---- The general tab ----

    void storedValues_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored_x");
        QTest::addColumn<int>("stored_y");
        QTest::addColumn<QString>("toast");
        QTest::newRow("4/4") << 4 << 4 << " 4/4 " << 4 << 4 << "";
        QTest::newRow("12/8") << 12 << 8 << "12/8 " << 12 << 8 << "";
        QTest::newRow("3/16") << 3 << 16 << " 3/16" << 3 << 16 << "";
        QTest::newRow("32/16") << 32 << 16 << "32/16" << 32 << 16 << "";
        // A stored value no work may hold reads as the default, silently.
        QTest::newRow("40/3 stored: 4/4") << 40 << 3 << " 4/4 " << 4 << 4 << "";
        QTest::newRow("33/8 stored: 4/8") << 33 << 8 << " 4/8 " << 4 << 8 << "";
    }
    // Shown as stored, a value no work may hold as its default; apply stores
    // the values shown, both tabs at once.
    void storedValues() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, shown);
        QFETCH(int, stored_x);
        QFETCH(int, stored_y);
        QFETCH(QString, toast);
        Store(96.5, x, y, QStringLiteral("F♯小调"));
        Open(false);
        QCOMPARE(Tempo()->text(), QStringLiteral("96.5"));
        QCOMPARE(Signature()->displayText(), shown);
        QVERIFY(!Signature()->isEnabled());
        QCOMPARE(Key()->text(), QStringLiteral("F♯小调"));
        QCOMPARE(test::ShownToast(), QString());
        End(QStringLiteral("apply"), 1);
        QCOMPARE(Stored(), (QList<QVariant>{96.5, stored_x, stored_y, QStringLiteral("F♯小调")}));
        QCOMPARE(test::ShownToast(), toast);
    }

    void tempo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("decimal_comma");  // under a locale with a decimal comma
        QTest::addColumn<QString>("in_field");    // what the field took
        QTest::addColumn<QString>("leave");       // "tab", or "return" or "apply" (both apply)
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("toast");  // empty: none
        const QString range = QStringLiteral("数字调节范围为：30~400，最多1位小数");
        QTest::newRow("25 and Return") << "25" << false << "25" << "return" << "30.0" << 30.0 << range;
        QTest::newRow("500 and focus out") << "500" << false << "500" << "tab" << "400.0" << 400.0 << range;
        // Text that is no number keeps the tempo shown before.
        QTest::newRow("emptied, then apply") << "" << false << "" << "apply" << "120.0" << 120.0 << range;
        QTest::newRow("a tenth kept") << "88.5" << false << "88.5" << "apply" << "88.5" << 88.5 << "";
        // A comma is refused (and told) rather than taken and read back as no
        // number.
        QTest::newRow("a comma under a comma locale") << "99,5" << true << "995" << "apply" << "400.0" << 400.0
                                                      << range;
        QTest::newRow("a thousands comma") << "1,20" << false << "120" << "apply" << "120.0" << 120.0 << range;
    }
    void tempo() {
        QFETCH(QString, typed);
        QFETCH(bool, decimal_comma);
        QFETCH(QString, in_field);
        QFETCH(QString, leave);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        QFETCH(QString, toast);
        if (decimal_comma) {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        Open(false);
        TypeTempo(typed);
        QCOMPARE(Tempo()->text(), in_field);
        if (leave == QLatin1String("return")) {
            QTest::keyClick(Tempo(), Qt::Key_Return);
        } else if (leave == QLatin1String("tab")) {
            QTest::keyClick(Tempo(), Qt::Key_Tab);
        } else {
            Click("tab1_post_bt");
        }
        if (leave == QLatin1String("tab")) {
            QVERIFY(!Tempo()->hasFocus());
            QCOMPARE(Tempo()->text(), shown);
            // Shown, not stored, until apply.
            QCOMPARE(Settings()->GetDoubleValue(kGroup, "preferences_bpm", -1), 120.0);
            End(QStringLiteral("apply"), 1);
        } else {
            QTRY_VERIFY(dialog_.isNull());
        }
        QCOMPARE(Settings()->GetDoubleValue(kGroup, "preferences_bpm", -1), stored);
        QCOMPARE(test::ShownToast(), toast);
    }

    // Run modally, as the editor runs it: what the tempo field took on Tab
    // is told at once, by a toast in the dialog (a child of it, so it is
    // above the dialog, not under the window the dialog belongs to), which
    // takes no activation from the dialog. A toast once the dialog is gone
    // belongs to no dialog: at most to the window shown.
    void toldAboveTheRunningDialog() {
        QString toast;
        bool transient_for_dialog = false;
        bool dialog_active = false;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                dialog_ = qobject_cast<PreferencesSettingDialog*>(modal);
                QVERIFY(QTest::qWaitForWindowActive(modal));
                TypeTempo(QStringLiteral("1000"));
                QTest::keyClick(Tempo(), Qt::Key_Tab);
                toast = test::ShownToast();
                transient_for_dialog = VnToast::GetInstance()->window() == modal->window();
                dialog_active = QApplication::activeWindow() == modal;
                QCOMPARE(Tempo()->text(), QStringLiteral("400.0"));
                test::ClearToasts();
                Click("tab1_post_bt");
            },
            kViewWaitMs, "vynoa::PreferencesSettingDialog");
        (new PreferencesSettingDialog(&host_, false))->exec();
        QVERIFY(answer.Answered());
        QCOMPARE(toast, QStringLiteral("数字调节范围为：30~400，最多1位小数"));
        QVERIFY(transient_for_dialog);
        QVERIFY(dialog_active);
        QCOMPARE(Settings()->GetDoubleValue(kGroup, "preferences_bpm", -1), 400.0);

        VnToast::GetInstance()->ShowToast(VnToast::kInfo, QStringLiteral("之后"));
        const QWidget* after = VnToast::GetInstance()->parentWidget();
        QVERIFY(!after || after == host_.window());
    }

    void timeSignatureFromTheMenu() {
        Open(false);
        QVERIFY(Choose("beat_layout", QStringLiteral("12/8")));
        QCOMPARE(Signature()->displayText(), QStringLiteral("12/8 "));
        QVERIFY(!Signature()->isEnabled());
        // The preset shown is checked the next time.
        QStringList checked;
        QVERIFY(PressAndAnswer("beat_layout", NoteCheckedAndClose(&checked)));
        QCOMPARE(checked, QStringList{QStringLiteral("12/8")});
        End(QStringLiteral("apply"), 1);
        QCOMPARE(Stored().mid(1, 2), (QList<QVariant>{12, 8}));
    }

    // Typed after "自定义" and taken when Tab leaves the field: each part
    // mended as a work holds it, told at once in one toast naming every part
    // changed; the field shows what it took. Nothing is stored before
    // apply.
    void customTimeSignature_data() {
        QTest::addColumn<QString>("typed");  // "\b": Backspace, emptying the field
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("toast");  // empty: none
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        const QString both = QStringLiteral("拍号分子范围为1~32，分母只支持1、2、4、8、16");
        QTest::newRow("3/8") << "3/8" << " 3/8 " << "" << 3 << 8;
        QTest::newRow("0/3: both parts") << "0/3" << " 1/4 " << both << 1 << 4;
        QTest::newRow("99/3: both parts") << "99/3" << "32/4 " << both << 32 << 4;
        QTest::newRow("40/8: the numerator") << "40/8" << "32/8 " << "数字调节范围为：1~32" << 32 << 8;
        QTest::newRow("7/5: the denominator") << "7/5" << " 7/4 " << kDenominatorToast << 7 << 4;
        QTest::newRow("emptied: as before") << "\b" << " 4/4 " << both << 4 << 4;
    }
    void customTimeSignature() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        QFETCH(int, x);
        QFETCH(int, y);
        Open(false);
        QVERIFY(Choose("beat_layout", QStringLiteral("自定义")));
        QVERIFY(Signature()->isEnabled());
        QTRY_VERIFY(Signature()->hasFocus());
        if (typed == QLatin1String("\b")) {
            QTest::keyClick(Signature(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(Signature(), typed);
        }
        QTest::keyClick(Signature(), Qt::Key_Tab);
        QVERIFY(!Signature()->isEnabled());
        QCOMPARE(Signature()->displayText(), shown);
        QCOMPARE(test::ShownToast(), toast);
        if (!toast.isEmpty()) {
            QCOMPARE(test::ShownToastKind(), int(VnToast::kInfo));
            test::CloseShownToast();
            QCOMPARE(test::ShownToast(), QString());
        }
        // Nothing stored before apply.
        QCOMPARE(Stored().mid(1, 2), (QList<QVariant>{4, 4}));
        End(QStringLiteral("apply"), 1);
        QCOMPARE(Stored().mid(1, 2), (QList<QVariant>{x, y}));
        QCOMPARE(test::ShownToast(), QString());
    }

    // Return in the field typed after "自定义" applies, as everywhere in the
    // dialog: the signature taken (mended and told) is stored.
    void customTimeSignatureReturnApplies() {
        Open(false);
        QVERIFY(Choose("beat_layout", QStringLiteral("自定义")));
        QTRY_VERIFY(Signature()->hasFocus());
        QSignalSpy finished(dialog_.data(), &QDialog::finished);
        QTest::keyClicks(Signature(), QStringLiteral("7/5"));
        QTest::keyClick(Signature(), Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QCOMPARE(Stored().mid(1, 2), (QList<QVariant>{7, 4}));
        QCOMPARE(test::ShownToast(), kDenominatorToast);
        QTRY_VERIFY(dialog_.isNull());
    }

    void keyFromTheMenu() {
        Open(false);
        QVERIFY(Choose("tone_layout", QStringLiteral("E♭小调")));
        QCOMPARE(Key()->text(), QStringLiteral("E♭小调"));
        // Apply on the audio tab stores the general tab too.
        End(QStringLiteral("apply"), 2);
        QCOMPARE(Stored(), (QList<QVariant>{120.0, 4, 4, QStringLiteral("E♭小调")}));
    }

    void cancelForgets_data() {
        QTest::addColumn<QString>("chosen");  // "key" or "device"
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("tab");
        QTest::newRow("a key, then 取消") << "key" << "cancel" << 1;
        QTest::newRow("a key, then the close button") << "key" << "close" << 1;
        QTest::newRow("a device, then 取消") << "device" << "cancel" << 2;
        QTest::newRow("a device, then the close button") << "device" << "close" << 2;
    }
    // Cancel writes no setting and switches no device from the menu.
    void cancelForgets() {
        QFETCH(QString, chosen);
        QFETCH(QString, way);
        QFETCH(int, tab);
        const QByteArray before = SettingsBytes();
        Open(false);
        TypeTempo(QStringLiteral("200"));
        if (chosen == QLatin1String("key")) {
            QVERIFY(Choose("tone_layout", QStringLiteral("A小调")));
            QCOMPARE(Key()->text(), QStringLiteral("A小调"));
        } else {
            QVERIFY(Choose("out_dev_layout", QStringLiteral("耳机")));
            QCOMPARE(Device()->text(), QStringLiteral("耳机"));
        }
        End(way, tab);
        QCOMPARE(SettingsBytes(), before);
        QVERIFY(devices_.set_calls.isEmpty());
        QCOMPARE(devices_.current, QStringLiteral("扬声器"));
    }

    // ---- The audio tab ----

    void devices_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("device_change");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("checked");  // empty: no menu opens
        QTest::addColumn<QStringList>("set_on_apply");
        QTest::addColumn<QStringList>("set_on_cancel");
        const QStringList three{"扬声器", "耳机", "HDMI"};
        const QStringList none;
        QTest::newRow("menu, current device in the list")
            << three << "耳机" << false << 0 << "耳机" << QStringList{"耳机"} << QStringList{"耳机"} << none;
        QTest::newRow("menu, current device not in the list")
            << three << "USB" << false << 0 << "扬声器" << QStringList{"扬声器"} << QStringList{"扬声器"} << none;
        QTest::newRow("device change, current device in the list")
            << three << "耳机" << true << 1 << "扬声器" << QStringList{"扬声器"} << QStringList{"扬声器"}
            << QStringList{"扬声器"};
        QTest::newRow("device change, current device not in the list")
            << three << "USB" << true << 1 << "扬声器" << QStringList{"扬声器"} << QStringList{"扬声器"}
            << QStringList{"扬声器"};
        QTest::newRow("menu, no device") << none << "" << false << 0 << "无" << none << none << none;
        QTest::newRow("device change, no device") << none << "扬声器" << true << 1 << "无" << none << none << none;
        QTest::newRow("device change, a nameless default and one device")
            << QStringList{QString(), "耳机"} << "耳机" << true << 1 << "耳机" << QStringList{"耳机"}
            << QStringList{"耳机"} << QStringList{"耳机"};
        QTest::newRow("menu, only a nameless default") << QStringList{QString()} << "" << false << 0 << "无" << none
                                                       << none << none;
    }
    void devices() {
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        QFETCH(bool, device_change);
        QFETCH(int, tab);
        QFETCH(QString, shown);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, set_on_apply);
        QFETCH(QStringList, set_on_cancel);
        for (const QString& way : {QStringLiteral("apply"), QStringLiteral("cancel"), QStringLiteral("close")}) {
            devices_.names = names;
            devices_.current = current;
            devices_.set_calls.clear();
            Open(device_change);
            QCOMPARE(Child<QTabWidget>("tab_widget")->currentIndex(), tab);
            QCOMPARE(Device()->text(), shown);
            QStringList marked;
            // No menu at all without a device: the press returns at once.
            const bool opened =
                PressAndAnswer("out_dev_layout", NoteCheckedAndClose(&marked), checked.isEmpty() ? 300 : kViewWaitMs);
            QCOMPARE(opened, !checked.isEmpty());
            QCOMPARE(marked, checked);
            End(way, tab + 1);
            QCOMPARE(devices_.set_calls, way == QLatin1String("apply") ? set_on_apply : set_on_cancel);
            QCOMPARE(test::ShownToast(), QString());
        }
    }

    // A switch the engine did not make is told; what apply stored stays.
    void failedSwitchIsReported() {
        devices_.switch_fails = true;
        Open(false);
        QCOMPARE(Device()->text(), QStringLiteral("扬声器"));
        QVERIFY(Choose("out_dev_layout", QStringLiteral("耳机")));
        QCOMPARE(Device()->text(), QStringLiteral("耳机"));
        QVERIFY(Choose("tone_layout", QStringLiteral("G大调")));
        End(QStringLiteral("apply"), 2);
        QCOMPARE(devices_.set_calls, QStringList{QStringLiteral("耳机")});
        QCOMPARE(test::ShownToast(), kSwitchFailedToast);
        QCOMPARE(test::ShownToastKind(), int(VnToast::kError));
        QCOMPARE(Stored().at(3).toString(), QStringLiteral("G大调"));
    }

    // ---- The roads in ----

    // The engine's notifications with the real bridge on the null device:
    // one dialog at a time, opened without blocking; its end lets the next
    // notification open another.
    void deviceChangeRoad() {
        devices_seam_.reset();  // the bridge's own devices
        AudioBridge* bridge = AudioBridge::GetInstance();
        ConnectDeviceChangeDialog();
        ConnectDeviceChangeDialog();
        QVERIFY(!bridge->IsDeviceDialogOpen());
        QVERIFY(DeviceDialogs().isEmpty());

        audio::notifyDeviceListChanged();
        audio::notifyDeviceListChanged();
        QTRY_COMPARE(DeviceDialogs().size(), 1);
        QTest::qWait(50);  // a second dialog would have been queued by now
        QCOMPARE(DeviceDialogs().size(), 1);
        dialog_ = DeviceDialogs().first();
        QVERIFY(bridge->IsDeviceDialogOpen());
        QCOMPARE(dialog_->parentWidget(), nullptr);
        QCOMPARE(Child<QTabWidget>("tab_widget")->currentIndex(), 1);
        QStringList names = bridge->GetOutputDeviceNames();
        names.removeAll(QString());
        QCOMPARE(Device()->text(), names.value(0, QStringLiteral("无")));

        Click("tab2_cancel_bt");
        QTRY_VERIFY(dialog_.isNull());
        QVERIFY(!bridge->IsDeviceDialogOpen());
        test::ClearToasts();

        audio::notifyDeviceListChanged();
        QTRY_COMPARE(DeviceDialogs().size(), 1);
        dialog_ = DeviceDialogs().first();
        QVERIFY(bridge->IsDeviceDialogOpen());
        QTest::keyClick(dialog_.data(), Qt::Key_Escape);
        QTRY_VERIFY(dialog_.isNull());
        QVERIFY(!bridge->IsDeviceDialogOpen());
    }

    // "偏好设置" opens the dialog on its general tab over the window; what
    // is applied there is what "新建" gives the next work.
    void menuRoadToNewWorks() {
        QVERIFY(test::LogInForEditor(false));
        window_ = test::BuildEditorWindow();
        QVERIFY(test::ShowAtSize(window_.data(), QSize(1400, 900)));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.data()));

        int tab = -1;
        QWidget* parent = nullptr;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                dialog_ = qobject_cast<PreferencesSettingDialog*>(modal);
                tab = Child<QTabWidget>("tab_widget")->currentIndex();
                parent = modal->parentWidget();
                QVERIFY(QTest::qWaitForWindowActive(modal));
                TypeTempo(QStringLiteral("95"));
                QTest::keyClick(Tempo(), Qt::Key_Return);
                Choose("beat_layout", QStringLiteral("6/8"));
                Choose("tone_layout", QStringLiteral("D大调"));
                Click("tab1_post_bt");
            },
            kViewWaitMs, "vynoa::PreferencesSettingDialog");
        window_->findChild<QAction*>(QStringLiteral("action_preferences"))->trigger();
        QVERIFY(answer.Answered());
        QCOMPARE(tab, 0);
        QCOMPARE(parent, window_.data());
        QCOMPARE(Stored(), (QList<QVariant>{95.0, 6, 8, QStringLiteral("D大调")}));

        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        window_->findChild<QAction*>(QStringLiteral("action_new_works"))->trigger();
        QVERIFY(opened.wait(kViewWaitMs));
        QVERIFY(centre->IsNewWork(centre->GetCurrentWorkId()));
        QTRY_COMPARE(window_->findChild<QLineEdit*>(QStringLiteral("bpm_edit"))->text(), QStringLiteral("95.0"));
        QTRY_COMPARE(window_->findChild<QLineEdit*>(QStringLiteral("beat_edit"))->displayText(),
                     QStringLiteral(" 6/8 "));
        QTRY_COMPARE(window_->findChild<QLabel*>(QStringLiteral("tone_edit"))->text(), QStringLiteral("D大调"));
        centre->SlCloseWorkById(centre->GetCurrentWorkId(), true);
        QVERIFY(centre->WaitForJobs(kViewWaitMs));
    }
};

QTEST_MAIN(TestPreferencesSettingDialog)
#include "test_preferences_setting_dialog.moc"
