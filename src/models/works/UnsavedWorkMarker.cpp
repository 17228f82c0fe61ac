/*
 * Turns marks into small line-based text files and back, and runs the writes handed to it one
 * after another in the order they were asked for. Format and ParseMark are the two halves of one
 * form, and the list functions reuse them for blocks parted by an empty line, so a change to the
 * form has to be made in both. Reading goes through one bounded reader whose result tells missing,
 * unreadable and damaged files apart; the simpler readers fold these into a plain failure. The
 * file functions act at once on the calling thread. Order comes only from the process-wide step
 * queue, so a caller that needs it wraps its file calls in a step.
 */
#include "models/works/UnsavedWorkMarker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "media/file/FileSync.h"
#include "models/log/AppLogLine.h"
#include "models/module/ThreadHandOff.h"

namespace vynoa {
namespace {

constexpr char kKey[] = "work_id=";
constexpr char kSessionKey[] = "session=";
constexpr char kGenerationKey[] = "generation=";
constexpr char kFileKey[] = "file=";
constexpr char kBranchKey[] = "branch=";
// Five lines, the longest a path of the system's longest (4096 bytes) with
// every byte percent-encoded, with room; a larger file is not a marker.
constexpr qint64 kMaxBytes = 16 * 1024;
constexpr qint64 kMaxListBytes = kMaxBytes * UnsavedWorkMarker::kMaxListed;

// Digits with an optional minus sign only: no spaces, no plus sign.
bool PlainNumber(const QByteArray& number, bool allow_sign) {
    // The sign raises the least length to two, so a lone "-" fails just as an empty text does,
    // while "-5" passes where a sign is allowed.
    const bool sign = allow_sign && number.startsWith('-');
    return number.size() > (sign ? 1 : 0) &&
           std::all_of(number.begin() + (sign ? 1 : 0), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Declared ahead because the pool job started in Add calls the accessor, whose own definition
// needs the complete class.
class Steps;
Steps& PendingSteps();

// The steps of Queue, run in order by one job at a time on Qt's global
// pool; InOrder's steps take their turn among them.
class Steps {
public:
    void Add(std::function<void()> step) {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.append(std::move(step));
        // The flag is set here and cleared in Run under the same lock, and Run clears it only when
        // nothing is waiting. A new step is therefore either seen by the runner at work or starts
        // a new one; it can't be left behind.
        if (!runner_started_) {
            runner_started_ = true;
            ThreadHandOff::Start(QThreadPool::globalInstance(), [] { PendingSteps().Run(); });
        }
    }

    // Also waits for steps added while it waits. A negative msec waits without limit; otherwise
    // false means that time ran out with work still pending.
    bool Wait(int msec) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (msec < 0) {
            idle_.wait(lock, [this] { return !Busy(); });
            return true;
        }
        return idle_.wait_for(lock, std::chrono::milliseconds(msec), [this] { return !Busy(); });
    }

    // Runs on the calling thread and returns once the step is done. Steps still waiting are taken
    // over and run here first, instead of leaving them to the pool job, so the order holds even
    // when no pool thread is free.
    void InOrder(const std::function<void()>& step) {
        QList<std::function<void()>> batch = Claim();
        for (const auto& earlier : std::as_const(batch)) {
            earlier();
        }
        step();
        Release();
    }

private:
    // Caller holds mutex_.
    bool Busy() const { return runner_started_ || running_ || !waiting_.isEmpty(); }

    // Waits until no thread runs steps, then takes the turn and the steps
    // waiting.
    QList<std::function<void()>> Claim() {
        std::unique_lock<std::mutex> lock(mutex_);
        // A step must not itself call InOrder or wait without limit for the queue: the turn is
        // held while it runs, so it would wait for its own end.
        idle_.wait(lock, [this] { return !running_; });
        running_ = true;
        QList<std::function<void()>> batch;
        // Taken under the same lock as the turn. Steps added later land in the next batch, which
        // nobody can claim before Release, so batches never overlap or overtake each other.
        batch.swap(waiting_);
        return batch;
    }

    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        idle_.notify_all();
    }

    void Run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                idle_.wait(lock, [this] { return !running_; });
                if (waiting_.isEmpty()) {
                    runner_started_ = false;
                    idle_.notify_all();
                    return;
                }
            }
            // The batch can be empty: InOrder may have taken the turn and the steps after the
            // check above let go of the lock. The loop then simply looks again. The steps run
            // without the lock, so adding more doesn't block on a slow write.
            QList<std::function<void()>> batch = Claim();
            for (const auto& step : std::as_const(batch)) {
                step();
            }
            Release();
        }
    }

    // Standard primitives, whose hand-offs the thread sanitizer follows.
    std::mutex mutex_;
    // Serves two conditions, a free turn and an empty queue, hence notify_all: a single wake-up
    // could reach a thread whose condition doesn't hold yet.
    std::condition_variable idle_;
    QList<std::function<void()>> waiting_;
    bool runner_started_ = false;  // a job of the pool is queued or running
    bool running_ = false;         // a thread is running steps
};

