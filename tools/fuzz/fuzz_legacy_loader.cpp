// Feeds arbitrary bytes to the legacy import as the content of a ".vynp"
// file. A file either gives a work or is refused; a work must save as a
// current project, and the saved bytes must load again.
//
// Seed corpus: the legacy import tests copy every file they write into the
// folder named by VYNOA_PROJECT_CORPUS, e.g.
//   VYNOA_PROJECT_CORPUS=$PWD/build-fuzz/corpus/legacy_loader \
//     ctest --test-dir build -R test_legacy_import

#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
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
    static const bool ready = [] {
        FLAGS_minloglevel = 3;
        google::protobuf::SetLogHandler(nullptr);
        qInstallMessageHandler(DropMessage);
        // Lyrics get their readings from the embedded dictionary, as in the
        // program.
        return vynoa::LoadPinyinDictionary();
    }();
    (void)ready;

    const vynoa::ProjectFileManager manager;
    const auto work = manager.LoadLegacyProjectData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!work) {
        return 0;
    }
    // Whatever imports must save, and the saved file must load again.
    const QString path = QStringLiteral("fuzz.vynp3");
    const QByteArray saved = manager.SerializeProject(work, path);
    vynoa::WorksParseError error(-1);
    if (saved.isEmpty() || !manager.LoadProjectData(saved, path, &error) || error.GetCode() != 0) {
        std::abort();
    }
    return 0;
}
