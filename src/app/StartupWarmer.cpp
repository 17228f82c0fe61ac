#include "app/StartupWarmer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPluginLoader>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <utility>

namespace vynoa {

StartupWarmer::StartupWarmer()
    : StartupWarmer({&StartupWarmer::WarmFontconfig, &StartupWarmer::WarmLibraries},
                    {&StartupWarmer::WarmMimeDatabase, &StartupWarmer::WarmImagePlugins}) {}

StartupWarmer::StartupWarmer(std::vector<Step> early, std::vector<Step> late) {
    worker_ = std::thread([this, early = std::move(early), late = std::move(late)]() mutable {
        Run(std::move(early), std::move(late));
    });
}

StartupWarmer::~StartupWarmer() {
    Stop();
}

void StartupWarmer::ApplicationReady() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        application_ready_ = true;
    }
    ready_changed_.notify_all();
}

void StartupWarmer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    ready_changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

int StartupWarmer::StepsRun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_run_;
}

void StartupWarmer::Run(std::vector<Step> early, std::vector<Step> late) {
    const auto run_steps = [this](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (Stopped()) {
                return;
            }
            if (step) {
                step();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ++steps_run_;
        }
    };
    run_steps(early);
    if (WaitForApplication()) {
        run_steps(late);
    }
}

bool StartupWarmer::WaitForApplication() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_changed_.wait(lock, [this] { return application_ready_ || stopped_; });
    return !stopped_;
}

bool StartupWarmer::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

void StartupWarmer::WarmFontconfig() {
    // The default configuration Qt's font database asks for first: the XML
    // configuration parsed and the font caches read. Fontconfig sets it up
    // once for the process, whichever thread asks first.
    FcInit();
}

void StartupWarmer::WarmLibraries() {
    // Loaded once and kept for the process: what start-up loads anyway, on
    // the UI thread or on a worker the UI thread waits for, is here mapped
    // and relocated while the application object is being built. Only
    // libraries without static state that needs the application object.
    //   libQt6Svg: the SVG icon engine's and image format's library;
    //   libsecret: the secret store's client (the account tokens' read).
    for (const char* name : {"libQt6Svg.so.6", "libsecret-1.so.0"}) {
        // Absent: whoever needs it finds it absent as before.
        (void)dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    }
}

void StartupWarmer::WarmMimeDatabase() {
    // Loads the database and the SVG type's own description, as telling an
    // SVG icon by its contents does.
    const QMimeType type =
        QMimeDatabase().mimeTypeForData(QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    (void)type.preferredSuffix();
}

void StartupWarmer::WarmImagePlugins() {
    // Every plugin in the folders Qt looks in for icon engines and image
    // formats, loaded (not instantiated): the library and its dependencies
    // mapped and relocated. An image named without a suffix (the home page's
    // style sheets and icons) is told apart by asking each image format
    // plugin in turn, which loads them all on the UI thread; Qt's own loader
    // now finds them loaded. A QPluginLoader leaves its library loaded when
    // it goes.
    const QStringList folders = {QStringLiteral("iconengines"), QStringLiteral("imageformats")};
    for (const QString& library_path : QCoreApplication::libraryPaths()) {
        for (const QString& folder : folders) {
            const QDir dir(library_path + QLatin1Char('/') + folder);
            for (const QString& file : dir.entryList(QDir::Files)) {
                QPluginLoader(dir.absoluteFilePath(file)).load();
            }
        }
    }
}

}  // namespace vynoa
