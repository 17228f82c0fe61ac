// vynoa_service_addresses with the test's private HOME: the built-in
// placeholder on a fresh install, the configured endpoint once set, and the
// environment override ignored only when the caller clears it.
#include <QProcess>
#include <QTest>

#include "common/Constants.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

// Each line is "<name> <address> <default|custom>"; the map holds
// "<address> <default|custom>" by name.
QMap<QString, QString> RunTool(const QProcessEnvironment& env) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(VYNOA_SERVICE_ADDRESSES), {});
    QMap<QString, QString> values;
    // A tool that does not start, runs past 60 seconds or exits with an error gives an empty map,
    // so the comparisons in the test fail on an empty value.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        return values;
    }
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        // Only the first space splits: "synthesis_endpoint synthesis.example.org:443 custom" is
        // stored under "synthesis_endpoint" as "synthesis.example.org:443 custom". The empty piece
        // after the last newline has no space and is dropped.
        const qsizetype space = line.indexOf(' ');
        if (space > 0) {
            values.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
        }
    }
    return values;
}

}  // namespace

// One test whose steps build on each other: the endpoint saved in the second step is still set
// when the third adds the environment override.
class TestServiceAddresses : public QObject {
    Q_OBJECT

private slots:
    void placeholderThenConfigured() {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
        QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool inherits this process's environment, so a variable set in the developer's shell
        // would otherwise decide the first two results.
        env.remove(QStringLiteral("VYNOA_SYNTHESIS_ENDPOINT"));
        {
            // The inner scope ends the hub before the tool, a separate process, is started.
            ModelProvider hub;
            hub.Init({{ModelProvider::PROVIDER_LOCAL, false, [] { return new LocalProvider(); }}});
            // An empty endpoint is expected to be reported as the built-in address marked
            // "default".
            hub.SetValue("app_setting", SETTING_SYNTHESIS_ENDPOINT.toUtf8().constData(), QString());
            hub.SlRelease();
        }
        auto values = RunTool(env);
        QCOMPARE(values.value("synthesis_endpoint"), SYNTHESIS_ENDPOINT + QStringLiteral(" default"));
        QVERIFY(values.value("server_base_url").endsWith(QStringLiteral(" default")));
        QVERIFY(values.value("music_api_base_url").endsWith(QStringLiteral(" default")));

        {
            ModelProvider hub;
            hub.Init({{ModelProvider::PROVIDER_LOCAL, false, [] { return new LocalProvider(); }}});
            hub.SetValue("app_setting", SETTING_SYNTHESIS_ENDPOINT.toUtf8().constData(),
                         QStringLiteral("synthesis.example.org:443"));
            hub.SlRelease();
        }
        values = RunTool(env);
        QCOMPARE(values.value("synthesis_endpoint"), QStringLiteral("synthesis.example.org:443 custom"));

        // The saved endpoint differs from this one, so the result shows that the environment wins
        // over the setting.
        env.insert(QStringLiteral("VYNOA_SYNTHESIS_ENDPOINT"), QStringLiteral("127.0.0.1:5999"));
        QCOMPARE(RunTool(env).value("synthesis_endpoint"), QStringLiteral("127.0.0.1:5999 custom"));
    }
};

QTEST_GUILESS_MAIN(TestServiceAddresses)
#include "test_service_addresses.moc"
