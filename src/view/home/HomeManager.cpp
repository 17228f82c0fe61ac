#include "view/home/HomeManager.h"

#include <QDebug>
#include <QMessageBox>

#include <utility>

#include "models/audio/AudioBridge.h"
#include "models/log/AppLogLine.h"
#include "models/module/AppLifecycle.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/create/EditorSeams.h"
#include "view/home/HomeWidget.h"

namespace vynoa {

namespace {

bool StartAudioBridge() {
    return AudioBridge::GetInstance()->InitAudioEngine();
}

}  // namespace

HomeManager::HomeManager(QObject* parent) : ModuleManagerInterface(parent), seams{&StartAudioBridge} {
    connect(HomeModuleService::GetInstance(), &HomeModuleService::SnShowHomePageByHomeService, this,
            &HomeManager::SlShowHomePage);
}

void HomeManager::BindView(QWidget* view) {
    auto* home = dynamic_cast<HomeWidget*>(view);
    if (!home) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("not a home window; not bound"));
        return;
    }
    home_widget_ = home;
    home->InitView();
    home->InitConnect();
}

void HomeManager::SlShowHomePage() {
    if (!seams.start_engine()) {
        QMessageBox::warning(nullptr, tr("错误信息"), tr("加载AudioSdk失败，请联系客服人员"), QMessageBox::Ok);
        AppLifecycle::Get()->QuitOnStartFailure(false, QStringLiteral("Init audio sdk failed."));
        return;
    }
    // The launch event reports the first-start flag as it was before this
    // start.
    AppLifecycle::Get()->SendLaunchEvent(true, QString());
    // From now on a change of the output devices opens the preferences
    // dialog on its audio tab.
    ConnectDeviceChangeDialog();
    ModelProvider::GetInstance()->SetValue("app_setting", "app_setting_is_first_start", false);
    if (home_widget_) {
        home_widget_->show();
    }
}

}  // namespace vynoa
