#pragma once
// Paths that are not project files, as a user may hand the program one (a
// double click on the wrong file, a path typed in a shell): each kind is made
// by the test itself in a folder of its own.
//
//     QString error;
//     const QString path = test::MakeDamagedProject(QStringLiteral("FIFO"), dir.path(), &error);
//     QVERIFY2(!path.isEmpty(), qPrintable(error));
//
// The kinds: "empty" (0 bytes), "random bytes" (64 KiB), "renamed MP3" (a
// tone encoded as MP3 under a project file's name), "text" (a UTF-8 text),
// "folder" (a folder named like a project file), "FIFO" (a named pipe nobody
// writes to), "device" (/dev/zero, never made) and "5 GB file" (a sparse file
// past every size limit, which takes no room on disk).

#include <QString>
#include <QStringList>
#include <QTest>

namespace vynoa::test {

QStringList DamagedProjectKinds();

// A test's data: the column "kind", one row per kind, named after it.
inline void AddDamagedProjectRows(const QStringList& kinds = DamagedProjectKinds()) {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : kinds) {
        QTest::newRow(qPrintable(kind)) << kind;
    }
}

// Makes a path of `kind` in `folder`, named "<kind>.vynp3" (the spaces made
// underscores); the path, or an empty text with the reason in `error`.
QString MakeDamagedProject(const QString& kind, const QString& folder, QString* error = nullptr);

}  // namespace vynoa::test
