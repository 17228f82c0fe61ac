/*
 * Sets up the program's providers, ties their lifetimes to threads, and passes settings calls on
 * to the settings provider. Init walks a list of entries, and CreateProvider makes each provider,
 * connects it to the hub and either starts a thread for it or leaves it on the caller's. The
 * SnRelease signal empties the provider map and tells each provider to end; WaitForProviderThreads
 * comes after that and collects the ended threads. The mutex guards the map, and settings calls
 * hold it while they run, so a release cannot overtake one. The address getters at the end put an
 * environment variable before the stored setting and the built-in constant last.
 */
#include "models/provider/ModelProvider.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include "common/Constants.h"
#include "models/database/DatabaseProvider.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ProtoProvider.h"
#include "models/provider/ResourceProvider.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/settings/LocalProvider.h"

namespace vynoa {
namespace {

constexpr const char kAppSettingGroup[] = "app_setting";

// Queued connections copy their arguments into events and find the types by these names, so a type
// sent between provider threads has to be registered before the first such signal. The names carry
// the full namespace because they must match the spelling in the signal and slot signatures.
void RegisterMetaTypes() {
    qRegisterMetaType<WorkRenderingRequestEvent>("vynoa::WorkRenderingRequestEvent");
    qRegisterMetaType<WorkRenderingResponseEvent>("vynoa::WorkRenderingResponseEvent");
    qRegisterMetaType<std::shared_ptr<UserWorkInfo>>("std::shared_ptr<vynoa::UserWorkInfo>");
    qRegisterMetaType<QList<std::shared_ptr<UserWorkInfo>>>("QList<std::shared_ptr<vynoa::UserWorkInfo>>");
    qRegisterMetaType<std::shared_ptr<AppVersionInfo>>("std::shared_ptr<vynoa::AppVersionInfo>");
    qRegisterMetaType<std::shared_ptr<ChatInfo>>("std::shared_ptr<vynoa::ChatInfo>");
    qRegisterMetaType<ChatRequestInfo>("vynoa::ChatRequestInfo");
    qRegisterMetaType<std::shared_ptr<DebugServerInfo>>("std::shared_ptr<vynoa::DebugServerInfo>");
    qRegisterMetaType<QList<std::shared_ptr<DebugServerInfo>>>("QList<std::shared_ptr<vynoa::DebugServerInfo>>");
    qRegisterMetaType<NetworkProvider::DOWNLOAD_TYPE>("vynoa::NetworkProvider::DOWNLOAD_TYPE");
    qRegisterMetaType<QList<std::shared_ptr<TemplateWorkInfo>>>("QList<std::shared_ptr<vynoa::TemplateWorkInfo>>");
    qRegisterMetaType<Kavu::HttpResponse*>("Kavu::HttpResponse*");
}

}  // namespace

ModelProvider::ModelProvider(QObject* parent) : QObject(parent) {
    // A function-local static runs its initialiser once per process, so a second hub does not
    // register again; the comma expression only gives the call a value to store.
    static const bool registered = (RegisterMetaTypes(), true);
    Q_UNUSED(registered);
}

QList<ModelProvider::ProviderEntry> ModelProvider::DefaultProviders() {
    // One line per provider, in creation order. The rendering (0) and
    // network (1) providers come after the settings (2): the rendering
    // provider reads the synthesis endpoint when made, the network provider
    // the server addresses at its thread start.
    return {
        {PROVIDER_PROTO, true, [] { return new ProtoProvider(); }},
        {PROVIDER_RESOURCE, true, [] { return new ResourceProvider(); }},
        {PROVIDER_LOCAL, false, [] { return new LocalProvider(); }},
        {PROVIDER_DATABASE, true, [] { return new DatabaseProvider(); }},
        {PROVIDER_WORK_RENDERING, true, [] { return new WorkRenderingProvider(); }},
        {PROVIDER_NETWORK, true, [] { return new NetworkProvider(); }},
    };
}

void ModelProvider::Init() {
    Init(DefaultProviders());
}

// Order in the list matters: a provider's thread starts before the next entry is created, so
// whatever it reads at its start must belong to an earlier entry. The flag is set before the loop
// and stays set, so a hub cannot be initialised again after its release.
void ModelProvider::Init(const QList<ProviderEntry>& providers) {
    if (initialised_) {
        qWarning() << "vynoa::ModelProvider::Init called twice; ignored";
        return;
    }
    initialised_ = true;
    connect(this, &ModelProvider::SnRelease, this, &ModelProvider::SlRelease);
    for (const ProviderEntry& entry : providers) {
        CreateProvider(entry);
    }
}

void ModelProvider::CreateProvider(const ProviderEntry& entry) {
    ModelProviderInterface* provider = entry.create ? entry.create() : nullptr;
    // A missing factory, or one returning null, skips the entry: GetProvider then gives null for
    // that id and no thread is made.
    if (!provider) {
        return;
    }
    if (entry.own_thread) {
        auto* thread = new QThread();
        // Qt refuses to move an object that has a parent, so factories must create their providers
        // without one.
        provider->moveToThread(thread);
        // The provider's own release slots come first: slots run in the order
        // they were connected, and one connected after the thread's quit could
        // run on a provider its ended thread has already deleted. Requests
        // connected now are queued for the provider's thread and run once it
        // has started and run SlThreadInit: none is lost.
        provider->InitSn(this);
        connect(thread, &QThread::started, provider, &ModelProviderInterface::SlThreadInit);
        connect(provider, &ModelProviderInterface::SnRelease, thread, &QThread::quit);
        // The provider is deleted on its own thread as that thread ends, then
        // the thread object on the UI thread.
        connect(thread, &QThread::finished, provider, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        {
            // Registered before the thread starts, so the provider can already be found when
            // SlThreadInit runs. The lock covers providers_ only; threads_ is used without it, so
            // Init and WaitForProviderThreads belong on the same thread.
            QMutexLocker lock(&mutex_);
            providers_.insert(entry.id, provider);
        }
        threads_.insert(entry.id, thread);
        thread->start(QThread::InheritPriority);
    } else {
        provider->InitSn(this);
        // With no thread to end, the release itself schedules the deletion, which happens on a
        // later turn of the event loop.
        connect(provider, &ModelProviderInterface::SnRelease, provider, &QObject::deleteLater);
        QMutexLocker lock(&mutex_);
        providers_.insert(entry.id, provider);
    }
}

void ModelProvider::SlRelease() {
    QMap<int, ModelProviderInterface*> providers;
    {
        // Out of the map first: from now on no settings call can reach the
        // settings provider, which is deleted later.
        QMutexLocker lock(&mutex_);
        providers.swap(providers_);
    }
    // The map is ordered by id, so providers are told in ascending id, not in creation order. The
    // lock is already released here, so a slot that runs at once may call the settings getters. A
    // second release finds an empty map and does nothing.
    for (ModelProviderInterface* provider : std::as_const(providers)) {
        emit provider->SnRelease();
    }
}

// Returns the names of the threads still running when time is up; an empty list means all have
// ended. The deadline is shared: with 3000 ms, if the first thread takes 2000, the others have
// 1000 between them. Zero only polls, and -1 waits without limit.
QStringList ModelProvider::WaitForProviderThreads(int msec) {
    const QDeadlineTimer deadline(msec);
    QStringList running;
    for (auto it = threads_.cbegin(); it != threads_.cend(); ++it) {
        QThread* thread = it.value();
        if (!thread) {
            continue;
        }
        if (!thread->wait(deadline)) {
            // A thread still running is reported and left alone, because destroying a running
            // QThread aborts the program.
            running << ProviderName(it.key());
            continue;
        }
        // Ended: its queued deleteLater would run only on a later turn of
        // the event loop, which at the end of the program never comes.
        delete thread;
    }
    return running;
}

QString ModelProvider::ProviderName(int id) {
    switch (id) {
    case PROVIDER_WORK_RENDERING:
        return QStringLiteral("rendering");
    case PROVIDER_NETWORK:
        return QStringLiteral("network");
    case PROVIDER_LOCAL:
        return QStringLiteral("settings");
    case PROVIDER_PROTO:
        return QStringLiteral("application settings file");
    case PROVIDER_RESOURCE:
        return QStringLiteral("template works");
    case PROVIDER_DATABASE:
        return QStringLiteral("works database");
    default:
        return QStringLiteral("provider %1").arg(id);
    }
}

// The lock covers the lookup, not the use of the result: the pointer is good only until the
// provider is released and deleted.
ModelProviderInterface* ModelProvider::GetProvider(int id) const {
    QMutexLocker lock(&mutex_);
    return providers_.value(id, nullptr);
}

LocalProvider* ModelProvider::GetLocalProvider() const {
    QMutexLocker lock(&mutex_);
    return FindLocalProvider();
}

// The caller must hold mutex_. Gives null before Init, after the release, or when the entry under
// that id is of another class.
LocalProvider* ModelProvider::FindLocalProvider() const {
    return qobject_cast<LocalProvider*>(providers_.value(PROVIDER_LOCAL, nullptr));
}

// Runs the call with the mutex held, so SlRelease waits for it before taking the provider out of
// the map. The call should therefore be short and must not come back to the hub's getters. Without
// a settings provider it is not run and the fallback is returned.
template <class Result, class Call>
Result ModelProvider::WithSettings(const Result& fallback, Call call) const {
    QMutexLocker lock(&mutex_);
    LocalProvider* local = FindLocalProvider();
    return local ? call(local) : fallback;
}

bool ModelProvider::GetBoolValue(const char* group, const char* key, bool default_value) const {
    return WithSettings(default_value,
                        [&](LocalProvider* local) { return local->GetBoolValue(group, key, default_value); });
}

QByteArray ModelProvider::GetByteArrayValue(const char* group, const char* key,
                                            const QByteArray& default_value) const {
    return WithSettings(default_value,
                        [&](LocalProvider* local) { return local->GetByteArrayValue(group, key, default_value); });
}

double ModelProvider::GetDoubleValue(const char* group, const char* key, double default_value) const {
    return WithSettings(default_value,
                        [&](LocalProvider* local) { return local->GetDoubleValue(group, key, default_value); });
}

int ModelProvider::GetIntValue(const char* group, const char* key, int default_value) const {
    return WithSettings(default_value,
                        [&](LocalProvider* local) { return local->GetIntValue(group, key, default_value); });
}

QString ModelProvider::GetStringValue(const char* group, const char* key, const QString& default_value) const {
    return WithSettings(default_value,
                        [&](LocalProvider* local) { return local->GetStringValue(group, key, default_value); });
}

QStringList ModelProvider::GetStringListValue(const char* group, const char* key) const {
    return WithSettings(QStringList(), [&](LocalProvider* local) { return local->GetStringListValue(group, key); });
}

QVariant ModelProvider::GetProjectValue(const char* group, const char* key, const QVariant& default_value) const {
    return WithSettings(QVariant(),
                        [&](LocalProvider* local) { return local->GetProjectValue(group, key, default_value); });
}

// False means there was no settings provider to take the value; true means it was handed over, not
// that it has been written.
bool ModelProvider::SetValue(const char* group, const char* key, const QVariant& value) {
    // Taken at once; the store writes it on its own thread and tells a
    // failed write through SnSettingNotSaved.
    return WithSettings(false, [&](LocalProvider* local) {
        local->Store(group, key, value);
        return true;
    });
}

QString ModelProvider::GetAesKeyText() const {
    // The temporary made by toUtf8 lives until the end of the whole expression, so its pointer
    // holds for this call; kept in a variable of its own it would dangle.
    const QString key = GetStringValue(kAppSettingGroup, SETTING_AES_KEY.toUtf8().constData(), AES_KEY);
    // A setting stored as empty counts as not set.
    return key.isEmpty() ? AES_KEY : key;
}

// The environment variable needs no settings provider, so it also works before Init and after the
// release. Without it, a missing or empty setting gives the constant, so an empty stored address
// cannot blank out the default.
QString ModelProvider::GetServerBaseUrl() const {
    const QString overridden = qEnvironmentVariable("VYNOA_SERVER_BASE_URL");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    const QString url =
        GetStringValue(kAppSettingGroup, SETTING_SERVER_BASE_URL.toUtf8().constData(), SERVER_BASE_URL);
    return url.isEmpty() ? SERVER_BASE_URL : url;
}

QString ModelProvider::GetMusicApiBaseUrl() const {
    const QString overridden = qEnvironmentVariable("VYNOA_MUSIC_API_BASE_URL");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    const QString url =
        GetStringValue(kAppSettingGroup, SETTING_MUSIC_API_BASE_URL.toUtf8().constData(), MUSIC_API_BASE_URL);
    return url.isEmpty() ? MUSIC_API_BASE_URL : url;
}

QString ModelProvider::GetSynthesisEndpoint() const {
    // A process-wide override (run.sh points the program at a local stand-in).
    const QString override = qEnvironmentVariable("VYNOA_SYNTHESIS_ENDPOINT").trimmed();
    // Trimming comes before this test, so a variable holding only spaces falls through to the
    // setting.
    if (!override.isEmpty()) {
        return override;
    }
    const QString endpoint =
        GetStringValue(kAppSettingGroup, SETTING_SYNTHESIS_ENDPOINT.toUtf8().constData(), SYNTHESIS_ENDPOINT);
    return endpoint.isEmpty() ? SYNTHESIS_ENDPOINT : endpoint;
}

}  // namespace vynoa
