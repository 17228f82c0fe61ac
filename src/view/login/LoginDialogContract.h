#pragma once
// The QR-code login's view and presenter, as each knows the other: the
// dialog (LoginDialog) shows codes and states, the presenter
// (LoginDialogPresenter) runs the anonymous login, the code request and the
// polling through the provider hub.

#include <QString>
#include <QtPlugin>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
namespace LoginDialogContract {

// QR code states of the view.
enum QrCodeState {
    kQrLoading = 0,   // waiting for a code
    kQrShown = 1,     // the code can be scanned
    kQrFailed = 2,    // no code could be had
    kQrExpired = 3,   // the code is no longer valid
};

class ViewInterface : public BaseViewInterface {
public:
    virtual void SetQRCodeState(int state) = 0;
    // Draws the code of the text; false when it cannot be encoded (too long
    // for any code size, or the encoder failed), the old image staying.
    virtual bool ShowQRCode(const QString& text) = 0;
    virtual void OnQRLoginSuccess() = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    using BasePresenterInterface::BasePresenterInterface;

    virtual void StartQRCodeLogin() = 0;
    virtual void StopQueryTimer() = 0;
};

}  // namespace LoginDialogContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::LoginDialogContract::ViewInterface, "LoginDialogContract::ViewInterface")
