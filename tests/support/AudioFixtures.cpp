/*
 * Makes audio test files and measures samples, with a ToneSpec describing the sine wanted. Encoded
 * files come from the ffmpeg tool through MakeToneFile, and the MP3 makers then patch or repeat
 * the bytes it wrote. WAV data is built in memory instead: WriteWavHead writes the header and the
 * caller appends exactly the samples it wants, which is how a header can claim more than follows.
 * The functions at the end estimate frequency, peak and RMS from interleaved samples, reading one
 * channel by its stride.
 */
#include "support/AudioFixtures.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace vynoa::test {

bool MakeToneFile(const QString& path, const ToneSpec& spec, const QStringList& extra_args,
                  QString* error) {
    // aevalsrc gives an exact sine at the requested amplitude on every channel.
    const QString expr = QStringLiteral("%1*sin(2*PI*%2*t)").arg(spec.amplitude).arg(spec.hz);
    // aevalsrc takes one expression per channel, separated by '|', so the same sine is repeated:
    // two channels give "e|e".
    QString exprs = expr;
    for (int c = 1; c < spec.channels; ++c) {
        exprs += QLatin1Char('|') + expr;
    }
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("aevalsrc=%1:s=%2:d=%3")
                         .arg(exprs)
                         .arg(spec.sample_rate)
                         .arg(spec.seconds)};
    args << extra_args << path;
    QProcess ffmpeg;
    // Merging puts the tool's error output into what readAll returns for the message below.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // waitForFinished is false both when the tool cannot start and when 60 seconds run out. The
    // tool may have printed nothing then, which is why errorString is added to the message.
    const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    if (!ok && error) {
        *error = QString::fromLocal8Bit(ffmpeg.readAll()) + ffmpeg.errorString();
    }
    return ok;
}

std::vector<float> ToneSamples(const ToneSpec& spec) {
    // Rounded, not truncated, as a product such as 0.29 * 100 comes out just below 29 and would
    // lose a frame.
    const size_t frames = size_t(std::llround(spec.seconds * spec.sample_rate));
    std::vector<float> out(frames * spec.channels);
    for (size_t i = 0; i < frames; ++i) {
        const float v =
            float(spec.amplitude * std::sin(2.0 * M_PI * spec.hz * double(i) / spec.sample_rate));
        for (int c = 0; c < spec.channels; ++c) out[i * spec.channels + c] = v;
    }
    return out;
}

namespace {

// The RIFF header and format chunk of a WAV file whose data chunk holds
// `data_bytes` (RIFF size from the chunks that follow, `extra` included).
void WriteWavHead(QDataStream& out, int format, int channels, int sample_rate, int bits, quint32 data_bytes,
                  const QByteArray& extra) {
    out.writeRawData("RIFF", 4);
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with its header,
    // the extra chunks, 8 of the data chunk's header and the data. With no extra this is 36 +
    // data_bytes.
    out << quint32(4 + 24 + extra.size() + 8 + data_bytes);
    out.writeRawData("WAVEfmt ", 8);
    // After the format come the bytes per second and the bytes per frame: 16-bit stereo at 44100
    // Hz gives 176400 and 4.
    out << quint32(16) << quint16(format) << quint16(channels) << quint32(sample_rate)
        << quint32(sample_rate * channels * bits / 8) << quint16(channels * bits / 8) << quint16(bits);
    // These bytes go in as they are, so they must be whole chunks with their own headers.
    out.writeRawData(extra.constData(), int(extra.size()));
    out.writeRawData("data", 4);
    out << data_bytes;
}

}  // namespace

