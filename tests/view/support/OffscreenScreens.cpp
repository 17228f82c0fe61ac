#include "view/support/OffscreenScreens.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace vynoa::test {

namespace {

QJsonObject Described(const OffscreenScreen& screen) {
    return QJsonObject{{"name", screen.name},
                       {"x", screen.geometry.x()},
                       {"y", screen.geometry.y()},
                       {"width", screen.geometry.width()},
                       {"height", screen.geometry.height()},
                       {"logicalDpi", screen.logical_dpi},
                       {"logicalBaseDpi", kUnscaledDpi}};
}

// Grows its window to the window's least size as the platform resizes it.
class LeastSizeKeeper : public QObject {
public:
    explicit LeastSizeKeeper(QWindow* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Resize && window_->windowStates() == Qt::WindowNoState) {
            const QSize least = window_->size().expandedTo(window_->minimumSize());
            if (least != window_->size()) {
                window_->resize(least);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWindow* window_;
};

}  // namespace

void UseOffscreenScreens(const QList<OffscreenScreen>& screens) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("offscreen")) {
        return;
    }
    // The platform reads the file when the application is made.
    static QTemporaryDir dir;
    QJsonArray described;
    for (const OffscreenScreen& screen : screens) {
        described.append(Described(screen));
    }
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QJsonDocument(QJsonObject{{"screens", described}}).toJson()) < 0) {
        return;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

bool ChangeOffscreenScreen(const QString& name, const QRect& geometry, int logical_dpi) {
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        return false;
    }
    // The offscreen platform takes a new configuration of its screens at
    // run time through its native interface: the screens as they are now
    // ("configuration") and the changed ones ("setConfiguration"), which it
    // compares by name and tells Qt what changed.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) {
        return false;
    }
    using Current = QJsonObject (*)(QPlatformNativeInterface*);
    using Change = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto current = reinterpret_cast<Current>(native->nativeResourceForIntegration("configuration"));
    auto change = reinterpret_cast<Change>(native->nativeResourceForIntegration("setConfiguration"));
    if (!current || !change) {
        return false;
    }
    QJsonObject configuration = current(native);
    QJsonArray screens = configuration.value(QStringLiteral("screens")).toArray();
    bool found = false;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens.at(i).toObject().value(QStringLiteral("name")).toString() == name) {
            screens[i] = Described({name, geometry, logical_dpi});
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    configuration.insert(QStringLiteral("screens"), screens);
    change(configuration, native);
    return true;
}

void KeepLeastSizeAsWindowManagers(QWidget* window) {
    if (QWindow* native = window->windowHandle()) {
        new LeastSizeKeeper(native);
    }
}

QRect DeviceFrame(const QWidget* window) {
    const QWindow* native = window->windowHandle();
    const QPlatformWindow* platform = native ? native->handle() : nullptr;
    return platform ? platform->geometry().marginsAdded(platform->frameMargins()) : QRect();
}

QRect DeviceFreeArea(const QScreen* screen) {
    return screen && screen->handle() ? screen->handle()->availableGeometry() : QRect();
}

void RestoreAsWindowManagers(QWidget* window, const QRect& device_frame, RestoreOrder order) {
    QWindow* native = window->windowHandle();
    if (!native || !native->handle()) {
        return;
    }
    // The platform window's own record of where it stands, as a platform
    // keeps it; then Qt is told.
    const auto place = [native, device_frame] {
        QPlatformWindow* platform = native->handle();
        const QRect geometry = device_frame.marginsRemoved(platform->frameMargins());
        platform->QPlatformWindow::setGeometry(geometry);
        QWindowSystemInterface::handleGeometryChange(native, geometry);
    };
    const auto restore = [native] { QWindowSystemInterface::handleWindowStateChanged(native, Qt::WindowNoState); };
    // Told, handled, and what the program queued in answer run (events
    // posted while posted events are sent wait for the next turn).
    const auto tell = [](const std::function<void()>& what) {
        what();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    tell(order == RestoreOrder::kStateFirst ? std::function<void()>(restore) : std::function<void()>(place));
    if (window->windowHandle() == native) {
        tell(order == RestoreOrder::kStateFirst ? std::function<void()>(place) : std::function<void()>(restore));
    }
}

}  // namespace vynoa::test
