#pragma once
// Runs the QR-code login of the music service for its view: an anonymous
// login (once; its token is kept for every later code), a code request, then
// a result query every second until the scan is confirmed (803: the view
// closes accepted), the code is refused (800, 804) or its validity runs out
// (state 3). A failed anonymous login or code request shows the provider's
// text and state 2. What a confirmed scan stores is done by the network
// provider. UI thread.

#include <QDateTime>
#include <QString>
#include <QTimer>

#include "view/login/LoginDialogContract.h"

namespace vynoa {

class ModelProvider;

class LoginDialogPresenter : public LoginDialogContract::PresenterInterface {
    Q_OBJECT
public:
    static constexpr int kDefaultValiditySeconds = 300;
    static constexpr int kQueryIntervalMs = 1000;

    // The hub defaults to the process-wide one.
    explicit LoginDialogPresenter(LoginDialogContract::ViewInterface* view, ModelProvider* hub = nullptr,
                                  QObject* parent = nullptr);

    void InitData() override;
    void InitSn() override;
    void StartQRCodeLogin() override;
    void StopQueryTimer() override;

    // Seconds a shown code stays valid (tests shorten it).
    void SetValidity(int seconds) { validity_ = seconds; }
    bool IsPolling() const { return query_timer_.isActive(); }
    QString AnonymousToken() const { return anonymous_token_; }

public slots:
    void SlLoginByOpenMusicAnonymousSuccess(QString access_token);
    void SlRefreshOpenMusicQRSuccess(QString url_str, QString query_uni_key);
    void SlQueryQRResultSuccess(QString tips, int stat_code);
    void SlGetQRCodeFail(QString err_msg);
    void SlRollQueryQRResult();

private:
    int validity_ = kDefaultValiditySeconds;
    QString anonymous_token_;
    QString key_;
    QDateTime expiry_;
    QTimer query_timer_;
    LoginDialogContract::ViewInterface* view_;
    ModelProvider* hub_;
};

}  // namespace vynoa
