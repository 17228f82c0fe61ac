#include "support/AudioFixtures.h"

#include <QDataStream>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vynoa::test {

bool MakeToneFile(const QString& path, const ToneSpec& spec, const QStringList& extra_args,
                  QString* error) {
    // aevalsrc gives an exact sine at the requested amplitude on every channel.
    const QString expr = QStringLiteral("%1*sin(2*PI*%2*t)").arg(spec.amplitude).arg(spec.hz);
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
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    if (!ok && error) {
        *error = QString::fromLocal8Bit(ffmpeg.readAll()) + ffmpeg.errorString();
    }
    return ok;
}

std::vector<float> ToneSamples(const ToneSpec& spec) {
    const size_t frames = size_t(std::llround(spec.seconds * spec.sample_rate));
    std::vector<float> out(frames * spec.channels);
    for (size_t i = 0; i < frames; ++i) {
        const float v =
            float(spec.amplitude * std::sin(2.0 * M_PI * spec.hz * double(i) / spec.sample_rate));
        for (int c = 0; c < spec.channels; ++c) out[i * spec.channels + c] = v;
    }
    return out;
}

QByteArray ToneWavBytes(const ToneSpec& spec) {
    const std::vector<float> samples = ToneSamples(spec);
    const quint32 data_bytes = quint32(samples.size() * 2);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data_bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(spec.channels) << quint32(spec.sample_rate)
        << quint32(spec.sample_rate * spec.channels * 2) << quint16(spec.channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << data_bytes;
    for (const float v : samples) {
        out << qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return bytes;
}

double EstimateFrequency(const float* samples, size_t count, int sample_rate, int stride) {
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = stride; i < count; i += stride) {
        if (samples[i - stride] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0) first = i / stride;
            last = i / stride;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * sample_rate / double(last - first);
}

float Peak(const float* samples, size_t count, int stride) {
    float peak = 0.0f;
    for (size_t i = 0; i < count; i += stride) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

double Rms(const float* samples, size_t count, int stride) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < count; i += stride, ++n) sum += double(samples[i]) * samples[i];
    return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

}  // namespace vynoa::test
