// The unsaved work's files: the marker and the list of offered works, their
// forms read strictly and only from a regular file, written whole or not at
// all. (What they mean: test_unsaved_work_keeper.)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "models/works/UnsavedWorkMarker.h"
#include "support/FifoGuard.h"

using namespace vynoa;

namespace {

// Puts raw bytes at the path without going through the marker's own writer, so a test can plant
// content that writer would not produce. WriteOnly truncates, so whatever a file held before is
// gone. True only when the count taken equals the size given.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// Holds no fields: each test that touches the disk makes its own QTemporaryDir, so the slots don't
// depend on each other's files or order. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestUnsavedWorkMarker : public QObject {
    Q_OBJECT

private slots:
    // Expected 0 stands for "refused": Parse has no separate error result, so no row uses 0 as a
    // valid id.
    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("work_id");
        QTest::newRow("a database id") << QByteArray("work_id=12\n") << 12;
        // The largest 32-bit int. The "out of range" row below is one more, 2147483648, and must
        // be refused rather than wrap to a negative id.
        QTest::newRow("a temporary id") << QByteArray("work_id=2147483647\n") << 2147483647;
        QTest::newRow("negative") << QByteArray("work_id=-3\n") << -3;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("no line end (cut short)") << QByteArray("work_id=12") << 0;
        QTest::newRow("no number") << QByteArray("work_id=\n") << 0;
        QTest::newRow("a blank") << QByteArray("work_id= 12\n") << 0;
        QTest::newRow("a plus sign") << QByteArray("work_id=+12\n") << 0;
        QTest::newRow("out of range") << QByteArray("work_id=2147483648\n") << 0;
        QTest::newRow("other key") << QByteArray("dump_id=12\n") << 0;
        QTest::newRow("second line") << QByteArray("work_id=12\nwork_id=13\n") << 0;
        QTest::newRow("too long") << QByteArray("work_id=") + QByteArray(80, '1') + '\n' << 0;
        // The longer form has four lines, with the path percent-encoded: %2Fa%20b stands for "/a
        // b". Parse still gives only the id.
        QTest::newRow("with its edits") << QByteArray("work_id=12\nsession=99\ngeneration=3\nfile=%2Fa%20b\n") << 12;
        QTest::newRow("with its edits, no file yet") << QByteArray("work_id=12\nsession=99\ngeneration=3\nfile=\n")
                                                     << 12;
        // The form is either the id line alone or all four lines; stopping after three is refused,
        // while an empty file= value, as in the row above, is accepted.
        QTest::newRow("edits without the file line") << QByteArray("work_id=12\nsession=99\ngeneration=3\n") << 0;
        QTest::newRow("session 0") << QByteArray("work_id=12\nsession=0\ngeneration=3\nfile=\n") << 0;
        QTest::newRow("a signed generation") << QByteArray("work_id=12\nsession=9\ngeneration=-3\nfile=\n") << 0;
        QTest::newRow("lines out of order") << QByteArray("work_id=12\ngeneration=3\nsession=9\nfile=\n") << 0;
        // 2^64, one more than an unsigned 64-bit session can hold.
        QTest::newRow("a session past 64 bits")
            << QByteArray("work_id=12\nsession=18446744073709551616\ngeneration=3\nfile=\n") << 0;
    }

    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, work_id);
        QCOMPARE(UnsavedWorkMarker::Parse(bytes), work_id);
    }

    // Written and read back whole, whatever the path holds (a line end, a
    // percent sign, letters beyond ASCII).
    void markRoundTrip() {
        UnsavedWorkMarker::Mark mark;
        mark.work_id = -77;
        // The session has its top bit set, so it is past the signed 64-bit range: a reader that
        // went through a signed number would lose it.
        mark.edits = {0xfedcba9876543210ULL, 12345};
        // The form is split at line ends, so the one inside this path must be encoded; left raw,
        // it would end the file line early. The percent sign needs the same care, or it would be
        // taken for the start of an escape.
        mark.file = QStringLiteral("/tmp/歌 100%\nsong.vynp3");
        UnsavedWorkMarker::Mark read;
        QVERIFY(UnsavedWorkMarker::ParseMark(UnsavedWorkMarker::Format(mark), &read));
        QCOMPARE(read.work_id, mark.work_id);
        QCOMPARE(read.edits, mark.edits);
        QCOMPARE(read.file, mark.file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, mark));
        QVERIFY(UnsavedWorkMarker::ReadMark(path, &read));
        QCOMPARE(read.file, mark.file);
        QCOMPARE(UnsavedWorkMarker::Read(path), -77);
    }

    void writeReadAndRemove() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, 41));
        QCOMPARE(UnsavedWorkMarker::Read(path), 41);
        QVERIFY(UnsavedWorkMarker::Write(path, 42));
        QCOMPARE(UnsavedWorkMarker::Read(path), 42);
        // Only the marker is in the folder: no temporary file stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("unsaved_work.marker")});
        // Id 0 means no marker, so writing it removes the file instead of storing work_id=0.
        // Reading the absent file gives 0 again, which keeps the two in step.
        QVERIFY(UnsavedWorkMarker::Write(path, 0));
        QVERIFY(!QFileInfo::exists(path));
        UnsavedWorkMarker::Remove(path);  // gone already: nothing to say
        QCOMPARE(UnsavedWorkMarker::Read(path), 0);
    }

    // Only a regular file of the form's size is read; a FIFO there does not
    // hold the caller.
    void readsOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("too large") << QStringLiteral("large");
    }

    void readsOnlyARegularFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("device")) {
            // The path is a symbolic link to /dev/zero, which never reaches an end: a reader that
            // waited for one would not return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // The first line is a valid marker and 1 MiB of line ends follows, 1048587 bytes in
            // all, so the id must not be taken from the beginning of an oversized file.
            QVERIFY(WriteAll(path, QByteArray("work_id=12\n") + QByteArray(1 << 20, '\n')));
        }
        // Starts at a value that is neither 0 nor an id used here, so the 0 compared below must
        // come from the call.
        int read = -1;
        QVERIFY(test::ReturnsWithoutAWriter(path, [&] { read = UnsavedWorkMarker::Read(path); }));
        QCOMPARE(read, 0);
        QList<UnsavedWorkMarker::Mark> list;
        QVERIFY(test::ReturnsWithoutAWriter(path, [&] { read = UnsavedWorkMarker::ReadList(path, &list) ? 1 : 0; }));
        QCOMPARE(read, 0);
    }

    // A marker that cannot be written leaves the one there was.
    void unwritableKeepsTheOldMarker() {
        if (::geteuid() == 0) {
            QSKIP("a folder's permissions do not stop root");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, 7));
        // Without write permission on the folder no file can be created in it or renamed into it,
        // while read and execute still let the old marker be found and read.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Must come before the write: it expects the warning, and the test fails if none arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker not written"));
        const bool written = UnsavedWorkMarker::Write(path, 8);
        // Rights are given back before the result is checked, because a failed QVERIFY returns at
        // once and QTemporaryDir could then not delete the marker.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(UnsavedWorkMarker::Read(path), 7);
    }

    // The list of offered works: empty, one or more marks in their order,
    // each block of the marker's form, blocks parted by one empty line.
    void parseList_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("works");  // empty with `ok` false: refused
        QTest::addColumn<bool>("ok");
        // One block in the four-line form and one in the short form, so the rows also cover a list
        // that mixes them. Each ends with its own line end; adding "\n" between them makes the one
        // empty line that parts blocks.
        const QByteArray a("work_id=5\nsession=99\ngeneration=3\nfile=%2Fa\n");
        const QByteArray b("work_id=-7\n");
        QTest::newRow("empty") << QByteArray() << QList<int>{} << true;
        QTest::newRow("one") << a << QList<int>{5} << true;
        QTest::newRow("two, in their order") << a + "\n" + b << QList<int>{5, -7} << true;
        QTest::newRow("no line end (cut short)") << a + "\n" + b.chopped(1) << QList<int>{} << false;
        QTest::newRow("two empty lines") << a + "\n\n" + b << QList<int>{} << false;
        QTest::newRow("an empty line first") << "\n" + a << QList<int>{} << false;
        QTest::newRow("a lone line end") << QByteArray("\n") << QList<int>{} << false;
        QTest::newRow("no empty line between") << a + b << QList<int>{} << false;
        QTest::newRow("a damaged block") << a + "\nwork_id=x\n" << QList<int>{} << false;
        QByteArray full;
        QByteArray over;
        // Runs one past the limit: blocks up to kMaxListed go to full, the last to over. That last
        // block starts with its separating line end, so full + over is well formed and only the
        // count can refuse it.
        for (int i = 1; i <= UnsavedWorkMarker::kMaxListed + 1; ++i) {
            (i <= UnsavedWorkMarker::kMaxListed ? full : over) += (i > 1 ? "\n" : "") + QByteArray("work_id=") +
                                                                    QByteArray::number(i) + "\n";
        }
        QList<int> all;
        for (int i = 1; i <= UnsavedWorkMarker::kMaxListed; ++i) {
            all << i;
        }
        QTest::newRow("the most it holds") << full << all << true;
        QTest::newRow("one more") << full + over << QList<int>{} << false;
    }

    void parseList() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, works);
        QFETCH(bool, ok);
        // Starts with one default mark, so both outcomes show: a refusal must leave it there, and
        // a success must replace it, even with an empty list, not append to it.
        QList<UnsavedWorkMarker::Mark> marks{UnsavedWorkMarker::Mark{}};
        QCOMPARE(UnsavedWorkMarker::ParseList(bytes, &marks), ok);
        if (!ok) {
            QCOMPARE(marks.size(), 1);  // untouched
            return;
        }
        QList<int> read;
        for (const auto& mark : marks) {
            read << mark.work_id;
        }
        QCOMPARE(read, works);
        // Formatting gives back the same bytes, so an accepted row has to be written exactly as
        // FormatList would write it.
        QCOMPARE(UnsavedWorkMarker::FormatList(marks), bytes);
    }

    // Written whole and read back; a missing list is told apart from a
    // damaged one.
    void listRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.offers"));
        QList<UnsavedWorkMarker::Mark> read;
        bool missing = false;
        // ReadList returns false both for a missing file and for a damaged one; only the third
        // argument separates them.
        QVERIFY(!UnsavedWorkMarker::ReadList(path, &read, &missing));
        QVERIFY(missing);
        UnsavedWorkMarker::Mark first;
        first.work_id = 12;
        first.edits = {77, 4};
        first.file = QStringLiteral("/tmp/歌 100%\nsong.vynp3");
        UnsavedWorkMarker::Mark second;
        // Only the id is set, so a mark without edits or a path has to survive next to a full one.
        second.work_id = 13;
        QVERIFY(UnsavedWorkMarker::WriteList(path, {first, second}));
        QVERIFY(UnsavedWorkMarker::ReadList(path, &read, &missing));
        QVERIFY(!missing);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).file, first.file);
        QCOMPARE(read.at(0).edits, first.edits);
        QCOMPARE(read.at(1).work_id, 13);
        // An empty list is still a file that reads successfully, unlike a marker written with id
        // 0, which removes its file. The two marks read before must be gone from the result.
        QVERIFY(UnsavedWorkMarker::WriteList(path, {}));
        QVERIFY(UnsavedWorkMarker::ReadList(path, &read, &missing));
        QVERIFY(read.isEmpty());
        QVERIFY(WriteAll(path, "work_id=x\n"));
        QVERIFY(!UnsavedWorkMarker::ReadList(path, &read, &missing));
        QVERIFY(!missing);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestUnsavedWorkMarker)
#include "test_unsaved_work_marker.moc"
