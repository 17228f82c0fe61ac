#include <QtTest>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "media/codec/AudioFileDuration.h"
#include "media/codec/FFmpegAudioDecoder.h"
#include "media/codec/FileDataSource.h"
#include "support/AudioFixtures.h"
#include "support/FifoGuard.h"

using vynoa::test::EstimateFrequency;
using vynoa::test::MakeToneFile;
using vynoa::test::Peak;
using vynoa::test::ToneSpec;

namespace {

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using Samples = std::unique_ptr<float, FreeDeleter>;

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QVERIFY(vynoa::test::WriteFileBytes(path, bytes));
}

// A mono 16-bit WAV of 1,577,080,354 Hz (a mutation of 22050 Hz in its
// highest byte) with 5.8 KB of samples; with `info`, its INFO list first
// holds an entry that claims 1.3 GB.
QByteArray CostlyWav(bool info)
{
    constexpr quint32 kRate = 1577080354u;
    QByteArray list;
    if (info) {
        QDataStream out(&list, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("LIST", 4);
        out << quint32(0x50000000u);
        out.writeRawData("INFOISFT", 8);
        out << quint32(0x4F000000u);
        out.writeRawData("Lavf59.27.100\0", 14);
    }
    QByteArray samples(5800, '\0');
    for (int i = 0; i < samples.size(); ++i) samples[i] = char((i * 37) & 0xFF);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(4 + 24 + list.size() + 8 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << kRate << quint32(kRate * 2u) << quint16(2) << quint16(16);
    out.writeRawData(list.constData(), int(list.size()));
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return bytes;
}

// How a whole read of a file (as an import reads it) ended in a child
// process of its own: the error, and the child's peak memory.
struct ChildRead {
    bool exited = false;
    int why = -1;  // media::DecodeError
    long peakKiB = 0;
};

ChildRead ReadInChild(const QString& path)
{
    ChildRead read;
    const pid_t pid = fork();
    if (pid == 0) {
        int64_t count = 0;
        audio::AudioFormat format;
        media::DecodeError why = media::DecodeError::kNone;
        float* samples = audio::FileDataSource::decode(path.toStdString(), 48000, nullptr, &count, &format, &why);
        std::free(samples);
        _exit(static_cast<int>(why));
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        read.exited = true;
        read.why = WEXITSTATUS(status);
        read.peakKiB = usage.ru_maxrss;
    }
    return read;
}

}  // namespace

class TestAudioDecoder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // A FLAC file of the tone whose stream information does not state its
    // length (as a FLAC written to a pipe): only decoding tells it.
    QString flacWithoutLength(const QString& name, const ToneSpec& spec)
    {
        const QString made = makeTone("whole_" + name, spec);
        QByteArray bytes = ReadBytes(made);
        // "fLaC", the block header, then STREAMINFO: the 36-bit sample count
        // ends byte 25 of the file, from the low four bits of byte 21.
        if (bytes.size() < 26 || !bytes.startsWith("fLaC")) {
            return {};
        }
        bytes[21] = char(bytes[21] & 0xF0);
        for (int i = 22; i < 26; ++i) bytes[i] = 0;
        const QString path = dir_.filePath(name);
        return vynoa::test::WriteFileBytes(path, bytes) ? path : QString();
    }

    QString makeTone(const QString& name, const ToneSpec& spec, const QStringList& extra = {})
    {
        const QString path = dir_.filePath(name);
        QString error;
        if (!QFile::exists(path) && !MakeToneFile(path, spec, extra, &error)) {
            qWarning() << "ffmpeg failed:" << error;
            return {};
        }
        return path;
    }

private slots:
    void decodesFilesToFloat_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("fileRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("decodeRate");
        QTest::addColumn<double>("levelTolerance");
        QTest::addColumn<int>("lengthTolerance");  // frames

        QTest::newRow("wav mono") << "wav" << 44100 << 1 << 44100 << 0.001 << 0;
        QTest::newRow("wav stereo 48k->44.1k") << "wav" << 48000 << 2 << 44100 << 0.01 << 64;
        QTest::newRow("flac stereo") << "flac" << 44100 << 2 << 48000 << 0.01 << 64;
        // An MP3 container's duration counts the encoder's priming and the
        // padding of the last frame, up to two frames.
        QTest::newRow("mp3 stereo") << "mp3" << 44100 << 2 << 44100 << 0.05 << 2304;
        QTest::newRow("ogg mono") << "ogg" << 48000 << 1 << 44100 << 0.05 << 1024;
        QTest::newRow("m4a stereo") << "m4a" << 44100 << 2 << 48000 << 0.05 << 1024;
        QTest::newRow("aiff mono") << "aiff" << 44100 << 1 << 44100 << 0.001 << 0;
        QTest::newRow("opus stereo") << "opus" << 48000 << 2 << 48000 << 0.05 << 1024;
    }

    void decodesFilesToFloat()
    {
        QFETCH(QString, suffix);
        QFETCH(int, fileRate);
        QFETCH(int, channels);
        QFETCH(int, decodeRate);
        QFETCH(double, levelTolerance);
        QFETCH(int, lengthTolerance);

        ToneSpec spec;
        spec.sample_rate = fileRate;
        spec.channels = channels;
        spec.seconds = 1.5;
        spec.hz = 440.0;
        spec.amplitude = 0.5;
        const QString path = makeTone(
            QStringLiteral("tone_%1_%2_%3.%4").arg(fileRate).arg(channels).arg(decodeRate).arg(suffix),
            spec);
        QVERIFY(!path.isEmpty());

        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(path.toStdString(), decodeRate));
        QVERIFY(source);
        const audio::AudioFormat format = source->getFormat();
        QCOMPARE(format.channels, channels);
        QCOMPARE(format.sampleRate, decodeRate);
        QCOMPARE(format.sampleFormat, int(audio::kSampleFloat));

        const int64_t count = source->getSampleCount();
        QCOMPARE(count % channels, int64_t(0));
        const int64_t frames = count / channels;
        const int64_t expected = int64_t(spec.seconds * decodeRate);
        QVERIFY2(std::llabs(frames - expected) <= lengthTolerance,
                 qPrintable(QStringLiteral("%1 frames, expected %2").arg(frames).arg(expected)));

        // Skip codec start-up and end ramps before measuring.
        const float* data = source->getData() + (decodeRate / 10) * channels;
        const size_t span = size_t(decodeRate) * channels;  // one second
        for (int c = 0; c < channels; ++c) {
            QVERIFY(std::fabs(EstimateFrequency(data + c, span, decodeRate, channels) - 440.0) < 2.0);
            QVERIFY(std::fabs(Peak(data + c, span, channels) - 0.5) < levelTolerance);
        }
        if (suffix == "wav" && fileRate == decodeRate) {
            // Lossless at the same rate: sample values match the tone.
            const std::vector<float> tone = vynoa::test::ToneSamples(spec);
            for (size_t i = 0; i < 2000; i += 97) {
                QVERIFY(std::fabs(source->getData()[i] - tone[i]) < 1.0f / 16384);
            }
        }
    }

    void downmixesMultichannelToStereo()
    {
        ToneSpec spec;
        spec.channels = 6;
        spec.seconds = 1.0;
        const QString path = makeTone("six.flac", spec);
        QVERIFY(!path.isEmpty());

        int channels = 0;
        QVERIFY(std::fabs(audio::getAudioFileDuration(path.toStdString(), &channels) - 1.0) < 0.01);
        QCOMPARE(channels, 6);

        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(path.toStdString(), 44100));
        QVERIFY(source);
        QCOMPARE(source->getFormat().channels, 2);
        QCOMPARE(source->getSampleCount(), int64_t(44100 * 2));
        const float* data = source->getData();
        for (int c = 0; c < 2; ++c) {
            QVERIFY(Peak(data + c, 88200, 2) > 0.2f);  // audible, not silent
            QVERIFY(std::fabs(EstimateFrequency(data + c, 88200, 44100, 2) - 440.0) < 2.0);
        }
    }

    void decodesFromMemory_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("wav") << "wav";
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("m4a") << "m4a";  // index at the end: needs seeking
        QTest::newRow("flac") << "flac";
    }

    void decodesFromMemory()
    {
        QFETCH(QString, suffix);
        ToneSpec spec;
        spec.channels = 2;
        spec.seconds = 0.5;
        spec.hz = 1000.0;
        const QString path = makeTone("short." + suffix, spec);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = ReadBytes(path);
        QVERIFY(!bytes.isEmpty());

        // A fixed length longer than the stream: zeros after it.
        media::FFmpegAudioDecoder decoder;
        const audio::AudioFormat mono48{1, 48000, audio::kSampleFloat};
        QVERIFY(decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()), &mono48));
        QCOMPARE(decoder.channels(), 2);
        float* raw = nullptr;
        const int64_t count = decoder.readAll(&raw, 1.1);
        Samples samples(raw);
        decoder.close();
        QCOMPARE(count, int64_t(48000 * 1.1));
        QVERIFY(samples);
        QVERIFY(std::fabs(EstimateFrequency(samples.get() + 4800, 19200, 48000) - 1000.0) < 5.0);
        // Two equal channels fold to mono with equal-power weights.
        QVERIFY(std::fabs(Peak(samples.get() + 4800, 19200) - 0.5 * M_SQRT2) < 0.06);
        QCOMPARE(Peak(samples.get() + 28800, size_t(24000)), 0.0f);

        // Shorter than the stream: cut at the requested length.
        QVERIFY(decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()), &mono48));
        raw = nullptr;
        QCOMPARE(decoder.readAll(&raw, 0.1), int64_t(4800));
        samples.reset(raw);

        // Without a format: the stream's channels at 44100 Hz, the
        // container's length (an MP3's includes up to two frames of priming
        // and padding).
        QVERIFY(decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()), nullptr));
        raw = nullptr;
        const int64_t all = decoder.readAll(&raw);
        samples.reset(raw);
        QCOMPARE(decoder.outputFormat().channels, 2);
        QVERIFY(std::llabs(all / 2 - 22050) <= 2304);
    }

    void decodesContainerWithoutDuration()
    {
        ToneSpec spec;
        spec.seconds = 1.0;
        const QString path = flacWithoutLength("live.flac", spec);
        QVERIFY(!path.isEmpty());

        media::FFmpegAudioDecoder decoder;
        QVERIFY(decoder.openFile(path.toStdString()));
        QCOMPARE(decoder.duration(), int64_t(0));
        decoder.close();

        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(path.toStdString(), 44100));
        QVERIFY(source);
        QCOMPARE(source->getSampleCount(), int64_t(44100));
        QVERIFY(std::fabs(audio::getAudioFileDuration(path.toStdString(), nullptr) - 1.0) < 0.001);
    }

    void resamplesLargeFrames()
    {
        // 65535-sample FLAC frames at 8 kHz become ~786000 samples each at
        // 96 kHz: far more than one second of output per frame.
        ToneSpec spec;
        spec.sample_rate = 8000;
        spec.seconds = 20.0;
        spec.hz = 200.0;
        const QString path = makeTone("bigframes.flac", spec, {"-frame_size", "65535"});
        QVERIFY(!path.isEmpty());
        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(path.toStdString(), 96000));
        QVERIFY(source);
        QVERIFY(std::llabs(source->getSampleCount() - int64_t(96000 * 20)) <= 96);
        const float* mid = source->getData() + 96000 * 10;
        QVERIFY(std::fabs(EstimateFrequency(mid, 96000, 96000) - 200.0) < 1.0);
        QVERIFY(std::fabs(Peak(mid, 96000) - 0.5f) < 0.01f);
    }

    void reportsDuration_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("channels");
        QTest::newRow("wav") << "wav" << 1;
        QTest::newRow("flac") << "flac" << 2;
        QTest::newRow("mp3") << "mp3" << 2;
        QTest::newRow("ogg") << "ogg" << 1;
        QTest::newRow("m4a") << "m4a" << 2;
    }

    void reportsDuration()
    {
        QFETCH(QString, suffix);
        QFETCH(int, channels);
        ToneSpec spec;
        spec.channels = channels;
        spec.seconds = 2.0;
        const QString path = makeTone(QStringLiteral("dur%1.%2").arg(channels).arg(suffix), spec);
        QVERIFY(!path.isEmpty());
        int reported = -1;
        const double seconds = audio::getAudioFileDuration(path.toStdString(), &reported);
        QVERIFY2(std::fabs(seconds - 2.0) < 0.05, qPrintable(QString::number(seconds)));
        QCOMPARE(reported, channels);
        QVERIFY(std::fabs(audio::getAudioFileDuration(path.toStdString(), nullptr) - seconds) < 1e-9);
    }

    // A clip and the pattern made for it agree on length: the whole-stream
    // read delivers what getAudioFileDuration reports (the container's
    // duration, which for MP3 includes the encoder's priming and padding),
    // at any decoding rate.
    void clipLengthFollowsTheReportedDuration_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("decodeRate");
        for (const char* suffix : {"mp3", "m4a", "ogg", "flac", "wav"}) {
            for (int rate : {44100, 48000}) {
                QTest::addRow("%s at %d", suffix, rate) << QString::fromLatin1(suffix) << rate;
            }
        }
    }

    void clipLengthFollowsTheReportedDuration()
    {
        QFETCH(QString, suffix);
        QFETCH(int, decodeRate);
        ToneSpec spec;
        spec.channels = 2;
        spec.seconds = 2.0;
        const QString path = makeTone("length." + suffix, spec);
        QVERIFY(!path.isEmpty());
        const double seconds = audio::getAudioFileDuration(path.toStdString(), nullptr);
        QVERIFY(seconds > 0.0);
        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(path.toStdString(), decodeRate));
        QVERIFY(source);
        QCOMPARE(source->getSampleCount() / 2, int64_t(std::trunc(seconds * decodeRate)));
    }

    // Only regular files are decoded: a FIFO would block the open forever and
    // a device such as /dev/zero never ends.
    void refusesAnythingButARegularFile()
    {
        const QString fifo = dir_.filePath("clip.fifo");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir_.path()}) {
            double seconds = -1.0;
            bool created = true;
            QVERIFY2(vynoa::test::ReturnsWithoutAWriter(fifo,
                                                        [&] {
                                                            seconds = audio::getAudioFileDuration(path.toStdString(),
                                                                                                  nullptr);
                                                            std::unique_ptr<audio::FileDataSource> source(
                                                                audio::FileDataSource::create(path.toStdString(), 44100));
                                                            created = source != nullptr;
                                                        }),
                     qPrintable(path));
            QCOMPARE(seconds, 0.0);
            QVERIFY(!created);
        }
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray garbage;
        for (int i = 0; i < 8192; ++i) garbage.append(char((i * 7919 + 13) % 251));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << garbage;
        QTest::newRow("text") << QByteArray("this is not audio at all\n").repeated(40);
        QTest::newRow("riff header only") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16);
        QTest::newRow("flac magic only") << QByteArray("fLaC\0\0\0\x22", 8);
    }

    void refusesBadInput()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath(QStringLiteral("bad_%1.wav").arg(QTest::currentDataTag()));
        WriteBytes(path, bytes);

        QVERIFY(!audio::FileDataSource::create(path.toStdString(), 44100));
        int channels = 42;
        QCOMPARE(audio::getAudioFileDuration(path.toStdString(), &channels), 0.0);
        QCOMPARE(channels, 42);

        media::FFmpegAudioDecoder decoder;
        const audio::AudioFormat mono{1, 44100, audio::kSampleFloat};
        QVERIFY(!decoder.openMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    size_t(bytes.size()), &mono));
        QCOMPARE(decoder.channels(), 0);
        float* raw = reinterpret_cast<float*>(1);
        QCOMPARE(decoder.readAll(&raw), int64_t(0));  // not open
        QVERIFY(!raw);
        // A fixed-length read of a decoder that is not open is a failure too,
        // not a buffer of silence.
        raw = reinterpret_cast<float*>(1);
        QCOMPARE(decoder.readAll(&raw, 1.1), int64_t(0));
        QVERIFY(!raw);
        decoder.close();
        decoder.close();
    }

    void opensLocalFilesOnly_data()
    {
        // Paths come from project files: only the local file system is read,
        // never another FFmpeg protocol (network, data URIs, sub-files).
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("base64");
        QTest::newRow("plain path") << QString() << false;
        QTest::newRow("file scheme") << "file:" << false;
        QTest::newRow("data uri") << "data:audio/wav;base64," << true;
        QTest::newRow("subfile") << "subfile,,start,0,end,0,,:" << false;
    }

    void opensLocalFilesOnly()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, base64);
        const QString path = makeTone("proto.wav", ToneSpec{});
        QVERIFY(!path.isEmpty());
        const QString target = prefix + (base64 ? QString::fromLatin1(ReadBytes(path).toBase64()) : path);
        const bool local = prefix.isEmpty() || prefix == "file:";

        media::FFmpegAudioDecoder decoder;
        QCOMPARE(decoder.openFile(target.toStdString()), local);
        decoder.close();
        QCOMPARE(audio::getAudioFileDuration(target.toStdString(), nullptr) > 0.0, local);
    }

    void survivesTruncatedStreams_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("wav") << "wav";
        QTest::newRow("flac") << "flac";
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("ogg") << "ogg";
    }

    void survivesTruncatedStreams()
    {
        QFETCH(QString, suffix);
        ToneSpec spec;
        spec.seconds = 10.0;
        const QString path = makeTone("whole." + suffix, spec);
        QVERIFY(!path.isEmpty());
        QByteArray bytes = ReadBytes(path);
        bytes.truncate(bytes.size() / 2);
        const QString cut = dir_.filePath("cut." + suffix);
        WriteBytes(cut, bytes);

        std::unique_ptr<audio::FileDataSource> source(
            audio::FileDataSource::create(cut.toStdString(), 44100));
        // Half a file decodes what is there and never more than the header
        // promised (what follows the cut is silence).
        QVERIFY(source);
        const double promised = audio::getAudioFileDuration(cut.toStdString(), nullptr);
        QVERIFY(promised <= 10.1);
        QVERIFY(source->getSampleCount() <= int64_t(std::trunc(44100 * promised)));
        QVERIFY(source->getSampleCount() >= int64_t(44100 * 3));
        QVERIFY(std::fabs(EstimateFrequency(source->getData(), 22050, 44100) - 440.0) < 2.0);
    }

    // What FFmpeg would read but is no audio file of ours: lists that open
    // other files (here a tone the list names, or a FIFO that would hold the
    // open forever) are refused by their format before they follow anything,
    // whatever their name says.
    void refusesWhatIsNotAnAudioFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // %1: the tone, %2: the FIFO
        QTest::newRow("HLS playlist named .wav")
            << "playlist.wav" << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n%1\n#EXT-X-ENDLIST\n";
        QTest::newRow("HLS playlist naming a FIFO")
            << "fifo_list.wav" << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n%2\n#EXT-X-ENDLIST\n";
        QTest::newRow("concat list") << "list.wav" << "ffconcat version 1.0\nfile listed.wav\n";
        QTest::newRow("concat list naming a FIFO") << "fifo_concat.mp3" << "ffconcat version 1.0\nfile clip.fifo\n";
    }

    void refusesWhatIsNotAnAudioFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const QString tone = makeTone("listed.wav", ToneSpec{});
        QVERIFY(!tone.isEmpty());
        const QString fifo = dir_.filePath("clip.fifo");
        QVERIFY(QFile::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString path = dir_.filePath(name);
        WriteBytes(path, text.arg(tone, fifo).toUtf8());

        bool opened = true;
        media::DecodeError why = media::DecodeError::kNone;
        double seconds = -1.0;
        bool created = true;
        QVERIFY(vynoa::test::ReturnsWithoutAWriter(fifo, [&] {
            media::FFmpegAudioDecoder decoder;
            opened = decoder.openFile(path.toStdString());
            why = decoder.error();
            seconds = audio::getAudioFileDuration(path.toStdString(), nullptr);
            std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(path.toStdString(), 44100));
            created = source != nullptr;
        }));
        QVERIFY(!opened);
        QCOMPARE(why, media::DecodeError::kUnreadable);
        QCOMPARE(seconds, 0.0);
        QVERIFY(!created);
    }

    // The import limits: a stream that states more than they allow and
    // whose packets last as long is refused before anything decodes (here a
    // real 2 h 10 s WAV); one that claims an hour it does not hold costs
    // only what decodes; a stream that states no length is refused by what
    // its packets last before anything decodes, and one read past limits set
    // after its open is counted while it decodes and refused once past them.
    void keepsToTheLimits()
    {
        ToneSpec spec;
        spec.seconds = 1.0;
        const QString overlong = dir_.filePath("two_hours.wav");
        WriteBytes(overlong, vynoa::test::OverlongWavBytes());
        media::FFmpegAudioDecoder decoder;
        decoder.setLimits(media::kImportLimits);
        QVERIFY(!decoder.openFile(overlong.toStdString()));
        QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
        QVERIFY(!audio::FileDataSource::create(overlong.toStdString(), 44100));
        QCOMPARE(audio::getAudioFileDuration(overlong.toStdString(), nullptr), 0.0);
        // Without limits the decoder opens it (the hard cap alone cuts).
        media::FFmpegAudioDecoder unlimited;
        QVERIFY(unlimited.openFile(overlong.toStdString()));
        QCOMPARE(unlimited.duration(), int64_t(2 * 3600 + 10) * 1000000);

        const QString hour = dir_.filePath("one_hour.wav");
        WriteBytes(hour, vynoa::test::LyingWavBytes(spec, 3600.0));
        QVERIFY(std::fabs(audio::getAudioFileDuration(hour.toStdString(), nullptr) - 3600.0) < 1e-6);
        std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(hour.toStdString(), 44100));
        QVERIFY(source);
        QCOMPARE(source->getSampleCount(), int64_t(44100));
        QVERIFY(std::fabs(EstimateFrequency(source->getData(), 44100, 44100) - 440.0) < 2.0);

        spec.seconds = 2.0;
        const QString unstated = flacWithoutLength("two_seconds.flac", spec);
        QVERIFY(!unstated.isEmpty());
        const media::DecodeLimits limits[] = {{1.0, 0}, {0.0, 44100 * 4}};
        for (const media::DecodeLimits& limit : limits) {
            decoder.setLimits(limit);
            QVERIFY(!decoder.openFile(unstated.toStdString()));
            QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
            decoder.setLimits({});
            QVERIFY(decoder.openFile(unstated.toStdString()));
            QCOMPARE(decoder.duration(), int64_t(0));
            decoder.setLimits(limit);
            float* raw = reinterpret_cast<float*>(1);
            QCOMPARE(decoder.readAll(&raw), int64_t(0));
            QVERIFY(!raw);
            QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
            // A fixed-length read past them is refused as well.
            decoder.setLimits({});
            QVERIFY(decoder.openFile(unstated.toStdString()));
            decoder.setLimits(limit);
            QCOMPARE(decoder.readAll(&raw, 1.5), int64_t(0));
            QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
        }
        decoder.setLimits({3.0, 0});
        QVERIFY(decoder.openFile(unstated.toStdString()));
        float* raw = nullptr;
        QCOMPARE(decoder.readAll(&raw), int64_t(2 * 44100));
        Samples kept(raw);
        QCOMPARE(decoder.error(), media::DecodeError::kNone);
    }

    // A stream that states no length (an MP3 without an Info frame, whose
    // length FFmpeg can only estimate from its bit rate and its size) is
    // weighed by what its packets last before anything decodes: past the
    // limits (by seconds or bytes) it does not open, within them it reads
    // whole. An estimate its packets do not bear out (zeros after one
    // second of frames, which at 8 kbit/s would last three hours) is no
    // length: the file reads as the second it holds.
    void weighsAStreamThatStatesNoLength_data()
    {
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("opens");
        QTest::newRow("two seconds") << 2.0 << qint64(0) << false;
        QTest::newRow("two seconds of bytes") << 0.0 << qint64(2 * 44100 * 2 * 4) << false;
        QTest::newRow("four seconds") << 4.0 << qint64(0) << true;
        QTest::newRow("the import limits") << media::kImportLimits.maxSeconds << qint64(media::kImportLimits.maxBytes)
                                           << true;
    }

    void weighsAStreamThatStatesNoLength()
    {
        QFETCH(double, maxSeconds);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, opens);
        ToneSpec spec;
        spec.channels = 2;
        const QString path = dir_.filePath("unstated_three_seconds.mp3");
        QString error;
        QVERIFY2(vynoa::test::MakeHeaderlessMp3File(path, spec, 3.0, 64, 0, &error), qPrintable(error));
        media::FFmpegAudioDecoder decoder;
        QVERIFY(decoder.openFile(path.toStdString()));
        QCOMPARE(decoder.duration(), int64_t(0));

        decoder.setLimits({maxSeconds, maxBytes});
        QCOMPARE(decoder.openFile(path.toStdString()), opens);
        if (!opens) {
            QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
            return;
        }
        QCOMPARE(decoder.duration(), int64_t(0));
        float* raw = nullptr;
        const int64_t count = decoder.readAll(&raw);
        Samples kept(raw);
        QCOMPARE(decoder.error(), media::DecodeError::kNone);
        // Three pieces of one second, each with its priming and padding.
        QVERIFY2(count >= 3 * 44100 * 2 && count < 3 * 44100 * 2 * 11 / 10, qPrintable(QString::number(count)));
        QVERIFY(std::fabs(EstimateFrequency(raw + 4410 * 2, 44100, 44100, 2) - 440.0) < 2.0);

        spec.channels = 1;
        spec.sample_rate = 22050;
        const QString sized = dir_.filePath("unstated_sized.mp3");
        QVERIFY2(vynoa::test::MakeHeaderlessMp3File(sized, spec, 1.0, 8, 3 * 3600 * 1000, &error), qPrintable(error));
        QVERIFY(decoder.openFile(sized.toStdString()));
        QCOMPARE(decoder.duration(), int64_t(0));
        raw = nullptr;
        const int64_t second = decoder.readAll(&raw);
        kept.reset(raw);
        QCOMPARE(decoder.error(), media::DecodeError::kNone);
        QVERIFY2(second >= 44100 && second < 44100 * 11 / 10, qPrintable(QString::number(second)));
    }

    // A header whose figures would cost gigabytes before the stream is
    // looked at (here the sample rate and an INFO entry's size): refused as
    // unreadable at about the memory a true one-second file takes to read.
    void refusesACostlyHeaderCheaply_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1,577,080,354 Hz") << CostlyWav(false);
        QTest::newRow("1,577,080,354 Hz and an INFO entry of 1.3 GB") << CostlyWav(true);
    }

    void refusesACostlyHeaderCheaply()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath("costly.wav");
        WriteBytes(path, bytes);
        const QString tone = makeTone("true_second.wav", ToneSpec{});
        QVERIFY(!tone.isEmpty());

        const ChildRead honest = ReadInChild(tone);
        QVERIFY(honest.exited);
        QCOMPARE(honest.why, int(media::DecodeError::kNone));
        const ChildRead costly = ReadInChild(path);
        QVERIFY(costly.exited);
        QCOMPARE(costly.why, int(media::DecodeError::kUnreadable));
        constexpr long kSlackKiB = 32 * 1024;
        QVERIFY2(costly.peakKiB < honest.peakKiB + kSlackKiB,
                 qPrintable(QStringLiteral("peak %1 KiB, a true second %2 KiB").arg(costly.peakKiB).arg(honest.peakKiB)));

        media::FFmpegAudioDecoder decoder;
        QVERIFY(!decoder.openFile(path.toStdString()));
        QCOMPARE(decoder.error(), media::DecodeError::kUnreadable);
    }

    // A header that claims more than the limits allow while the stream holds
    // one second: the claim is not taken for the stream's length (the file
    // opens as one of unknown length and reads what it holds), whether it
    // is a WAV's data size and 'fact' chunk or an MP3's Info frame count.
    // The same tone really past the limits is refused, by its stated length
    // and by what its packets last, before it decodes.
    void setsAsideAClaimTheStreamDoesNotBearOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("claimed");
        QTest::newRow("WAV claiming three hours") << "wav" << 3 * 3600.0;
        QTest::newRow("MP3 claiming 5 h 54 min") << "mp3" << 5 * 3600.0 + 54 * 60.0;
        QTest::newRow("MP3 claiming 2 h 1 min") << "mp3" << 2 * 3600.0 + 60.0;
    }

    void setsAsideAClaimTheStreamDoesNotBearOut()
    {
        QFETCH(QString, kind);
        QFETCH(double, claimed);
        ToneSpec spec;
        spec.seconds = 1.0;
        const QString path = dir_.filePath(QStringLiteral("lying_%1_%2.%1").arg(kind).arg(claimed));
        if (kind == QLatin1String("wav")) {
            WriteBytes(path, vynoa::test::LyingWavBytes(spec, claimed));
        } else {
            QString error;
            QVERIFY2(vynoa::test::MakeLyingMp3File(path, spec, claimed, &error), qPrintable(error));
        }
        // What the header claims, read without limits.
        media::FFmpegAudioDecoder unlimited;
        QVERIFY(unlimited.openFile(path.toStdString()));
        QVERIFY(std::fabs(unlimited.duration() / 1e6 - claimed) < 1.0);

        media::FFmpegAudioDecoder decoder;
        decoder.setLimits(media::kImportLimits);
        QVERIFY(decoder.openFile(path.toStdString()));
        QCOMPARE(decoder.error(), media::DecodeError::kNone);
        QCOMPARE(decoder.duration(), int64_t(0));
        float* raw = nullptr;
        const int64_t count = decoder.readAll(&raw);
        Samples kept(raw);
        QCOMPARE(decoder.error(), media::DecodeError::kNone);
        // One second, and an MP3's priming and padding (less than 0.1 s).
        QVERIFY2(count >= 44100 && count < 44100 * 11 / 10, qPrintable(QString::number(count)));
        QVERIFY(std::fabs(EstimateFrequency(raw + 4410, 22050, 44100) - 440.0) < 2.0);

        const double seconds = audio::getAudioFileDuration(path.toStdString(), nullptr);
        QVERIFY2(seconds >= 1.0 && seconds < 1.1, qPrintable(QString::number(seconds)));
        std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(path.toStdString(), 44100));
        QVERIFY(source);
        QCOMPARE(source->getSampleCount(), int64_t(std::trunc(44100 * seconds)));

        // The same tone for real past (small) limits, by seconds or bytes.
        spec.seconds = 3.0;
        const QString real = kind == QLatin1String("wav") ? makeTone("three_seconds.wav", spec)
                                                           : makeTone("three_seconds.mp3", spec);
        QVERIFY(!real.isEmpty());
        const media::DecodeLimits limits[] = {{2.0, 0}, {0.0, 2 * 44100 * 4}};
        for (const media::DecodeLimits& limit : limits) {
            decoder.setLimits(limit);
            QVERIFY(!decoder.openFile(real.toStdString()));
            QCOMPARE(decoder.error(), media::DecodeError::kTooLong);
        }
    }

    // A read stopped through its task fails as cancelled and keeps nothing;
    // a whole read reports its progress up to 1.
    void stopsWhenCancelled()
    {
        ToneSpec spec;
        spec.seconds = 2.0;
        const QString path = makeTone("cancel.flac", spec);
        QVERIFY(!path.isEmpty());
        media::DecodeTask task;
        media::FFmpegAudioDecoder decoder;
        decoder.setTask(&task);
        QVERIFY(decoder.openFile(path.toStdString()));
        float* raw = nullptr;
        QCOMPARE(decoder.readAll(&raw), int64_t(2 * 44100));
        Samples kept(raw);
        QCOMPARE(task.progress.load(), 1.0f);

        task.cancelled = true;
        QVERIFY(!decoder.openFile(path.toStdString()));
        QCOMPARE(decoder.error(), media::DecodeError::kCancelled);
        task.cancelled = false;
        QVERIFY(decoder.openFile(path.toStdString()));
        task.cancelled = true;
        raw = reinterpret_cast<float*>(1);
        QCOMPARE(decoder.readAll(&raw), int64_t(0));
        QVERIFY(!raw);
        QCOMPARE(decoder.error(), media::DecodeError::kCancelled);

        int64_t count = 0;
        audio::AudioFormat format;
        media::DecodeError why = media::DecodeError::kNone;
        QVERIFY(!audio::FileDataSource::decode(path.toStdString(), 44100, &task, &count, &format, &why));
        QCOMPARE(why, media::DecodeError::kCancelled);
    }

    void refusesMissingFileAndBadFormat()
    {
        int channels = 7;
        QCOMPARE(audio::getAudioFileDuration(dir_.filePath("missing.wav").toStdString(), &channels), 0.0);
        QCOMPARE(channels, 7);
        QVERIFY(!audio::FileDataSource::create(dir_.filePath("missing.wav").toStdString(), 44100));

        const QString path = makeTone("fmt.wav", ToneSpec{});
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = ReadBytes(path);
        media::FFmpegAudioDecoder decoder;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const audio::AudioFormat noChannels{0, 44100, audio::kSampleFloat};
        const audio::AudioFormat noRate{1, 0, audio::kSampleFloat};
        QVERIFY(!decoder.openMemory(data, size_t(bytes.size()), &noChannels));
        QVERIFY(!decoder.openMemory(data, size_t(bytes.size()), &noRate));
        QVERIFY(!decoder.openFile(path.toStdString(), -44100));

        // Nonsense lengths give nothing rather than a huge or negative buffer.
        const audio::AudioFormat mono{1, 44100, audio::kSampleFloat};
        QVERIFY(decoder.openMemory(data, size_t(bytes.size()), &mono));
        float* raw = nullptr;
        QCOMPARE(decoder.readAll(&raw, -1.0), int64_t(0));
        QVERIFY(!raw);
        QCOMPARE(decoder.readAll(&raw, std::nan("")), int64_t(0));
        QCOMPARE(decoder.readAll(&raw, 1e12), int64_t(0));
        QVERIFY(!raw);
    }
};

QTEST_APPLESS_MAIN(TestAudioDecoder)
#include "test_audio_decoder.moc"
