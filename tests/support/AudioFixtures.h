#pragma once
// Audio fixtures made by the tests themselves from a known tone, so no binary
// sample files are kept in the repository.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vynoa::test {

struct ToneSpec {
    int sample_rate = 44100;
    int channels = 1;
    double seconds = 1.0;
    double hz = 440.0;
    double amplitude = 0.5;  // peak, full scale = 1.0
};

// Writes a sine tone to `path` with the ffmpeg command-line tool; the
// container and codec follow the suffix (wav, flac, mp3, ogg, m4a, ...).
// `extra_args` go before the output name (e.g. {"-c:a", "pcm_s24le"}).
// Returns false (with the tool's output in `error`) on failure.
bool MakeToneFile(const QString& path, const ToneSpec& spec,
                  const QStringList& extra_args = {}, QString* error = nullptr);

// The samples of the same tone computed here (interleaved, float).
std::vector<float> ToneSamples(const ToneSpec& spec);

// The same tone as the bytes of a 16-bit PCM WAV file, made in memory.
QByteArray ToneWavBytes(const ToneSpec& spec);

// The tone as a 16-bit PCM WAV whose header lies: its data chunk's size and
// a 'fact' chunk claim `claimed_seconds` of audio, while only the tone's
// samples follow (the file is as short as the tone).
QByteArray LyingWavBytes(const ToneSpec& spec, double claimed_seconds);

// Writes the tone to `path` as an MP3 (MakeToneFile) whose Info frame lies:
// its frame count claims `claimed_seconds`, while only the tone's frames
// follow. False (with the reason in `error`) when it cannot.
bool MakeLyingMp3File(const QString& path, const ToneSpec& spec, double claimed_seconds,
                      QString* error = nullptr);

// Writes to `path` an MP3 that states no length anywhere (no Xing/Info frame,
// no ID3 tag), lasting at least `seconds`: the tone (spec.seconds a piece)
// made once at a constant `bit_rate` (kbit/s), its frames repeated, then
// `trailing` zero bytes (say, cover art a tagger appended), which make an
// estimate from the bit rate and the file's size claim more. Quick for hours.
// False (with the reason in `error`) when it cannot.
bool MakeHeaderlessMp3File(const QString& path, const ToneSpec& spec, double seconds, int bit_rate,
                           qint64 trailing = 0, QString* error = nullptr);

// A mono 16-bit WAV at 1000 Hz (the lowest rate the decoder reads) that
// truly lasts two hours and ten seconds, past the import limits (14 MB).
QByteArray OverlongWavBytes();

// A 32-bit float WAV of `samples` (interleaved) exactly as given, NaN and
// infinity included.
QByteArray FloatWavBytes(const std::vector<float>& samples, int channels, int sample_rate);

// Writes `bytes` to `path`; false when it cannot.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// Writes to `path` a file an audio import must refuse, of the kind:
// "long" a WAV longer than the import limits (OverlongWavBytes);
// "playlist" an HLS playlist naming `tone`; "concat" a concat list naming
// `tone` (which lies in the same folder); "fifo" a FIFO. False when it
// cannot (or the kind is none of these).
bool MakeRefusedAudioFile(const QString& kind, const QString& path, const QString& tone);

// Frequency estimate from zero crossings of one channel (rising edges).
double EstimateFrequency(const float* samples, size_t count, int sample_rate,
                         int stride = 1);

// Peak absolute value.
float Peak(const float* samples, size_t count, int stride = 1);

// Root mean square (0 for no samples).
double Rms(const float* samples, size_t count, int stride = 1);

}  // namespace vynoa::test
