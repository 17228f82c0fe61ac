// The process's message handler: rendering lines reach the tools hub whole,
// by their exact tag, from any thread; a fatal message passes through it
// before the process ends.
#include <QtTest>

#include <QLoggingCategory>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "models/diagnostics/AppMessageHandler.h"
#include "models/log/AppLogLine.h"
#include "models/module/ToolsModuleService.h"
#include "support/ChildProcess.h"

using namespace vynoa;

Q_LOGGING_CATEGORY(lcRenderingTest, "vynoa.test.rendering")

namespace {

// Installs the application's handler for the life of the object.
class HandlerInstalled {
public:
    HandlerInstalled() : previous_(qInstallMessageHandler(&AppMessageHandler)) {}
    ~HandlerInstalled() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// Turns the default category off for every level, as start-up does.
class DefaultCategoryOff {
public:
    DefaultCategoryOff() { SetAll(false); }
    ~DefaultCategoryOff() { SetAll(true); }

private:
    static void SetAll(bool on) {
        for (QtMsgType type : {QtDebugMsg, QtWarningMsg, QtCriticalMsg, QtInfoMsg}) {
            QLoggingCategory::defaultCategory()->setEnabled(type, on);
        }
    }
};

const char kFatalMarker[] = "fatal-marker-7c1d";

// Child mode: the handler as start-up installs it, then a fatal rendering
// line. The forwarded line is printed so the parent can see it arrived.
int RunFatalChild(bool default_category_on) {
    if (!default_category_on) {
        for (QtMsgType type : {QtDebugMsg, QtWarningMsg, QtCriticalMsg, QtInfoMsg}) {
            QLoggingCategory::defaultCategory()->setEnabled(type, false);
        }
    }
    qInstallMessageHandler(&AppMessageHandler);
    QObject::connect(
        ToolsModuleService::GetInstance(), &ToolsModuleService::SnSendRenderingLog, ToolsModuleService::GetInstance(),
        [](const QString& line) {
            std::fprintf(stdout, "forwarded %s\n", line.toUtf8().constData());
            std::fflush(stdout);
        },
        Qt::DirectConnection);
    qFatal("[LOG_CAT_RENDERING][vynoa::Test:1][ThreadId1]%s", kFatalMarker);
    return 0;
}

}  // namespace

namespace vynoa::log_test {

// Writes log lines the way the program's own code does.
class LineWriter {
public:
    QString FromMember() const { return APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("member")); }
    QString FromLambda() const {
        const auto inner = [] { return APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("lambda")); };
        return inner();
    }
    static const QString& FromStatic() {
        static const QString line = APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("static"));
        return line;
    }
};

}  // namespace vynoa::log_test

