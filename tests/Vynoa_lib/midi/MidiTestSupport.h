#pragma once
// Helpers of the MIDI tests: fixtures from tests/data/midi, bytes written as
// MIDI byte text, compact descriptions of events, and the log lines a read
// or write leaves.

#include "midi/MidiFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <glog/logging.h>

#include <mutex>
#include <string>

namespace vynoa::test {

// Collects the text of every log line written while it lives.
class MidiLogCapture : public google::LogSink {
public:
    MidiLogCapture();
    ~MidiLogCapture() override;

    using google::LogSink::send;
    void send(google::LogSeverity severity, const char* full_filename, const char* base_filename, int line,
              const google::LogMessageTime& time, const char* message, size_t message_len) override;

    QStringList lines() const;

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// The bytes that MIDI byte text stands for; fails the test when it does not convert.
std::string FromByteText(const QString& text);
// The bytes of tests/data/midi/<name>.
std::string Fixture(const QString& name);

// A header chunk, and a track chunk around `body` with its length.
std::string HeaderChunk(int format, int tracks, int division);
std::string TrackChunk(const std::string& body);

std::string ToStd(const QByteArray& bytes);
QByteArray ToQt(const std::string& bytes);
// "90 3c 64"
QString Hex(const std::string& bytes);
// "tick:hex" per event, joined with " | "; messages over 12 bytes show their
// first four bytes and their size.
QString Describe(const MidiTrackEvents& track);

// Reads `bytes` into `file` through a stream, as the import does.
bool Read(MidiFile& file, const std::string& bytes);
// What saveTo writes; also kept in the folder named by VYNOA_MIDI_CORPUS
// when it is set (the MIDI reader fuzzer's seed corpus).
std::string Written(const MidiFile& file);

}  // namespace vynoa::test
