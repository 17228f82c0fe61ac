/*
 * Drives the login as a chain of hub requests and replies, telling the view which state to show
 * along the way. StartQRCodeLogin requests an anonymous token or, with one at hand, a code; the
 * reply slots carry the chain on, and a drawn code starts the timer that polls for the result. The
 * token, the key of the current code and its expiry time are what the steps share. InitSn has to
 * precede InitData, or the replies reach no slot.
 */
#include "view/login/LoginDialogPresenter.h"

#include "models/provider/ModelProvider.h"
#include "view/common/VnToast.h"

namespace vynoa {

namespace {
// Result codes of the music service's QR query.
constexpr int kQrCodeExpired = 800;
constexpr int kQrLoginConfirmed = 803;
constexpr int kQrCodeRefused = 804;
}  // namespace

LoginDialogPresenter::LoginDialogPresenter(LoginDialogContract::ViewInterface* view, ModelProvider* hub,
                                           QObject* parent)
    : PresenterInterface(parent), view_(view), hub_(hub ? hub : ModelProvider::GetInstance()) {
    query_timer_.setInterval(kQueryIntervalMs);
}

void LoginDialogPresenter::InitData() {
    StartQRCodeLogin();
}

void LoginDialogPresenter::InitSn() {
    connect(hub_, &ModelProvider::SnRepOpenMusicLoginAnonymousSuccessByNet, this,
            &LoginDialogPresenter::SlLoginByOpenMusicAnonymousSuccess);
    connect(hub_, &ModelProvider::SnRepOpenMusicGetQRCodeSuccessByNet, this,
            &LoginDialogPresenter::SlRefreshOpenMusicQRSuccess);
    connect(hub_, &ModelProvider::SnRepOpenMusicQueryQRResultSuccessByNet, this,
            &LoginDialogPresenter::SlQueryQRResultSuccess);
    connect(hub_, &ModelProvider::SnRepRefreshOpenMusicQRFail, this, &LoginDialogPresenter::SlGetQRCodeFail);
    connect(&query_timer_, &QTimer::timeout, this, &LoginDialogPresenter::SlRollQueryQRResult);
}

// The view's refresh comes back here too; a token kept from an earlier round then saves the
// anonymous login.
void LoginDialogPresenter::StartQRCodeLogin() {
    view_->SetQRCodeState(LoginDialogContract::kQrLoading);
    if (!anonymous_token_.isEmpty()) {
        emit hub_->SnReqOpenMusicGetQRCodeByNet(anonymous_token_);
    } else {
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
    }
}

void LoginDialogPresenter::StopQueryTimer() {
    query_timer_.stop();
}

void LoginDialogPresenter::SlLoginByOpenMusicAnonymousSuccess(QString access_token) {
    anonymous_token_ = access_token;
    emit hub_->SnReqOpenMusicGetQRCodeByNet(anonymous_token_);
}

void LoginDialogPresenter::SlRefreshOpenMusicQRSuccess(QString url_str, QString query_uni_key) {
    if (!view_->ShowQRCode(url_str)) {
        // No code to scan: polling for it would only wait for the expiry.
        StopQueryTimer();
        view_->SetQRCodeState(LoginDialogContract::kQrFailed);
        return;
    }
    // Replaced only once the image is drawn, so the key being polled belongs to the code on
    // screen.
    key_ = query_uni_key;
    view_->SetQRCodeState(LoginDialogContract::kQrShown);
    // With 300 seconds, a code drawn at 12:00:00 expires at 12:05:00: the first tick at or after
    // that sends no query and ends the polling.
    expiry_ = QDateTime::currentDateTime().addSecs(validity_);
    query_timer_.start(kQueryIntervalMs);
}

void LoginDialogPresenter::SlRollQueryQRResult() {
    if (QDateTime::currentDateTime() < expiry_) {
        emit hub_->SnReqOpenMusicQueryQRResultByNet(anonymous_token_, key_);
        return;
    }
    StopQueryTimer();
    view_->SetQRCodeState(LoginDialogContract::kQrExpired);
}

// A refused code ends like an expired one, so the user is offered the refresh. Codes not named
// here change nothing and the timer goes on.
void LoginDialogPresenter::SlQueryQRResultSuccess(QString tips, int stat_code) {
    Q_UNUSED(tips);
    if (stat_code == kQrCodeExpired || stat_code == kQrCodeRefused) {
        StopQueryTimer();
        view_->SetQRCodeState(LoginDialogContract::kQrExpired);
    } else if (stat_code == kQrLoginConfirmed) {
        view_->OnQRLoginSuccess();
    }
}

void LoginDialogPresenter::SlGetQRCodeFail(QString err_msg) {
    view_->ShowToast(err_msg, VnToast::kNotice);
    view_->SetQRCodeState(LoginDialogContract::kQrFailed);
}

}  // namespace vynoa
