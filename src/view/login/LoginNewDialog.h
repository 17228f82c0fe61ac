#pragma once
// The browser login: a small waiting dialog that listens on a random local
// port (loopback only), opens the web site's login page in the system
// browser with the listener as redirect target, and waits for the browser to
// come back with the account token and the phone number. Those go into the
// user account and the settings (tokens encrypted), the browser gets a small
// success page, and the dialog finishes Accepted. Cancel finishes it
// Rejected. It deletes itself when finished (Qt::WA_DeleteOnClose).
//
//     auto* dialog = new LoginNewDialog(home_window);
//     connect(dialog, &QDialog::accepted, ...);  // then refresh the account
//     dialog->open();
//
// The login address carries a fresh 128-bit "state" nonce; only a callback
// carrying it counts, and only once: the listener then closes. Socket work is
// asynchronous: nothing here blocks the UI thread.
//
// When the browser cannot be started (nothing to open the address with, or
// the desktop's opener gives up because no browser is behind it), the
// dialog says so and shows the login address as selectable text, to be
// opened in a browser by hand; it goes on waiting. Cancel ends the wait in
// every state.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class QTcpServer;
class QTcpSocket;

namespace vynoa {

class VnLoading1;

class LoginNewDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog uses of the world; every member left empty gets the
    // program's default.
    struct Options {
        // Opens the login page in the browser; false when it cannot be
        // started (default OpenInBrowser).
        std::function<bool(const QUrl&)> open_url;
        // The next port to try (default: uniform in 10001 to 65533).
        std::function<quint16()> draw_port;
        // The login page without query (default: the configured server's
        // "/account/login").
        QString login_page;
        // A request head must arrive whole within this time.
        int read_timeout_ms = 10000;
        // A socket still open this long after its last answer step is aborted.
        int close_timeout_ms = 30000;
    };

    static constexpr int kListenAttempts = 9;
    // The dialog's height, and its height while it shows the address.
    static constexpr int kHeight = 180;
    static constexpr int kBrowserFailedHeight = 250;
    // Said (label "label") when the browser cannot be started; the address
    // follows in "login_address".
    static const QString kBrowserFailedText;
    static constexpr quint16 kFirstPort = 10001;
    static constexpr quint16 kLastPort = 65533;

    // Builds the dialog, starts the listener and opens the browser.
    explicit LoginNewDialog(QWidget* parent = nullptr);
    LoginNewDialog(QWidget* parent, Options options);
    ~LoginNewDialog() override;

    // The listener's port, 0 when none could be opened.
    quint16 Port() const { return port_; }
    bool IsListening() const;
    // The address given to the browser (empty when no port was found).
    QUrl LoginUrl() const { return login_url_; }

    // The answer to an accepted callback: headers and the success page,
    // UTF-8, Content-length the body's byte count.
    static QByteArray BuildReplyPage();
    // A port drawn uniformly from kFirstPort to kLastPort.
    static quint16 DrawPort();

    // The browser could not be started: the dialog says so and shows the
    // login address to copy. The default opener calls it when the desktop's
    // opener gives up after it was started.
    void ShowBrowserFailed();
    bool IsShowingBrowserFailed() const;

public slots:
    void cancel();
    void listenNewConnection();

private:
    void BuildForm();
    void StartLocalServer();
    // The program's opener: the desktop's "xdg-open" when there is one
    // (watched: it ends with an error when no browser is behind it), else
    // QDesktopServices::openUrl.
    bool OpenInBrowser(const QUrl& url);
    void CloseWithResult(bool accepted);
    void CloseListeners();
    bool ListenOn(quint16 port);
    void WatchSocket(QTcpSocket* socket);
    void OnRequestBytes(QTcpSocket* socket, QByteArray* buffer);
    // Parses the callback and, when it is one, stores token and phone number.
    bool ParseTokenRequest(const QByteArray& request);
    // Closes the socket once everything written has left; aborts it after the
    // close time-out whatever the peer does.
    void FinishSocket(QTcpSocket* socket);

    Options options_;
    QString state_;
    QTcpServer* server_v4_ = nullptr;
    QTcpServer* server_v6_ = nullptr;
    quint16 port_ = 0;
    QUrl login_url_;
    bool done_ = false;

    QWidget* title_widget_ = nullptr;
    QLabel* title_label_ = nullptr;
    VnLoading1* loading_view_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* address_label_ = nullptr;
    QPushButton* cancel_bt_ = nullptr;
};

}  // namespace vynoa
