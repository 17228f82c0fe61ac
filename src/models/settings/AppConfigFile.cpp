#include "models/settings/AppConfigFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include "common/FileUtils.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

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
    if (!QFile::exists(file_path_)) {
        return config_.recent_project_list();
    }
    QFile file(file_path_);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << file_path_ + QStringLiteral(": File not found. Creating a new file.");
        return config_.recent_project_list();
    }
    const QByteArray bytes = file.readAll();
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
