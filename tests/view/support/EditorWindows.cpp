#include "view/support/EditorWindows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/works/UserWorkCenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/EditorCloseWatch.h"
#include "view/create/EditorFileFlow.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"

namespace vynoa::test {

namespace {

// Stand-ins for the X server's atoms where there is none.
constexpr quint32 kStandInProtocols = 1001;
constexpr quint32 kStandInDeleteWindow = 1002;
// A message another client (the window manager) sent.
constexpr quint8 kSentEvent = 0x80;
constexpr quint8 kClientMessageFormat = 32;

}  // namespace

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

void SendWindowSystemClose(CreateMainWindow* window) {
    EditorCloseWatch* watch = window->GetFileFlow()->GetCloseWatch();
    if (watch->atoms.protocols == 0) {
        watch->atoms = {kStandInProtocols, kStandInDeleteWindow};
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE | kSentEvent;
    message.format = kClientMessageFormat;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = watch->atoms.protocols;
    message.data.data32[0] = watch->atoms.delete_window;
    qintptr result = 0;
    if (!QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &message,
                                                                 &result)) {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    }
}

}  // namespace vynoa::test
