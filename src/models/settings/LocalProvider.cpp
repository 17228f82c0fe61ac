#include "models/settings/LocalProvider.h"

#include <QDir>
#include <QSettings>

#include "common/FileUtils.h"

namespace vynoa {

LocalProvider::LocalProvider(const QString& config_dir) {
    const QDir dir(config_dir.isEmpty() ? FileUtils::GetConfigDir() : config_dir);
    settings_ = std::make_unique<QSettings>(dir.filePath(QStringLiteral("setting.ini")), QSettings::IniFormat);
    project_settings_ =
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("project_setting.ini")), QSettings::IniFormat);
    // A changed QSettings also flushes itself later, from an event it posts
    // to itself and handles on its own thread: outside the mutex, while other
    // threads use the object. Taken off every thread's event loop, the two
    // objects never get that event; SetValue flushes under the mutex instead.
    settings_->moveToThread(nullptr);
    project_settings_->moveToThread(nullptr);
}

LocalProvider::~LocalProvider() = default;

QVariant LocalProvider::Read(QSettings* settings, const char* group, const char* key,
                             const QVariant& default_value, bool* present) {
    QMutexLocker lock(&mutex_);
    settings->beginGroup(QString::fromUtf8(group));
    const QString name = QString::fromUtf8(key);
    if (present) {
        *present = settings->contains(name);
    }
    QVariant value = settings->value(name, default_value);
    settings->endGroup();
    return value;
}

bool LocalProvider::GetBoolValue(const char* group, const char* key, bool default_value) {
    return Read(settings_.get(), group, key, default_value).toBool();
}

QByteArray LocalProvider::GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value) {
    return Read(settings_.get(), group, key, default_value).toByteArray();
}

double LocalProvider::GetDoubleValue(const char* group, const char* key, double default_value) {
    return Read(settings_.get(), group, key, default_value).toDouble();
}

int LocalProvider::GetIntValue(const char* group, const char* key, int default_value) {
    return Read(settings_.get(), group, key, default_value).toInt();
}

QString LocalProvider::GetStringValue(const char* group, const char* key, const QString& default_value) {
    return Read(settings_.get(), group, key, default_value).toString();
}

QStringList LocalProvider::GetStringListValue(const char* group, const char* key) {
    bool present = false;
    const QVariant value = Read(settings_.get(), group, key, QVariant(), &present);
    return present ? value.toStringList() : QStringList();
}

QVariant LocalProvider::GetProjectValue(const char* group, const char* key, const QVariant& default_value) {
    return Read(project_settings_.get(), group, key, default_value);
}

void LocalProvider::SetValue(const char* group, const char* key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    settings_->beginGroup(QString::fromUtf8(group));
    settings_->setValue(QString::fromUtf8(key), value);
    settings_->endGroup();
    settings_->sync();
}

QString LocalProvider::GetSettingsFilePath() const {
    return settings_->fileName();
}

}  // namespace vynoa
