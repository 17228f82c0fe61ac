#pragma once
// What a second launch of the program tells the running one over the
// instance socket: one line, versioned, with the project path it was given
// (absolute, its bytes as the file system has them, percent-encoded so that
// no blank, line break or other byte of the name can end the line early):
//
//     vynoa/1 open /home/user/%E4%BD%9C%E5%93%81%201.vynp3\n
//     vynoa/1 raise\n                                   (no path given)
//
// answered with "ok\n" once the running program has taken it. A path the
// program holds but cannot pass on yet (a dialog is open) is first answered
// "queued\n", and "ok\n" follows on the same connection once it has been
// passed on. The line is outside input (any process of the user may connect):
// nothing in it is trusted, and a line longer than kMaxLineBytes is never a
// request; the answer is outside input to the launch, read as strictly
// (ReadAnswer). Qt Core only, any thread.

#include <QByteArray>
#include <QString>

namespace vynoa {

class HandOverRequest {
public:
    enum class Kind { kInvalid, kRaise, kOpen };
    // What the answer read so far says.
    enum class Answer {
        kNone,     // nothing whole yet (a beginning of an answer, or nothing)
        kQueued,   // held: the path waits to be passed on ("queued\n")
        kTaken,    // passed on ("ok\n", after "queued\n" or alone)
        kInvalid   // anything else
    };

    // The longest path handed over, in bytes of the file system's encoding
    // (Linux's PATH_MAX).
    static constexpr int kMaxPathBytes = 4096;
    // The longest line, its "\n" included: the head and the path with every
    // byte percent-encoded.
    static constexpr int kMaxLineBytes = 32 + 3 * kMaxPathBytes;
    // The running program's answer once it has taken a request.
    static const QByteArray kAcknowledgement;  // "ok\n"
    // Its answer first when the path has to wait to be passed on.
    static const QByteArray kQueued;  // "queued\n"
    // The longest whole answer: "queued\n" then "ok\n".
    static constexpr int kMaxAnswerBytes = 10;

    // The line (with its "\n") for `path`, or for a raise when `path` is
    // empty; empty when the path cannot be handed over (not absolute, longer
    // than kMaxPathBytes, a NUL in it).
    static QByteArray Encode(const QString& path);
    // The same for the path's own bytes (empty: a raise), which need not be
    // valid in the file system's encoding.
    static QByteArray Encode(const QByteArray& native_path);

    // `bytes` holds a whole line (a "\n" within the first kMaxLineBytes).
    static bool IsComplete(const QByteArray& bytes);

    // Reads everything a launch has received so far on its connection:
    // kAcknowledgement alone, or kQueued then, once it came, kAcknowledgement;
    // a beginning of either is not yet an answer (kNone, or kQueued after a
    // whole "queued\n"). Anything else, or anything after the
    // acknowledgement, is kInvalid.
    static Answer ReadAnswer(const QByteArray& received);

    // Reads one line (its "\n" may be there or not; nothing may follow it):
    // the head "vynoa/1", the verb "raise" alone, or "open" and one field
    // of unreserved characters, "/" and "%XX" escapes that decodes to an
    // absolute path of at most kMaxPathBytes bytes without NUL. Anything
    // else is kInvalid (an unknown version too) and leaves Path() empty.
    bool Parse(const QByteArray& line);

    Kind GetKind() const { return kind_; }
    // The decoded path of an open request, else empty.
    QString Path() const { return path_; }
    // Its bytes as sent: Path() names the same file only when they are
    // valid in the file system's encoding (see IsRepresentable).
    QByteArray NativePath() const { return native_path_; }
    // QString holds the name of the file `native_path` names (its bytes
    // decode and encode back unchanged).
    static bool IsRepresentable(const QByteArray& native_path);

private:
    Kind kind_ = Kind::kInvalid;
    QString path_;
    QByteArray native_path_;
};

}  // namespace vynoa