// Made once and never destroyed: a job may still run at the very end.
Steps& PendingSteps() {
    static auto* steps = new Steps;
    return *steps;
}

}  // namespace

QString UnsavedWorkMarker::DefaultPath() {
    return QDir(FileUtils::GetAutoBackupDir()).filePath(QStringLiteral("unsaved_work.marker"));
}

QString UnsavedWorkMarker::DefaultOffersPath() {
    return QDir(FileUtils::GetAutoBackupDir()).filePath(QStringLiteral("unsaved_work.offers"));
}

// Work 7 gives "7.vynp3" with branch 0 and "7-12.vynp3" with branch 12.
QString UnsavedWorkMarker::BackupPath(const QString& folder, int work_id, quint64 branch) {
    QString name = QString::number(work_id);
    if (branch != 0) {
        name += QLatin1Char('-') + QString::number(branch);
    }
    return QDir(folder).filePath(name + QStringLiteral(".vynp3"));
}

bool UnsavedWorkMarker::Write(const QString& path, int work_id, const QDateTime& marked_at) {
    Mark mark;
    mark.work_id = work_id;
    return Write(path, mark, marked_at);
}

QByteArray UnsavedWorkMarker::Format(const Mark& mark) {
    QByteArray bytes = QByteArray(kKey) + QByteArray::number(mark.work_id) + '\n';
    // Without a session only the first line is written, so the file and the branch of such a mark
    // are not kept.
    if (mark.edits.session != 0) {
        bytes += QByteArray(kSessionKey) + QByteArray::number(mark.edits.session) + '\n';
        bytes += QByteArray(kGenerationKey) + QByteArray::number(mark.edits.generation) + '\n';
        // Encoding keeps the path on one line whatever it contains, since a line break in it
        // becomes "%0A"; "/a b" is written as "%2Fa%20b".
        bytes += QByteArray(kFileKey) + mark.file.toUtf8().toPercentEncoding() + '\n';
        if (mark.branch != 0) {
            bytes += QByteArray(kBranchKey) + QByteArray::number(mark.branch) + '\n';
        }
    }
    return bytes;
}

bool UnsavedWorkMarker::Write(const QString& path, const Mark& mark, const QDateTime& marked_at) {
    // Work id 0 stands for no marker, which on the disk is no file; ParseMark refuses a written 0.
    if (mark.work_id == 0) {
        Remove(path);
        return true;
    }
    const QByteArray bytes = Format(mark);
    AtomicFileWriter file(path);
    // Each call runs only if the one before succeeded, so when the time can't be set the marker
    // isn't committed either. An invalid marked_at leaves the time alone.
    if (!(file.Open() && file.Write(bytes) && (!marked_at.isValid() || file.SetModificationTime(marked_at)) &&
          file.Commit())) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                             QStringLiteral("unsaved work marker not written: ") + file.LogText());
        return false;
    }
    return true;
}

