#include "view/support/EditorWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/works/UserWorkCenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"

namespace vynoa::test {

void DeleteEditorWindows() {
    QList<QPointer<CreateMainWindow>> editors;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<CreateMainWindow*>(widget)) {
            editors.append(editor);
        }
    }
    for (const QPointer<CreateMainWindow>& editor : std::as_const(editors)) {
        delete editor.data();
    }
}

bool StartEditorServices(const QString& settings_dir, const QList<ModelProvider::ProviderEntry>& providers) {
    ModelProvider::GetInstance()->Init(QList<ModelProvider::ProviderEntry>{SettingsIn(settings_dir)} + providers);
    return AudioBridge::GetInstance()->InitAudioEngine();
}

bool StopEditorServices() {
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    if (centre->GetCurrentWorkId() != -1) {
        centre->SlCloseWorkById(centre->GetCurrentWorkId(), true);
    }
    const bool jobs_ended = centre->WaitForJobs(kViewWaitMs);
    AudioBridge::GetInstance()->ReleaseAudioEngine();
    const bool released = ReleaseProviders(*ModelProvider::GetInstance());
    QuitApplicationLoop();
    return jobs_ended && released;
}

bool LogInForEditor(bool chat_partners) {
    const QString partners =
        chat_partners ? QStringLiteral(R"(,"chatters":[{"c1":{"name":"小助手","image":""}}])") : QString();
    return UserAccount::GetInstance()->ParseLoginData(
        QStringLiteral(R"({"access_token":"access","refresh_token":"refresh","phone_number":"13800138000","singers":[]%1})")
            .arg(partners));
}

CreateMainWindow* BuildEditorWindow() {
    auto* window = new CreateMainWindow(nullptr);
    window->InitView();
    window->InitConnect();
    return window;
}

}  // namespace vynoa::test
