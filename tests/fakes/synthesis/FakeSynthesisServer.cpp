/*
 * Runs the fake server as a child process and wraps its control service in blocking calls for
 * tests. Start launches the program, learns the bound port from its first output line and only
 * then creates the control stub; Stop drops the stub before ending the process. Without a stub the
 * control calls return false or an empty reply. Calls, MaxInFlight, LastMetadata, LastRequest and
 * FirstNoteFrames each fetch a new Stats snapshot, so two in a row can see different moments.
 */
#include "FakeSynthesisServer.h"

#include <QDeadlineTimer>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>

namespace vynoa::test {
namespace {

// Start applies this limit twice, first to launching the process and then afresh to waiting for
// its line.
constexpr int kStartMs = 30000;
constexpr int kControlSeconds = 30;

// A ClientContext serves one RPC only, so each control call makes its own. The deadline is
// absolute and runs from this moment; a server that hangs then fails the call instead of blocking
// the test.
std::unique_ptr<grpc::ClientContext> ControlContext() {
    auto context = std::make_unique<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(kControlSeconds));
    return context;
}

}  // namespace

FakeSynthesisServer::FakeSynthesisServer() {
    process_.setProgram(ProgramPath());
    process_.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    // Keeps stderr out of the line that Start parses, and available on its own for the error text.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

FakeSynthesisServer::~FakeSynthesisServer() {
    Stop();
}

QString FakeSynthesisServer::ProgramPath() {
    return QStringLiteral(VYNOA_FAKE_SYNTHESIS_SERVER);
}

bool FakeSynthesisServer::Start() {
    // Makes a second Start a restart: the old process, port and stub are gone before the new
    // launch.
    Stop();
    error_.clear();
    process_.start();
    if (!process_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(ProgramPath(), process_.errorString());
        return false;
    }
    QDeadlineTimer deadline(kStartMs);
    QByteArray line;
    // Waiting in slices of 100 ms notices a child that exits early without sitting out the whole
    // deadline. The result of waitForReadyRead is not needed, since the loop conditions decide.
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running || deadline.hasExpired()) {
            error_ = QStringLiteral("no listening line: %1").arg(QString::fromUtf8(process_.readAllStandardError()));
            Stop();
            return false;
        }
        process_.waitForReadyRead(100);
    }
    line = process_.readLine().trimmed();
    const QByteArray prefix("listening 127.0.0.1:");
    bool ok = false;
    port_ = line.startsWith(prefix) ? line.mid(prefix.size()).toInt(&ok) : 0;
    if (!ok || port_ <= 0) {
        error_ = QStringLiteral("unexpected first line: %1").arg(QString::fromUtf8(line));
        Stop();
        return false;
    }
    // Needs port_ set, because Endpoint reads it. Creating the channel does not connect yet, so a
    // connection failure shows in the status of a later control call.
    control_ = vynoa::fake::FakeSynthesisControl::NewStub(
        grpc::CreateChannel(Endpoint().toStdString(), grpc::InsecureChannelCredentials()));
    return true;
}

void FakeSynthesisServer::Stop() {
    // Dropped even if the process has already exited, so that later control calls fail at once.
    control_.reset();
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    port_ = 0;
}

bool FakeSynthesisServer::IsRunning() const {
    // The port test excludes a process that is up but has not announced its port.
    return process_.state() == QProcess::Running && port_ > 0;
}

qint64 FakeSynthesisServer::Pid() const {
    return process_.processId();
}

QString FakeSynthesisServer::Endpoint() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

bool FakeSynthesisServer::Script(const QString& method, int call_number, int status_code, const QString& message,
                                 int delay_ms, vynoa::fake::Malformed malformed) {
    vynoa::fake::ScriptRequest request;
    request.set_method(method.toStdString());
    request.set_call_number(call_number);
    request.set_status_code(status_code);
    request.set_message(message.toStdString());
    request.set_delay_ms(delay_ms);
    request.set_malformed(malformed);
    return SendScript(request);
}

// Must reach the server before the call does, since a call picks its script on arrival. It
// replaces any script for the same pair, delay and status included. With call number 0 each held
// call is still released by its own real number.
bool FakeSynthesisServer::Hold(const QString& method, int call_number) {
    vynoa::fake::ScriptRequest request;
    request.set_method(method.toStdString());
    request.set_call_number(call_number);
    request.set_held(true);
    return SendScript(request);
}

bool FakeSynthesisServer::SendScript(const vynoa::fake::ScriptRequest& request) {
    if (!control_) {
        return false;
    }
    vynoa::fake::ControlEmpty reply;
    return control_->Script(ControlContext().get(), request, &reply).ok();
}

bool FakeSynthesisServer::Release(const QString& method, int call_number) {
    if (!control_) {
        return false;
    }
    vynoa::fake::ReleaseRequest request;
    request.set_method(method.toStdString());
    request.set_call_number(call_number);
    vynoa::fake::ControlEmpty reply;
    return control_->Release(ControlContext().get(), request, &reply).ok();
}

bool FakeSynthesisServer::Reset() {
    if (!control_) {
        return false;
    }
    vynoa::fake::ControlEmpty request;
    vynoa::fake::ControlEmpty reply;
    return control_->Reset(ControlContext().get(), request, &reply).ok();
}

vynoa::fake::StatsReply FakeSynthesisServer::Stats() {
    vynoa::fake::StatsReply reply;
    if (control_) {
        vynoa::fake::ControlEmpty request;
        if (!control_->Stats(ControlContext().get(), request, &reply).ok()) {
            // A failed call thus looks like a server that saw nothing, and Calls gives 0.
            reply.Clear();
        }
    }
    return reply;
}

vynoa::fake::MethodRecord FakeSynthesisServer::Record(const QString& method) {
    const vynoa::fake::StatsReply stats = Stats();
    for (const auto& record : stats.methods()) {
        if (record.method() == method.toStdString()) {
            return record;
        }
    }
    return vynoa::fake::MethodRecord();
}

int FakeSynthesisServer::Calls(const QString& method) {
    return Record(method).calls();
}

int FakeSynthesisServer::MaxInFlight() {
    return Stats().max_in_flight();
}

QMap<QString, QString> FakeSynthesisServer::LastMetadata(const QString& method) {
    QMap<QString, QString> metadata;
    const vynoa::fake::MethodRecord record = Record(method);
    for (const auto& entry : record.last_metadata()) {
        // Metadata keys may repeat; the last value sent wins here.
        metadata.insert(QString::fromStdString(entry.key()), QString::fromStdString(entry.value()));
    }
    return metadata;
}

QByteArray FakeSynthesisServer::LastRequest(const QString& method) {
    const vynoa::fake::MethodRecord record = Record(method);
    const std::string& bytes = record.last_request();
    // The explicit size matters because serialized messages may contain zero bytes.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A call whose score had no first note appears as -1, so positions still match call numbers.
QList<float> FakeSynthesisServer::FirstNoteFrames(const QString& method) {
    const vynoa::fake::MethodRecord record = Record(method);
    return QList<float>(record.first_note_frames().begin(), record.first_note_frames().end());
}

}  // namespace vynoa::test