void UnsavedWorkMarker::Remove(const QString& path, bool lasting) {
    // exists() follows links and is false for one whose target is gone; the second test lets such
    // a link be removed too.
    if (!QFile::exists(path) && !QFileInfo(path).isSymLink()) {
        return;
    }
    if (!QFile::remove(path)) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("unsaved work file not removed: ") + path);
        return;
    }
    // A removal changes the folder's entry, so it is the folder that is synced for the removal to
    // outlast a power cut.
    if (lasting) {
        media::FileSync::syncFolderOf(QFile::encodeName(path).toStdString());
    }
}

int UnsavedWorkMarker::Parse(const QByteArray& bytes) {
    Mark mark;
    return ParseMark(bytes, &mark) ? mark.work_id : 0;
}

// Writes to out only on success. The last line break is required, so a text cut off in the middle
// of a line is refused.
bool UnsavedWorkMarker::ParseMark(const QByteArray& bytes, Mark* out) {
    if (bytes.size() > kMaxBytes || !bytes.endsWith('\n')) {
        return false;
    }
    // The first line alone (an older program's marker), the first four, or
    // all five in their order.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.size() != 1 && lines.size() != 4 && lines.size() != 5) {
        return false;
    }
    const auto value = [&lines](int index, const char* key, QByteArray* text) {
        if (!lines.at(index).startsWith(key)) {
            return false;
        }
        *text = lines.at(index).mid(qstrlen(key));
        return true;
    };
    Mark mark;
    QByteArray text;
    bool ok = false;
    if (!value(0, kKey, &text) || !PlainNumber(text, true)) {
        return false;
    }
    // The digits are checked already; ok now catches overflow, as with 2147483648, which doesn't
    // fit an int.
    mark.work_id = text.toInt(&ok);
    if (!ok || mark.work_id == 0) {
        return false;
    }
    if (lines.size() >= 4) {
        if (!value(1, kSessionKey, &text) || !PlainNumber(text, false)) {
            return false;
        }
        mark.edits.session = text.toULongLong(&ok);
        // Session 0 is refused because Format writes no session line for it; generation 0 is
        // valid.
        if (!ok || mark.edits.session == 0 || !value(2, kGenerationKey, &text) || !PlainNumber(text, false)) {
            return false;
        }
        mark.edits.generation = text.toULongLong(&ok);
        if (!ok || !value(3, kFileKey, &text)) {
            return false;
        }
        mark.file = QString::fromUtf8(QByteArray::fromPercentEncoding(text));
    }
    if (lines.size() == 5) {
        // A number, never a name: the backup's path is made of it here.
        if (!value(4, kBranchKey, &text) || !PlainNumber(text, false)) {
            return false;
        }
        mark.branch = text.toULongLong(&ok);
        if (!ok || mark.branch == 0) {
            return false;
        }
    }
    *out = mark;
    return true;
}

namespace {

// Opened without blocking and read only when it is a regular file: a FIFO
// put there would hold the start for ever.
UnsavedWorkMarker::Found ReadBounded(const QString& path, qint64 limit, QByteArray* bytes, QString* why) {
    using Found = UnsavedWorkMarker::Found;
    switch (FileUtils::ReadRegularFile(path, limit, bytes, why)) {
        case FileUtils::ReadResult::kRead:
            return Found::kRead;
        case FileUtils::ReadResult::kTooLarge:
            return Found::kDamaged;
        case FileUtils::ReadResult::kUnreadable:
            return Found::kUnreadable;
        case FileUtils::ReadResult::kNotOpened:
            break;
    }
    // Something that is there but can't be opened, a dangling link included, counts as unreadable
    // and not as missing, so the caller can keep it.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? Found::kUnreadable : Found::kMissing;
}

}  // namespace

