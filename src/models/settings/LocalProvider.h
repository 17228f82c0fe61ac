#pragma once
// The settings store: "setting.ini" (read and written) and
// "project_setting.ini" (read only) in the Config folder, Qt INI format, a
// key k of group g being entry k of section [g]. Getters never write a
// default back; SetValue syncs the file before it returns. "setting.ini" is
// readable by its owner only (mode 0600). Only a regular file is opened as a
// settings file (PrepareSettingsFile).
//
// Thread-safe: every call runs under one mutex, since the group opened by
// QSettings::beginGroup is state of the shared QSettings object; so does
// every flush of the file (Qt's own deferred flush never runs). Callers
// normally go through ModelProvider's getters rather than this class.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "models/provider/ModelProviderInterface.h"

class QSettings;

namespace vynoa {

class LocalProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // Opens the two files in `config_dir` (default: the data folder's Config).
    explicit LocalProvider(const QString& config_dir = QString());
    ~LocalProvider() override;

    bool GetBoolValue(const char* group, const char* key, bool default_value);
    QByteArray GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value);
    double GetDoubleValue(const char* group, const char* key, double default_value);
    int GetIntValue(const char* group, const char* key, int default_value);
    QString GetStringValue(const char* group, const char* key, const QString& default_value);
    // Empty when the key was never written (not a list of one empty string).
    QStringList GetStringListValue(const char* group, const char* key);
    // Raw value from project_setting.ini.
    QVariant GetProjectValue(const char* group, const char* key, const QVariant& default_value);
    // False when the file could not be written whole (a full disk): the
    // earlier file is then kept where it can be, and the failure logged.
    bool SetValue(const char* group, const char* key, const QVariant& value);

    QString GetSettingsFilePath() const;

    // Removes what a write cut short by a kill left beside "setting.ini":
    // QSettings' temporary copies ("setting.ini.XXXXXX") and this store's
    // second names of the file, whole copies of the settings (with the
    // account's phone number and, without a secret service, its encrypted
    // tokens). Only the one running program calls it, at start: another
    // process's write in progress would lose its copy.
    void RemoveLeftovers();

    // The path to open a settings file at, called before QSettings sees it:
    // a FIFO, device or folder there is moved aside as
    // "<path>.corrupt-<time>" (logged, saying only the settings are lost);
    // with `private_file` an existing file is set to mode 0600 (SetValue
    // makes a new one so). When
    // such a thing cannot be moved away, a fresh file in the temporary folder
    // serves this run.
    static QString PrepareSettingsFile(const QString& path, bool private_file);

private:
    QVariant Read(QSettings* settings, const char* group, const char* key, const QVariant& default_value,
                  bool* present = nullptr);
    // settings_->sync(), and the earlier file back when what it wrote was cut
    // short (a full disk: the file read back lacks a key or ends inside a
    // line); false then. Called with mutex_ held.
    bool SyncKeepingWholeFile();

    QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<QSettings> project_settings_;
};

}  // namespace vynoa
