/*
 * Brings up and takes down what an editor window stands on in a view test: providers, audio
 * engine, account and the window itself. Starting and stopping are a pair, with the windows built
 * and deleted in between. A close can also be sent the way the window system would send it, which
 * takes a different path on X11 than on other platforms.
 */
#include "view/support/EditorWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/works/UserWorkCenter.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/EditorFileFlow.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"

namespace vynoa::test {

namespace {

constexpr quint8 kClientMessageFormat = 32;

}  // namespace

void DeleteEditorWindows() {
    // The windows are collected first and held by QPointer: if deleting one takes another with it,
    // the later entry reads null, and deleting null does nothing.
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
    // The settings entry is put in front of the test's own providers, and the hub is filled before
    // the audio engine starts.
    ModelProvider::GetInstance()->Init(QList<ModelProvider::ProviderEntry>{SettingsIn(settings_dir)} + providers);
    return AudioBridge::GetInstance()->InitAudioEngine();
}

bool StopEditorServices() {
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    // An id of -1 means that no work is open.
    if (centre->GetCurrentWorkId() != -1) {
        centre->SlCloseWorkById(centre->GetCurrentWorkId(), true);
    }
    // Both results are kept in variables and joined only at the end, so a job that overruns its
    // wait does not keep the engine, the providers and the loop from being ended.
    const bool jobs_ended = centre->WaitForJobs(kViewWaitMs);
    AudioBridge::GetInstance()->ReleaseAudioEngine();
    const bool released = ReleaseProviders(*ModelProvider::GetInstance());
    QuitApplicationLoop();
    return jobs_ended && released;
}

bool LogInForEditor(bool chat_partners) {
    // The fragment brings its own leading comma, because it is placed right after "singers":[] in
    // the JSON. Without partners it is empty and the object closes there.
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

void SendWindowSystemClose(QWidget* window) {
    // A child widget may be passed in; the close is meant for the top-level window that contains
    // it.
    window = window->window();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Without a connection the code falls through to Qt's window system interface at the end.
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (connection) {
            const auto atom = [connection](const char* name) -> xcb_atom_t {
                const xcb_intern_atom_cookie_t cookie =
                    xcb_intern_atom(connection, 0, static_cast<quint16>(qstrlen(name)), name);
                // xcb hands over a reply allocated with malloc, so it is released with free. A
                // failed request gives null and yields XCB_ATOM_NONE.
                const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                    xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
                return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            };
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = kClientMessageFormat;
            message.window = static_cast<xcb_window_t>(window->winId());
            // A window manager's close request has WM_PROTOCOLS as its type and names the
            // protocol, WM_DELETE_WINDOW, in the first data word, with the time in the second.
            message.type = atom("WM_PROTOCOLS");
            message.data.data32[0] = atom("WM_DELETE_WINDOW");
            message.data.data32[1] = XCB_CURRENT_TIME;
            // Through the X server, as a window manager sends it: Qt reads it
            // on its own, on a later turn of the event loop.
            xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&message));
            // xcb buffers requests; without the flush the message could stay in this process while
            // the test waits for the close.
            xcb_flush(connection);
            return;
        }
    }
    // What the offscreen and Wayland platforms do with a close from the
    // window system (a compositor's close of the surface).
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}

}  // namespace vynoa::test
