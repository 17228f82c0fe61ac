#pragma once
// Collects the Qt messages of every thread while a test runs (queues and
// pools log on threads of their own, where QTest::ignoreMessage does not
// reach), and passes each on to the previous handler. One at a time, made
// once QTest runs (in a test function or initTestCase), since QTest installs
// its own handler when the run starts:
//
//     test::MessageLog log;
//     ... code that warns on another thread ...
//     QCOMPARE(log.Count(QtWarningMsg, "refused"), 1);

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace vynoa::test {

class MessageLog {
public:
    // Starts empty: what an earlier log collected is not seen.
    MessageLog() {
        Clear();
        Previous() = qInstallMessageHandler(&Collect);
    }
    ~MessageLog() { qInstallMessageHandler(std::exchange(Previous(), nullptr)); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The messages of that type that contain `part`.
    QStringList Lines(QtMsgType type, const QString& part) const {
        QMutexLocker lock(&Mutex());
        QStringList found;
        for (const auto& entry : Entries()) {
            if (entry.first == type && entry.second.contains(part)) {
                found << entry.second;
            }
        }
        return found;
    }
    int Count(QtMsgType type, const QString& part) const { return static_cast<int>(Lines(type, part).size()); }
    void Clear() {
        QMutexLocker lock(&Mutex());
        Entries().clear();
    }

private:
    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        {
            QMutexLocker lock(&Mutex());
            Entries().emplace_back(type, message);
        }
        if (QtMessageHandler previous = Previous()) {
            previous(type, context, message);
        }
    }
    static QMutex& Mutex() {
        static QMutex mutex;
        return mutex;
    }
    static std::vector<std::pair<QtMsgType, QString>>& Entries() {
        static std::vector<std::pair<QtMsgType, QString>> entries;
        return entries;
    }
    static QtMessageHandler& Previous() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
};

}  // namespace vynoa::test
