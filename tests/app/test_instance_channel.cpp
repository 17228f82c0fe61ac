// The instance socket on its own: the hand-over line (versioned, the path
// percent-encoded as the file system's bytes, bounded) read strictly; a
// hand-over taken and answered once passed on, or replaced by a newer one,
// and left unanswered when the end begins; the socket the owner's only; a
// socket a killed program left taken over; clients that send too much, too
// slowly or something else dropped, and no more than a few read at once
// (silent ones make room for a launch), while the channel goes on serving; a
// path that has to wait answered "queued" first, and the launch's reading of
// the answers. The second launch's side runs on a worker (it blocks), the
// running program's on this thread's loop.
#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "app/HandOverRequest.h"
#include "app/InstanceChannel.h"
#include "support/MessageLog.h"

using namespace vynoa;

namespace {

constexpr int kPatienceMs = 30000;

using Kind = HandOverRequest::Kind;

// The second launch's hand-over, run on a worker while the test's loop runs.
struct Launch {
    std::future<bool> taken;
    QString error;

    Launch(const QString& socket_path, const QString& path, int wait_ms = kPatienceMs) {
        taken = std::async(std::launch::async, [this, socket_path, path, wait_ms] {
            return InstanceChannel::HandOver(socket_path, path, wait_ms, &error);
        });
    }
    // Runs the loop until the launch has its answer.
    bool Ended() {
        return QTest::qWaitFor([this] { return IsOver(); }, kPatienceMs);
    }
    bool IsOver() const { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

// One attempt of a launch (no retries), on a worker.
struct OneAttempt {
    std::future<InstanceChannel::Attempt> result;
    QString error;

    OneAttempt(const QString& socket_path, const QByteArray& path) {
        result = std::async(std::launch::async, [this, socket_path, path] {
            return InstanceChannel::TryHandOver(socket_path, path, kPatienceMs, &error);
        });
    }
    bool Ended() {
        return QTest::qWaitFor(
            [this] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kPatienceMs);
    }
};

// The program's part: whatever is handed over is passed on at once.
void PassOnAtOnce(InstanceChannel* channel) {
    QObject::connect(channel, &InstanceChannel::SnHandedOver, channel, &InstanceChannel::AcknowledgeHandedOver);
}

// A launch hands `path` over and the channel (its signal spied by `taken`)
// passes it on, once: empty, else what went wrong.
QString HandOverTaken(const QString& socket_path, const QString& path, const QSignalSpy& taken) {
    const qsizetype before = taken.count();
    Launch launch(socket_path, path);
    if (!launch.Ended()) {
        return QStringLiteral("the launch did not end");
    }
    if (!launch.taken.get()) {
        return QStringLiteral("not taken: ") + launch.error;
    }
    if (!QTest::qWaitFor([&] { return taken.count() > before; }, kPatienceMs)) {
        return QStringLiteral("not passed on");
    }
    return taken.count() == before + 1 ? QString() : QStringLiteral("passed on %1 times").arg(taken.count() - before);
}

// A socket file nobody listens on, as a killed program leaves it.
bool MakeStaleSocket(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= static_cast<int>(sizeof(address.sun_path))) {
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), native.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}

QByteArray LongPathBytes(int bytes) {
    QByteArray path("/");
    path += QByteArray(bytes - 1, 'a');
    return path;
}

}  // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        socket_path_ = InstanceChannel::SocketPathBeside(dir_->filePath(QStringLiteral("vynoa.lock")));
    }

    void cleanup() { dir_.reset(); }

    void socketBesideTheLock() {
        QCOMPARE(InstanceChannel::SocketPathBeside(QStringLiteral("/run/user/1000/vynoa.lock")),
                 QStringLiteral("/run/user/1000/vynoa.socket"));
    }

    // ---- The line

    void parse_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        const int invalid = int(Kind::kInvalid);
        const int open = int(Kind::kOpen);
        QTest::newRow("raise") << QByteArray("vynoa/1 raise\n") << int(Kind::kRaise) << "";
        QTest::newRow("raise, no line end") << QByteArray("vynoa/1 raise") << int(Kind::kRaise) << "";
        QTest::newRow("open, blanks and Chinese") << QByteArray("vynoa/1 open /w/%E4%BD%9C%E5%93%81%201.vynp3\n")
                                                  << open << QStringLiteral("/w/作品 1.vynp3");
        QTest::newRow("open, lower-case escapes") << QByteArray("vynoa/1 open /a%2fb%0a\n") << open << "/a/b\n";
        QTest::newRow("a later version") << QByteArray("vynoa/2 raise\n") << invalid << "";
        QTest::newRow("another program") << QByteArray("hello\n") << invalid << "";
        QTest::newRow("empty") << QByteArray("\n") << invalid << "";
        QTest::newRow("raise with a path") << QByteArray("vynoa/1 raise /a.vynp3\n") << invalid << "";
        QTest::newRow("open without a path") << QByteArray("vynoa/1 open\n") << invalid << "";
        QTest::newRow("open, empty path") << QByteArray("vynoa/1 open \n") << invalid << "";
        QTest::newRow("relative path") << QByteArray("vynoa/1 open a.vynp3\n") << invalid << "";
        QTest::newRow("a raw blank") << QByteArray("vynoa/1 open /a b\n") << invalid << "";
        QTest::newRow("a raw Chinese byte") << QByteArray("vynoa/1 open /\xe4\xbd\x9c\n") << invalid << "";
        QTest::newRow("a bad escape") << QByteArray("vynoa/1 open /a%G1\n") << invalid << "";
        QTest::newRow("a cut escape") << QByteArray("vynoa/1 open /a%4\n") << invalid << "";
        QTest::newRow("NUL in the path") << QByteArray("vynoa/1 open /a%00b\n") << invalid << "";
        QTest::newRow("carriage return") << QByteArray("vynoa/1 raise\r\n") << invalid << "";
        QTest::newRow("two lines") << QByteArray("vynoa/1 raise\nvynoa/1 raise\n") << invalid << "";
        QTest::newRow("longest path") << QByteArray("vynoa/1 open " + LongPathBytes(HandOverRequest::kMaxPathBytes) +
                                                    "\n")
                                      << open << QString::fromLatin1(LongPathBytes(HandOverRequest::kMaxPathBytes));
        QTest::newRow("path one byte longer")
            << QByteArray("vynoa/1 open " + LongPathBytes(HandOverRequest::kMaxPathBytes + 1) + "\n") << invalid << "";
    }

    void parse() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(QString, path);
        HandOverRequest request;
        QCOMPARE(request.Parse(line), kind != int(Kind::kInvalid));
        QCOMPARE(int(request.GetKind()), kind);
        QCOMPARE(request.Path(), path);
    }

    // What a launch has received in answer, read as it comes.
    void readAnswer_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("answer");
        const int none = int(HandOverRequest::Answer::kNone);
        const int queued = int(HandOverRequest::Answer::kQueued);
        const int taken = int(HandOverRequest::Answer::kTaken);
        const int invalid = int(HandOverRequest::Answer::kInvalid);
        QTest::newRow("nothing yet") << QByteArray() << none;
        QTest::newRow("ok begun") << QByteArray("ok") << none;
        QTest::newRow("ok") << QByteArray("ok\n") << taken;
        QTest::newRow("queued begun") << QByteArray("queu") << none;
        QTest::newRow("queued") << QByteArray("queued\n") << queued;
        QTest::newRow("queued, ok begun") << QByteArray("queued\no") << queued;
        QTest::newRow("queued, then ok") << QByteArray("queued\nok\n") << taken;
        QTest::newRow("queued twice") << QByteArray("queued\nqueued\n") << invalid;
        QTest::newRow("ok, then queued") << QByteArray("ok\nqueued\n") << invalid;
        QTest::newRow("something after ok") << QByteArray("ok\nx") << invalid;
        QTest::newRow("upper case") << QByteArray("OK\n") << invalid;
        QTest::newRow("no line end") << QByteArray("okay") << invalid;
        QTest::newRow("another answer") << QByteArray("no\n") << invalid;
        QTest::newRow("carriage return") << QByteArray("ok\r\n") << invalid;
    }

    void readAnswer() {
        QFETCH(QByteArray, received);
        QFETCH(int, answer);
        QCOMPARE(int(HandOverRequest::ReadAnswer(received)), answer);
    }

    void encodeReadsBack_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("blanks and Chinese") << QStringLiteral("/home/用户/path with spaces/作品 1.vynp3");
        QTest::newRow("a line break and a percent sign") << QStringLiteral("/a\nb/100% c.vynp3");
        QTest::newRow("longest") << QString::fromLatin1(LongPathBytes(HandOverRequest::kMaxPathBytes));
    }

    void encodeReadsBack() {
        QFETCH(QString, path);
        const QByteArray line = HandOverRequest::Encode(path);
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        QCOMPARE(line.count(' '), 2);
        QVERIFY(line.size() <= HandOverRequest::kMaxLineBytes);
        QVERIFY(HandOverRequest::IsComplete(line));
        HandOverRequest request;
        QVERIFY(request.Parse(line));
        QCOMPARE(request.GetKind(), Kind::kOpen);
        QCOMPARE(request.Path(), path);
    }

    void encodeRefuses_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("relative") << "work.vynp3";
        QTest::newRow("too long") << QString::fromLatin1(LongPathBytes(HandOverRequest::kMaxPathBytes + 1));
        QTest::newRow("NUL") << QStringLiteral("/a") + QChar(0) + QStringLiteral("b");
    }

    void encodeRefuses() {
        QFETCH(QString, path);
        QVERIFY(HandOverRequest::Encode(path).isEmpty());
        QString error;
        QVERIFY(!InstanceChannel::HandOver(socket_path_, path, 100, &error));
        QVERIFY2(error.contains(QStringLiteral("cannot be handed over")), qPrintable(error));
    }

    // ---- The channel

    // A path (or none: raise only) handed over is acknowledged, then passed
    // on once, on a later turn of the loop.
    void handOverIsTaken_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("a path") << QStringLiteral("/tmp/path with spaces/作品 1.vynp3");
        QTest::newRow("no path") << QString();
    }

    void handOverIsTaken() {
        QFETCH(QString, path);
        InstanceChannel channel;
        PassOnAtOnce(&channel);
        QString error;
        QVERIFY2(channel.Listen(socket_path_, &error), qPrintable(error));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        QCOMPARE(HandOverTaken(socket_path_, path, taken), QString());
        QCOMPARE(taken.first().at(0).toString(), path);
    }

    // Only the owner may connect; closing removes the socket.
    void ownerOnly() {
        InstanceChannel channel;
        QVERIFY(channel.Listen(socket_path_));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(socket_path_).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 077, 0u);
        QCOMPARE(info.st_uid, ::getuid());
        channel.Close();
        QVERIFY(!channel.IsListening());
        QVERIFY(!QFileInfo::exists(socket_path_));
    }

    // A socket a killed program left: a launch finds nobody there and says
    // so within its wait; the next program takes the socket over.
    void staleSocketIsTakenOver() {
        QVERIFY(MakeStaleSocket(socket_path_));
        QElapsedTimer since;
        since.start();
        Launch refused(socket_path_, QString(), 300);
        QVERIFY(refused.Ended());
        QVERIFY(!refused.taken.get());
        QVERIFY2(refused.error.contains(QStringLiteral("no connection")), qPrintable(refused.error));
        QVERIFY(since.elapsed() >= 250);

        InstanceChannel channel;
        PassOnAtOnce(&channel);
        QString error;
        QVERIFY2(channel.Listen(socket_path_, &error), qPrintable(error));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        QCOMPARE(HandOverTaken(socket_path_, QStringLiteral("/a.vynp3"), taken), QString());
    }

    // A launch while the program is still starting (its socket not there
    // yet) is taken once the socket comes.
    void launchWaitsForAStartingProgram() {
        InstanceChannel channel;
        PassOnAtOnce(&channel);
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        Launch launch(socket_path_, QStringLiteral("/a.vynp3"));
        QTest::qWait(200);
        QVERIFY(channel.Listen(socket_path_));
        QVERIFY(launch.Ended());
        QVERIFY2(launch.taken.get(), qPrintable(launch.error));
        QTRY_COMPARE_WITH_TIMEOUT(taken.count(), 1, kPatienceMs);
    }

    // A client that sends too much, too slowly or something else is
    // dropped without an answer and named in the log; nothing is passed on,
    // and the channel goes on serving.
    void badClientsAreDropped_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("too much")
            << QByteArray(HandOverRequest::kMaxLineBytes + 100, 'a')
            << QStringLiteral("a request longer than %1 bytes").arg(HandOverRequest::kMaxLineBytes);
        QTest::newRow("too slowly") << QByteArray("vynoa/1 open /a") << "no whole request within 300 ms";
        QTest::newRow("not a request") << QByteArray("GET / HTTP/1.1\n") << "not a hand-over request";
        QTest::newRow("more after the line")
            << QByteArray("vynoa/1 raise\nvynoa/1 raise\n") << "not a hand-over request";
    }

    void badClientsAreDropped() {
        QFETCH(QByteArray, sent);
        QFETCH(QString, logged);
        InstanceChannel channel;
        PassOnAtOnce(&channel);
        channel.SetReadTimeoutMs(300);
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        test::MessageLog log;
        QLocalSocket client;
        client.connectToServer(socket_path_);
        QVERIFY(client.waitForConnected(kPatienceMs));
        QSignalSpy closed(&client, &QLocalSocket::disconnected);
        client.write(sent);
        QVERIFY(closed.wait(kPatienceMs));
        QCOMPARE(client.readAll(), QByteArray());
        QCOMPARE(log.Count(QtWarningMsg, QStringLiteral("hand-over connection dropped: ") + logged), 1);
        QCOMPARE(taken.count(), 0);

        QCOMPARE(HandOverTaken(socket_path_, QStringLiteral("/a.vynp3"), taken), QString());
    }

    // No more than kMaxClients connections are read at once: one more takes
    // the place of the one read longest, which is closed at once (well
    // before the read time-out) and named in the log; a launch among silent
    // connections is served at once.
    void silentConnectionsMakeRoom() {
        InstanceChannel channel;
        PassOnAtOnce(&channel);
        channel.SetReadTimeoutMs(20000);
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        test::MessageLog log;
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < InstanceChannel::kMaxClients; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(socket_path_);
            QVERIFY(silent.back()->waitForConnected(kPatienceMs));
        }
        QSignalSpy oldest_closed(silent.front().get(), &QLocalSocket::disconnected);
        // All of them being read.
        QTest::qWait(200);
        QCOMPARE(oldest_closed.count(), 0);

        QElapsedTimer since;
        since.start();
        QCOMPARE(HandOverTaken(socket_path_, QStringLiteral("/a.vynp3"), taken), QString());
        QVERIFY2(since.elapsed() < 10000, qPrintable(QString::number(since.elapsed())));
        QVERIFY(oldest_closed.count() == 1 || oldest_closed.wait(kPatienceMs));
        QCOMPARE(log.Count(QtWarningMsg, QStringLiteral("hand-over connection dropped: room made for a newer "
                                                        "connection (%1 being read)")
                                             .arg(InstanceChannel::kMaxClients)),
                 1);
        for (std::size_t i = 1; i < silent.size(); ++i) {
            QCOMPARE(silent[i]->state(), QLocalSocket::ConnectedState);
        }
    }

    // An open request is answered once the program has passed its path on,
    // not before; a newer one answers the one it replaces.
    void openRequestAnsweredWhenPassedOn() {
        InstanceChannel channel;
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        Launch first(socket_path_, QStringLiteral("/a.vynp3"));
        QVERIFY(taken.wait(kPatienceMs));
        QCOMPARE(taken.last().at(0).toString(), QStringLiteral("/a.vynp3"));
        QTest::qWait(300);
        QVERIFY(!first.IsOver());

        Launch second(socket_path_, QStringLiteral("/b.vynp3"));
        QVERIFY(taken.wait(kPatienceMs));
        QCOMPARE(taken.last().at(0).toString(), QStringLiteral("/b.vynp3"));
        QVERIFY(first.Ended());
        QVERIFY2(first.taken.get(), qPrintable(first.error));
        QVERIFY(!second.IsOver());

        channel.AcknowledgeHandedOver();
        QVERIFY(second.Ended());
        QVERIFY2(second.taken.get(), qPrintable(second.error));
    }

    // A path that has to wait (a dialog is open): its launch is told once
    // that it is queued and goes on waiting; the acknowledgement follows on
    // the same connection once it is passed on.
    void queuedThenPassedOn() {
        InstanceChannel channel;
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        QLocalSocket client;
        client.connectToServer(socket_path_);
        QVERIFY(client.waitForConnected(kPatienceMs));
        client.write(HandOverRequest::Encode(QStringLiteral("/a.vynp3")));
        QVERIFY(taken.wait(kPatienceMs));
        channel.TellQueued();
        channel.TellQueued();
        QByteArray received;
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += client.readAll();
                return received.size() >= HandOverRequest::kQueued.size();
            },
            kPatienceMs));
        QTest::qWait(100);
        received += client.readAll();
        QCOMPARE(received, HandOverRequest::kQueued);
        QCOMPARE(client.state(), QLocalSocket::ConnectedState);

        channel.AcknowledgeHandedOver();
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += client.readAll();
                return client.state() != QLocalSocket::ConnectedState;
            },
            kPatienceMs));
        received += client.readAll();
        QCOMPARE(received, HandOverRequest::kQueued + HandOverRequest::kAcknowledgement);
    }

    // What a launch makes of "queued": it goes on waiting; passed on within
    // its wait, it is taken; still queued when its wait ends, it ends as
    // one that handed over (the program holds the path); closed unanswered
    // (the end began), no program took it.
    void launchToldQueued_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("attempt");
        QTest::newRow("passed on") << "pass on" << int(InstanceChannel::Attempt::kTaken);
        QTest::newRow("still queued when the wait ends") << "" << int(InstanceChannel::Attempt::kQueued);
        QTest::newRow("the end begins") << "close" << int(InstanceChannel::Attempt::kNotListening);
    }

    void launchToldQueued() {
        QFETCH(QString, then);
        QFETCH(int, attempt);
        constexpr int kWaitMs = 4000;
        InstanceChannel channel;
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        std::atomic<int> told{0};
        QString error;
        QElapsedTimer since;
        since.start();
        std::future<InstanceChannel::Attempt> launch = std::async(std::launch::async, [&] {
            return InstanceChannel::TryHandOver(socket_path_, QByteArray("/a.vynp3"), kWaitMs, &error,
                                                [&told] { ++told; });
        });
        QVERIFY(taken.wait(kPatienceMs));
        channel.TellQueued();
        QVERIFY(QTest::qWaitFor([&] { return told.load() == 1; }, kPatienceMs));
        if (then == QLatin1String("pass on")) {
            channel.AcknowledgeHandedOver();
        } else if (then == QLatin1String("close")) {
            channel.Close();
        }
        QVERIFY(QTest::qWaitFor(
            [&] { return launch.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kPatienceMs));
        QCOMPARE(int(launch.get()), attempt);
        QCOMPARE(told.load(), 1);
        if (then.isEmpty()) {
            QVERIFY(since.elapsed() >= kWaitMs - 100);
            QVERIFY2(error.contains(QStringLiteral("not yet passed on within 4000 ms")), qPrintable(error));
            // The launch counts as one that handed over.
            Launch again(socket_path_, QStringLiteral("/b.vynp3"), kWaitMs);
            QVERIFY(taken.wait(kPatienceMs));
            channel.TellQueued();
            QVERIFY(again.Ended());
            QVERIFY2(again.taken.get(), qPrintable(again.error));
        }
    }

    // The end begins while a path waits to be passed on: its launch gets no
    // answer and knows no program took it.
    void endLeavesTheWaitingRequestUnanswered() {
        InstanceChannel channel;
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        OneAttempt launch(socket_path_, QByteArray("/a.vynp3"));
        QVERIFY(taken.wait(kPatienceMs));
        channel.Close();
        QVERIFY(launch.Ended());
        QCOMPARE(launch.result.get(), InstanceChannel::Attempt::kNotListening);
        QVERIFY2(launch.error.contains(QStringLiteral("without an answer")), qPrintable(launch.error));
    }

    // A name whose bytes are not UTF-8 goes over as those bytes; QString
    // cannot hold it, and the program is told.
    void nameOfOtherBytes() {
        const QByteArray name("/tmp/\xe9t\xe9 1.vynp3");
        QVERIFY(!HandOverRequest::IsRepresentable(name));
        QVERIFY(HandOverRequest::IsRepresentable(QFile::encodeName(QStringLiteral("/tmp/作品 1.vynp3"))));
        const QByteArray line = HandOverRequest::Encode(name);
        QCOMPARE(line, QByteArray("vynoa/1 open /tmp/%E9t%E9%201.vynp3\n"));
        HandOverRequest request;
        QVERIFY(request.Parse(line));
        QCOMPARE(request.NativePath(), name);

        InstanceChannel channel;
        PassOnAtOnce(&channel);
        QVERIFY(channel.Listen(socket_path_));
        QSignalSpy taken(&channel, &InstanceChannel::SnHandedOver);
        QString error;
        std::future<bool> launch = std::async(std::launch::async, [this, name, &error] {
            return InstanceChannel::HandOver(socket_path_, name, kPatienceMs, &error);
        });
        QVERIFY(taken.wait(kPatienceMs));
        QCOMPARE(taken.first().at(1).toByteArray(), name);
        QVERIFY(QTest::qWaitFor([&] { return launch.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                kPatienceMs));
        QVERIFY2(launch.get(), qPrintable(error));
    }

    // A program that takes the connection but never answers (stopped, hung):
    // the launch gives up within its wait.
    void silentProgramIsNotWaitedFor() {
        QLocalServer mute;
        QVERIFY(mute.listen(socket_path_));
        QElapsedTimer since;
        since.start();
        Launch launch(socket_path_, QStringLiteral("/a.vynp3"), 400);
        QVERIFY(launch.Ended());
        QVERIFY(!launch.taken.get());
        QVERIFY2(launch.error.contains(QStringLiteral("no acknowledgement within 400 ms")), qPrintable(launch.error));
        QVERIFY(since.elapsed() >= 350);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString socket_path_;
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "test_instance_channel.moc"
