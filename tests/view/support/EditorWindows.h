#pragma once
// The editor window as the view tests build it. It lives until the program's
// exit sequence deletes it; a test that lets the home page open it deletes
// it itself, so the next test starts without one and nothing is left for the
// leak checker:
//
//     ~Home() { delete window_.data(); test::DeleteEditorWindows(); }
//
// A test of the window itself starts the services the window stands on once
// and, in each test, logs in (the chat dock depends on the account) and
// builds the window as the home window does:
//
//     void initTestCase() {
//         QVERIFY(test::StartEditorServices(dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
//     }
//     void cleanupTestCase() { QVERIFY(test::StopEditorServices()); }
//     ...
//         QVERIFY(test::LogInForEditor(false));
//         window_ = test::BuildEditorWindow();
//
// UI thread.

#include <QList>
#include <QString>

class QWidget;

#include "models/provider/ModelProvider.h"

namespace vynoa {
class CreateMainWindow;
}  // namespace vynoa

namespace vynoa::test {

// Deletes every editor window (CreateMainWindow) among the top-level widgets.
void DeleteEditorWindows();

// The process's provider hub with the settings in `settings_dir` and the
// test's `providers` (its fakes), then the audio engine on the test device.
// False when the engine does not start.
bool StartEditorServices(const QString& settings_dir, const QList<ModelProvider::ProviderEntry>& providers);

// Their end: the open work closed, the works centre's jobs waited for, the
// engine and the providers released, the application's loop ended. False
// when a job or a provider did not end in time.
bool StopEditorServices();

// The account as a login leaves it, without singers; with `chat_partners` it
// has one chat partner, so a window built afterwards has its chat dock.
bool LogInForEditor(bool chat_partners);

// A window built as the home window builds it (null parent, InitView, then
// InitConnect); not shown. The caller deletes it.
CreateMainWindow* BuildEditorWindow();

// The window system's close of the shown window `widget` is in (its title
// bar's X): under X11 the window manager's message (WM_DELETE_WINDOW)
// through the X server, which Qt reads on a later turn; elsewhere (offscreen,
// Wayland) the close the platform hands Qt, through Qt's window system
// interface, at once. Either way Qt drops it while a modal window blocks the
// window.
void SendWindowSystemClose(QWidget* widget);

}  // namespace vynoa::test
