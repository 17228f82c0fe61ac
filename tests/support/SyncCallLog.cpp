/*
 * Puts its own fsync, fdatasync, rename and linkat in front of the C library's, each forwarding to
 * the real one. While a log lives, g_recording points to its Recording: the wrappers append a Call
 * there, and the query methods search that list, matching names by path and synced files by device
 * and inode. The same wrappers pass through MaybeHold, which parks a thread for good at the stage
 * a test asked for. With no log alive they only forward.
 */
#include "support/SyncCallLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Call {
    // kNamed: a rename, or a link that gives a file without a name its name
    // (how QSaveFile makes a new file).
    enum Kind { kSync, kNamed } kind;
    std::string path;  // what was synced (as the system names it), or the new name
    std::string from;  // the file's earlier name
    // The file synced or renamed: a file QSaveFile writes has no name while
    // it is written (O_TMPFILE), so files are told apart by these.
    dev_t device = 0;
    ino_t inode = 0;
    bool folder = false;
    bool own_thread = false;
};

// A pending request to stop a thread. An empty `folder` means the hold is at one of the two naming
// stages; a filled one means it is at a folder sync, which counts only after `named` is set.
struct Hold {
    vynoa::test::SyncCallLog::Stage stage = vynoa::test::SyncCallLog::Stage::kNamed;
    std::string path;    // the file whose replace is held
    std::string folder;  // the folder whose sync is held, once `path` was named
    bool named = false;  // `path` took its name
    std::function<void()> reached;
};

// `mutex` guards `calls` and `hold_mutex` guards `hold`. `owner` is set before the record is
// published and not changed afterwards, so it is read without a lock.
struct Recording {
    std::mutex mutex;
    std::vector<Call> calls;
    pthread_t owner{};
    std::mutex hold_mutex;
    std::unique_ptr<Hold> hold;
};

// Null while no log is alive. The release store in the constructor pairs with the acquire loads in
// the wrappers, so a thread that sees the pointer also sees a filled `owner`.
std::atomic<Recording*> g_recording{nullptr};

template <typename Function>
Function Real(const char* name) {
    // RTLD_NEXT searches the objects after this one. An ordinary lookup could find the wrapper
    // itself, which would then call itself without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void Record(Call call) {
    // Loaded again although callers have checked it, since the log may have ended on another
    // thread in between.
    Recording* recording = g_recording.load(std::memory_order_acquire);
    if (!recording) {
        return;
    }
    call.own_thread = pthread_equal(pthread_self(), recording->owner) != 0;
    std::lock_guard<std::mutex> lock(recording->mutex);
    recording->calls.push_back(std::move(call));
}

void RecordSync(int fd) {
    if (!g_recording.load(std::memory_order_acquire)) {
        return;
    }
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating zero, so the string is built from the returned length. If it
    // fails, the path stays empty and the call is still recorded.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    struct stat info {};
    Call call{Call::kSync, length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string(), {}};
    if (::fstat(fd, &info) == 0) {
        call.device = info.st_dev;
        call.inode = info.st_ino;
        call.folder = S_ISDIR(info.st_mode);
    }
    Record(std::move(call));
}

