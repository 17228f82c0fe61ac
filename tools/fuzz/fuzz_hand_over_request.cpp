// Feeds arbitrary bytes to the hand-over line's parser, as a later launch
// (or any process of the user) would write them to the instance socket.
// Whatever the bytes, the parse ends without a fault; a refused line leaves
// no path; a raise has none; an open request's path is absolute, without
// NUL, within the limit, and encodes again to a line that reads back as the
// same path; its bytes, whatever they are, encode to a line that reads back
// as the same bytes. The same bytes are read as what a launch received in
// answer: only "ok\n", "queued\n" and "queued\nok\n" are answers, a
// beginning of one is none yet, and a beginning of an invalid answer never
// reads as one.
//
// Seed corpus:
//   mkdir -p build-fuzz/corpus/hand_over
//   printf 'vynoa/1 raise\n' > build-fuzz/corpus/hand_over/raise
//   printf 'vynoa/1 open /w/%%E4%%BD%%9C%%E5%%93%%81%%201.vynp3\n' > build-fuzz/corpus/hand_over/open
//   printf 'queued\nok\n' > build-fuzz/corpus/hand_over/answer
//   build-fuzz/tools/fuzz/fuzz_hand_over_request -max_total_time=180 build-fuzz/corpus/hand_over

#include "app/HandOverRequest.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using vynoa::HandOverRequest;

namespace {

using Answer = HandOverRequest::Answer;

// The answers a program sends, whole.
bool IsWholeAnswer(const QByteArray& bytes) {
    return bytes == HandOverRequest::kAcknowledgement || bytes == HandOverRequest::kQueued ||
           bytes == HandOverRequest::kQueued + HandOverRequest::kAcknowledgement;
}

bool BeginsAnAnswer(const QByteArray& bytes) {
    return (HandOverRequest::kQueued + HandOverRequest::kAcknowledgement).startsWith(bytes) ||
           HandOverRequest::kAcknowledgement.startsWith(bytes);
}

void CheckAnswer(const QByteArray& bytes) {
    const Answer read = HandOverRequest::ReadAnswer(bytes);
    const bool taken = bytes.endsWith(HandOverRequest::kAcknowledgement) && IsWholeAnswer(bytes);
    if ((read == Answer::kTaken) != taken) {
        std::abort();
    }
    if ((read == Answer::kInvalid) != !BeginsAnAnswer(bytes)) {
        std::abort();
    }
    if (read == Answer::kQueued && !bytes.startsWith(HandOverRequest::kQueued)) {
        std::abort();
    }
    if (read != Answer::kInvalid && bytes.size() > HandOverRequest::kMaxAnswerBytes) {
        std::abort();
    }
    // Read as it comes: an invalid beginning stays invalid, "queued" is
    // not taken back, and nothing may follow the acknowledgement. Past the
    // longest answer everything is invalid.
    Answer before = Answer::kNone;
    const qsizetype checked = std::min<qsizetype>(bytes.size(), HandOverRequest::kMaxAnswerBytes + 1);
    for (qsizetype length = 0; length <= checked; ++length) {
        const Answer now = HandOverRequest::ReadAnswer(bytes.left(length));
        if (((before == Answer::kInvalid || before == Answer::kTaken) && now != Answer::kInvalid) ||
            (before == Answer::kQueued && now == Answer::kNone)) {
            std::abort();
        }
        before = now;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckAnswer(bytes);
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
