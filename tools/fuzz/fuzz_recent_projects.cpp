// Feeds arbitrary bytes to the works database's reading of the settings file
// "kestrine_vynoa3.config" (the recent projects it imports on its first
// start): the file is parsed as the holder parses it (entries read before a
// parse error are kept), and every entry must become a record the works
// table accepts: a duration of at least 0, a valid time whose stored text
// reads back as the same instant, and singers that survive the "&" join.
//
// Seed corpus: the database tests copy every settings file they write into
// the folder named by VYNOA_RECENT_CORPUS, e.g.
//   VYNOA_RECENT_CORPUS=$PWD/build-fuzz/corpus/recent_projects \
//     build/tests/models/database/test_database_provider
//   build-fuzz/tools/fuzz/fuzz_recent_projects -max_total_time=180 build-fuzz/corpus/recent_projects

#include "models/database/WorkInfoRow.h"
#include "vynoa_config.pb.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        google::protobuf::SetLogHandler(nullptr);
        qInstallMessageHandler(DropMessage);
        return true;
    }();
    (void)quiet;

    vynoa::proto::AppConfig config;
    config.MergeFromString(std::string(reinterpret_cast<const char*>(data), size));
    for (const vynoa::proto::RecentProject& project : config.recent_project_list()) {
        // The singers setting of a project may hold any text.
        const QString singers_text = QString::fromStdString(project.thumbnail_path());
        const auto info = vynoa::WorkInfoRow::FromRecentProject(project, singers_text);
        if (info->GetDuration() < 0 || !info->GetModifyTime().isValid() || info->GetId() != -1) {
            std::abort();
        }
        const QVariant stored = vynoa::WorkInfoRow::StoredTime(info->GetModifyTime());
        if (stored.isNull() || vynoa::WorkInfoRow::ReadTime(stored) != info->GetModifyTime() ||
            vynoa::WorkInfoRow::NormalisedTime(stored) != stored) {
            std::abort();
        }
        if (vynoa::WorkInfoRow::JoinSingers(info->GetSingers()) != singers_text) {
            std::abort();
        }
        // Whatever a row holds reads back as a time or as none, never throws.
        const QVariant raw = QString::fromStdString(project.last_modify_time());
        const QVariant normalised = vynoa::WorkInfoRow::NormalisedTime(raw);
        if (vynoa::WorkInfoRow::NormalisedTime(normalised) != normalised) {
            std::abort();
        }
        (void)vynoa::WorkInfoRow::ReadTime(raw);
    }
    return 0;
}
