// The QR-code login dialog through the real network provider and the fake
// open API: each result status, expiry, a restart that reuses the anonymous
// token, failures, QR texts up to and beyond the largest code, the close
// button, and the drawn code.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakeRestServer.h"
#include "TestRsaKey.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/login/LoginDialog.h"
#include "view/login/LoginDialogPresenter.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

// An upper limit for each wait, not a delay: the waits end as soon as their condition holds.
constexpr int kWaitMs = 30000;
// The tip texts double as state markers: the cases recognise loading, failure and expiry by
// comparing the label with these three strings.
const QString kLoading = QStringLiteral("二维码加载中");
const QString kFailed = QStringLiteral("获取二维码失败，请轻触刷新后重试");
const QString kExpired = QStringLiteral("二维码已失效，请轻触刷新后重试");
const char kQrKeyPath[] = "/openapi/music/basic/user/oauth2/qrcodekey/get/v2";
const char kAnonymousPath[] = "/openapi/music/basic/oauth2/login/anonymous";
const char kQrResultPath[] = "/openapi/music/basic/oauth2/device/login/qrcode/get";

// The dialog's state as the user sees it.
struct Seen {
    QString tips;
    bool overlay;
    bool spinner;
    // True only when the refresh label can be both seen and used, so a visible but disabled label
    // counts as false.
    bool refresh;
};

// Reads the widgets by object name. isVisible() is false while any ancestor is hidden, so the
// result means something only once the dialog has been shown.
Seen Look(LoginDialog* dialog) {
    return {dialog->findChild<QLabel*>("tips_lb_")->text(),
            dialog->findChild<QWidget*>("overlay_widget_")->isVisible(),
            dialog->findChild<QWidget*>("loading_")->isVisible(),
            dialog->findChild<QLabel*>("refresh_label_")->isVisible() &&
                dialog->findChild<QLabel*>("refresh_label_")->isEnabled()};
}

QString ToastText() {
    return VnToast::GetInstance()->findChild<QLabel*>(QStringLiteral("content_text"))->text();
}

