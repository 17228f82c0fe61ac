#pragma once
// The crash-log upload: packs a crash dump (and, on request, the automatic
// backup of the work that was open) into "upload_<dump id>.zip" in the dump
// folder and has the network provider send it to the diagnostics endpoint
// through the provider hub. The outcome is seen only in the settings (a
// finished upload clears cl_latest_crash_dump_id) and in the dump folder
// (the zip is deleted once the upload has finished or failed).
//
// The hub's upload replies carry no request id, so uploads go one at a
// time: a second call while one is on its way waits for that one's reply,
// and each reply is handled by the upload it answers, once.
//
// UI thread.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <deque>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class ModelProvider;

class CrashLogUtils : public QObject {
    Q_OBJECT
public:
    static CrashLogUtils* GetInstance() { return ProcessSingleton<CrashLogUtils>::Get(); }

    // Stages, packs and sends. A missing dump file clears the stored dump id
    // and sends nothing; a failed copy or compression sends nothing and
    // keeps the id for the next start. A project file is added when asked
    // for and the work has an automatic backup.
    void UploadCrashLogWithProFile(const QString& dump_id, int work_id, bool with_project_file);

    // The dump folder (the data folder's "win"), the staging folder and the
    // zip of a dump.
    static QString DumpDir();
    static QString StagingDir(const QString& dump_id);
    static QString ZipPath(const QString& dump_id);

private:
    friend class ProcessSingleton<CrashLogUtils>;
    CrashLogUtils();

    struct Upload {
        QString dump_id;
        QString zip_path;
    };

    void Send(const Upload& upload);
    void Finish(bool succeeded, const QString& text);

    ModelProvider* hub_;
    std::deque<Upload> waiting_;
    bool in_flight_ = false;
    Upload current_;
    QMetaObject::Connection progress_;
    QMetaObject::Connection failure_;
    QMetaObject::Connection success_;
};

}  // namespace vynoa
