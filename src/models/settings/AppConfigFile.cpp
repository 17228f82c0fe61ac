#include "models/settings/AppConfigFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/FileUtils.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {
namespace {

// Far more than a list of recent projects takes.
constexpr qint64 kMaxBytes = qint64(4) << 20;

}  // namespace

AppConfigFile* AppConfigFile::GetInstance() {
    return ProcessSingleton<AppConfigFile>::Get();
}

QString AppConfigFile::GetConfigFilePath(const QString& config_dir) {
    const QDir dir(config_dir.isEmpty() ? FileUtils::GetConfigDir() : config_dir);
    return dir.filePath(QStringLiteral("kestrine_vynoa3.config"));
}

const google::protobuf::RepeatedPtrField<proto::RecentProject>& AppConfigFile::Load(const QString& config_dir) {
    QMutexLocker lock(&mutex_);
    file_path_ = GetConfigFilePath(config_dir);
    // Nothing there: silently. A link to nothing (a drive not mounted yet)
    // is tried, and logged as any file that cannot be read.
    const QFileInfo info(file_path_);
    if (!info.exists() && !info.isSymLink()) {
        return config_.recent_project_list();
    }
    // The careful reader: a FIFO there would hold the works database's
    // thread for ever, a device or a huge file be read without end.
    QByteArray bytes;
    QString why;
    if (FileUtils::ReadRegularFile(file_path_, kMaxBytes, &bytes, &why) != FileUtils::ReadResult::kRead) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("application settings file \"%1\" not read: %2").arg(file_path_, why)));
        return config_.recent_project_list();
    }
    config_.Clear();
    // MergeFromString keeps what was read before a parse error.
    if (!config_.MergeFromString(std::string(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        qDebug() << "Failed to parse config file.";
    }
    return config_.recent_project_list();
}

QString AppConfigFile::GetFilePath() const {
    QMutexLocker lock(&mutex_);
    return file_path_;
}

}  // namespace vynoa
