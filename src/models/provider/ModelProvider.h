#pragma once
// The request and reply hub between the UI thread and the providers. A
// caller emits a request signal (SnReq...); the provider serving it has
// connected it to a slot of its own and runs it queued on its thread; the
// provider emits the reply signal (SnRep...) on the hub, which reaches
// listeners on the UI thread queued. All connections use the automatic type.
//
// The hub lives on the UI thread and holds only the provider map. It also
// fronts the settings store: the getters and SetValue below may be called
// from any thread (one mutex serialises them with the map).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/ProcessSingleton.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProviderInterface.h"
#include "models/records/AppVersionInfo.h"
#include "models/records/ChatInfo.h"
#include "models/records/ChatRequestInfo.h"
#include "models/records/DebugServerInfo.h"
#include "models/records/UserWorkInfo.h"

namespace Kavu {
class HttpResponse;
}
Q_DECLARE_OPAQUE_POINTER(Kavu::HttpResponse*)

namespace vynoa {

class LocalProvider;
class TemplateWorkInfo;

class ModelProvider : public QObject {
    Q_OBJECT
public:
    // Provider ids.
    enum ProviderId {
        PROVIDER_WORK_RENDERING = 0,
        PROVIDER_NETWORK = 1,
        PROVIDER_LOCAL = 2,
        PROVIDER_PROTO = 3,
        PROVIDER_RESOURCE = 4,
        PROVIDER_DATABASE = 5,
    };

    // How Init makes one provider: its id, whether it gets a thread of its
    // own, and a factory (no parent).
    struct ProviderEntry {
        int id;
        bool own_thread;
        std::function<ModelProviderInterface*()> create;
    };

    static ModelProvider* GetInstance() { return ProcessSingleton<ModelProvider>::Get(); }

    // The program uses the singleton; tests may build hubs of their own.
    explicit ModelProvider(QObject* parent = nullptr);

    // The program's providers, in creation order.
    static QList<ProviderEntry> DefaultProviders();

    // Creates the providers (DefaultProviders unless given), UI thread, once;
    // a second call is ignored. Returns once the threads have been started.
    void Init();
    void Init(const QList<ProviderEntry>& providers);

    // After the release: waits at most `msec` for the providers' threads to
    // end (a threaded provider is deleted on its thread as it ends). The
    // names of those still running, empty when all have ended. UI thread.
    QStringList WaitForProviderThreads(int msec);
    static QString ProviderName(int id);

    // The provider with the id, or null. UI thread: a released provider may
    // be deleted later.
    ModelProviderInterface* GetProvider(int id) const;
    LocalProvider* GetLocalProvider() const;

    // Settings store (any thread). Without a settings provider (before Init,
    // after release) the getters return their defaults and SetValue does
    // nothing (and returns false). SetValue never waits for the disk: the
    // value is taken at once (true; every getter gives it from then on) and
    // written by the store's writer (LocalProvider); a write that fails (a
    // full disk) takes its values back and gives SnSettingNotSaved; the next
    // value writes afresh.
    bool GetBoolValue(const char* group, const char* key, bool default_value) const;
    QByteArray GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value) const;
    double GetDoubleValue(const char* group, const char* key, double default_value) const;
    int GetIntValue(const char* group, const char* key, int default_value) const;
    QString GetStringValue(const char* group, const char* key, const QString& default_value) const;
    QStringList GetStringListValue(const char* group, const char* key) const;
    QVariant GetProjectValue(const char* group, const char* key, const QVariant& default_value) const;
    bool SetValue(const char* group, const char* key, const QVariant& value);

    // Built-in keys and addresses an installation (or a test) may override in
    // group app_setting; an absent or empty setting gives the built-in value.
    // The two base addresses also honour the environment variables
    // VYNOA_SERVER_BASE_URL and VYNOA_MUSIC_API_BASE_URL, which win over
    // the settings (./run.sh points a fresh machine at the local fake).
    QString GetAesKeyText() const;
    QString GetServerBaseUrl() const;
    QString GetMusicApiBaseUrl() const;
    // gRPC target ("host:port") of the synthesis service; the environment
    // variable VYNOA_SYNTHESIS_ENDPOINT, when set, wins over the setting.
    QString GetSynthesisEndpoint() const;

public slots:
    // Tells every provider to shut down (ascending id) and empties the map.
    void SlRelease();

signals:
    void SnRelease();

    // Rendering.
    void SnReqRenderingByWorkRendering(vynoa::WorkRenderingRequestEvent event);
    void SnRepRenderingByWorkRendering(vynoa::WorkRenderingResponseEvent event);