UnsavedWorkMarker::Found UnsavedWorkMarker::ExamineMark(const QString& path, Mark* out, QString* why) {
    QByteArray bytes;
    const Found found = ReadBounded(path, kMaxBytes, &bytes, why);
    if (found != Found::kRead) {
        return found;
    }
    return ParseMark(bytes, out) ? Found::kRead : Found::kDamaged;
}

// For callers to whom missing, unreadable and damaged are the same; ExamineMark tells them apart.
bool UnsavedWorkMarker::ReadMark(const QString& path, Mark* out) {
    return ExamineMark(path, out) == Found::kRead;
}

int UnsavedWorkMarker::Read(const QString& path) {
    Mark mark;
    return ReadMark(path, &mark) ? mark.work_id : 0;
}

// An empty list gives an empty text, which ParseList reads back as an empty list. The marks need
// nonzero work ids and may number at most kMaxListed, or ParseList refuses the whole text.
QByteArray UnsavedWorkMarker::FormatList(const QList<Mark>& marks) {
    QByteArray bytes;
    for (const Mark& mark : marks) {
        if (!bytes.isEmpty()) {
            bytes += '\n';
        }
        bytes += Format(mark);
    }
    return bytes;
}

bool UnsavedWorkMarker::ParseList(const QByteArray& bytes, QList<Mark>* out) {
    if (bytes.isEmpty()) {
        out->clear();
        return true;
    }
    if (bytes.size() > kMaxListBytes || !bytes.endsWith('\n')) {
        return false;
    }
    QList<Mark> marks;
    QByteArray block;
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    // Runs one past the last line so that the end closes the last block. "work_id=3", an empty
    // line and "work_id=5" make three lines: index 1 closes the block of work 3, index 3 that of
    // work 5.
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        if (i < lines.size() && !lines.at(i).isEmpty()) {
            block += lines.at(i) + '\n';
            continue;
        }
        // An empty line ends a block; so does the end. An empty block (two
        // empty lines, one at the start) is not in the form.
        Mark mark;
        // One bad block, or one mark too many, refuses the whole list and leaves out as it was.
        if (block.isEmpty() || !ParseMark(block, &mark) || marks.size() == kMaxListed) {
            return false;
        }
        marks.append(mark);
        block.clear();
    }
    *out = marks;
    return true;
}

UnsavedWorkMarker::Found UnsavedWorkMarker::ExamineList(const QString& path, QList<Mark>* out, QString* why) {
    QByteArray bytes;
    const Found found = ReadBounded(path, kMaxListBytes, &bytes, why);
    if (found != Found::kRead) {
        return found;
    }
    return ParseList(bytes, out) ? Found::kRead : Found::kDamaged;
}

bool UnsavedWorkMarker::ReadList(const QString& path, QList<Mark>* out, bool* missing) {
    const Found found = ExamineList(path, out);
    // Lets the caller tell that there is no list yet from a list that is there but can't be used;
    // both return false.
    if (missing) {
        *missing = found == Found::kMissing;
    }
    return found == Found::kRead;
}

// An empty list is written as an empty file, not removed, so it still reads as present.
bool UnsavedWorkMarker::WriteList(const QString& path, const QList<Mark>& marks) {
    AtomicFileWriter file(path);
    if (!(file.Open() && file.Write(FormatList(marks)) && file.Commit())) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                             QStringLiteral("unsaved work offers not written: ") + file.LogText());
        return false;
    }
    return true;
}

// Returns without waiting; the step runs later on a pool thread, so whatever it captures must live
// until then.
void UnsavedWorkMarker::Queue(std::function<void()> step) {
    PendingSteps().Add(std::move(step));
}

void UnsavedWorkMarker::InOrder(const std::function<void()>& step) {
    PendingSteps().InOrder(step);
}

bool UnsavedWorkMarker::WaitForWrites(int msec) {
    return PendingSteps().Wait(msec);
}

}  // namespace vynoa
