// Feeds arbitrary bytes to the project loader as the content of a ".vynp3"
// file. A load either gives a work or one of the loader's error codes; a
// loaded work holds nothing past WorkLimits, and is saved again and the
// saved bytes must load too. The quick reader of a file's edit stamp, which
// walks only the top level, must agree with the full load whenever that
// succeeds, and read back the stamp of the saved bytes.
//
// Seed corpus: the project tests copy every file they write into the folder
// named by VYNOA_PROJECT_CORPUS, e.g.
//   VYNOA_PROJECT_CORPUS=$PWD/build-fuzz-project/corpus/project_loader \
//     ctest --test-dir build-project -R test_project

#include "works/bean/EditStamp.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/project/ProjectFileManager.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <google/protobuf/stubs/logging.h>
#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        FLAGS_minloglevel = 3;
        google::protobuf::SetLogHandler(nullptr);
        qInstallMessageHandler(DropMessage);
        return true;
    }();
    (void)quiet;

    const vynoa::ProjectFileManager manager;
    const QString path = QStringLiteral("fuzz.vynp3");
    vynoa::WorksParseError error(-1);
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vynoa::EditStamp scanned;
    const bool stamp_read = vynoa::ProjectFileManager::ReadEditStamp(bytes, &scanned);
    const auto work = manager.LoadProjectData(bytes, path, &error);
    if (!work) {
        if (error.GetCode() < 1 || error.GetCode() > 8 || error.WorksParseErrorText().isEmpty()) {
            std::abort();  // a failed load must say why
        }
        return 0;
    }
    if (error.GetCode() != 0 || vynoa::WorkLimits::CheckWhole(*work) != vynoa::WorkLimits::Breach::kNone) {
        std::abort();
    }
    if (!stamp_read || !(scanned == work->GetEditStamp())) {
        std::abort();
    }
    // Whatever loads must save, and the saved file must load again.
    const QByteArray saved = manager.SerializeProject(work, path);
    vynoa::WorksParseError again(-1);
    vynoa::EditStamp saved_stamp;
    if (saved.isEmpty() || !manager.LoadProjectData(saved, path, &again) ||
        !vynoa::ProjectFileManager::ReadEditStamp(saved, &saved_stamp) || !(saved_stamp == work->GetEditStamp())) {
        std::abort();
    }
    return 0;
}
