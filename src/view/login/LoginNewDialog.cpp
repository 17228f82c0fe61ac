/*
 * Logs the user in through the web browser and receives the result on a local port. The
 * constructor does the whole start: it fills in missing options, builds the form, listens on
 * loopback and opens the login page with the port and a random state in its address. Each incoming
 * connection then goes from listenNewConnection to WatchSocket, which collects the request head,
 * and to OnRequestBytes, which stores the account data, answers the browser and closes the dialog.
 * done_ lets one callback through, and timers limit how long a socket may take to send its request
 * or to close.
 */
#include "view/login/LoginNewDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "common/Constants.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/UserAccount.h"
#include "models/provider/ModelProvider.h"
#include "view/common/DialogSetUp.h"
#include "view/common/VnLoading1.h"
#include "view/common/VnToast.h"
#include "view/login/LoginCallbackRequest.h"

namespace vynoa {

namespace {

// 128 bits from the system's generator, as 32 hex digits.
QString MakeStateNonce() {
    // Four words of 32 bits make 16 bytes and so 32 digits. Hex digits need no percent-encoding,
    // so the value can go into the address and be compared with what comes back as it is.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

// Aborts and deletes the socket unless the returned timer is stopped first.
QTimer* ArmAbortDeadline(QTcpSocket* socket, int msec) {
    // The timer is the socket's child and goes with it, so it cannot fire on a deleted socket. Its
    // handler calls deleteLater() itself because abort() on a socket that is no longer connected
    // emits no disconnected signal; a repeated deleteLater() does no harm.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(msec);
    return deadline;
}

bool HasIpv6Loopback() {
    return QNetworkInterface::allAddresses().contains(QHostAddress(QHostAddress::LocalHostIPv6));
}

}  // namespace

const QString LoginNewDialog::kBrowserFailedText = QStringLiteral("无法打开浏览器，请复制下面的地址到浏览器中登录");

LoginNewDialog::LoginNewDialog(QWidget* parent) : LoginNewDialog(parent, Options()) {}

// Options left empty get their defaults before StartLocalServer, which calls draw_port and
// open_url. The form also has to exist by then, since a browser that cannot be opened changes its
// labels while the constructor is still running.
LoginNewDialog::LoginNewDialog(QWidget* parent, Options options)
    : QDialog(parent), options_(std::move(options)), state_(MakeStateNonce()) {
    if (!options_.open_url) {
        options_.open_url = [this](const QUrl& url) { return OpenInBrowser(url); };
    }
    if (!options_.draw_port) {
        options_.draw_port = &LoginNewDialog::DrawPort;
    }
    if (options_.login_page.isEmpty()) {
        options_.login_page =
            RebaseUrl(URL_ACCOUNT_LOGIN, SERVER_BASE_URL, ModelProvider::GetInstance()->GetServerBaseUrl());
    }
    BuildForm();
    // "取消", its one button, is the default and has the focus.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)->Title(title_label_)->Default(cancel_bt_);
    connect(cancel_bt_, &QPushButton::clicked, this, &LoginNewDialog::cancel);
    StartLocalServer();
}

LoginNewDialog::~LoginNewDialog() = default;

// The height is fixed and the width may range from 360 to 386. The address label starts hidden and
// takes no room in the layout; ShowBrowserFailed shows it and raises the fixed height to match.
void LoginNewDialog::BuildForm() {
    resize(360, kHeight);
    setFixedHeight(kHeight);
    setMinimumWidth(360);
    setMaximumWidth(386);

    auto* root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    title_widget_ = new QWidget(this);
    title_widget_->setObjectName(QStringLiteral("widget"));
    title_widget_->setFixedHeight(30);
    title_widget_->setAttribute(Qt::WA_StyledBackground);
    title_widget_->setStyleSheet(QStringLiteral(
        "border-top-left-radius:4px;\nborder-top-right-radius:4px;\nbackground-color:#1C1F22;"));
    auto* title_layout = new QHBoxLayout(title_widget_);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_label_ = new QLabel(QStringLiteral("Vynoa 3"), title_widget_);
    title_label_->setObjectName(QStringLiteral("op_title"));
    title_label_->setMinimumSize(360, 30);
    title_label_->setAlignment(Qt::AlignCenter);
    title_label_->setStyleSheet(QStringLiteral("color:#ffffff;\nfont-size:12px;"));
    title_layout->addWidget(title_label_);
    root->addWidget(title_widget_);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("op_content_widget"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral(
        "border-bottom-left-radius:4px;\nborder-bottom-right-radius:4px;\nbackground-color:#24282C;"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setSpacing(0);
    content_layout->setContentsMargins(0, 0, 0, 0);
    loading_view_ = new VnLoading1(content);
    loading_view_->setObjectName(QStringLiteral("loading_view"));
    loading_view_->setFixedSize(58, 58);
    content_layout->addWidget(loading_view_, 0, Qt::AlignHCenter);
    label_ = new QLabel(QStringLiteral("等待服务器传回中"), content);
    label_->setObjectName(QStringLiteral("label"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("font-size:12px;\ncolor:white;"));
    content_layout->addWidget(label_);
    // Shown only when the browser cannot be started: the address to open by
    // hand, selectable by mouse and keyboard.
    address_label_ = new QLabel(content);
    address_label_->setObjectName(QStringLiteral("login_address"));
    address_label_->setAlignment(Qt::AlignCenter);
    address_label_->setWordWrap(true);
    address_label_->setTextFormat(Qt::PlainText);
    address_label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address_label_->setFocusPolicy(Qt::StrongFocus);
    address_label_->setContentsMargins(16, 6, 16, 0);
    address_label_->setStyleSheet(QStringLiteral("font-size:11px;\ncolor:#9BA3AE;"));
    address_label_->hide();
    content_layout->addWidget(address_label_);

    auto* bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("op_bottom_widget"));
    bottom->setFixedHeight(60);
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->setSpacing(20);
    bottom_layout->setContentsMargins(0, 0, 20, 0);
    bottom_layout->addStretch(1);
    cancel_bt_ = new QPushButton(QStringLiteral("取消"), bottom);
    cancel_bt_->setObjectName(QStringLiteral("cancel_bt"));
    cancel_bt_->setFixedSize(60, 22);
    cancel_bt_->setStyleSheet(
        QStringLiteral("border-radius:4px;\nbackground-color:#282C30;\ncolor:#ffffff;\nfont-size:10px;"));
    bottom_layout->addWidget(cancel_bt_);
    content_layout->addWidget(bottom);
    root->addWidget(content);
}

// Maps a 32-bit random number onto the port range by multiplying and keeping the upper half: 0
// gives kFirstPort, 2^31 gives kFirstPort + 27766, and the largest value gives kFirstPort + 55532,
// which is kLastPort. The product needs 64 bits, hence the casts.
quint16 LoginNewDialog::DrawPort() {
    const quint64 span = kLastPort - kFirstPort + 1;  // 55533
    return static_cast<quint16>(kFirstPort + ((quint64(QRandomGenerator::global()->generate()) * span) >> 32));
}

// The IPv4 server speaks for both: ListenOn leaves it open only when the IPv6 one, where needed,
// is open too, and CloseListeners closes them together.
bool LoginNewDialog::IsListening() const {
    return server_v4_ && server_v4_->isListening();
}

// Takes the port on both loopback addresses or on neither, so a false result leaves the caller
// free to try another port.
bool LoginNewDialog::ListenOn(quint16 port) {
    if (!server_v4_->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        return false;
    }
    // A browser may resolve "localhost" to ::1: where the machine has it, the
    // same port must be ours there too, or the token could reach whoever
    // holds it.
    if (HasIpv6Loopback()) {
        // Made at the first need and used again by later attempts, so retries do not pile up
        // servers.
        if (!server_v6_) {
            server_v6_ = new QTcpServer(this);
        }
        if (!server_v6_->listen(QHostAddress(QHostAddress::LocalHostIPv6), port)) {
            // Released for the next attempt: listen() fails on a server that is already listening.
            server_v4_->close();
            return false;
        }
    }
    return true;
}

// Tries up to kListenAttempts drawn ports. If none can be had, it returns before the address is
// built, so no browser opens for a callback that could not arrive; the dialog stays until it is
// cancelled.
void LoginNewDialog::StartLocalServer() {
    server_v4_ = new QTcpServer(this);
    for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
        const quint16 port = options_.draw_port();
        if (ListenOn(port)) {
            port_ = port;
            break;
        }
    }
    if (port_ == 0) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, QStringLiteral("登录失败，请重新尝试～"));
        return;
    }
    // Connecting after listen() loses nothing: newConnection comes from the event loop, which has
    // not run since, and the browser is sent off further down.
    connect(server_v4_, &QTcpServer::newConnection, this, &LoginNewDialog::listenNewConnection);
    if (server_v6_) {
        connect(server_v6_, &QTcpServer::newConnection, this, &LoginNewDialog::listenNewConnection);
    }
    login_url_ = QUrl(options_.login_page + QStringLiteral("?redirect=http://localhost:") + QString::number(port_) +
                      QStringLiteral("&state=") + state_);
    if (!options_.open_url(login_url_)) {
        ShowBrowserFailed();
    }
}

bool LoginNewDialog::OpenInBrowser(const QUrl& url) {
    // Qt hands the address to xdg-open and forgets it; with no browser behind
    // it nothing would tell. Started here, its end is seen: it ends at once
    // with an error then, and otherwise runs on or ends well.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open, or with a browser named in the environment, Qt starts it, and its return
    // value is the one sign of failure.
    if (opener.isEmpty() || !qEnvironmentVariableIsEmpty("BROWSER") || !qEnvironmentVariableIsEmpty("DEFAULT_BROWSER")) {
        return QDesktopServices::openUrl(url);
    }
    // Not the dialog's child: the opener may run as long as the browser it
    // started, after the dialog has gone.
    auto* process = new QProcess(QCoreApplication::instance());
    // The process can outlive the dialog. The QPointer turns null when the dialog is destroyed, so
    // a late failure then reports to nobody.
    const QPointer<LoginNewDialog> dialog(this);
    const auto failed = [dialog] {
        if (dialog) {
            dialog->ShowBrowserFailed();
        }
    };
    connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            failed();
        }
        process->deleteLater();
    });
    // finished is not emitted for a process that never started, so this case reports and deletes
    // it here. After a crash finished does follow, and the handler above deals with it.
    connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed();
            process->deleteLater();
        }
    });
    // QProcess passes the address as one argument without a shell command line, so the "&" between
    // the fields needs no quoting. The true below means that the start was begun; a failure shows
    // up later through the two handlers.
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    return true;
}

