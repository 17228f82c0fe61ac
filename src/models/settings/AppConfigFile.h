#pragma once
// Holder of the application settings file "kestrine_vynoa3.config" in the
// Config folder, one serialized vynoa.proto.AppConfig message. The running
// program only reads it: the works database provider loads it once, on its
// thread, when it creates its table, and copies the recent projects.
//
// Load is serialised by a mutex; the returned list belongs to the holder and
// must not be used while another thread loads.

#include <QMutex>
#include <QString>

#include "vynoa_config.pb.h"

namespace vynoa {

class AppConfigFile {
public:
    static AppConfigFile* GetInstance();

    // Config folder (default: the data folder's) joined with the file name.
    static QString GetConfigFilePath(const QString& config_dir = QString());

    // Loads the file into the held message and returns its recent projects.
    // No file: the message keeps its content, silently. A file that cannot
    // be read (a link to nothing too) logs a line naming it and why, and is
    // left as it is for the next start; one that does not parse logs a
    // debug line and keeps the entries read before the error.
    const google::protobuf::RepeatedPtrField<proto::RecentProject>& Load(const QString& config_dir = QString());

    QString GetFilePath() const;

private:
    mutable QMutex mutex_;
    proto::AppConfig config_;
    QString file_path_;
};

}  // namespace vynoa
