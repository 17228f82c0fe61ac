/*
 * Gives the MIDI tests their input and makes results easy to compare. Bytes come from byte text,
 * from fixture files or from chunks put together by hand, go through a MidiFile by way of string
 * streams, and come back as raw bytes or short text. Helpers that fail record it with qFail, which
 * does not stop the caller, so a test runs on with whatever they return.
 */
#include "MidiTestSupport.h"

#include "midi/MidiByteText.h"
#include "support/FuzzCorpus.h"

#include <QFile>
#include <QtTest>

#include <cstdint>
#include <sstream>

namespace vynoa::test {

MidiLogCapture::MidiLogCapture() { google::AddLogSink(this); }

// Unregistering here keeps glog from calling a sink that no longer exists.
MidiLogCapture::~MidiLogCapture() { google::RemoveLogSink(this); }

void MidiLogCapture::send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&,
                          const char* message, size_t message_len) {
    // Log lines can come from several threads, so adding a line and copying the list take the same
    // lock.
    const std::lock_guard<std::mutex> lock(mutex_);
    // The length is passed on because glog does not promise a terminating zero after the message.
    lines_ << QString::fromUtf8(message, static_cast<qsizetype>(message_len));
}

QStringList MidiLogCapture::lines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::string FromByteText(const QString& text) {
    std::istringstream in(text.toStdString());
    std::ostringstream out;
    if (!MidiByteText().convertToBinary(in, out)) {
        QTest::qFail(qPrintable(QStringLiteral("byte text does not convert: ") + text), __FILE__, __LINE__);
    }
    return out.str();
}

std::string Fixture(const QString& name) {
    QFile file(qEnvironmentVariable("VYNOA_TEST_DATA") + QStringLiteral("/midi/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(QStringLiteral("missing fixture ") + file.fileName()), __FILE__, __LINE__);
        return {};
    }
    return ToStd(file.readAll());
}

namespace {

// Writes the lowest `count` bytes, highest first, and drops bits above them: BigEndian(480, 2)
// gives 01 e0.
std::string BigEndian(uint32_t value, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

}  // namespace

std::string HeaderChunk(int format, int tracks, int division) {
    // The length 6 covers the three two-byte fields after it, which makes the whole chunk 14
    // bytes.
    return "MThd" + BigEndian(6, 4) + BigEndian(static_cast<uint32_t>(format), 2) +
           BigEndian(static_cast<uint32_t>(tracks), 2) + BigEndian(static_cast<uint32_t>(division), 2);
}

std::string TrackChunk(const std::string& body) {
    // Only the length is worked out; an end-of-track event has to be part of `body` already.
    return "MTrk" + BigEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

// Passing the size keeps zero bytes, which are common in MIDI data and would end a plain C string.
QByteArray ToQt(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }

std::string ToStd(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

QString Hex(const std::string& bytes) {
    return QString::fromLatin1(ToQt(bytes).toHex(' '));
}

QString Describe(const MidiTrackEvents& track) {
    QStringList out;
    for (const MidiTimedEvent& event : track) {
        const std::string& bytes = event.bytes();
        const QString text = bytes.size() <= 12
                                 ? Hex(bytes)
                                 : Hex(bytes.substr(0, 4)) + QStringLiteral(" ...(%1 bytes)").arg(bytes.size());
        out << QStringLiteral("%1:%2").arg(event.tick()).arg(text);
    }
    return out.join(QStringLiteral(" | "));
}

bool Read(MidiFile& file, const std::string& bytes) {
    std::istringstream in(bytes);
    return file.loadFrom(in);
}

std::string Written(const MidiFile& file) {
    std::ostringstream out;
    if (!file.saveTo(out)) {
        QTest::qFail("saveTo failed", __FILE__, __LINE__);
    }
    CopyToCorpus("VYNOA_MIDI_CORPUS", ToQt(out.str()));
    return out.str();
}

}  // namespace vynoa::test