// The opener may report an error long after the start. Once a callback has been accepted, or with
// the listeners closed, the address is of no more use and the dialog stays unchanged.
void LoginNewDialog::ShowBrowserFailed() {
    if (done_ || !IsListening()) {
        return;
    }
    label_->setText(kBrowserFailedText);
    address_label_->setText(login_url_.toString(QUrl::FullyEncoded));
    address_label_->show();
    // Room for the address; the width stays the dialog's.
    setFixedHeight(kBrowserFailedHeight);
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// dialog is not on screen yet, as when the browser fails during the constructor.
bool LoginNewDialog::IsShowingBrowserFailed() const {
    return address_label_ && !address_label_->isHidden();
}

void LoginNewDialog::cancel() {
    CloseWithResult(false);
}

void LoginNewDialog::CloseListeners() {
    for (QTcpServer* server : {server_v4_, server_v6_}) {
        if (server) {
            server->close();
        }
    }
}

// The listeners close before the dialog reports its result, so no new connection is taken while
// the caller reacts to it.
void LoginNewDialog::CloseWithResult(bool accepted) {
    CloseListeners();
    if (accepted) {
        accept();
    } else {
        reject();
    }
}

// Both servers share this slot, so it looks at each and takes all that is waiting, as several
// connections may be pending at one signal. The IPv6 server is null on a machine without that
// loopback address.
void LoginNewDialog::listenNewConnection() {
    for (QTcpServer* server : {server_v4_, server_v6_}) {
        while (server && server->hasPendingConnections()) {
            WatchSocket(server->nextPendingConnection());
        }
    }
}

// A request may arrive in pieces, so the handler shares one buffer across its calls. The deadline
// runs from the connection and is not renewed by new bytes: the whole head has to arrive within
// it.
void LoginNewDialog::WatchSocket(QTcpSocket* socket) {
    // Socket errors need no answer: the socket ends with its connection.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer* read_deadline = ArmAbortDeadline(socket, options_.read_timeout_ms);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, read_deadline] {
        // Reads at most one byte past the limit, enough to tell too long from just full: with 8000
        // bytes held it asks for 193 more, and 8193 in all drops the socket while 8192 passes.
        buffer->append(socket->read(LoginCallbackRequest::kMaxRequestBytes + 1 - buffer->size()));
        if (buffer->size() > LoginCallbackRequest::kMaxRequestBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!LoginCallbackRequest::IsComplete(*buffer)) {
            return;
        }
        read_deadline->stop();
        // This removes the readyRead handler, whose receiver is the dialog. The disconnected
        // connection has the socket as its receiver and stays, so the socket is still deleted at
        // its end.
        socket->disconnect(this);  // one request per connection
        OnRequestBytes(socket, buffer.get());
    });
}