class TestAppMessageHandler : public QObject {
    Q_OBJECT
private slots:
    void forwardsRenderingLinesWhole_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("application line with the tag") << AppLogLine("LOG_CAT_RENDERING", "vynoa::X::Y", 12, "5.1 pass")
                                                    << true;
        QTest::newRow("tag inside the text") << QStringLiteral("[LOG_CAT_WORK][a:1][ThreadId2]see LOG_CAT_RENDERING")
                                             << true;
        QTest::newRow("tag in lower case") << QStringLiteral("[log_cat_rendering][a:1][ThreadId2]x") << false;
        QTest::newRow("part of the tag") << QStringLiteral("[LOG_CAT_RENDER][a:1][ThreadId2]x") << false;
        QTest::newRow("other category") << AppLogLine("LOG_CAT_NETWORK", "vynoa::X::Y", 3, "GET") << false;
    }

    // A line names the function it is written in, with its namespaces and
    // class, whatever the compiler's signature around it looks like.
    void linesNameTheirFunction_data() {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qualified");
        QTest::newRow("member") << "void vynoa::UserWorkCenter::OpenWork(int, const QString&)" << "OpenWork"
                                << "vynoa::UserWorkCenter::OpenWork";
        QTest::newRow("constructor") << "vynoa::TopToolBar::TopToolBar(QWidget*)" << "TopToolBar"
                                     << "vynoa::TopToolBar::TopToolBar";
        QTest::newRow("destructor") << "virtual vynoa::SentryCenter::~SentryCenter()" << "~SentryCenter"
                                    << "vynoa::SentryCenter::~SentryCenter";
        QTest::newRow("reference result, clang") << "static const std::string &vynoa::A::Ref()" << "Ref"
                                                 << "vynoa::A::Ref";
        QTest::newRow("template result") << "std::map<int, int> vynoa::A::Map(int)" << "Map" << "vynoa::A::Map";
        QTest::newRow("operator") << "bool vynoa::A::operator<(const vynoa::A&) const" << "operator<"
                                  << "vynoa::A::operator<";
        QTest::newRow("anonymous namespace, gcc") << "void vynoa::{anonymous}::Helper(int)" << "Helper"
                                                  << "vynoa::{anonymous}::Helper";
        QTest::newRow("lambda, gcc") << "vynoa::A::Start()::<lambda(int)>" << "operator()" << "vynoa::A::Start";
        QTest::newRow("lambda, clang")
            << "auto vynoa::A::Start(int)::(anonymous class)::operator()(int) const" << "operator()"
            << "vynoa::A::Start";
        QTest::newRow("call operator") << "void vynoa::A::operator()(int)" << "operator()" << "vynoa::A::operator()";
        QTest::newRow("no signature") << "" << "Run" << "Run";
    }

    void linesNameTheirFunction() {
        QFETCH(QString, signature);
        QFETCH(QString, name);
        QFETCH(QString, qualified);
        const QByteArray signature_bytes = signature.toLatin1();
        const QByteArray name_bytes = name.toLatin1();
        const std::string_view found =
            QualifiedFunctionName(std::string_view(signature_bytes.constData(), signature_bytes.size()),
                                  std::string_view(name_bytes.constData(), name_bytes.size()));
        QCOMPARE(QString::fromLatin1(found.data(), static_cast<qsizetype>(found.size())), qualified);
    }

    // The line as this compiler writes it, from a member, a lambda in a
    // member and a static member.
    void linesOfThisCompiler() {
        using log_test::LineWriter;
        const LineWriter writer;
        const QRegularExpression member(QStringLiteral(
            "^\\[LOG_CAT_WORK\\]\\[vynoa::log_test::LineWriter::FromMember:\\d+\\]\\[ThreadId\\d+\\]member$"));
        QVERIFY2(member.match(writer.FromMember()).hasMatch(), qPrintable(writer.FromMember()));
        QVERIFY2(writer.FromLambda().startsWith(
                     QStringLiteral("[LOG_CAT_WORK][vynoa::log_test::LineWriter::FromLambda:")),
                 qPrintable(writer.FromLambda()));
        QVERIFY2(LineWriter::FromStatic().startsWith(
                     QStringLiteral("[LOG_CAT_WORK][vynoa::log_test::LineWriter::FromStatic:")),
                 qPrintable(LineWriter::FromStatic()));
    }

    void forwardsRenderingLinesWhole() {
        QFETCH(QString, line);
        QFETCH(bool, forwarded);
        QSignalSpy spy(ToolsModuleService::GetInstance(), &ToolsModuleService::SnSendRenderingLog);
        {
            HandlerInstalled handler;
            qCWarning(lcRenderingTest).noquote() << line;
        }
        QCOMPARE(spy.count(), forwarded ? 1 : 0);
        if (forwarded) {
            QCOMPARE(spy.at(0).at(0).toString(), line);
        }
    }

    // With the default category off, as in every run of the program, the
    // program's own lines are dropped before the handler; lines of named
    // categories still pass.
    void defaultCategoryOffLeavesNamedCategories() {
        QSignalSpy spy(ToolsModuleService::GetInstance(), &ToolsModuleService::SnSendRenderingLog);
        const QString own = AppLogLine("LOG_CAT_RENDERING", "vynoa::A::B", 1, "own");
        const QString named = AppLogLine("LOG_CAT_RENDERING", "vynoa::A::B", 2, "named");
        {
            DefaultCategoryOff off;
            HandlerInstalled handler;
            qDebug().noquote() << own;
            qCCritical(lcRenderingTest).noquote() << named;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), named);
    }

    // A line logged on another thread is emitted there; a listener on the UI
    // thread receives it queued.
    void forwardsFromOtherThreads() {
        QStringList received;
        QObject receiver;
        connect(ToolsModuleService::GetInstance(), &ToolsModuleService::SnSendRenderingLog, &receiver,
                [&received, &receiver](const QString& line) {
                    QCOMPARE(QThread::currentThread(), receiver.thread());
                    received << line;
                });
        const QString line = AppLogLine("LOG_CAT_RENDERING", "vynoa::Scheduler::Run", 9, "6.0 seek");
        {
            HandlerInstalled handler;
            std::unique_ptr<QThread> worker(QThread::create([&line] { qCInfo(lcRenderingTest).noquote() << line; }));
            worker->start();
            QVERIFY(worker->wait(60000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{line}, 30000);
    }

    // A fatal message reaches the handler with every level of the default
    // category off, and is forwarded before Qt ends the process. The
    // handler's own copy goes out at info level: dropped while info is off,
    // written (quoted, as the logger's stream writes strings) while it is on.
    void fatalMessageInChildProcess_data() {
        QTest::addColumn<bool>("default_category_on");
        QTest::newRow("default category off") << false;
        QTest::newRow("default category on") << true;
    }

    void fatalMessageInChildProcess() {
        QFETCH(bool, default_category_on);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const test::ChildResult run =
            test::RunChild(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--fatal-child"), default_category_on ? "on" : "off"},
                           test::IsolatedEnvironment(dir.path()));
        QVERIFY2(run.finished, run.Describe().constData());
        QVERIFY2(run.status == QProcess::CrashExit, run.Describe().constData());
        const QString line = QStringLiteral("[LOG_CAT_RENDERING][vynoa::Test:1][ThreadId1]") + kFatalMarker;
        QCOMPARE(run.Lines("forwarded "), QStringList{line});
        const QByteArray copy = '"' + line.toUtf8() + '"';
        QVERIFY2(run.err.contains(copy) == default_category_on, run.Describe().constData());
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fatal-child") == 0) {
        QCoreApplication app(argc, argv);
        return RunFatalChild(std::strcmp(argv[2], "on") == 0);
    }
    QCoreApplication app(argc, argv);
    TestAppMessageHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_message_handler.moc"