QByteArray ToneWavBytes(const ToneSpec& spec) {
    const std::vector<float> samples = ToneSamples(spec);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while RIFF numbers are little-endian. This must be
    // set before the header is written.
    out.setByteOrder(QDataStream::LittleEndian);
    WriteWavHead(out, 1, spec.channels, spec.sample_rate, 16, quint32(samples.size() * 2), QByteArray());
    for (const float v : samples) {
        // The clamp keeps the product within 16 bits. 0.5 becomes 16384 (16383.5 rounded away from
        // zero), and full scale becomes 32767 or -32767.
        out << qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return bytes;
}

QByteArray LyingWavBytes(const ToneSpec& spec, double claimed_seconds) {
    // The claimed sizes are 32-bit: frames times channels times 2 has to stay below 4 GiB, or the
    // claim wraps to a smaller one. One hour of mono at 44100 Hz claims 317520000 bytes.
    const quint32 frames = quint32(std::llround(claimed_seconds * spec.sample_rate));
    QByteArray fact;
    QDataStream facts(&fact, QIODevice::WriteOnly);
    facts.setByteOrder(QDataStream::LittleEndian);
    facts.writeRawData("fact", 4);
    facts << quint32(4) << frames;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    WriteWavHead(out, 1, spec.channels, spec.sample_rate, 16, frames * quint32(spec.channels) * 2, fact);
    for (const float v : ToneSamples(spec)) {
        out << qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return bytes;
}

bool MakeLyingMp3File(const QString& path, const ToneSpec& spec, double claimed_seconds, QString* error) {
    // A constant bit rate MP3 made by ffmpeg starts with an Info frame; its
    // flags (bit 0: a frame count follows) and the count are big-endian.
    if (!MakeToneFile(path, spec, {QStringLiteral("-b:a"), QStringLiteral("64k")}, error)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    QByteArray bytes = file.readAll();
    int at = bytes.indexOf("Info");
    if (at < 0) {
        at = bytes.indexOf("Xing");
    }
    // From the tag's start come 4 bytes of name, 4 of flags and 4 of frame count. Byte 7 is
    // therefore the lowest flag byte, and 12 bytes must be present before the count can be
    // overwritten.
    if (at < 0 || at + 12 > bytes.size() || !(bytes[at + 7] & 1)) {
        if (error) *error = QStringLiteral("no Info frame with a frame count in %1").arg(path);
        return false;
    }
    // A Layer III frame holds 1152 samples at the MPEG-1 rates (32000 Hz and up) and 576 at the
    // lower ones.
    const int samples_per_frame = spec.sample_rate >= 32000 ? 1152 : 576;
    // Ten seconds at 44100 Hz are 382.8 frames, rounded to 383 and stored below as the bytes 00 00
    // 01 7F.
    const quint32 frames = quint32(std::llround(claimed_seconds * spec.sample_rate / samples_per_frame));
    for (int i = 0; i < 4; ++i) {
        bytes[at + 8 + i] = char((frames >> (24 - 8 * i)) & 0xFF);
    }
    // Reading left the position at the end. The patched bytes have the same length as the file, so
    // they replace it completely.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

bool MakeHeaderlessMp3File(const QString& path, const ToneSpec& spec, double seconds, int bit_rate, qint64 trailing,
                           QString* error) {
    // The added suffix makes ffmpeg choose MP3 whatever the name in path ends with.
    const QString piece_path = path + QStringLiteral(".piece.mp3");
    const bool made = MakeToneFile(piece_path, spec,
                                   {QStringLiteral("-b:a"), QStringLiteral("%1k").arg(bit_rate),
                                    QStringLiteral("-write_xing"), QStringLiteral("0"),
                                    QStringLiteral("-id3v2_version"), QStringLiteral("0")},
                                   error);
    QFile piece(piece_path);
    const QByteArray frames = made && piece.open(QIODevice::ReadOnly) ? piece.readAll() : QByteArray();
    // Runs after the bytes are read and also when the tool failed, so no piece is left beside the
    // result.
    piece.remove();
    if (frames.isEmpty() || frames.contains("Info") || frames.contains("Xing")) {
        if (error && made) *error = QStringLiteral("no plain MP3 frames from %1").arg(piece_path);
        return false;
    }
    // Each piece's first frame uses no bits of the frames before it: the
    // repeats decode as the piece does.
    const qint64 repeats = qint64(std::ceil(seconds / spec.seconds));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    for (qint64 i = 0; i < repeats; ++i) {
        if (file.write(frames) != frames.size()) {
            if (error) *error = file.errorString();
            return false;
        }
    }
    return file.resize(file.size() + trailing);
}

QByteArray OverlongWavBytes() {
    ToneSpec spec;
    spec.sample_rate = 1000;
    spec.hz = 100.0;
    spec.seconds = 2 * 3600.0 + 10.0;
    return ToneWavBytes(spec);
}

QByteArray FloatWavBytes(const std::vector<float>& samples, int channels, int sample_rate) {
    constexpr int kIeeeFloat = 3;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without this QDataStream writes a float as 8 bytes, and the header's 32 bits and data size
    // would not match.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    WriteWavHead(out, kIeeeFloat, channels, sample_rate, 32, quint32(samples.size() * 4), QByteArray());
    for (const float v : samples) {
        out << v;
    }
    return bytes;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool MakeRefusedAudioFile(const QString& kind, const QString& path, const QString& tone) {
    if (kind == QLatin1String("long")) {
        return WriteFileBytes(path, OverlongWavBytes());
    }
    if (kind == QLatin1String("playlist")) {
        return WriteFileBytes(
            path,
            QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n%1\n#EXT-X-ENDLIST\n").arg(tone).toUtf8());
    }
    if (kind == QLatin1String("concat")) {
        // Only the file name is written, which the concat reader looks up from the list's own
        // folder. It is not quoted, so it should hold no spaces or quotes.
        return WriteFileBytes(path, QByteArray("ffconcat version 1.0\nfile ") + QFileInfo(tone).fileName().toUtf8());
    }
    if (kind == QLatin1String("fifo")) {
        // mkfifo fails on an existing path, so one already there counts as success, whatever its
        // type.
        return QFile::exists(path) || mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    return false;
}

double EstimateFrequency(const float* samples, size_t count, int sample_rate, int stride) {
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = stride; i < count; i += stride) {
        // A sample of exactly zero counts as positive, so a rise through it is counted once.
        if (samples[i - stride] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0) first = i / stride;
            last = i / stride;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // n crossings enclose n - 1 periods. Rising edges at frames 10, 20 and 30 at 1000 Hz give 2 *
    // 1000 / 20 = 100 Hz.
    return double(crossings - 1) * sample_rate / double(last - first);
}

float Peak(const float* samples, size_t count, int stride) {
    float peak = 0.0f;
    // A NaN leaves the peak unchanged, since std::max keeps its first argument when the comparison
    // is false; Rms does turn into NaN.
    for (size_t i = 0; i < count; i += stride) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

double Rms(const float* samples, size_t count, int stride) {
    double sum = 0.0;
    size_t n = 0;
    // n counts the samples visited, which is not count / stride when that leaves a remainder: 5
    // samples at stride 2 visit 3.
    for (size_t i = 0; i < count; i += stride, ++n) sum += double(samples[i]) * samples[i];
    return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

}  // namespace vynoa::test
