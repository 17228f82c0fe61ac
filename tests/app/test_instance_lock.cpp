// The program's locks: held by this process until it ends (several files at
// once), refused while another holder has the file locked, free again the
// moment that holder's descriptor goes (as when its process ends, however),
// and a clear failure, at once, for a file that cannot be opened, a path that
// is not a file, and a file system that cannot lock.
#include <QtTest>

#include <QTemporaryDir>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "app/InstanceLock.h"
#include "support/FifoGuard.h"
#include "support/NoPermissionOverride.h"

using namespace vynoa;

namespace {

// While not 0, every flock of the process fails with this error, as on a
// network file system without its lock service (ENOLCK).
std::atomic<int> g_flock_error{0};

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
    if (const int error = g_flock_error.load()) {
        errno = error;
        return -1;
    }
    using Real = int (*)(int, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace {

// Another holder: its own open file description of `path`, locked.
class OtherHolder {
public:
    explicit OtherHolder(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~OtherHolder() { Release(); }
    bool Lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void Release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

}  // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT
private slots:
    // One sequence: the lock is process-wide state.
    void heldThenTakenThenKept() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vynoa.lock"));

        // Refused while another holder has it; nothing is held afterwards.
        {
            OtherHolder other(path);
            QVERIFY(other.Lock());
            QString error;
            QCOMPARE(InstanceLock::TryAcquire(path, &error), InstanceLock::Result::kHeld);
            QVERIFY(error.isEmpty());
            QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kHeld);
        }

        // The holder gone (its file left behind), the lock is free at once.
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kAcquired);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray::number(qint64(::getpid())));

        // Held now: nobody else gets it; asking again in this process answers yes.
        {
            OtherHolder other(path);
            QVERIFY(!other.Lock());
        }
        QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kAcquired);

        // A second file (the data folder's beside the session's): both held.
        const QString second = dir.filePath(QStringLiteral("second.lock"));
        QCOMPARE(InstanceLock::TryAcquire(second), InstanceLock::Result::kAcquired);
        OtherHolder first_again(path);
        QVERIFY(!first_again.Lock());
        OtherHolder second_other(second);
        QVERIFY(!second_other.Lock());
        QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kAcquired);
        QCOMPARE(InstanceLock::TryAcquire(second), InstanceLock::Result::kAcquired);
        QCOMPARE(InstanceLock::HolderPid(second), qint64(::getpid()));
    }

    // The file ends up holding exactly this process's id, whatever an
    // earlier holder left in it.
    void fileHoldsOnlyThisProcessId_data() {
        QTest::addColumn<QByteArray>("left_behind");
        const QByteArray own = QByteArray::number(qint64(::getpid())) + '\n';
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("shorter") << QByteArray("7\n");
        QTest::newRow("same length") << QByteArray(own.size() - 1, '9') + '\n';
        QTest::newRow("longer") << QByteArray("4194304\nsomething an older version wrote after the id\n");
    }
    void fileHoldsOnlyThisProcessId() {
        QFETCH(QByteArray, left_behind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vynoa.lock"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(left_behind), qint64(left_behind.size()));
        }
        QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kAcquired);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::number(qint64(::getpid())) + '\n');
    }

    // What cannot carry a lock is said at once, and nothing is held or made:
    // a file that cannot be opened, a path that is not a file (a FIFO is
    // never waited on, a link never followed), a file system that cannot
    // lock.
    void unusableLockIsAnError_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing folder") << "missing folder" << "it cannot be opened: No such file or directory";
        QTest::newRow("unreadable file") << "unreadable" << "it cannot be opened: Permission denied";
        QTest::newRow("FIFO") << "fifo" << "it is a FIFO";
        QTest::newRow("folder") << "folder" << "it is a folder";
        QTest::newRow("link to a file") << "link" << "it is a symbolic link";
        QTest::newRow("link to nothing") << "dangling link" << "it is a symbolic link";
        QTest::newRow("no locks on the file system") << "no locks" << "it cannot be locked: No locks available";
        QTest::newRow("locks not supported") << "not supported" << "it cannot be locked: Operation not supported";
    }

    void unusableLockIsAnError() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("vynoa.lock"));
        const QByteArray native = QFile::encodeName(path);
        const QString target = dir.filePath(QStringLiteral("target"));
        if (kind == QLatin1String("missing folder")) {
            path = dir.filePath(QStringLiteral("missing/folder/vynoa.lock"));
        } else if (kind == QLatin1String("unreadable")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile(target).open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(target, path));
        } else {
            g_flock_error = kind == QLatin1String("no locks") ? ENOLCK : EOPNOTSUPP;
        }
        const QFileInfo before(path);
        const qint64 size_before = before.exists() && before.isFile() ? before.size() : -1;

        QString said;
        InstanceLock::Result result = InstanceLock::Result::kAcquired;
        // On a thread that meets the permission bits as any user does.
        QVERIFY(test::ReturnsWithoutAWriter(path, [&] {
            if (test::DropPermissionOverride()) {
                result = InstanceLock::TryAcquire(path, &said);
            }
        }));
        g_flock_error = 0;
        QCOMPARE(result, InstanceLock::Result::kUnavailable);
        QCOMPARE(said, error);
        QCOMPARE(InstanceLock::HolderPid(path), qint64(0));
        if (kind == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(target));
        }
        if (size_before >= 0 && !QFileInfo(path).isSymLink()) {
            QCOMPARE(QFileInfo(path).size(), size_before);  // nothing written
        }
        if (kind == QLatin1String("no locks") || kind == QLatin1String("not supported")) {
            // Not held: the lock is there for the next try.
            QCOMPARE(InstanceLock::TryAcquire(path), InstanceLock::Result::kAcquired);
        }
    }

    // The holder's id as the holder wrote it; nothing where none can be read.
    void holderPid_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("an id") << QByteArray("4242\n") << qint64(4242);
        QTest::newRow("without its line end") << QByteArray("17") << qint64(17);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("not a number") << QByteArray("holder\n") << qint64(0);
        QTest::newRow("zero") << QByteArray("0\n") << qint64(0);
        QTest::newRow("too long for a lock file") << QByteArray(100, '1') << qint64(0);
    }

    void holderPid() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, pid);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vynoa.lock"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        QCOMPARE(InstanceLock::HolderPid(path), pid);
        QCOMPARE(InstanceLock::HolderPid(dir.filePath(QStringLiteral("missing.lock"))), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
