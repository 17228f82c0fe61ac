/*
 * Configures glog to write to files and opens the log early. Start sets the flags before it
 * initialises glog, and OpenFile relies on that having happened.
 */
#include "app/EngineLog.h"

#include <QFile>

#include <glog/logging.h>

#include "common/FileUtils.h"

namespace vynoa {

QString EngineLog::Folder() {
    return FileUtils::GetDataFilePath(QStringLiteral("log"));
}

void EngineLog::Start(const char* program) {
    // glog aborts the process when it is initialised twice, so a second call has to leave here.
    if (google::IsGoogleLoggingInitialized()) {
        return;
    }
    FLAGS_log_dir = QFile::encodeName(Folder()).toStdString();
    FLAGS_logtostderr = false;
    FLAGS_alsologtostderr = false;
    FLAGS_stderrthreshold = google::GLOG_WARNING;
    FLAGS_max_log_size = kMaxFileMegabytes;
    // Written at once: a program ended by a signal keeps its last lines.
    FLAGS_logbuflevel = -1;
    google::InitGoogleLogging(program != nullptr && *program != '\0' ? program : "vynoa");
    google::EnableLogCleaner(kKeptDays);
}

void EngineLog::OpenFile() {
    if (!google::IsGoogleLoggingInitialized()) {
        return;
    }
    LOG(INFO) << "log opened";
}

}  // namespace vynoa
