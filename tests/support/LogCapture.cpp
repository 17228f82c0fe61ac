/*
 * Registers itself with glog for its whole lifetime and appends each message to a list, under a
 * mutex because logging threads call send while the test reads.
 */
#include "support/LogCapture.h"

namespace vynoa::test {

LogCapture::LogCapture()
{
    google::AddLogSink(this);
}

LogCapture::~LogCapture()
{
    google::RemoveLogSink(this);
}

void LogCapture::send(google::LogSeverity, const char*, const char*, int,
                      const google::LogMessageTime&, const char* message, size_t message_len)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_ << QString::fromUtf8(message, static_cast<qsizetype>(message_len));
}

QStringList LogCapture::lines() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

QStringList LogCapture::linesWith(const QString& text) const
{
    // lines() returns a copy, so the filter runs after the mutex is released.
    return lines().filter(text);
}

void LogCapture::clear()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace vynoa::test
