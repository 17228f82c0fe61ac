// The browser login against the fake REST server: a stand-in browser opens
// the login page, follows the server's redirect to the dialog's listener and
// reads the success page; the account and the settings then hold the token.
// Then what the listener must refuse (wrong or missing state, other targets,
// malformed queries, a second callback, other interfaces), the port search,
// and that a client which never reads cannot stall the UI thread.
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "FakeRestServer.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/login/LoginNewDialog.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

// Runs the login dialog inside a real Qt event loop and talks to its listener over real sockets,
// either through a small HTTP client that follows redirects or through a raw socket that can send
// broken requests. One fake server, one settings directory and the process-wide account are shared
// by the whole run, so init() has to clear them before each test. Most dialogs delete themselves
// once accepted or rejected. The tests therefore hold them in a QPointer, copy the port or state
// they still need beforehand, and wait for the pointer to become null. The waits keep processing
// events, which lets client and listener share one thread, and 30000 ms is only their upper limit.
constexpr int kWaitMs = 30000;
// These two must equal what the fake server sends back in its redirect, because the tests compare
// the account with them after a full login.
const QString kFakeToken = QStringLiteral("fake-refresh-token");
const QString kFakePhone = QStringLiteral("13800000000");

// Opens an address the way a browser does: GET, following redirects, and
// keeps what came back.
class FakeBrowser : public QObject {
public:
    // A proxy configured on the machine could otherwise take the requests meant for the local
    // server and listener.
    FakeBrowser() { manager_.setProxy(QNetworkProxy::NoProxy); }

    // Returns true before anything has been loaded, as starting a real browser would. The result
    // arrives later through the event loop, so callers have to wait for finished before reading
    // the other fields.
    bool Open(const QUrl& url) {
        opened << url;
        QNetworkRequest request(url);
        // The login page redirects from the server's port to the listener's, which is another
        // origin, so a same-origin policy would stop there. This policy permits http to http and
        // refuses only a step from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = manager_.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            error = reply->error();
            // After redirects this is the last address reached, not the one asked for, which is
            // how a test can tell that the listener gave the answer.
            final_url = reply->url();
            content_length = reply->rawHeader("Content-Length");
            body = reply->readAll();
            finished = true;
            reply->deleteLater();
        });
        return true;
    }

    QList<QUrl> opened;
    bool finished = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QUrl final_url;
    QByteArray content_length;
    QByteArray body;

private:
    QNetworkAccessManager manager_;
};

// A raw client of the listener: sends bytes, keeps what it receives.
class RawClient {
public:
    // The handlers are connected before connectToHost(), so no early error or data can be missed.
    // They capture this, so the object has to stay where it was built.
    explicit RawClient(quint16 port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost)) {
        socket.setProxy(QNetworkProxy::NoProxy);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            errors << e;
        });
        socket.connectToHost(host, port);
    }
    // Looks at the present state, not at a past connection, so call it before sending anything
    // that makes the listener hang up.
    bool WaitConnected() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, kWaitMs); }
    // Tests a flag that stays set, so a close that happened before the call counts too. A
    // connection that was refused never sets it, because disconnected is emitted only after a
    // connection existed; use WaitRefused() for that case.
    bool WaitClosed() { return QTest::qWaitFor([this] { return closed; }, kWaitMs); }
    // Only an actively refused connection counts. A connect attempt that merely times out ends in
    // another error, and this returns false.
    bool WaitRefused() {
        return QTest::qWaitFor([this] { return errors.contains(QAbstractSocket::ConnectionRefusedError); }, kWaitMs);
    }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    QList<QAbstractSocket::SocketError> errors;
};

// Builds a complete request head, blank line included, with the query inserted exactly as given.
// Nothing is encoded here, so callers can pass percent sequences, and a "%1" left in the query
// stays there until the caller replaces it.
QByteArray Callback(const QString& query) {
    return "GET /?" + query.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\nAccept: text/html\r\n\r\n";
}

// Each dialog has its own state, so it is read back from the login address the dialog would give
// to the browser.
QString StateOf(const LoginNewDialog& dialog) {
    return QUrlQuery(dialog.LoginUrl()).queryItemValue(QStringLiteral("state"));
}

