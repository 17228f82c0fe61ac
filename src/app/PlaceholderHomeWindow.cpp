/*
 * A single label window that rebuilds its text whenever it is shown and passes its own closing on
 * to the application's exit.
 */
#include "app/PlaceholderHomeWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "models/audio/AudioBridge.h"
#include "common/FileUtils.h"
#include "models/module/AppLifecycle.h"
#include "view/common/ScreenUtil.h"

namespace vynoa {

PlaceholderHomeWindow* PlaceholderHomeWindow::GetInstance() {
    static PlaceholderHomeWindow* instance = new PlaceholderHomeWindow();
    return instance;
}

PlaceholderHomeWindow::PlaceholderHomeWindow() {
    setWindowTitle(QStringLiteral("Vynoa 3"));
    setAlignment(Qt::AlignCenter);
    resize(640, 400);
    ScreenUtil::GetInstance()->SetAnchorWidget(this);
}

// The text is not kept from an earlier show: showing the window again asks for the output device's
// name afresh.
void PlaceholderHomeWindow::showEvent(QShowEvent* event) {
    // The device is known only once the engine runs.
    setText(QStringLiteral("Vynoa %1\n%2\n%3")
                .arg(QCoreApplication::applicationVersion(), FileUtils::GetAppDataDir(),
                     AudioBridge::GetInstance()->GetCurrentOutputDeviceName()));
    QLabel::showEvent(event);
}

void PlaceholderHomeWindow::closeEvent(QCloseEvent* event) {
    QLabel::closeEvent(event);
    // Needed because quitting on the last closed window is switched off in VynoaApplication; once
    // a quit is requested, its ExitApplication returns without doing anything.
    AppLifecycle::Get()->ExitApplication();
}

}  // namespace vynoa
