#include "app/HomePageLauncher.h"

#include <QMessageBox>
#include <QString>

#include "app/AppServices.h"
#include "app/PlaceholderHomeWindow.h"
#include "models/module/AppLifecycle.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {

void LaunchHomePage() {
    if (!AppServices::StartAudioEngine()) {
        QMessageBox::warning(nullptr, QStringLiteral("错误信息"), QStringLiteral("加载AudioSdk失败，请联系客服人员"),
                             QMessageBox::Ok);
        AppLifecycle::Get()->QuitOnStartFailure(false, QStringLiteral("Init audio sdk failed."));
        return;
    }
    AppLifecycle::Get()->SendLaunchEvent(true, QString());
    ModelProvider::GetInstance()->SetValue("app_setting", "app_setting_is_first_start", false);
    PlaceholderHomeWindow::GetInstance()->show();
}

}  // namespace vynoa