QString ToastText() {
    return VnToast::GetInstance()->findChild<QLabel*>(QStringLiteral("content_text"))->text();
}

}  // namespace

// Qt Test calls initTestCase() once and init() before every test function and every data row, so
// each row starts with a cleared account. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestLoginNewDialog : public test::ViewTestCase {
    Q_OBJECT

private:
    // Holds the settings files the hub works on. It is removed with the test object, after
    // tidyUpAtEnd() has released the providers.
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    // Points to the singleton and is not owned; it is valid from initTestCase() on.
    ModelProvider* hub_ = nullptr;

    // A dialog whose browser does nothing.
    QPointer<LoginNewDialog> NewIdleDialog(LoginNewDialog::Options options = {}) {
        if (!options.open_url) {
            options.open_url = [](const QUrl&) { return true; };
        }
        auto* dialog = new LoginNewDialog(nullptr, std::move(options));
        dialog->open();
        return dialog;
    }
    // Tokens are stored encrypted, so the raw value from the hub is of no use for a comparison.
    // The phone number is stored as it is and read without this helper.
    QString StoredToken(const char* key) const {
        return CryptoUtils::DecryptString(hub_->GetStringValue(UserAccount::kGroup, key, QString()));
    }
    // Checks both the account in memory and the stored token. A failing QVERIFY leaves only this
    // helper: the test is marked as failed, but the calling function runs on.
    void VerifyAccountUntouched() {
        QVERIFY(UserAccount::GetInstance()->GetRefreshToken().isEmpty());
        QVERIFY(UserAccount::GetInstance()->GetPhoneNum().isEmpty());
        QVERIFY(hub_->GetStringValue(UserAccount::kGroup, UserAccount::kAccessTokenKey, QString()).isEmpty());
    }

