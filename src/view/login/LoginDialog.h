#pragma once
// The QR-code login dialog of the music service: a code to scan with the
// phone app, a status line, and a refresh button over an expired or missing
// code. Its presenter (owned, a child of the dialog) runs the login. The
// owner constructs it, calls InitView and InitConnect, and shows it; the
// dialog finishes Accepted after a confirmed scan, Rejected by its close
// button, Return or Escape (the presenter's polling stopped first), and
// deletes itself (Qt::WA_DeleteOnClose). The refresh is a press on its
// image, or Return or Space once Tab has given it the focus.

#include <QDialog>
#include <QImage>
#include <QString>

#include "view/login/LoginDialogContract.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vynoa {

class LoginDialogPresenter;
class ModelProvider;
class VnLoading1;

class LoginDialog : public QDialog, public LoginDialogContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::LoginDialogContract::ViewInterface)
public:
    static constexpr int kMinVersion = 5;
    static constexpr int kMaxVersion = 40;

    // The hub defaults to the process-wide one.
    explicit LoginDialog(QWidget* parent = nullptr, ModelProvider* hub = nullptr);
    ~LoginDialog() override;

    void InitView() override;
    void InitConnect() override;
    void SetQRCodeState(int state) override;
    bool ShowQRCode(const QString& text) override;
    void OnQRLoginSuccess() override;

    LoginDialogPresenter* Presenter() const { return presenter_; }

    // The close button, Return, Escape: the polling stops, then rejects.
    void reject() override;

    // The code of the text (Latin-1) as one pixel per module, black on white,
    // error correction HIGH, mask 2, version 5 or the smallest above that
    // holds it; a null image when no version up to 40 does or the encoder
    // fails.
    static QImage EncodeQrImage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();

    LoginDialogPresenter* presenter_ = nullptr;
    QPushButton* close_bt_ = nullptr;
    QHBoxLayout* qr_layout_ = nullptr;
    QLabel* tips_lb_ = nullptr;
    QLabel* qr_label_ = nullptr;
    QWidget* overlay_ = nullptr;
    QLabel* refresh_label_ = nullptr;
    VnLoading1* loading_ = nullptr;
};

}  // namespace vynoa
