/*
 * Builds one second of a 440 Hz tone as WAV bytes, writes it to a temporary folder and checks that
 * libavformat reads back the stream's rate, channel count, codec and length. The samples come from
 * MakeWav, so the expected values are known beforehand and no sample file is needed.
 */
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Writes a 16-bit PCM mono WAV of `frames` samples of a sine.
QByteArray MakeWav(int rate, int frames, double hz) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = frames * 2;
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 44100 frames make
    // 88200 data bytes and a size of 88236.
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int i = 0; i < frames; ++i) {
        out << qint16(std::lround(16000.0 * std::sin(2 * M_PI * hz * i / rate)));
    }
    return data;
}

}  // namespace

class TestSmokeFfmpeg : public QObject {
    Q_OBJECT
private slots:
    void opensGeneratedWav() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tone.wav");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(MakeWav(44100, 44100, 440.0));
        // Closing flushes the file's buffer, so that the open by path below finds every sample.
        f.close();

        AVFormatContext* ctx = nullptr;
        QCOMPARE(avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr), 0);
        QVERIFY(avformat_find_stream_info(ctx, nullptr) >= 0);
        QCOMPARE(ctx->nb_streams, 1u);
        const AVCodecParameters* par = ctx->streams[0]->codecpar;
        QCOMPARE(par->sample_rate, 44100);
        QCOMPARE(par->ch_layout.nb_channels, 1);
        QCOMPARE(par->codec_id, AV_CODEC_ID_PCM_S16LE);
        QVERIFY(std::abs(double(ctx->duration) / AV_TIME_BASE - 1.0) < 0.01);
        avformat_close_input(&ctx);
    }
};

QTEST_APPLESS_MAIN(TestSmokeFfmpeg)
#include "test_smoke_ffmpeg.moc"