protected:
    void tidyUpAtEnd() override {
        // Providers are released while the server still exists. If this check fails, the function
        // returns here and the server is destroyed later with the test object.
        QVERIFY(test::ReleaseProviders(*hub_));
        server_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        server_ = std::make_unique<FakeRestServer>();
        QVERIFY(server_->Start());
        {
            LocalProvider settings(dir_.path());
            settings.SetValue("app_setting", SETTING_SERVER_BASE_URL.toUtf8().constData(), server_->BaseUrl());
        }
        hub_ = ModelProvider::GetInstance();
        hub_->Init({test::SettingsIn(dir_.path())});
        VnToast::GetInstance()->SetShowTime(100);
    }

    void init() {
        // The account outlives each test, so a login from the previous one would still be there.
        // VerifyAccountUntouched() expects empty tokens as well as an empty phone number and
        // depends on this reset.
        UserAccount::GetInstance()->SetPhoneNum(QString());
        QVERIFY(server_->Reset());
    }

    void browserLoginEndToEnd() {
        FakeBrowser browser;
        LoginNewDialog::Options options;
        options.open_url = [&browser](const QUrl& url) { return browser.Open(url); };
        QPointer<LoginNewDialog> dialog = new LoginNewDialog(nullptr, options);
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        dialog->open();
        // Copied now because the dialog is deleted during the test, while the port is still needed
        // for the last check.
        const quint16 port = dialog->Port();
        QVERIFY(port >= LoginNewDialog::kFirstPort && port <= LoginNewDialog::kLastPort);

        // The login page of the configured server, with the listener and a nonce.
        QCOMPARE(browser.opened.size(), 1);
        const QUrl opened = browser.opened.first();
        QCOMPARE(opened.toString(QUrl::RemoveQuery), server_->BaseUrl() + QStringLiteral("/account/login"));
        const QUrlQuery query(opened);
        QCOMPARE(query.queryItemValue("redirect"), QStringLiteral("http://localhost:%1").arg(port));
        // 32 lowercase hex digits, which is 128 bits.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(query.queryItemValue("state")).hasMatch());

        QTRY_VERIFY_WITH_TIMEOUT(browser.finished, kWaitMs);
        QCOMPARE(browser.error, QNetworkReply::NoError);
        QCOMPARE(browser.status, 200);
        QCOMPARE(browser.final_url.port(), int(port));
        // The expected body is what follows the blank line; the 4 skips the "\r\n\r\n" itself.
        QCOMPARE(browser.body, LoginNewDialog::BuildReplyPage().mid(LoginNewDialog::BuildReplyPage().indexOf("\r\n\r\n") + 4));
        QCOMPARE(browser.content_length.toInt(), browser.body.size());
        QVERIFY(QString::fromUtf8(browser.body).contains(QStringLiteral("<h1>认证成功</h1>")));
        QVERIFY(QString::fromUtf8(browser.body).contains(QStringLiteral("<p>你可以关闭此页面并返回 Vynoa 3</p>")));

        QCOMPARE(accepted.count(), 1);
        QCOMPARE(rejected.count(), 0);
        // Acceptance and deletion are separate steps. The signal has already been counted above,
        // while the object disappears only when the event loop gets to it.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);  // deletes itself

        UserAccount* account = UserAccount::GetInstance();
        QCOMPARE(account->GetRefreshToken(), kFakeToken);
        QCOMPARE(account->GetPhoneNum(), kFakePhone);
        // Without waiting for that thread, the hub could still return the old values below.
        AccountTokenStore::Flush();  // stored on the token thread
        QCOMPARE(StoredToken(UserAccount::kAccessTokenKey), kFakeToken);
        QCOMPARE(StoredToken(UserAccount::kRefreshTokenKey), kFakeToken);
        QCOMPARE(hub_->GetStringValue(UserAccount::kGroup, UserAccount::kPhoneNumKey, QString()), kFakePhone);
        // Never in clear.
        QVERIFY(hub_->GetStringValue(UserAccount::kGroup, UserAccount::kAccessTokenKey, QString()) != kFakeToken);

        // The listener is gone: nothing answers on the port any more.
        RawClient late(port);
        QVERIFY(late.WaitRefused());
    }

    void replyPageHeaders() {
        const QByteArray reply = LoginNewDialog::BuildReplyPage();
        const qsizetype split = reply.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QList<QByteArray> lines = reply.left(split).split('\n');
        const QByteArray body = reply.mid(split + 4);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QByteArray("HTTP/1.1 200 OK\r"));
        QCOMPARE(lines.at(1), QByteArray("Date:\r"));
        QCOMPARE(lines.at(2), QByteArray("Server:vynoa3_local_server;charset=UTF-8\r"));
        QCOMPARE(lines.at(3), QByteArray("Content-type:text/html\r"));
        QCOMPARE(lines.at(4), "Content-length:" + QByteArray::number(body.size()));
        // Each Chinese character here takes three bytes in UTF-8 but counts as one in a QString,
        // so the four in the heading are 12 bytes. A length counted in characters would make the
        // browser cut the page short.
        QVERIFY(body.size() > QString::fromUtf8(body).size());  // multi-byte text counted in bytes
        QVERIFY(body.contains("<title>Authorization Successful</title>"));
        QVERIFY(!body.endsWith('\n'));
    }

    // Accepted callbacks: the state anywhere after the token, the phone the
    // first other field whatever its name, values percent-decoded.
    void acceptedCallbacks_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("phone");
        QTest::newRow("state last") << "token=abc&phone=139&state=%1" << "abc" << "139";
        // The phone arrives under another name and after the state, so neither its name nor its
        // position next to the token may matter.
        QTest::newRow("state between") << "token=abc&state=%1&mobile=139" << "abc" << "139";
        QTest::newRow("extra fields") << "token=abc&phone=139&x=1&state=%1" << "abc" << "139";
        QTest::newRow("encoded token") << "token=a%2Bb%3D%3D&phone=139&state=%1" << "a+b==" << "139";
    }
    void acceptedCallbacks() {
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(QString, phone);
        QPointer<LoginNewDialog> dialog = NewIdleDialog();
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        RawClient client(dialog->Port());
        QVERIFY(client.WaitConnected());
        // QString::arg() replaces only the lowest-numbered marker. In the "encoded token" row that
        // is %1, so %2B and %3D go out untouched and the listener has to decode a%2Bb%3D%3D to
        // a+b==.
        client.socket.write(Callback(query.arg(StateOf(*dialog))));
        QVERIFY(client.WaitClosed());
        QVERIFY(client.received.startsWith("HTTP/1.1 200 OK\r\n"));
        // Checked right after the client saw the close, so the dialog has to accept no later than
        // it closes the connection.
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(UserAccount::GetInstance()->GetRefreshToken(), token);
        QCOMPARE(UserAccount::GetInstance()->GetPhoneNum(), phone);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // Requests that are no callback of ours: closed without a byte, nothing
    // stored, the dialog still waiting and still taking the real callback.
    void refusedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        const QByteArray head = " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        // Rows are built before a dialog exists, so they carry "%1" where refusedRequests() later
        // puts the real state. This row has a state of the right form but the wrong value.
        QTest::newRow("wrong state") << Callback("token=t&phone=p&state=00112233445566778899aabbccddeeff");
        QTest::newRow("no state") << Callback("token=t&phone=p");
        QTest::newRow("empty state") << Callback("token=t&phone=p&state=");
        // The first state is the right one, so a check that looks only at the first match would
        // wrongly accept this request.
        QTest::newRow("state twice, one wrong") << Callback("token=t&phone=p&state=%1&state=bad");
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico" + head);
        QTest::newRow("POST") << QByteArray("POST /?token=t&phone=p&state=%1" + head);
        QTest::newRow("token not first") << Callback("phone=p&token=t&state=%1");
        QTest::newRow("other path") << QByteArray("GET /x?token=t&phone=p&state=%1" + head);
        QTest::newRow("empty token") << Callback("token=&phone=p&state=%1");
        QTest::newRow("empty phone") << Callback("token=t&phone=&state=%1");
        QTest::newRow("no phone") << Callback("token=t&state=%1");
        QTest::newRow("field without =") << Callback("token=t&phone&state=%1");
        QTest::newRow("empty field") << Callback("token=t&&phone=p&state=%1");
        // The line break is percent-encoded, so the request line itself is well formed. It shows
        // up only after decoding, which means the decoded value has to be checked.
        QTest::newRow("line break in token") << Callback("token=t%0D%0AX-Evil:1&phone=p&state=%1");
        QTest::newRow("no version") << QByteArray("GET /?token=t&phone=p&state=%1\r\n\r\n");
        QTest::newRow("double blank") << QByteArray("GET  /?token=t&phone=p&state=%1" + head);
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first one, after 4 bytes. The 15 are 11 bytes of data plus the blank line.
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15);
        // Everything but the length is valid here, state included, so the size alone must lead to
        // the refusal.
        QTest::newRow("too long") << QByteArray("GET /?token=" + QByteArray(9000, 'a') + "&phone=p&state=%1" + head);
        // The request line is valid, but no blank line ever ends the head, so the listener has to
        // give up on a request it cannot finish reading.
        QTest::newRow("endless head") << QByteArray("GET /?token=t&phone=p&state=%1 HTTP/1.1\r\n" +
                                                    QByteArray(9000, 'h'));
    }
    void refusedRequests() {
        QFETCH(QByteArray, request);
        QPointer<LoginNewDialog> dialog = NewIdleDialog();
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        // Works on bytes, so other percent sequences such as %0D stay as they are. Rows without
        // the marker are sent unchanged.
        request.replace("%1", StateOf(*dialog).toLatin1());
        {
            RawClient client(dialog->Port());
            QVERIFY(client.WaitConnected());
            client.socket.write(request);
            QVERIFY(client.WaitClosed());
            QVERIFY(client.received.isEmpty());
        }
        QVERIFY(!dialog.isNull());
        QVERIFY(dialog->IsListening());
        QCOMPARE(accepted.count(), 0);
        // Has to come before the real callback, which stores the same token "t" that most rows
        // carry.
        VerifyAccountUntouched();

        RawClient real(dialog->Port());
        QVERIFY(real.WaitConnected());
        real.socket.write(Callback(QStringLiteral("token=t&phone=p&state=") + StateOf(*dialog)));
        QVERIFY(real.WaitClosed());
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(UserAccount::GetInstance()->GetRefreshToken(), QStringLiteral("t"));
    }

    // A head that never completes is dropped after the read time-out.
    void stalledRequestDropped() {
        LoginNewDialog::Options options;
        // Far below kWaitMs, so a close seen by WaitClosed() comes from this limit and not from
        // the end of the test's own wait.
        options.read_timeout_ms = 300;
        QPointer<LoginNewDialog> dialog = NewIdleDialog(options);
        RawClient client(dialog->Port());
        QVERIFY(client.WaitConnected());
        // Token, phone and state are all correct and only the end of the head is absent, so
        // nothing may be taken from a request before it is complete.
        client.socket.write("GET /?token=t&phone=p&state=" + StateOf(*dialog).toLatin1());
        QVERIFY(client.WaitClosed());
        QVERIFY(client.received.isEmpty());
        QVERIFY(dialog->IsListening());
        VerifyAccountUntouched();
        // Nothing accepted or rejected this dialog, so it would otherwise stay open and keep
        // listening during the next tests.
        delete dialog;
    }

    // Only the first callback counts; connections already open get no answer.
    void secondCallback() {
        QPointer<LoginNewDialog> dialog = NewIdleDialog();
        // Port and state are both used after the first callback, when the dialog may already be
        // gone.
        const quint16 port = dialog->Port();
        const QString state = StateOf(*dialog);
        RawClient first(port);
        RawClient second(port);
        // Both connections have to stand before the first callback is sent, since the listener
        // takes no new ones afterwards. The third client below shows that.
        QVERIFY(first.WaitConnected());
        QVERIFY(second.WaitConnected());
        first.socket.write(Callback(QStringLiteral("token=first&phone=1&state=") + state));
        QVERIFY(first.WaitClosed());
        QVERIFY(first.received.startsWith("HTTP/1.1 200 OK"));
        // The second socket may already be closed at this point. The write then has no effect, and
        // WaitClosed() still succeeds because the flag has been set.
        second.socket.write(Callback(QStringLiteral("token=second&phone=2&state=") + state));
        QVERIFY(second.WaitClosed());
        QVERIFY(second.received.isEmpty());
        QCOMPARE(UserAccount::GetInstance()->GetRefreshToken(), QStringLiteral("first"));
        QCOMPARE(UserAccount::GetInstance()->GetPhoneNum(), QStringLiteral("1"));
        RawClient third(port);
        QVERIFY(third.WaitRefused());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // A client that stalls mid-request and one that never reads its answer
    // block nothing: a UI timer keeps firing, the dialog finishes at once.
    void clientNeverReads() {
        LoginNewDialog::Options options;
        options.close_timeout_ms = 1000;
        QPointer<LoginNewDialog> dialog = NewIdleDialog(options);
        QElapsedTimer clock;
        clock.start();
        qint64 last_tick = 0;
        qint64 longest_gap = 0;
        int ticks = 0;
        QTimer ui_timer;
        connect(&ui_timer, &QTimer::timeout, [&] {
            // Blocking the thread would hold this timer back, so the time between two ticks shows
            // how long the UI stood still. With a 10 ms interval, a handler that waits 3000 ms
            // would show up as a gap of about that size.
            longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
            last_tick = clock.elapsed();
            ++ticks;
        });
        ui_timer.start(10);

        RawClient stalled(dialog->Port());
        QVERIFY(stalled.WaitConnected());
        // Stays open and unfinished while the next client logs in, so the listener has to serve
        // connections independently of each other.
        stalled.socket.write("GET /?token=");
        RawClient silent(dialog->Port());
        silent.socket.setReadBufferSize(1);  // reads nothing beyond one byte
        QVERIFY(silent.WaitConnected());
        silent.socket.write(Callback(QStringLiteral("token=t&phone=p&state=") + StateOf(*dialog)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
        const int ticks_at_accept = ticks;
        // 20 further ticks at 10 ms mean about 200 ms of running event loop after the dialog has
        // gone, so a block that begins only after acceptance is noticed too.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticks_at_accept + 20, kWaitMs);
        // The answer socket is closed by its own deadline, whatever the client does.
        QVERIFY(silent.WaitClosed());
        QCOMPARE(UserAccount::GetInstance()->GetRefreshToken(), QStringLiteral("t"));
        // The limit is wide compared with the 10 ms interval, so a slow machine passes while a
        // real block does not. The measured gap is printed on failure.
        QVERIFY2(longest_gap < 5000, qPrintable(QString::number(longest_gap)));
    }

    // Nothing answers on the machine's other addresses.
    void loopbackOnly() {
        // Link-local addresses are left out too, so a machine that has only those and loopback
        // skips the test.
        QList<QHostAddress> outside;
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (!address.isLoopback() && !address.isLinkLocal()) {
                outside << address;
            }
        }
        if (outside.isEmpty()) {
            QSKIP("the machine has no address besides loopback");
        }
        QPointer<LoginNewDialog> dialog = NewIdleDialog();
        for (const QHostAddress& address : outside) {
            RawClient client(dialog->Port(), address);
            // The connection has to be refused outright; one that simply gets no reply fails the
            // test.
            QVERIFY2(client.WaitRefused(), qPrintable(address.toString()));
        }
        for (const QHostAddress& loopback : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            // Without IPv6 the machine has no ::1, and the listener cannot be expected there.
            if (!QNetworkInterface::allAddresses().contains(loopback)) {
                continue;
            }
            RawClient client(dialog->Port(), loopback);
            QVERIFY2(client.WaitConnected(), qPrintable(loopback.toString()));
        }
        delete dialog;
    }

    // Every listen attempt fails: the toast, no browser, only cancel ends it.
    void noFreePort() {
        QTcpServer taken;
        // No port is given, so the system picks a free one. The server then holds it for the whole
        // test, and each draw below returns that same port.
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        int draws = 0;
        int opened = 0;
        LoginNewDialog::Options options;
        options.draw_port = [&] {
            ++draws;
            return taken.serverPort();
        };
        options.open_url = [&](const QUrl&) { return ++opened > 0; };
        QPointer<LoginNewDialog> dialog = new LoginNewDialog(nullptr, options);
        // Connected before open(), so a rejection during the failed search would be counted as
        // well.
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        dialog->open();
        // The search has to use up all its attempts and then stop, even though each draw gives the
        // same result.
        QCOMPARE(draws, LoginNewDialog::kListenAttempts);
        QCOMPARE(opened, 0);
        QVERIFY(!dialog->IsListening());
        QCOMPARE(dialog->Port(), quint16(0));
        QVERIFY(VnToast::GetInstance()->IsShowing());
        QCOMPARE(ToastText(), QStringLiteral("登录失败，请重新尝试～"));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel_bt")), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // A port held on ::1 by someone else is skipped, even though 127.0.0.1 is free.
    void portMustBeFreeOnBothLoopbacks() {
        if (!QNetworkInterface::allAddresses().contains(QHostAddress(QHostAddress::LocalHostIPv6))) {
            QSKIP("no IPv6 loopback");
        }
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHostIPv6));
        // The list starts with one entry, so the first draw sees size 1 and returns the taken
        // port. That draw adds an entry, the size becomes 2, and later draws are real ones. The
        // dialog must therefore meet the taken port first and move on.
        QList<quint16> ports{taken.serverPort()};
        LoginNewDialog::Options options;
        options.draw_port = [&] {
            const quint16 port = ports.size() == 1 ? ports.first() : LoginNewDialog::DrawPort();
            ports << port;
            return port;
        };
        QPointer<LoginNewDialog> dialog = NewIdleDialog(options);
        QVERIFY(dialog->IsListening());
        QVERIFY(dialog->Port() != taken.serverPort());
        delete dialog;
    }

    // A browser that cannot be started: the dialog says so and shows the
    // login address as selectable text; the address still logs in when
    // opened by hand, and cancel ends the wait.
    void browserCannotBeStarted_data() {
        QTest::addColumn<bool>("log_in");
        QTest::newRow("opened by hand") << true;
        QTest::newRow("cancelled") << false;
    }
    void browserCannotBeStarted() {
        QFETCH(bool, log_in);
        LoginNewDialog::Options options;
        options.open_url = [](const QUrl&) { return false; };
        QPointer<LoginNewDialog> dialog = NewIdleDialog(options);
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        QVERIFY(dialog->IsListening());
        QVERIFY(dialog->IsShowingBrowserFailed());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(), LoginNewDialog::kBrowserFailedText);
        auto* address = dialog->findChild<QLabel*>(QStringLiteral("login_address"));
        QVERIFY(address && address->isVisible());
        // The fully encoded form can be copied and parsed back into the same address, which the
        // login by hand below relies on.
        QCOMPARE(address->text(), dialog->LoginUrl().toString(QUrl::FullyEncoded));
        QVERIFY(address->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(address->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        // Selected with the mouse as a user copying it would.
        QTest::mouseDClick(address, Qt::LeftButton, {}, QPoint(4, address->height() / 2));
        QVERIFY(address->hasSelectedText());
        // The label's geometry is in its parent's coordinates, so this checks that a long address
        // is not cut off at the bottom of the dialog.
        QVERIFY(address->geometry().bottom() <= address->parentWidget()->height());
        if (log_in) {
            FakeBrowser browser;
            browser.Open(QUrl(address->text()));
            QTRY_VERIFY_WITH_TIMEOUT(browser.finished, kWaitMs);
            QCOMPARE(browser.status, 200);
            QCOMPARE(accepted.count(), 1);
            QCOMPARE(UserAccount::GetInstance()->GetRefreshToken(), kFakeToken);
        } else {
            // Read before the click, because cancelling closes the listener and leads to the
            // deletion of the dialog.
            const quint16 port = dialog->Port();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel_bt")), Qt::LeftButton);
            QCOMPARE(rejected.count(), 1);
            RawClient client(port);
            QVERIFY(client.WaitRefused());
            VerifyAccountUntouched();
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    }

    // The program's own opener: the desktop's xdg-open, watched. One that
    // gives up (no browser behind it) makes the dialog show the address; one
    // that ends well leaves it waiting as it was.
    void desktopOpener_data() {
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<bool>("failed");
        QTest::newRow("no browser behind it") << 3 << true;
        QTest::newRow("browser started") << 0 << false;
    }
    void desktopOpener() {
        QFETCH(int, exit_code);
        QFETCH(bool, failed);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString marker = bin.filePath(QStringLiteral("opened"));
        {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its first argument to the marker file without a line end, then
            // exits with the row's code. The file therefore shows both that the opener ran and
            // which address it was given.
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(marker).arg(exit_code).toUtf8());
            // Closed before it is run, since the system refuses to execute a file that is still
            // open for writing.
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        // Put in front, so the script is found before an installed xdg-open, while the shell and
        // other tools remain reachable.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        // A failing check returns from the function early, so the environment is restored by a
        // guard and later tests do not find the script. An empty value means BROWSER was not set,
        // and it then stays unset.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isEmpty()) {
                qputenv("BROWSER", browser);
            }
        });
        // Built without options, unlike the dialogs of the other tests, so the program's own
        // opener is used.
        auto* dialog = new LoginNewDialog(nullptr);
        const QPointer<LoginNewDialog> alive(dialog);
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), kWaitMs);
        // The opener has ended once its process object is gone (and only then
        // has it written the whole address: the file exists before that).
        QTRY_VERIFY_WITH_TIMEOUT(QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(), kWaitMs);
        QFile opened(marker);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromUtf8(opened.readAll())), dialog->LoginUrl());
        // Meaningful only after the process has ended, because its exit code decides: 3 has to
        // switch the dialog to the failure text, 0 has to leave the waiting text in place.
        QCOMPARE(dialog->IsShowingBrowserFailed(), failed);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
                 failed ? LoginNewDialog::kBrowserFailedText : QStringLiteral("等待服务器传回中"));
        dialog->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kWaitMs);
    }

    void cancelClosesListener() {
        QPointer<LoginNewDialog> dialog = NewIdleDialog();
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        const quint16 port = dialog->Port();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Vynoa 3"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("等待服务器传回中"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel_bt")), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
        // Connects only after the dialog has been deleted, so a refusal shows that no listener
        // outlived it.
        RawClient client(port);
        QVERIFY(client.WaitRefused());
        VerifyAccountUntouched();
    }

    void portRange() {
        // The port is drawn at random, so a single draw says little. Many draws make a value just
        // outside the range likely to appear, though they cannot prove it impossible. Both ends of
        // the range are allowed.
        for (int i = 0; i < 100000; ++i) {
            const quint16 port = LoginNewDialog::DrawPort();
            QVERIFY(port >= LoginNewDialog::kFirstPort && port <= LoginNewDialog::kLastPort);
        }
    }
};

// The test class is declared in this source file, so the code moc generates for it has to be
// included below; without it the program does not link.
QTEST_MAIN(TestLoginNewDialog)
#include "test_login_new_dialog.moc"
