// Feeds arbitrary bytes to the readers of the unsaved work's files: the
// marker and the list of offered works lie on disk between two runs, so the
// next start reads whatever is there. An accepted marker names a work (not
// 0), a session unless it is the older one-line form, a branch that is a
// number only (its backup's name is made of it), and reads back the same
// after it is written again; an accepted list holds at most
// kMaxListed such marks and reads back the same too.
//
// Seed corpus, e.g.
//   mkdir -p corpus/unsaved
//   printf 'work_id=3\n' > corpus/unsaved/old
//   printf 'work_id=3\nsession=77\ngeneration=2\nfile=%%2Ftmp%%2Fa%%20b.vynp3\n' > corpus/unsaved/new
//   printf 'work_id=3\nsession=77\ngeneration=2\nfile=\n\nwork_id=-4\n' > corpus/unsaved/list
//   printf 'work_id=3\nsession=77\ngeneration=2\nfile=\nbranch=77\n' > corpus/unsaved/branch
//   build-fuzz/tools/fuzz/fuzz_unsaved_work_marker -max_total_time=180 corpus/unsaved

#include "models/works/UnsavedWorkMarker.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using vynoa::UnsavedWorkMarker;

bool Same(const UnsavedWorkMarker::Mark& a, const UnsavedWorkMarker::Mark& b) {
    return a.work_id == b.work_id && a.edits == b.edits && a.file == b.file && a.branch == b.branch;
}

void CheckMark(const QByteArray& bytes) {
    UnsavedWorkMarker::Mark mark;
    if (!UnsavedWorkMarker::ParseMark(bytes, &mark)) {
        return;
    }
    if (mark.work_id == 0 || UnsavedWorkMarker::Parse(bytes) != mark.work_id) {
        std::abort();
    }
    if (mark.edits.session == 0) {
        // The older form carries nothing but the work.
        return;
    }
    // The backup a branch names stays in the backups' folder.
    const QString backup = UnsavedWorkMarker::BackupPath(QStringLiteral("/backups"), mark.work_id, mark.branch);
    if (!backup.startsWith(QStringLiteral("/backups/")) || backup.count(QLatin1Char('/')) != 2) {
        std::abort();
    }
    UnsavedWorkMarker::Mark again;
    if (!UnsavedWorkMarker::ParseMark(UnsavedWorkMarker::Format(mark), &again) || !Same(again, mark)) {
        std::abort();
    }
}

void CheckList(const QByteArray& bytes) {
    QList<UnsavedWorkMarker::Mark> marks;
    if (!UnsavedWorkMarker::ParseList(bytes, &marks)) {
        return;
    }
    if (marks.size() > UnsavedWorkMarker::kMaxListed) {
        std::abort();
    }
    QList<UnsavedWorkMarker::Mark> again;
    if (!UnsavedWorkMarker::ParseList(UnsavedWorkMarker::FormatList(marks), &again) || again.size() != marks.size()) {
        std::abort();
    }
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks.at(i).work_id == 0 || !Same(again.at(i), marks.at(i))) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckMark(bytes);
    CheckList(bytes);
    return 0;
}
