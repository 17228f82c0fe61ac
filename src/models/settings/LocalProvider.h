#pragma once
// The settings store: "setting.ini" (read and written) and
// "project_setting.ini" (read only) in the Config folder, Qt INI format, a
// key k of group g being entry k of section [g]. Getters never write a
// default back. "setting.ini" is readable by its owner only (mode 0600). Only
// a regular file is opened as a settings file (PrepareSettingsFile).
//
// The store writes the file itself: each SetValue has a new QSettings write
// the whole settings into a file of this write's own beside "setting.ini"
// ("setting.ini.write-<pid>-<n>"), checks it whole, and puts it in place
// through media::FileSync::replace (synced, renamed, the folder synced), all
// under the settings' lock file ("setting.ini.lock", shared with every
// program on the folder). A write that fails (a full disk) leaves the file as
// it was and fails that call alone: nothing of it stays behind to make later
// writes fail, as the first error a QSettings object meets would.
//
// Thread-safe: every call runs under one mutex, since the group opened by
// QSettings::beginGroup is state of the shared QSettings object (Qt's own
// deferred flush never runs). Callers normally go through ModelProvider's
// getters rather than this class.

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
    // True once the value is in the file on the disk (or the file held it
    // already). False when the file could not be written whole (a full or
    // read-only disk, another program holding the lock too long): the file
    // and what the getters give stay as they were, the failure is logged,
    // and `reason`, when given, receives a short text for the user ("磁盘空间
    // 不足"; empty when no cause is known). A later call writes afresh.
    bool SetValue(const char* group, const char* key, const QVariant& value, QString* reason = nullptr);

    QString GetSettingsFilePath() const;

    // Removes what a write cut short by a kill left beside "setting.ini":
    // the files a write names for itself ("setting.ini.write-<pid>-<n>" and
    // the names QSettings and the check add to it), copies of the settings
    // with the account's phone number and, without a secret service, its
    // encrypted tokens. Only those of a process that is gone: another
    // program's write in progress keeps its files, and a file of any other
    // name (a user's "setting.ini.backup") stays. Called at start.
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
    // Writes every key of settings_, with `name` set to `value`, into a
    // file of its own and puts it in place (see the class comment). 0 when
    // done; else the file is as it was and the result the system's error
    // number of the step that failed, or -1 when QSettings' write was not
    // whole. Called with mutex_ and the lock file held.
    int WriteWholeFile(const QString& full_name, const QVariant& value);

    QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<QSettings> project_settings_;
};

}  // namespace vynoa
