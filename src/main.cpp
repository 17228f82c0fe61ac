// Entry point. Start-up proper (single-instance lock, providers, modules,
// home window) lives in the application object as it is built up; until then
// this opens a minimal window so the executable can be built and started.
#include <QApplication>
#include <QLabel>

#include "common/FileUtils.h"
#include "view/common/ScreenUtil.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));

    QLabel window(QStringLiteral("Vynoa 3.1.4\n%1").arg(vynoa::FileUtils::GetAppDataDir()));
    window.setAlignment(Qt::AlignCenter);
    window.resize(640, 400);
    vynoa::ScreenUtil::GetInstance()->SetAnchorWidget(&window);
    window.show();
    return app.exec();
}
