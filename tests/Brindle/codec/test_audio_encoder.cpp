/*
 * Encodes sine tones with FFmpegAudioEncoder into WAV, MP3 and M4A files and reads them back to
 * check codec, length, pitch and level, and what is left on disk after a failure, a cancel or an
 * early destruction. ToneBlocks makes the planar input, which passes through open, write and
 * close; FileDataSource, libavformat and the ffmpeg command then inspect the result. The final
 * name is expected to appear only once close succeeds. The tests share one temporary directory, so
 * their file names must differ. The exact-length tests need the ffmpeg tool on the path, and the
 * write-failure test needs POSIX resource limits.
 */
#include <QtTest>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/codec/AudioFileDuration.h"
#include "media/codec/FFmpegAudioEncoder.h"
#include "media/codec/FileDataSource.h"
#include "support/AudioFixtures.h"

using vynoa::test::EstimateFrequency;
using vynoa::test::Peak;

namespace {

// Planar stereo sine blocks, as the engine's render buffers hold them.
class ToneBlocks {
public:
    ToneBlocks(int rate, double hz, double amplitude) : rate_(rate), hz_(hz), amp_(amplitude) {}

    // Fills `frames` samples per channel and returns the channel arrays.
    const float* const* next(int frames)
    {
        // Resizing may move the storage, and the next call overwrites it anyway, so the returned
        // pointers hold only until next() is called again.
        for (auto& ch : channels_) ch.resize(size_t(frames));
        for (int i = 0; i < frames; ++i) {
            // The phase comes from the absolute sample index, not from the block's start, so
            // consecutive blocks join without a click whatever their sizes. A jump at a block edge
            // would disturb the frequency and peak measurements.
            const float v = float(amp_ * std::sin(2.0 * M_PI * hz_ * double(pos_ + i) / rate_));
            channels_[0][size_t(i)] = v;
            channels_[1][size_t(i)] = v;
        }
        pos_ += frames;
        pointers_[0] = channels_[0].data();
        pointers_[1] = channels_[1].data();
        return pointers_;
    }

private:
    int rate_;
    double hz_;
    double amp_;
    int64_t pos_ = 0;
    std::vector<float> channels_[2];
    const float* pointers_[2] = {nullptr, nullptr};
};

const audio::AudioFormat kEngineFormat{2, 44100, audio::kSampleFloatPlanar};

// Encodes `seconds` of a 1 kHz tone at half scale in blocks of `block`.
bool EncodeTone(media::FFmpegAudioEncoder& encoder, double seconds, int block = 512)
{
    ToneBlocks tone(kEngineFormat.sampleRate, 1000.0, 0.5);
    // For 0.5 s this gives 22050 frames, which the loop sends as 43 blocks of 512 and a last one
    // of 34.
    int left = int(seconds * kEngineFormat.sampleRate);
    while (left > 0) {
        const int n = std::min(block, left);
        left -= n;
        // Since n is already subtracted, left is 0 exactly on the final block, and that block
        // carries the last flag. A negative result means failure; other values are queue lengths
        // and are ignored here.
        if (encoder.write(tone.next(n), n, left == 0) < 0) {
            return false;
        }
    }
    return true;
}

// Codec id and bits per raw sample of the first audio stream of a file.
std::pair<int, int> StreamCodec(const QString& path)
{
    // A null context makes avformat_open_input allocate one, and it frees it again on failure, so
    // the early return has nothing to close.
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        return {-1, 0};
    }
    avformat_find_stream_info(ctx, nullptr);
    const AVCodecParameters* par = ctx->streams[0]->codecpar;
    // Copied out before the close, because par belongs to the context that the close frees.
    const std::pair<int, int> result{int(par->codec_id), par->bits_per_coded_sample};
    avformat_close_input(&ctx);
    return result;
}

