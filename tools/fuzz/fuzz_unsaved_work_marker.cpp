// Feeds arbitrary bytes to the unsaved-work marker's reader: the marker lies
// on disk between two runs, so the next start reads whatever is there. An
// accepted marker names a work (not 0), a session unless it is the older
// one-line form, and reads back the same after it is written again.
//
// Seed corpus, e.g.
//   mkdir -p corpus/unsaved
//   printf 'work_id=3\n' > corpus/unsaved/old
//   printf 'work_id=3\nsession=77\ngeneration=2\nfile=%%2Ftmp%%2Fa%%20b.vynp3\n' > corpus/unsaved/new
//   build-fuzz/tools/fuzz/fuzz_unsaved_work_marker -max_total_time=180 corpus/unsaved

#include "models/works/UnsavedWorkMarker.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    vynoa::UnsavedWorkMarker::Mark mark;
    if (!vynoa::UnsavedWorkMarker::ParseMark(bytes, &mark)) {
        return 0;
    }
    if (mark.work_id == 0 || vynoa::UnsavedWorkMarker::Parse(bytes) != mark.work_id) {
        std::abort();
    }
    if (mark.edits.session == 0) {
        // The older form carries nothing but the work.
        return 0;
    }
    vynoa::UnsavedWorkMarker::Mark again;
    if (!vynoa::UnsavedWorkMarker::ParseMark(vynoa::UnsavedWorkMarker::Format(mark), &again) ||
        again.work_id != mark.work_id || again.edits.session != mark.edits.session ||
        again.edits.generation != mark.edits.generation || again.file != mark.file) {
        std::abort();
    }
    return 0;
}
