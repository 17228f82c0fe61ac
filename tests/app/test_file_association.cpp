// The desktop association files, written into a data folder of the test's
// own: what they say, Exec lines that survive awkward executable paths, and
// a failed write reported as such.
#include <QtTest>

#include <QDomDocument>
#include <QFile>

#include "app/DesktopEntryReader.h"
#include "app/FileAssociationWriter.h"

using namespace vynoa;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestFileAssociation : public QObject {
    Q_OBJECT
private slots:
    void writesEntryTypeAndIcon() {
        QTemporaryDir home;
        const QString exe = QStringLiteral("/opt/vynoa/bin/vynoa");
        QVERIFY(FileAssociationWriter::Write(home.path(), exe));

        const QString entry = home.filePath(QStringLiteral("applications/vynoa3.desktop"));
        QCOMPARE(FileAssociationWriter::DesktopEntryPath(home.path()), entry);
        QCOMPARE(test::DesktopEntryValue(entry, "Type"), QStringLiteral("Application"));
        QCOMPARE(test::DesktopEntryValue(entry, "Name"), QStringLiteral("Vynoa 3"));
        QCOMPARE(test::DesktopEntryValue(entry, "MimeType"), QStringLiteral("application/x-vynoa3-works;"));
        QCOMPARE(test::DesktopEntryValue(entry, "Icon"), QStringLiteral("vynoa3"));
        QCOMPARE(test::ExecArguments(test::DesktopEntryValue(entry, "Exec")), (QStringList{exe, "%f"}));

        // The type: its comment and glob, parsed as XML.
        QDomDocument mime;
        QVERIFY(mime.setContent(ReadAll(home.filePath(QStringLiteral("mime/packages/vynoa3-works.xml")))));
        const QDomElement type = mime.documentElement().firstChildElement(QStringLiteral("mime-type"));
        QCOMPARE(mime.documentElement().attribute(QStringLiteral("xmlns")),
                 QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
        QCOMPARE(type.attribute(QStringLiteral("type")), QStringLiteral("application/x-vynoa3-works"));
        QCOMPARE(type.firstChildElement(QStringLiteral("comment")).text(), QStringLiteral("Vynoa 3 Works File"));
        QCOMPARE(type.firstChildElement(QStringLiteral("glob")).attribute(QStringLiteral("pattern")),
                 QStringLiteral("*.vynp3"));

        // The logo, byte for byte.
        QFile logo(QStringLiteral(":/img/home/vynoa_logo"));
        QVERIFY(logo.open(QIODevice::ReadOnly));
        QCOMPARE(ReadAll(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/vynoa3.svg"))), logo.readAll());

        // Nothing claims the default application for the type.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("applications/mimeapps.list"))));
    }

    // Launchers give back exactly the executable's path, whatever it holds.
    void execSurvivesAwkwardPaths_data() {
        QTest::addColumn<QString>("exe");
        QTest::newRow("blanks") << "/home/me/My Programs/vynoa 3/vynoa";
        QTest::newRow("double and single quotes") << "/home/me/say \"hi\"/it's/vynoa";
        QTest::newRow("percent signs") << "/home/me/100% %f %%u/vynoa";
        QTest::newRow("shell characters") << "/home/me/a$HOME`id`\\b;c|d&e*f?/vynoa";
        QTest::newRow("tab and line break") << "/home/me/a\tb\nc/vynoa";
        QTest::newRow("Chinese") << "/home/用户/程序 3/vynoa";
    }

    void execSurvivesAwkwardPaths() {
        QFETCH(QString, exe);
        QTemporaryDir home;
        QVERIFY(FileAssociationWriter::Write(home.path(), exe));
        const QString entry = FileAssociationWriter::DesktopEntryPath(home.path());
        const QString exec = test::DesktopEntryValue(entry, "Exec");
        QCOMPARE(test::ExecArguments(exec), (QStringList{exe, "%f"}));
        // One line: a line break in the path is escaped.
        QVERIFY(!exec.contains(QLatin1Char('\n')));
    }

    // A folder that cannot be made fails the write (start-up then tries
    // again next time); the files that can be written are.
    void failedWriteIsReported() {
        QTemporaryDir home;
        QVERIFY(FileAssociationWriter::Write(home.path(), QStringLiteral("/old/vynoa")));
        QFile blocker(home.filePath(QStringLiteral("mime")));
        QVERIFY(QDir(home.filePath(QStringLiteral("mime"))).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder belongs
        blocker.close();

        QVERIFY(!FileAssociationWriter::Write(home.path(), QStringLiteral("/new/vynoa")));
        QCOMPARE(test::ExecArguments(test::DesktopEntryValue(FileAssociationWriter::DesktopEntryPath(home.path()),
                                                             "Exec")),
                 (QStringList{"/new/vynoa", "%f"}));
    }
};

QTEST_GUILESS_MAIN(TestFileAssociation)
#include "test_file_association.moc"