// Frames a decoder that honours the codec's priming and padding (the ffmpeg
// tool) gets from a file, counted on its own so the length is not taken
// from the container's header; -1 when the tool fails.
int64_t DecodedFrames(const QString& path)
{
    QProcess ffmpeg;
    // Mixing down to one channel makes each float in the output stand for one frame, whatever the
    // file's channel count. Raw f32le has no header, so the byte count divided by 4 is the frame
    // count: 192000 bytes are 48000 frames.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                            path, QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"),
                                            QStringLiteral("f32le"), QStringLiteral("-")});
    // The wait also returns false when the tool cannot be started or runs longer than 60 seconds,
    // so those cases give -1 as well.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        return -1;
    }
    return ffmpeg.readAllStandardOutput().size() / int64_t(sizeof(float));
}

}  // namespace

class TestAudioEncoder : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and deletes its contents with it, so files from earlier
    // tests and rows are still there when later ones run.
    QTemporaryDir dir_;

private slots:
    // Column names and types must match the QFETCH calls in roundTrips. A bits value of 0 skips
    // the depth check, which suits the lossy codecs. frameTolerance counts frames at the file's
    // own rate, and levelTolerance is wider for lossy rows because coding alters the peak.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("codecId");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("frameTolerance");
        QTest::addColumn<double>("levelTolerance");

        QTest::newRow("wav 16") << "wav" << 1 << 2 << 44100 << int(AV_CODEC_ID_PCM_S16LE) << 16 << 0 << 0.001;
        // This row resamples from 44100 to 48000; its 48 frames of tolerance are 1 ms.
        QTest::newRow("wav 24") << "wav" << 2 << 2 << 48000 << int(AV_CODEC_ID_PCM_S24LE) << 24 << 48 << 0.001;
        QTest::newRow("wav float") << "wav" << 3 << 1 << 44100 << int(AV_CODEC_ID_PCM_F32LE) << 32 << 0 << 0.001;
        // A clip of an MP3 has its container's length, which counts the
        // encoder's priming and the padding of the last frame.
        QTest::newRow("mp3 192k") << "mp3" << 3 << 2 << 44100 << int(AV_CODEC_ID_MP3) << 0 << 2304 << 0.05;
        QTest::newRow("mp3 mono 48k") << "mp3" << 8 << 1 << 48000 << int(AV_CODEC_ID_MP3) << 0 << 2304 << 0.05;
        // 1024 frames are one AAC frame.
        QTest::newRow("m4a") << "m4a" << 8 << 2 << 48000 << int(AV_CODEC_ID_AAC) << 0 << 1024 << 0.05;
        QTest::newRow("m4a mono packed") << "m4a" << 3 << 1 << 44100 << int(AV_CODEC_ID_AAC) << 0 << 1024 << 0.05;
    }

    void roundTrips()
    {
        QFETCH(QString, suffix);
        QFETCH(int, sampleFormat);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, codecId);
        QFETCH(int, bits);
        QFETCH(int, frameTolerance);
        QFETCH(double, levelTolerance);

        // The replace acts on the file name only, not on the directory: the row "mp3 192k" gives
        // rt_mp3_192k.mp3.
        const QString path = dir_.filePath(QStringLiteral("rt_%1.%2").arg(QTest::currentDataTag()).arg(suffix)
                                               .replace(' ', '_'));
        const double seconds = 2.0;
        {
            auto encoder = std::make_shared<media::FFmpegAudioEncoder>();
            encoder->setBitRate(192000);
            QVERIFY(encoder->open(path.toStdString(), kEngineFormat,
                                  audio::AudioFormat{channels, rate, sampleFormat}));
            // Nothing under the final name until the file is finished.
            QVERIFY(!QFile::exists(path));
            QVERIFY(QFile::exists(QString::fromStdString(media::FFmpegAudioEncoder::TemporaryPath(path.toStdString()))));
            // Blocks of 441 split the 88200 frames into exactly 200 writes. As 441 does not divide
            // 1024, AAC frames have to be assembled across write calls.
            QVERIFY(EncodeTone(*encoder, seconds, 441));
            QVERIFY(!encoder->failed());
            // Closing is what puts the file under its final name, so the checks on the path come
            // after it.
            QVERIFY(encoder->close());
        }
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(QString::fromStdString(media::FFmpegAudioEncoder::TemporaryPath(path.toStdString()))));

        const auto codec = StreamCodec(path);
        QCOMPARE(codec.first, codecId);
        if (bits) QCOMPARE(codec.second, bits);

        int fileChannels = 0;
        const double duration = audio::getAudioFileDuration(path.toStdString(), &fileChannels);
        QCOMPARE(fileChannels, channels);
        // The container's figure may include the codec's delay and padding;
        // the clip below has that length.
        QVERIFY2(std::fabs(duration - seconds) <= double(frameTolerance + 1) / rate,
                 qPrintable(QString::number(duration)));

        std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(path.toStdString(), rate));
        QVERIFY(source);
        // getSampleCount counts the samples of all channels together, so it is divided to get
        // frames. Loading at the file's own rate keeps this comparable with seconds * rate.
        const int64_t frames = source->getSampleCount() / channels;
        QVERIFY2(std::llabs(frames - int64_t(seconds * rate)) <= frameTolerance,
                 qPrintable(QString::number(frames)));
        // Measures from 0.5 s to 1.5 s of the two-second clip, away from the codec delay at the
        // start and the padding at the end. The offset is a multiple of the channel count, so mid
        // points at channel 0.
        const float* mid = source->getData() + int64_t(0.5 * rate) * channels;
        // Stereo folds to mono with equal-power weights.
        const double level = channels == 1 ? 0.5 * M_SQRT2 : 0.5;
        for (int c = 0; c < channels; ++c) {
            // The data is interleaved: mid + c selects the channel and the last argument is the
            // stride between its samples.
            QVERIFY(std::fabs(EstimateFrequency(mid + c, size_t(rate) * channels, rate, channels) - 1000.0) < 2.0);
            QVERIFY(std::fabs(Peak(mid + c, size_t(rate) * channels, channels) - level) < levelTolerance);
        }
    }

    // An export at another rate than the engine's ends on the exact frame:
    // the resampler's delay line is drained when the file is finished.
    // MP3 and M4A are held to the same length once their priming and the
    // padding of their last frame are taken off.
    void lengthAtAnotherRateIsExact_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("block");
        for (const char* suffix : {"wav", "mp3", "m4a"}) {
            // The pairs cover both directions, equal rates that need no conversion, and larger
            // ratios up and down.
            for (const auto& [in, out] : {std::pair{44100, 48000}, {48000, 44100}, {44100, 44100}, {48000, 48000},
                                          {96000, 44100}, {22050, 48000}}) {
                QTest::addRow("%s %d to %d", suffix, in, out) << QString::fromLatin1(suffix) << in << out << 512;
            }
        }
        // 44100 frames in blocks of 333 end with a short block of 144, which checks that the
        // length does not depend on how the input is cut.
        QTest::newRow("wav 44100 to 48000, odd blocks") << "wav" << 44100 << 48000 << 333;
    }

    void lengthAtAnotherRateIsExact()
    {
        QFETCH(QString, suffix);
        QFETCH(int, inRate);
        QFETCH(int, outRate);
        QFETCH(int, block);
        // The name holds both rates, the block size and the suffix, so the odd-block row does not
        // reuse the file of the 512-frame row with the same rates.
        const QString path = dir_.filePath(QStringLiteral("rate_%1_%2_%3.%4").arg(inRate).arg(outRate).arg(block)
                                               .arg(suffix));
        media::FFmpegAudioEncoder encoder;
        // WAV gets a packed format because the encoder is expected to refuse planar WAV, as a row
        // of refusesToOpen checks.
        const int format = suffix == "wav" ? audio::kSampleS16 : audio::kSampleFloatPlanar;
        QVERIFY(encoder.open(path.toStdString(), {2, inRate, audio::kSampleFloatPlanar}, {2, outRate, format}));
        ToneBlocks tone(inRate, 440.0, 0.5);
        for (int left = inRate; left > 0;) {  // one second
            const int n = std::min(block, left);
            left -= n;
            QVERIFY(encoder.write(tone.next(n), n, left == 0) >= 0);
        }
        QVERIFY(encoder.close());

        const int64_t decoded = DecodedFrames(path);
        // One second of input must give outRate frames. For M4A that is rounded up to whole AAC
        // frames: 48000 becomes 47 * 1024 = 48128, and 44100 becomes 44 * 1024 = 45056.
        int64_t expected = outRate;
        if (suffix == "m4a") {
            // The decoder drops the 1024 priming samples but keeps the
            // silence that fills the last 1024-sample frame.
            expected = (expected + 1023) / 1024 * 1024;
        }
        QCOMPARE(decoded, expected);
    }

    // write returns the number of frames still queued. Three blocks of 256 bring it to 768; the
    // fourth completes 1024, which are encoded, leaving 0. The last block of 300 is below a full
    // frame, but its last flag flushes it, so the queue is empty again.
    void queuesUntilAFrameIsFull()
    {
        const QString path = dir_.filePath("frames.m4a");
        media::FFmpegAudioEncoder encoder;
        QVERIFY(encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloatPlanar}));
        QCOMPARE(encoder.getFrameSize(), 1024);
        ToneBlocks tone(44100, 440.0, 0.5);
        QCOMPARE(encoder.write(tone.next(256), 256, false), 256);
        QCOMPARE(encoder.write(tone.next(256), 256, false), 512);
        QCOMPARE(encoder.write(tone.next(256), 256, false), 768);
        QCOMPARE(encoder.write(tone.next(256), 256, false), 0);
        QCOMPARE(encoder.write(tone.next(300), 300, true), 0);
        QVERIFY(encoder.close());
        int64_t frames = 0;
        std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(path.toStdString(), 44100));
        QVERIFY(source);
        frames = source->getSampleCount() / 2;
        // 4 * 256 + 300 = 1324 frames went in; one AAC frame of slack covers delay or padding.
        QVERIFY2(std::llabs(frames - 1324) <= 1024, qPrintable(QString::number(frames)));
    }

    void closeEncodesWhatIsStillQueued()
    {
        // A writer that never passes `last` still gets every sample.
        const QString path = dir_.filePath("queued.wav");
        media::FFmpegAudioEncoder encoder;
        QVERIFY(encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleS16}));
        ToneBlocks tone(44100, 440.0, 0.5);
        QCOMPARE(encoder.write(tone.next(700), 700, false), 700);
        // Both blocks are still queued, so 1000 frames do not yet fill this encoder's frame. Only
        // close can get them into the file.
        QCOMPARE(encoder.write(tone.next(300), 300, false), 1000);
        QVERIFY(encoder.close());
        std::unique_ptr<audio::FileDataSource> source(audio::FileDataSource::create(path.toStdString(), 44100));
        QVERIFY(source);
        // 1000 stereo frames are 2000 samples; PCM adds no padding, so the count is exact.
        QCOMPARE(source->getSampleCount(), int64_t(2000));
    }

    void refusesToOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sampleFormat");
        QTest::newRow("missing folder") << "no/such/folder/out.wav" << 1;
        // The extension is matched by case, so a capital WAV counts as unknown.
        QTest::newRow("capital extension") << "out.WAV" << 1;
        QTest::newRow("unknown extension") << "out.xyz" << 1;
        QTest::newRow("wav planar") << "out_planar.wav" << 8;
    }

    // After a failed open the encoder has to stay in the failed state: write answers with an error
    // even for an empty last block, close returns false, and neither the final nor the temporary
    // file exists.
    void refusesToOpen()
    {
        QFETCH(QString, path);
        QFETCH(int, sampleFormat);
        const QString full = dir_.filePath(path);
        media::FFmpegAudioEncoder encoder;
        QVERIFY(!encoder.open(full.toStdString(), kEngineFormat, {2, 44100, sampleFormat}));
        QVERIFY(encoder.failed());
        QVERIFY(encoder.write(nullptr, 0, true) < 0);
        QVERIFY(!encoder.close());
        QVERIFY(!QFile::exists(full));
        QVERIFY(!QFile::exists(QString::fromStdString(media::FFmpegAudioEncoder::TemporaryPath(full.toStdString()))));
    }

    void cancelledExportLeavesNoFile()
    {
        const QString path = dir_.filePath("cancelled.mp3");
        media::FFmpegAudioEncoder encoder;
        QVERIFY(encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloat}));
        QVERIFY(EncodeTone(encoder, 0.5));
        // The whole tone, last block included, has been accepted by now, so the cancel flag alone
        // must make close fail and discard the file.
        encoder.setCancelled(true);
        QVERIFY(!encoder.close());
        QVERIFY(!QFile::exists(path));
        // The temporary name is spelled out here and in later tests; it must match what
        // TemporaryPath gives, or the check looks for the wrong file.
        QVERIFY(!QFile::exists(path + ".part"));
    }

    void abandonedEncoderLeavesNoFile()
    {
        // An encoder dropped without close() (an export that ended early)
        // must not leave a short file that looks finished.
        const QString path = dir_.filePath("abandoned.m4a");
        {
            media::FFmpegAudioEncoder encoder;
            QVERIFY(encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloatPlanar}));
            ToneBlocks tone(44100, 440.0, 0.5);
            // 4096 frames fill four AAC frames, so encoding has begun when the encoder is
            // destroyed at the end of this scope.
            QVERIFY(encoder.write(tone.next(4096), 4096, false) >= 0);
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
    }

    void keepsOldFileWhenExportFails()
    {
        // A previous export stays untouched until a new one succeeds.
        const QString path = dir_.filePath("keep.wav");
        {
            // The inner scope closes this file, so its text is on disk before the encoder opens.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous export");
        }
        media::FFmpegAudioEncoder encoder;
        QVERIFY(encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleS16}));
        QVERIFY(EncodeTone(encoder, 0.2));
        encoder.setCancelled(true);
        QVERIFY(!encoder.close());
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("previous export"));
    }

    // Five seconds of stereo float are 220500 * 8 = 1764000 bytes, far above the limit of 204800,
    // so writing must fail after roughly 0.6 s of audio. Results are kept in variables and checked
    // at the end, because a failing QVERIFY returns at once and would leave the limit and signal
    // handler changed for the rest of the process.
    void reportsWriteFailure()
    {
        // A file-size limit makes the disk "full" part-way through.
        const QString path = dir_.filePath("full.wav");
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when the limit is passed; ignored, it lets the write
        // fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the saved value can be restored
        // without privileges.
        small.rlim_cur = 200 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

        media::FFmpegAudioEncoder encoder;
        const bool opened =
            encoder.open(path.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloat});
        const bool encoded = opened && EncodeTone(encoder, 5.0);
        const bool closed = encoder.close();
        const bool failed = encoder.failed();

        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(opened);
        QVERIFY(!encoded);
        QVERIFY(failed);
        QVERIFY(!closed);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
    }

    void interleavedEncodersKeepTheirOwnTimeline()
    {
        // One encoder per track, fed alternately in the same pass.
        const QString a = dir_.filePath("track_a.m4a");
        const QString b = dir_.filePath("track_b.mp3");
        media::FFmpegAudioEncoder ea;
        media::FFmpegAudioEncoder eb;
        QVERIFY(ea.open(a.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloatPlanar}));
        QVERIFY(eb.open(b.toStdString(), kEngineFormat, {2, 44100, audio::kSampleFloatPlanar}));
        ToneBlocks tone(44100, 1000.0, 0.5);
        const int blocks = 200;  // 200 x 441 = 2 s
        for (int i = 0; i < blocks; ++i) {
            // Both encoders read the same buffers, so both writes have to come before the next
            // call to next().
            const float* const* data = tone.next(441);
            QVERIFY(ea.write(data, 441, i == blocks - 1) >= 0);
            QVERIFY(eb.write(data, 441, i == blocks - 1) >= 0);
        }
        QVERIFY(ea.close());
        QVERIFY(eb.close());
        for (const QString& path : {a, b}) {
            std::unique_ptr<audio::FileDataSource> source(
                audio::FileDataSource::create(path.toStdString(), 44100));
            QVERIFY(source);
            QVERIFY(std::llabs(source->getSampleCount() / 2 - 88200) <= 2304);  // MP3: priming and padding
            // 44100 interleaved floats are 22050 stereo frames, or 0.5 s; the 88200 floats
            // measured from there are one second of the left channel.
            const float* mid = source->getData() + 44100;
            QVERIFY(std::fabs(EstimateFrequency(mid, 88200, 44100, 2) - 1000.0) < 2.0);
        }
    }
};

// No application object is created. DecodedFrames works without an event loop because it blocks in
// waitForFinished.
QTEST_APPLESS_MAIN(TestAudioEncoder)
#include "test_audio_encoder.moc"
