#pragma once
// Collects the text of every glog line written, from any thread, while it
// lives, so a test can check what an operation reported.

#include <glog/logging.h>

#include <QStringList>

#include <mutex>

namespace vynoa::test {

class LogCapture : public google::LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    using google::LogSink::send;
    void send(google::LogSeverity severity, const char* full_filename, const char* base_filename,
              int line, const google::LogMessageTime& time, const char* message,
              size_t message_len) override;

    QStringList lines() const;
    // The lines that contain `text`, in order.
    QStringList linesWith(const QString& text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

}  // namespace vynoa::test
