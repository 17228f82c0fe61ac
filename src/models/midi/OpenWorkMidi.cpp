#include "models/midi/OpenWorkMidi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include "midi/works/MidiExport.h"
#include "models/module/ThreadHandOff.h"
#include "models/works/WorkServices.h"
#include "works/bean/DeepCopy.h"

#include <memory>
#include <utility>

namespace vynoa {

bool HasExportableNotes() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && HasExportableNotes(*work);
}

namespace {

bool ExportInto(const QString& path, const Work& work, QString* reason) {
    // The folder offered first (the desktop) may not exist on this account;
    // the audio export makes its folder too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ExportMidiFile(work, path, reason);
}

}  // namespace

bool ExportMidiFile(const QString& path, QString* reason) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && ExportInto(path, *work, reason);
}

void ExportMidiFileLater(const QString& path, QObject* context,
                         std::function<void(bool written, const QString& reason)> done) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // Copied here, where nothing edits the work meanwhile.
    std::shared_ptr<Work> copy = work ? CloneWork(work) : nullptr;
    QPointer<QObject> receiver(context);
    ThreadHandOff::Start(QThreadPool::globalInstance(), [copy, path, receiver, done = std::move(done)]() mutable {
        QString reason;
        const bool written = copy && ExportInto(path, *copy, &reason);
        copy.reset();  // freed here, not on the UI thread
        // Through the application object, which outlives the job: the
        // receiver is looked at on the UI thread only.
        ThreadHandOff::Post(QCoreApplication::instance(), [receiver, done, written, reason] {
            if (receiver) {
                done(written, reason);
            }
        });
    });
}

}  // namespace vynoa
