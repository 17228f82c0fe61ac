#include "app/StartupWarmer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPluginLoader>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include "app/EngineLog.h"

#include <dlfcn.h>
#include <sched.h>

#include <utility>

namespace vynoa {

StartupWarmer::StartupWarmer()
    : StartupWarmer({&StartupWarmer::WarmFontconfig},
                    {&StartupWarmer::WarmEngineLog, &StartupWarmer::WarmLibraries,
                     &StartupWarmer::WarmMimeDatabase, &StartupWarmer::WarmImagePlugins}) {}

StartupWarmer::StartupWarmer(std::vector<Step> early, std::vector<Step> late) : late_(std::move(late)) {
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.push_back(std::make_unique<Worker>(this, SCHED_IDLE, std::move(early)));
}

StartupWarmer::~StartupWarmer() {
    Stop();
}

void StartupWarmer::ApplicationReady() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_ || workers_.size() > 1) {
        return;
    }
    workers_.push_back(std::make_unique<Worker>(this, SCHED_BATCH, std::move(late_)));
}

void StartupWarmer::Stop() {
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        workers.swap(workers_);
    }
    for (const auto& worker : workers) {
        worker->Join();
    }
}

int StartupWarmer::StepsRun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_run_;
}

void StartupWarmer::RunSteps(const std::vector<Step>& steps) {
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
}

bool StartupWarmer::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

StartupWarmer::Worker::Worker(StartupWarmer* owner, int policy, std::vector<Step> steps)
    : owner_(owner), steps_(std::move(steps)) {
    // The thread waits for its policy before its first step (inherited, the
    // ordinary one would let it take the creator's processor meanwhile).
    std::lock_guard<std::mutex> lock(start_mutex_);
    started_ = pthread_create(&thread_, nullptr, &Worker::Main, this) == 0;
    if (started_) {
        sched_param param{};
        param.sched_priority = 0;
        // Refused (a system without the policy): the ordinary one stays.
        (void)pthread_setschedparam(thread_, policy, &param);
    }
}

void StartupWarmer::Worker::Join() {
    if (started_) {
        sched_param param{};
        param.sched_priority = 0;
        (void)pthread_setschedparam(thread_, SCHED_OTHER, &param);
        pthread_join(thread_, nullptr);
        started_ = false;
    }
}

void* StartupWarmer::Worker::Main(void* self) {
    auto* worker = static_cast<Worker*>(self);
    {
        std::lock_guard<std::mutex> lock(worker->start_mutex_);
    }
    worker->owner_->RunSteps(worker->steps_);
    return nullptr;
}

void StartupWarmer::WarmFontconfig() {
    // The default configuration Qt's font database asks for first: the XML
    // configuration parsed and the font caches read. Fontconfig sets it up
    // once for the process, whichever thread asks first.
    FcInit();
}

void StartupWarmer::WarmEngineLog() {
    // Making the file (and looking for overdue ones) took a millisecond or
    // more of the engine's start on the UI thread.
    EngineLog::OpenFile();
}

void StartupWarmer::WarmLibraries() {
    // Loaded once and kept for the process: what start-up loads anyway, on
    // the UI thread or on a worker the UI thread waits for, is here mapped
    // and relocated beside the UI thread's steps. Only libraries without
    // static state that needs anything the UI thread sets up.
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
