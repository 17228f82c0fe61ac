// The one writer of the user's files: a file replaced only by a whole new
// one that is on the disk, name and all (synced before its rename, its
// folder synced after), and nothing left behind when it cannot be written.
// (Every writer on a full disk: tests/app/test_write_failures.)
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/AtomicFileWriter.h"
#include "support/SyncCallLog.h"

using namespace vynoa;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class TestAtomicFileWriter : public QObject {
    Q_OBJECT
private slots:
    // A new file and a replaced one: synced, renamed, the folder synced
    // after the rename; nothing else stays in the folder.
    void replacesDurably_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("new file") << false;
        QTest::newRow("replaced file") << true;
    }

    void replacesDurably() {
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("song.mid"));
        if (earlier) {
            QVERIFY(WriteFile(path, "old"));
        }
        test::SyncCallLog log;
        QVERIFY(AtomicFileWriter::WriteWhole(path, QByteArray(5000, 'm')));
        QCOMPARE(ReadFile(path), QByteArray(5000, 'm'));
        QVERIFY2(log.ReplacedDurably(path), qPrintable(log.Describe()));
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("song.mid")});
    }

    // Through a symbolic link the file it names is replaced, in its own
    // folder, which is the one synced.
    void followsASymbolicLink() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/song.mid"));
        QVERIFY(WriteFile(real, "old"));
        const QString link = dir.filePath(QStringLiteral("song.mid"));
        QVERIFY(QFile::link(real, link));
        test::SyncCallLog log;
        QVERIFY(AtomicFileWriter::WriteWhole(link, "new"));
        QCOMPARE(ReadFile(real), QByteArray("new"));
        QVERIFY2(log.ReplacedDurably(real), qPrintable(log.Describe()));
    }

    // What cannot be written leaves the earlier file and no temporary one.
    void failsWithoutATrace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // No temporary name fits beside a name this long.
        QTest::newRow("name too long") << QString(255 - 4, 'a') + QStringLiteral(".mid")
                                       << QStringLiteral("文件名过长");
        QTest::newRow("folder in the way") << QStringLiteral("folder.mid") << QString();
        QTest::newRow("missing folder") << QStringLiteral("missing/song.mid") << QStringLiteral("文件夹不存在");
    }

    void failsWithoutATrace() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        if (name.startsWith(QLatin1String("folder"))) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (!name.contains(QLatin1Char('/'))) {
            QVERIFY(WriteFile(path, "old"));
        }
        const QStringList before = Entries(dir.path());
        QString said;
        QVERIFY(!AtomicFileWriter::WriteWhole(path, "new", &said));
        if (!reason.isEmpty()) {
            QCOMPARE(said, reason);
        }
        QCOMPARE(Entries(dir.path()), before);
        if (QFileInfo(path).isFile()) {
            QCOMPARE(ReadFile(path), QByteArray("old"));
        } else if (QFileInfo(path).isDir()) {
            QVERIFY(QDir(path).isEmpty());
        }
    }

    // A modification time given before the commit is the file's afterwards.
    void keepsAGivenModificationTime() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("marker"));
        const QDateTime when = QDateTime::currentDateTime().addSecs(-300);
        AtomicFileWriter file(path);
        QVERIFY(file.Open() && file.Write("x\n") && file.SetModificationTime(when) && file.Commit());
        QCOMPARE(QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                 when.toMSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "test_atomic_file_writer.moc"