    // Works database.
    void SnReqGetUserWorkInfoListByDB();
    void SnReqInsertWorkInfoByDB(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SnReqInsertWorkInfoListByDB(QList<std::shared_ptr<vynoa::UserWorkInfo>> work_info_list);
    void SnReqUpdateUserWorkInfoByDB(std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SnReqUpdateUserWorkInfoPathByDB(int work_info_id, QString new_path);
    void SnReqUpdateUserWorkInfoSingersByDB(int work_info_id, QStringList singers);
    void SnReqUpdateUserWorkInfoModifyTimeByDB(int work_info_id, QDateTime time);
    void SnReqDeleteUserWorkInfoListByDB(QList<int> work_info_ids);
    void SnRepGetUserWorksSuccessByDB(QList<std::shared_ptr<vynoa::UserWorkInfo>> work_info_list);
    void SnRepInsertWorkInfoFailByDb(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SnRepInsertWorkInfoSuccessByDb(int new_id, int work_temp_id,
                                        std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);

    // Network requests.
    void SnReqRefreshAFToken(bool is_force_refresh, bool is_user_request);
    void SnReqRefreshUserInfoWithOpenMusicTokenByNet(bool is_force_refresh, bool is_user_request);
    void SnReqChatGetReplyByNet(QString chat_font_id, vynoa::ChatRequestInfo info);
    void SnReqOpenMusicLoginAnonymousByNet();
    void SnReqOpenMusicGetQRCodeByNet(QString temp_access_token);
    void SnReqOpenMusicQueryQRResultByNet(QString temp_access_token, QString uni_key);
    void SnReqInternalRenderingServerByNet();
    void SnReqUploadCrashLogWithProFileByNet(bool is_fragment, QString zip_file_path);
    // expected_size: an update package's size as its record gives it (its
    // download may not grow past it); 0 when unknown.
    void SnReqDownloadFileByNet(QString url, QString path, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                QString hash_id, qint64 expected_size = 0);
    void SnReqCheckUpdateVersionByNet();
    // Cancels the downloads of that address and hash id (their failure
    // replies follow); the response pointer of SnRepDownloadStart is never
    // to be dereferenced off the network thread.
    void SnReqCancelDownloadByNet(QString url, QString hash_id);

    // Network replies.
    void SnRepRefreshUserInfoWithOpenMusicTokenFailByNet(bool is_user_request, QString err_msg);
    void SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet(bool is_user_request);
    void SnRepChatGetReplyFailByNet(QString err_msg);
    void SnRepChatGetReplySuccessByNet(std::shared_ptr<vynoa::ChatInfo> info);
    void SnRepRefreshOpenMusicQRFail(QString err_msg);
    void SnRepOpenMusicLoginAnonymousSuccessByNet(QString access_token);
    void SnRepOpenMusicGetQRCodeSuccessByNet(QString url_str, QString query_uni_key);
    void SnRepOpenMusicQueryQRResultSuccessByNet(QString tips, int stat_code);
    void SnRepInternalRenderingServerSuccessByNet(QList<std::shared_ptr<vynoa::DebugServerInfo>> list);
    void SnRepInternalRenderingServerFailByNet(QString error);
    void SnRepUploadCrashLogWithProFileFailByNet(QString error);
    void SnRepUploadCrashLogWithProFileSuccessByNet(QString result);
    void SnRepCheckUpdateVersionFailByNet(QString err_msg);
    void SnRepCheckUpdateVersionSuccessByNet(std::shared_ptr<vynoa::AppVersionInfo> version_info);
    void SnRepUploadProgressChangedByNet(qlonglong bytes_sent, qlonglong total_len);
    void SnRepDownloadStart(QString url, vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id,
                            Kavu::HttpResponse* response);
    void SnRepDownloadProgressChangedByNet(QString url, qlonglong progress, qlonglong total_len,
                                           vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id);
    void SnRepDownloadFailByNet(QString url, QString err_msg, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                QString hash_id);
    void SnRepDownloadSuccessByNet(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                   QString hash_id);

    // Template works.
    void SnReqLoadTemplateWorksByResource();
    void SnRepLoadTemplateWorksSuccessByResource(QList<std::shared_ptr<vynoa::TemplateWorkInfo>> works);

    // Settings store.
    // A settings value could not be written; `reason` is a short text for
    // the user ("磁盘空间不足"), empty when no cause is known. Emitted on the
    // hub's thread (queued from the settings writer's), once per failed
    // write.
    void SnSettingNotSaved(QString reason);

private:
    void CreateProvider(const ProviderEntry& entry);
    LocalProvider* FindLocalProvider() const;  // caller holds mutex_
    template <class Result, class Call>
    Result WithSettings(const Result& fallback, Call call) const;

    mutable QMutex mutex_;
    QMap<int, ModelProviderInterface*> providers_;  // not owning
    QMap<int, QPointer<QThread>> threads_;          // UI thread; deleted when they have ended
    bool initialised_ = false;
};

}  // namespace vynoa
