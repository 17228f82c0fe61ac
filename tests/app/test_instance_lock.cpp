// The single-instance lock: held by this process until it ends, refused
// while another holder has the file locked, free again the moment that
// holder's descriptor goes (as when its process ends, however), and a
// clear failure for a file that cannot be opened.
#include <QtTest>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/InstanceLock.h"

using namespace vynoa;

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

        // A second file: the first is let go.
        const QString second = dir.filePath(QStringLiteral("second.lock"));
        QCOMPARE(InstanceLock::TryAcquire(second), InstanceLock::Result::kAcquired);
        OtherHolder first_again(path);
        QVERIFY(first_again.Lock());
        OtherHolder second_other(second);
        QVERIFY(!second_other.Lock());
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

    void unopenableFileIsAnError() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("missing/folder/vynoa.lock"));
        QString error;
        QCOMPARE(InstanceLock::TryAcquire(path, &error), InstanceLock::Result::kUnavailable);
        QVERIFY2(error.startsWith(QStringLiteral("open: ")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
