#include "view/support/OffscreenScreens.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace vynoa::test {

void UseOffscreenScreens(const QList<OffscreenScreen>& screens) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("offscreen")) {
        return;
    }
    // The platform reads the file when the application is made.
    static QTemporaryDir dir;
    QJsonArray described;
    for (const OffscreenScreen& screen : screens) {
        described.append(QJsonObject{{"name", screen.name},
                                     {"x", screen.geometry.x()},
                                     {"y", screen.geometry.y()},
                                     {"width", screen.geometry.width()},
                                     {"height", screen.geometry.height()}});
    }
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QJsonDocument(QJsonObject{{"screens", described}}).toJson()) < 0) {
        return;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

}  // namespace vynoa::test
