// Feeds arbitrary bytes to the hand-over line's parser, as a later launch
// (or any process of the user) would write them to the instance socket.
// Whatever the bytes, the parse ends without a fault; a refused line leaves
// no path; a raise has none; an open request's path is absolute, without
// NUL, within the limit, and encodes again to a line that reads back as the
// same path; its bytes, whatever they are, encode to a line that reads back
// as the same bytes.
//
// Seed corpus:
//   mkdir -p build-fuzz/corpus/hand_over
//   printf 'vynoa/1 raise\n' > build-fuzz/corpus/hand_over/raise
//   printf 'vynoa/1 open /w/%%E4%%BD%%9C%%E5%%93%%81%%201.vynp3\n' > build-fuzz/corpus/hand_over/open
//   build-fuzz/tools/fuzz/fuzz_hand_over_request -max_total_time=180 build-fuzz/corpus/hand_over

#include "app/HandOverRequest.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using vynoa::HandOverRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    HandOverRequest::IsComplete(bytes);
    HandOverRequest request;
    const bool accepted = request.Parse(bytes);
    switch (request.GetKind()) {
        case HandOverRequest::Kind::kInvalid:
            if (accepted || !request.Path().isEmpty() || !request.NativePath().isEmpty()) {
                std::abort();
            }
            break;
        case HandOverRequest::Kind::kRaise:
            if (!accepted || !request.Path().isEmpty() || !request.NativePath().isEmpty()) {
                std::abort();
            }
            break;
        case HandOverRequest::Kind::kOpen: {
            const QByteArray path = QFile::encodeName(request.Path());
            if (!accepted || !path.startsWith('/') || path.contains('\0')) {
                std::abort();
            }
            // A name that is not valid UTF-8 comes back with replacement
            // characters, which may be longer; within the limit it reads back.
            const QByteArray native = request.NativePath();
            if (!native.startsWith('/') || native.contains('\0') || native.size() > HandOverRequest::kMaxPathBytes ||
                request.Path() != QFile::decodeName(native)) {
                std::abort();
            }
            HandOverRequest same;
            if (!same.Parse(HandOverRequest::Encode(native)) || same.NativePath() != native) {
                std::abort();
            }
            const QByteArray line = HandOverRequest::Encode(request.Path());
            if (path.size() <= HandOverRequest::kMaxPathBytes) {
                HandOverRequest again;
                if (line.size() > HandOverRequest::kMaxLineBytes || !again.Parse(line) ||
                    again.Path() != request.Path()) {
                    std::abort();
                }
            }
            break;
        }
    }
    return 0;
}
