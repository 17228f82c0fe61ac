// Application settings file: loading the recent projects.
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "models/settings/AppConfigFile.h"

using namespace vynoa;

namespace {

// Builds the serialized bytes of an AppConfig holding two recent projects. The second entry has no
// last_modify_time and a duration that is not a number, so loading must cope with both.
QByteArray TwoProjects() {
    proto::AppConfig config;
    config.set_default_quantize_value(480);  // ignored fields are accepted
    config.set_default_tempo_value(120.f);
    auto* first = config.add_recent_project_list();
    first->set_file_path("/works/a.vynp3");
    first->set_last_modify_time("2023-05-01T10:00:00");
    first->set_duration("93");
    auto* second = config.add_recent_project_list();
    second->set_file_path("/works/b.vynp3");
    second->set_duration("n/a");
    const std::string bytes = config.SerializeAsString();
    // The length is passed explicitly because protobuf output may contain zero bytes; QByteArray
    // copies the data, so it outlives the local string.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The file is closed, and its buffer flushed, when the QFile goes out of scope, so a Load after
// this call sees all the bytes.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestAppConfigFile : public QObject {
    Q_OBJECT
private slots:
    void missingFileGivesEmptyList() {
        QTemporaryDir dir;
        AppConfigFile holder;
        QCOMPARE(holder.Load(dir.path()).size(), 0);
        // The holder is built without a folder, so the path it reports comes from the Load call
        // above.
        QCOMPARE(holder.GetFilePath(), dir.filePath(QStringLiteral("kestrine_vynoa3.config")));
        QVERIFY(!QFile::exists(holder.GetFilePath()));  // nothing is created
    }

    void recentProjectsInStoredOrder() {
        QTemporaryDir dir;
        WriteFile(AppConfigFile::GetConfigFilePath(dir.path()), TwoProjects());
        AppConfigFile holder;
        const auto& list = holder.Load(dir.path());
        QCOMPARE(list.size(), 2);
        QCOMPARE(QString::fromStdString(list.Get(0).file_path()), QStringLiteral("/works/a.vynp3"));
        QCOMPARE(QString::fromStdString(list.Get(0).duration()), QStringLiteral("93"));
        QCOMPARE(QString::fromStdString(list.Get(1).file_path()), QStringLiteral("/works/b.vynp3"));
    }

    void emptyFileParsesAsEmptyMessage() {
        QTemporaryDir dir;
        // Zero bytes are a valid protobuf message with every field at its default.
        WriteFile(AppConfigFile::GetConfigFilePath(dir.path()), QByteArray());
        AppConfigFile holder;
        QCOMPARE(holder.Load(dir.path()).size(), 0);
    }

    void damagedFileKeepsEntriesBeforeTheError() {
        QTemporaryDir dir;
        // Each 0xff byte has its continuation bit set, so the tag started here is still incomplete
        // when the input ends. Parsing fails only after both entries were read.
        WriteFile(AppConfigFile::GetConfigFilePath(dir.path()), TwoProjects() + QByteArray("\xff\xff\xff\xff", 4));
        AppConfigFile holder;
        // Must be registered before Load; the test also fails if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "Failed to parse config file.");
        QCOMPARE(holder.Load(dir.path()).size(), 2);
    }

    void unreadableFileIsReported() {
        QTemporaryDir dir;
        const QString path = AppConfigFile::GetConfigFilePath(dir.path());
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        AppConfigFile holder;
        // The path is escaped since it may hold regex characters such as dots; only the tail is a
        // pattern, anchored at the end.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(
                                               QStringLiteral("application settings file \"%1\" not read: ").arg(path)) +
                                           QStringLiteral("it is a folder$")));
        QCOMPARE(holder.Load(dir.path()).size(), 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppConfigFile)
#include "test_app_config_file.moc"