// The device and inode of `path`, as the C library's stat gives them.
bool Identify(const std::string& path, dev_t* device, ino_t* inode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

// The name a test passes, as the system names it once it exists.
std::string Canonical(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist, such as a file not yet created or
    // the old name after a rename; the absolute path stands in then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QFile::encodeName(canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical).toStdString();
}

using vynoa::test::SyncCallLog;

// Stops the calling thread for good when the hold is at `stage` of a replace
// of `name` (a rename or link to it) or, with `fd`, at the sync of its folder.
// The hold is taken by the first thread that reaches it.
void MaybeHold(SyncCallLog::Stage stage, const char* name, int fd) {
    Recording* recording = g_recording.load(std::memory_order_acquire);
    if (!recording) {
        return;
    }
    // The callback is moved out so that it runs after the lock is released. Run under
    // `hold_mutex`, it and the endless sleep would block every other thread that looks for a hold.
    std::function<void()> reached;
    {
        std::lock_guard<std::mutex> lock(recording->hold_mutex);
        Hold* hold = recording->hold.get();
        if (!hold) {
            return;
        }
        if (name) {
            const std::string canonical = Canonical(QFile::decodeName(name));
            if (canonical != hold->path) {
                return;
            }
            // Noted whatever stage is held, because a folder-sync hold must know later that the
            // file already has its name.
            if (stage == SyncCallLog::Stage::kNamed) {
                hold->named = true;
            }
            if (stage != hold->stage || !hold->folder.empty()) {
                return;
            }
        } else {
            struct stat info {};
            struct stat folder {};
            // A sync brings only a descriptor, so the folder is recognised by device and inode. A
            // sync of the same folder before the file was named does not count.
            if (!hold->named || hold->stage != SyncCallLog::Stage::kFolderSynced || ::fstat(fd, &info) != 0 ||
                !S_ISDIR(info.st_mode) || ::stat(hold->folder.c_str(), &folder) != 0 ||
                info.st_dev != folder.st_dev || info.st_ino != folder.st_ino) {
                return;
            }
        }
        reached = std::move(hold->reached);
        // Clearing the hold under the lock lets one thread claim it; later ones find none and
        // carry on.
        recording->hold.reset();
    }
    if (reached) {
        reached();
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    RecordSync(fd);
    const int result = real(fd);
    // Comes after the real call, as the stage stands for a folder already synced. A thread held
    // here never returns to its caller.
    MaybeHold(SyncCallLog::Stage::kFolderSynced, nullptr, fd);
    return result;
}

// Recorded as the same kSync kind as fsync, so the queries treat the two alike.
extern "C" int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    RecordSync(fd);
    const int result = real(fd);
    MaybeHold(SyncCallLog::Stage::kFolderSynced, nullptr, fd);
    return result;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    MaybeHold(SyncCallLog::Stage::kBeforeNamed, to, -1);
    const int result = real(from, to);
    // After a failed rename nothing more runs, so the caller gets errno as the C library left it.
    if (result == 0) {
        MaybeHold(SyncCallLog::Stage::kNamed, to, -1);
    }
    if (result == 0 && g_recording.load(std::memory_order_acquire)) {
        Call call{Call::kNamed, Canonical(QFile::decodeName(to)), Canonical(QFile::decodeName(from))};
        // A rename keeps the inode, so looking up the new name gives the identity under which the
        // file was synced earlier.
        Identify(to, &call.device, &call.inode);
        Record(std::move(call));
    }
    return result;
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (to_folder == AT_FDCWD) {
        MaybeHold(SyncCallLog::Stage::kBeforeNamed, to, -1);
    }
    const int result = real(from_folder, from, to_folder, to, flags);
    if (result == 0 && to_folder == AT_FDCWD) {
        MaybeHold(SyncCallLog::Stage::kNamed, to, -1);
    }
    // Names relative to a folder other than the working one are not
    // followed; Qt passes absolute ones.
    if (result == 0 && to_folder == AT_FDCWD && g_recording.load(std::memory_order_acquire)) {
        // `from` is kept as passed, without Canonical; it serves only the text of Describe.
        Call call{Call::kNamed, Canonical(QFile::decodeName(to)), std::string(from)};
        Identify(to, &call.device, &call.inode);
        Record(std::move(call));
    }
    return result;
}

namespace vynoa::test {

SyncCallLog::SyncCallLog() {
    auto* recording = new Recording;
    // Must precede the store below, since other threads may call the wrappers as soon as the
    // pointer is visible.
    recording->owner = pthread_self();
    g_recording.store(recording, std::memory_order_release);
}

SyncCallLog::~SyncCallLog() {
    // A call still running on another thread may hold the pointer: the
    // record stays allocated (a few lines of a test), and reachable.
    static auto* ended = new std::vector<Recording*>;
    ended->push_back(g_recording.exchange(nullptr));
}

bool SyncCallLog::ReplacedDurably(const QString& path) const {
    Recording* recording = g_recording.load();
    // Record takes this same non-recursive mutex, so nothing called while it is held may sync or
    // rename a file.
    std::lock_guard<std::mutex> lock(recording->mutex);
    const std::vector<Call>& calls = recording->calls;
    const std::string target = Canonical(path);
    dev_t folder_device = 0;
    ino_t folder_inode = 0;
    if (!Identify(QFile::encodeName(QFileInfo(target.c_str()).absolutePath()).toStdString(), &folder_device,
                  &folder_inode)) {
        return false;
    }
    const auto same = [](const Call& call, dev_t device, ino_t inode) {
        return call.device == device && call.inode == inode;
    };
    // Walks back to the last naming of the target and judges that one alone. With the calls sync
    // file (inode 7), name target (inode 7), sync folder, i is 1: call 0 gives synced_before, call
    // 2 gives folder_after, and the result is true. Were the folder synced before the naming, it
    // would be false.
    for (size_t i = calls.size(); i-- > 0;) {
        if (calls[i].kind != Call::kNamed || calls[i].path != target) {
            continue;
        }
        bool synced_before = false;
        for (size_t j = 0; j < i; ++j) {
            synced_before = synced_before || (calls[j].kind == Call::kSync && same(calls[j], calls[i].device, calls[i].inode));
        }
        bool folder_after = false;
        for (size_t j = i + 1; j < calls.size(); ++j) {
            folder_after = folder_after || (calls[j].kind == Call::kSync && calls[j].folder &&
                                            same(calls[j], folder_device, folder_inode));
        }
        return synced_before && folder_after;
    }
    return false;
}

void SyncCallLog::HoldAt(const QString& path, Stage stage, std::function<void()> reached) {
    auto hold = std::make_unique<Hold>();
    hold->stage = stage;
    hold->path = Canonical(path);
    // For the naming stages `folder` stays empty, which is how MaybeHold tells them from a folder
    // sync.
    if (stage == Stage::kFolderSynced) {
        hold->folder = QFile::encodeName(QFileInfo(hold->path.c_str()).absolutePath()).toStdString();
    }
    hold->reached = std::move(reached);
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->hold_mutex);
    // Replaces a hold that no thread has reached yet; there is one at a time.
    recording->hold = std::move(hold);
}

void SyncCallLog::HoldAtFolderSync(const QString& folder, const QString& after, std::function<void()> reached) {
    auto hold = std::make_unique<Hold>();
    hold->stage = Stage::kFolderSynced;
    hold->path = Canonical(after);
    // Unlike in HoldAt, this need not be the folder that contains `after`.
    hold->folder = Canonical(folder);
    hold->reached = std::move(reached);
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->hold_mutex);
    recording->hold = std::move(hold);
}