// done_ is tested first because ParseTokenRequest writes to the account when it succeeds: a second
// valid callback must not store its values again.
void LoginNewDialog::OnRequestBytes(QTcpSocket* socket, QByteArray* buffer) {
    if (done_ || !ParseTokenRequest(*buffer)) {
        FinishSocket(socket);  // no answer: not our callback
        return;
    }
    // Set before anything closes, so requests still arriving and a late browser error are ignored.
    // An accepted socket is by default a child of its server, which is a child of the dialog; the
    // new parent lets it outlive both.
    done_ = true;
    // The dialog goes away at once; the answer still has to reach the browser.
    socket->setParent(QCoreApplication::instance());
    socket->write(BuildReplyPage());
    FinishSocket(socket);
    CloseWithResult(true);
}

// Closes the socket once its output has drained. A rejected request has nothing to send and closes
// at once; a reply may leave in several parts, so each bytesWritten checks what remains. The
// deadline ends a connection whose peer stops reading.
void LoginNewDialog::FinishSocket(QTcpSocket* socket) {
    ArmAbortDeadline(socket, options_.close_timeout_ms);
    if (socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
        return;
    }
    connect(socket, &QAbstractSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0) {
            socket->disconnectFromHost();
        }
    });
}

// Checks the request and stores its result in one step: the account is touched only after Parse
// has accepted the request, and the caller sends the success page only on true.
bool LoginNewDialog::ParseTokenRequest(const QByteArray& request) {
    LoginCallbackRequest callback;
    if (!callback.Parse(request, state_)) {
        return false;
    }
    UserAccount* account = UserAccount::GetInstance();
    // Stored off the UI thread (the secret store may prompt).
    account->TokenStore()->Save(callback.Token(), callback.Token());
    account->SetRefreshToken(callback.Token());
    account->SetPhoneAndHeadImg(callback.Phone(), QString());
    return true;
}