// Builds a scripted answer for the code request that carries the given text as the code's URL. The
// reply body is itself JSON, passed as a string inside the outer script object.
QJsonObject QrKeyScript(const QString& url) {
    const QJsonObject body{{"code", 200}, {"data", QJsonObject{{"qrCodeUrl", url}, {"uniKey", "long-key"}}}};
    return {{"path", kQrKeyPath}, {"times", 1},
            {"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}};
}

}  // namespace

// All cases share one fake server and one provider hub, set up once. Each case opens its own
// dialog, so the server's state is reset before a case and outstanding replies are awaited after
// it.
class TestLoginDialog : public test::ViewTestCase {
    Q_OBJECT

private:
    // Holds the key pair and the settings, and is removed with the test object, after the
    // providers and the server are gone.
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    ModelProvider* hub_ = nullptr;
    // The two counters run on through all cases and are not reset. Only their comparison matters:
    // while replies_ is below requests_, an answer is still on its way.
    int requests_ = 0;
    int replies_ = 0;

    QString KeyPath() const { return dir_.filePath(QStringLiteral("open_api_private.pem")); }

    // The validity is set before the dialog is initialised, so it is in place for the first code.
    // The dialog deletes itself on closing, hence the QPointer: callers must expect it to turn
    // null while events are processed.
    QPointer<LoginDialog> OpenDialog(int validity_seconds = LoginDialogPresenter::kDefaultValiditySeconds) {
        auto* dialog = new LoginDialog;
        dialog->Presenter()->SetValidity(validity_seconds);
        dialog->InitView();
        dialog->InitConnect();
        dialog->show();
        return dialog;
    }
    // False at once when the dialog finished meanwhile.
    bool WaitForTips(const QPointer<LoginDialog>& dialog, const QString& tips) {
        // The predicate also ends the wait when the dialog is gone, which avoids both a null
        // dereference and the full timeout. The "&& dialog" after it then turns that early end
        // into a failure.
        return QTest::qWaitFor([&] { return !dialog || dialog->findChild<QLabel*>("tips_lb_")->text() == tips; },
                               kWaitMs) &&
               dialog;
    }
    // A hidden overlay is the sign that the code is on view. The null checks work as in
    // WaitForTips.
    bool WaitShown(const QPointer<LoginDialog>& dialog) {
        return QTest::qWaitFor([&] { return !dialog || !Look(dialog).overlay; }, kWaitMs) && dialog;
    }
    void PressRefresh(LoginDialog* dialog) {
        // Only the press is sent, with no release: the label is expected to react to the press
        // alone.
        QTest::mousePress(dialog->findChild<QLabel*>("refresh_label_"), Qt::LeftButton);
    }
    // Counts the requests the server has recorded for a path. Because init() resets the server,
    // the numbers refer to the current case.
    int Sent(const char* path) { return server_->Requests(QString::fromLatin1(path)).size(); }

protected:
    void tidyUp() override {
        // The hub outlives each dialog, so a late answer could otherwise be delivered to the next
        // case's dialog.
        QTRY_VERIFY_WITH_TIMEOUT(replies_ >= requests_, kWaitMs);
        // The toast is a single shared object. Waiting until it has gone keeps one case's message
        // from overlapping the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!VnToast::GetInstance()->IsShowing(), kWaitMs);
    }

    void tidyUpAtEnd() override {
        // The providers are released while the server still runs, so that the network side is
        // finished before its peer disappears.
        QVERIFY(test::ReleaseProviders(*hub_));
        server_.reset();
    }

private slots:
    // The order matters: the key pair is written first, the server starts with the public key, its
    // address goes into the settings, and only then is the network provider registered with the
    // hub.
    void initTestCase() {
        test::QuietOffscreenWarnings();
        const QString public_key = dir_.filePath(QStringLiteral("open_api_public.pem"));
        QVERIFY(fake::WriteTestRsaKeyPair(KeyPath(), public_key));
        server_ = std::make_unique<FakeRestServer>(FakeRestServer::Options{QString(), QString(), public_key});
        QVERIFY(server_->Start());
        {
            // The block destroys this settings object before the hub is initialised with settings
            // from the same directory.
            LocalProvider settings(dir_.path());
            auto set = [&settings](const QString& key, const QString& value) {
                settings.SetValue("app_setting", key.toUtf8().constData(), value);
            };
            set(SETTING_SERVER_BASE_URL, server_->BaseUrl());
            set(SETTING_MUSIC_API_BASE_URL, server_->BaseUrl());
            set(SETTING_MUSIC_API_CLIENT_ID, QStringLiteral("0123456789abcdef0123456789abcdef"));
            set(SETTING_MUSIC_API_CLIENT_SECRET, QStringLiteral("fedcba9876543210fedcba9876543210"));
            set(SETTING_MUSIC_API_KEY_FILE, KeyPath());
        }
        hub_ = ModelProvider::GetInstance();
        // Every open-API request and every answer, so that no reply of one
        // case reaches the dialog of the next.
        connect(hub_, &ModelProvider::SnReqOpenMusicLoginAnonymousByNet, this, [this] { ++requests_; });
        // The counters are connected before Init(), so no request can go uncounted.
        connect(hub_, &ModelProvider::SnReqOpenMusicGetQRCodeByNet, this, [this] { ++requests_; });
        connect(hub_, &ModelProvider::SnReqOpenMusicQueryQRResultByNet, this, [this] { ++requests_; });
        connect(hub_, &ModelProvider::SnRepOpenMusicLoginAnonymousSuccessByNet, this, [this] { ++replies_; });
        connect(hub_, &ModelProvider::SnRepOpenMusicGetQRCodeSuccessByNet, this, [this] { ++replies_; });
        connect(hub_, &ModelProvider::SnRepOpenMusicQueryQRResultSuccessByNet, this, [this] { ++replies_; });
        // Failures are counted from this signal. Without it a failed request would leave replies_
        // behind requests_ for good, and tidyUp() would time out.
        connect(hub_, &ModelProvider::SnRepRefreshOpenMusicQRFail, this, [this] { ++replies_; });
        hub_->Init({test::SettingsIn(dir_.path()),
                    {ModelProvider::PROVIDER_NETWORK, true, [] { return new NetworkProvider(); }}});
        // Shows toasts for only 100 ms, which keeps the wait in tidyUp() short.
        VnToast::GetInstance()->SetShowTime(100);
    }

    void init() { QVERIFY(server_->Reset()); }

    // Waiting (801), scanned (802), confirmed (803): the dialog closes accepted.
    void scanConfirmed() {
        QVERIFY(server_->ScriptQr({801, 802, 803}));
        QPointer<LoginDialog> dialog = OpenDialog();
        // The spy can be attached after the dialog is opened because the server's answers need the
        // event loop, which has not run yet. For the same reason the next line still sees the
        // loading state.
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        const Seen loading = Look(dialog);
        QCOMPARE(loading.tips, kLoading);
        QVERIFY(loading.overlay && loading.spinner && !loading.refresh);

        QVERIFY(WaitShown(dialog));
        const Seen shown = Look(dialog);
        QVERIFY(shown.tips.isEmpty() && !shown.spinner && !shown.refresh);
        QVERIFY(dialog->Presenter()->IsPolling());

        // The code is drawn: the label holds a black-on-white 100 by 100 image.
        const QImage code = dialog->findChild<QLabel*>("qr_label_")->pixmap().toImage();
        QCOMPARE(code.size(), QSize(100, 100));
        // Pixels: the code must be drawn black on white to be scanned; the look is the behaviour.
        const QImage window = dialog->grab().toImage();
        QWidget* label = dialog->findChild<QLabel*>("qr_label_");
        // grab() returns device pixels while widget geometry is in logical units, so position and
        // size are scaled. At a ratio of 2, a label at x = 50 starts at pixel 100.
        const QRect area(label->mapTo(dialog.data(), QPoint(0, 0)) * window.devicePixelRatio(),
                         label->size() * window.devicePixelRatio());
        int dark = 0;
        int light = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = window.pixel(x, y);
                // Each comparison adds 0 or 1. Greys from 40 to 215 count as neither, which leaves
                // out blurred edges from scaling.
                dark += qGray(pixel) < 40;
                light += qGray(pixel) > 215;
            }
        }
        // Dark and light must each cover more than a fifth of the label: over 2000 pixels of each
        // in an area of 100 by 100. A blank or one-coloured label fails.
        QVERIFY2(dark > area.width() * area.height() / 5 && light > area.width() * area.height() / 5,
                 qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));

        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, kWaitMs);
        // From here on the dialog is gone, so the remaining checks use only the server's record.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
        QCOMPARE(Sent(kAnonymousPath), 1);
        QCOMPARE(Sent(kQrKeyPath), 1);
        // One poll per scripted status: 801 and 802 keep the polling going and 803 ends it.
        QCOMPARE(Sent(kQrResultPath), 3);
        // Index 2 is the third and last poll. It must still carry both the key of the code and the
        // anonymous token.
        const QJsonObject query = server_->Requests(kQrResultPath).at(2).toObject();
        QVERIFY(query.value("body").toString().contains("fake-uni-key"));
        QVERIFY(query.value("body").toString().contains("fake-anonymous-token"));
    }

    // Expired (800) or refused (804): polling stops, state 3; the refresh
    // button starts again with the kept anonymous token.
    void codeRefusedThenRestart_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("800 expired") << 800;
        QTest::newRow("804 refused") << 804;
    }
    void codeRefusedThenRestart() {
        QFETCH(int, status);
        QVERIFY(server_->ScriptQr({801, status}));
        QPointer<LoginDialog> dialog = OpenDialog();
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QVERIFY(WaitForTips(dialog, kExpired));
        const Seen expired = Look(dialog);
        QVERIFY(expired.overlay && !expired.spinner && expired.refresh);
        QVERIFY(!dialog->Presenter()->IsPolling());
        // The 801 and the refusing status took one poll each. A third request would mean that
        // polling went on after the refusal.
        QCOMPARE(Sent(kQrResultPath), 2);

        // A single 803 confirms the login at the first poll of the new code.
        QVERIFY(server_->ScriptQr({803}));
        PressRefresh(dialog);
        QCOMPARE(Look(dialog).tips, kLoading);
        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, kWaitMs);
        QCOMPARE(Sent(kAnonymousPath), 1);  // the anonymous token was kept
        // One code request from opening the dialog and one from the refresh. The second, at index
        // 1 below, must carry the token obtained the first time.
        QCOMPARE(Sent(kQrKeyPath), 2);
        QVERIFY(server_->Requests(kQrKeyPath).at(1).toObject().value("body").toString().contains(
            "fake-anonymous-token"));
    }

    // No result within the validity: the next tick stops polling.
    void validityRunsOut() {
        // 801 means still waiting, so only the two-second validity set below can end the polling.
        QVERIFY(server_->ScriptQr({801}));
        QPointer<LoginDialog> dialog = OpenDialog(2);
        QVERIFY(WaitShown(dialog));
        QVERIFY(WaitForTips(dialog, kExpired));
        QVERIFY(!dialog->Presenter()->IsPolling());
        QVERIFY(Look(dialog).refresh);
        // How many polls fit into two seconds depends on timing, so only a lower bound is checked.
        QVERIFY(Sent(kQrResultPath) >= 1);
        // The dialog was never closed, so it does not delete itself. Left alive, it would still be
        // there during the next cases.
        delete dialog;
    }

    // A failed anonymous login or code request: the provider's text, state 2.
    void fetchFails_data() {
        // Each row breaks one of the two requests in one of two ways. A dropped connection gives
        // the text about the network, and an unusable answer gives the one about trying later.
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("toast");
        QTest::newRow("anonymous login unreachable")
            << QJsonObject{{"path", kAnonymousPath}, {"close", true}} << QStringLiteral("获取失败，请检查您的网络~");
        QTest::newRow("anonymous login garbage")
            << QJsonObject{{"path", kAnonymousPath}, {"body_mode", "garbage"}} << QStringLiteral("获取失败，请稍后重试~");
        QTest::newRow("code request unreachable")
            << QJsonObject{{"path", kQrKeyPath}, {"close", true}} << QStringLiteral("获取失败，请检查您的网络~");
        QTest::newRow("code request missing fields")
            << QJsonObject{{"path", kQrKeyPath}, {"body_mode", "missing"}} << QStringLiteral("获取失败，请稍后重试~");
    }
    void fetchFails() {
        QFETCH(QJsonObject, script);
        QFETCH(QString, toast);
        QVERIFY(server_->Script(script));  // every answer: the client's retries fail too
        QPointer<LoginDialog> dialog = OpenDialog();
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QVERIFY(WaitForTips(dialog, kFailed));
        QTRY_COMPARE_WITH_TIMEOUT(ToastText(), toast, kWaitMs);
        const Seen failed = Look(dialog);
        QVERIFY(failed.overlay && !failed.spinner && failed.refresh);
        QVERIFY(!dialog->Presenter()->IsPolling());

        // Clears the failing script. The server's default answers then lead to an accepted login,
        // so no QR results need to be scripted for the retry.
        QVERIFY(server_->Reset());
        PressRefresh(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, kWaitMs);
    }

    // Long codes: up to version 40's capacity the code is shown and polled;
    // beyond it state 2, no polling, no crash.
    void longTexts_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("shown");
        QTest::newRow("version 5") << 40 << true;
        QTest::newRow("grown") << 300 << true;
        // 1273 bytes is the most a version 40 code holds in byte mode at error correction level H,
        // so this row and the next stand on either side of the limit.
        QTest::newRow("version 40 full") << 1273 << true;
        QTest::newRow("beyond version 40") << 1274 << false;
    }
    void longTexts() {
        QFETCH(int, length);
        QFETCH(bool, shown);
        QVERIFY(server_->ScriptQr({801}));
        QVERIFY(server_->Script(QrKeyScript(QString(length, QLatin1Char('a')))));
        QPointer<LoginDialog> dialog = OpenDialog();
        if (shown) {
            QVERIFY(WaitShown(dialog));
            QVERIFY(dialog->Presenter()->IsPolling());
        } else {
            QVERIFY(WaitForTips(dialog, kFailed));
            QVERIFY(!dialog->Presenter()->IsPolling());
            QVERIFY(Look(dialog).refresh);
        }
        // Neither branch closes the dialog, so it is deleted by hand.
        delete dialog;
    }

    // A code of version v is 4 * v + 17 modules wide: 37 for version 5, 41 for version 6 and 177
    // for version 40. Version 5 is the smallest used, even for an empty text, and a size of 0
    // stands for a text that does not fit.
    void encodeSizes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << QString() << 37;
        QTest::newRow("44 bytes, version 5") << QString(44, 'a') << 37;
        QTest::newRow("45 bytes, version 6") << QString(45, 'a') << 41;
        QTest::newRow("1273 bytes, version 40") << QString(1273, 'a') << 177;
        QTest::newRow("1274 bytes, too long") << QString(1274, 'a') << 0;
        // Numeric mode packs three digits into 10 bits, so 3000 digits need about 1250 bytes and
        // fit, although 3000 letters would not.
        QTest::newRow("digits are denser") << QString(3000, '7') << 177;
        QTest::newRow("NUL inside") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << 37;
        // The two Chinese characters take three bytes each in UTF-8, which makes 30 bytes in all,
        // within version 5's 44.
        QTest::newRow("beyond Latin-1") << QStringLiteral("https://example.invalid/扫码") << 37;
    }
    void encodeSizes() {
        QFETCH(QString, text);
        QFETCH(int, size);
        // The function is static, so no dialog is needed. The image has one pixel per module,
        // which is why its width can be compared with the module count.
        const QImage image = LoginDialog::EncodeQrImage(text);
        QCOMPARE(image.width(), size);
        QCOMPARE(image.height(), size);
        if (size > 0) {
            // Pixels: the encoded image is the result itself.
            QCOMPARE(image.pixel(0, 0), 0xFF000000u);            // finder pattern corner
            QCOMPARE(image.pixel(7, 7), 0xFFFFFFFFu);            // its separator
            QCOMPARE(image.pixel(size - 1, 0), 0xFF000000u);
        }
    }

    // The close button stops polling before the dialog is rejected.
    void closeButton() {
        QVERIFY(server_->ScriptQr({801}));
        QPointer<LoginDialog> dialog = OpenDialog();
        QVERIFY(WaitShown(dialog));
        QVERIFY(dialog->Presenter()->IsPolling());
        // Starts as true, so the check below also fails if the rejected signal never comes.
        bool polling_at_reject = true;
        connect(dialog.data(), &QDialog::rejected, this,
                [&] { polling_at_reject = dialog->Presenter()->IsPolling(); });
        QTest::mouseClick(dialog->findChild<QPushButton*>("close_bt"), Qt::LeftButton);
        // Checked directly after the click, with no wait, so the rejection has to happen while the
        // click is being handled.
        QVERIFY(!polling_at_reject);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    void form() {
        // Built on the stack and never shown, since these checks read only properties set by the
        // constructor.
        LoginDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("扫码登录"));
        QCOMPARE(dialog.size(), QSize(360, 256));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog.findChild<QLabel*>("label_2")->text(), QStringLiteral("扫码登录"));
        QCOMPARE(dialog.findChild<QLabel*>("tip_lb_")->text(), QStringLiteral("Vynoa 3 APP"));
        QCOMPARE(dialog.findChild<QLabel*>("tips_lb_")->text(), kLoading);
        // The attribute had to be set for the check above, but this dialog was not created with
        // new, so it must not delete itself.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    }
};

// Supplies main() with a QApplication, which the widgets and the event loop waits need.
QTEST_MAIN(TestLoginDialog)
#include "test_login_dialog.moc"