int SyncCallLog::TimesNamed(const QString& path) const {
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->mutex);
    const std::string target = Canonical(path);
    return static_cast<int>(std::count_if(recording->calls.cbegin(), recording->calls.cend(), [&](const Call& call) {
        return call.kind == Call::kNamed && call.path == target;
    }));
}

int SyncCallLog::SyncsOnOwnThread() const {
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->mutex);
    int count = 0;
    for (const Call& call : recording->calls) {
        count += call.kind == Call::kSync && call.own_thread ? 1 : 0;
    }
    return count;
}

bool SyncCallLog::FolderSyncedOffOwnThread(const QString& folder) const {
    dev_t device = 0;
    ino_t inode = 0;
    // Compared by identity rather than by name, so a folder reached through a symbolic link
    // matches too. A folder that no longer exists gives false.
    if (!Identify(Canonical(folder), &device, &inode)) {
        return false;
    }
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->mutex);
    return std::any_of(recording->calls.cbegin(), recording->calls.cend(), [&](const Call& call) {
        return call.kind == Call::kSync && call.folder && !call.own_thread && call.device == device &&
               call.inode == inode;
    });
}

QString SyncCallLog::Describe() const {
    Recording* recording = g_recording.load();
    std::lock_guard<std::mutex> lock(recording->mutex);
    QStringList lines;
    for (const Call& call : recording->calls) {
        const QString thread = call.own_thread ? QStringLiteral(" (own thread)") : QString();
        // The two-argument arg() fills both places in one pass, so a path that itself contains
        // "%1" is left alone. A line reads, for example, "sync folder /tmp/a (own thread)".
        lines << (call.kind == Call::kNamed
                      ? QStringLiteral("name %1 -> %2").arg(QFile::decodeName(call.from.c_str()),
                                                              QFile::decodeName(call.path.c_str()))
                      : QStringLiteral("sync %1%2").arg(call.folder ? QStringLiteral("folder ") : QString(),
                                                        QFile::decodeName(call.path.c_str()))) +
                     thread;
    }
    return QStringLiteral("calls recorded:\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace vynoa::test