// The body is turned into UTF-8 before the header is written because Content-length counts bytes:
// the four characters of the heading alone take 12. The header names no charset for the content
// type, so the meta tag tells the browser. The styles are inline as the listeners close after this
// one answer.
QByteArray LoginNewDialog::BuildReplyPage() {
    const QByteArray body = QStringLiteral(
                                "<!DOCTYPE html><html><head>"
                                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                "<title>Authorization Successful</title><style>"
                                "body{margin:0;}"
                                ".container{max-width:996px;margin:0 auto;padding:0 22px;}"
                                "#page-simple{height:100%;}"
                                ".center{position:absolute;top:50%;left:50%;margin-right:-50%;"
                                "transform:translate(-50%,-50%);}"
                                "p{text-align:center;font-size:150%;}"
                                "h1{text-align:center;font-size:200%;}"
                                "</style></head><body><div class=\"center\">"
                                "<h1>认证成功</h1><p>你可以关闭此页面并返回 Vynoa 3</p>"
                                "</div></body></html>")
                                .toUtf8();
    QByteArray reply;
    reply += "HTTP/1.1 200 OK\r\n";
    reply += "Date:\r\n";
    reply += "Server:vynoa3_local_server;charset=UTF-8\r\n";
    reply += "Content-type:text/html\r\n";
    reply += "Content-length:" + QByteArray::number(body.size()) + "\r\n";
    reply += "\r\n";
    reply += body;
    return reply;
}

}  // namespace vynoa
