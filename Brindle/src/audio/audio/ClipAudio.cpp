/*
 * Loads a file's audio once per rate and shares it among the clips that use it. load() stamps the
 * file, asks the register for living audio with the same path, rate and stamp, and only on a miss
 * decodes and passes the packed samples to fromPacked, which splits them into channels. The result
 * is then registered through a weak pointer, so the register never keeps audio alive. The
 * register's mutex guards its list and is not held while decoding. Waveform points are read
 * straight from the finished buffer.
 */
#include "audio/audio/ClipAudio.h"

#include <glog/logging.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "media/codec/FileDataSource.h"

namespace audio {
namespace {

constexpr const char* kSource = "[audio\\audio\\clip_audio] ";

// Which file, as far as its path, size and last change tell.
struct FileStamp {
    int64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp& o) const { return size == o.size && mtimeNs == o.mtimeNs; }
};

// Fails for a path that cannot be read or is not a regular file. load() then still tries to
// decode, but neither looks the audio up nor registers it.
bool StampOf(const std::string& path, FileStamp* stamp)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    stamp->size = int64_t(info.st_size);
    // Whole seconds are widened to 64 bits before scaling, so two writes within one second can
    // still give different stamps.
    stamp->mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

// The audio of every file some holder still keeps, by file and rate.
class Register {
public:
    static Register& instance()
    {
        static Register* r = new Register();  // never destroyed: loads may run until exit
        return *r;
    }

    std::shared_ptr<const ClipAudio> find(const std::string& path, int rate, const FileStamp& stamp)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        purge();
        for (const Entry& e : entries_) {
            if (e.rate == rate && e.stamp == stamp && e.path == path) {
                // An entry that survived purge() can still expire here, since the last holder may
                // let go on another thread without taking this mutex. lock() settles it by
                // returning either a holding pointer or null.
                if (auto audio = e.audio.lock()) {
                    return audio;
                }
            }
        }
        return nullptr;
    }

    void add(const std::string& path, const FileStamp& stamp,
             const std::shared_ptr<const ClipAudio>& audio)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        purge();
        // Keyed by the audio's own rate, so a load() asking for another rate misses it. Nothing
        // looks for an equal entry first: two threads that decode the same file at once both add
        // theirs, and find() returns the earlier one while it lives.
        entries_.push_back(Entry{path, audio->sampleRate(), stamp, audio});
    }

private:
    struct Entry {
        std::string path;
        int rate;
        FileStamp stamp;
        std::weak_ptr<const ClipAudio> audio;
    };
    // The caller holds mutex_. Since find() and add() both purge, dead entries last only until the
    // next lookup or registration.
    void purge()
    {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.audio.expired(); }),
                       entries_.end());
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

ClipAudio::ClipAudio(Samples left, Samples right, int64_t frames, int channels, int sampleRate)
    : left_(std::move(left)),
      right_(std::move(right)),
      frames_(frames),
      channels_(channels),
      sampleRate_(sampleRate)
{
    // The buffer refers to these blocks without copying them, so they must live as long as it
    // does. Mono passes the left block twice, which gives readers two channels at no extra memory.
    // The planes come from the members, as the parameters have been moved from.
    float* planes[2] = {left_.get(), right_ ? right_.get() : left_.get()};
    buffer_.setDataToReferTo(planes, 2, static_cast<int>(frames_ + 1));
}

std::shared_ptr<const ClipAudio> ClipAudio::fromPacked(float* packed, int64_t count, int channels,
                                                       int sampleRate)
{
    // Takes ownership at once, so that every early return frees the packed block.
    Samples left(packed);
    const int64_t frames = count / channels;
    // The extra silent frame counts too: the buffer's length is an int, so frames + 1 has to fit
    // in one.
    if (channels < 1 || channels > 2 || frames <= 0 ||
        frames + 1 > int64_t(std::numeric_limits<int>::max())) {
        LOG(ERROR) << kSource << "Cannot hold " << count << " samples of " << channels << " channels";
        return nullptr;
    }
    Samples right;
    if (channels == 2) {
        right.reset(static_cast<float*>(std::malloc(size_t(frames + 1) * sizeof(float))));
        if (!right) {
            LOG(ERROR) << kSource << "Malloc " << frames + 1 << " size buffer failed";
            return nullptr;
        }
        // Left moves down inside the packed block (frame i from 2i, never
        // overwriting a frame not yet read), right goes to its own block;
        // the packed block then shrinks to the left channel.
        float* l = left.get();
        float* r = right.get();
        // For example, frame 3 reads slots 6 and 7 and writes left slot 3, which was read back at
        // frame 1.
        for (int64_t i = 0; i < frames; ++i) {
            const float a = l[2 * i];
            r[i] = Finite(l[2 * i + 1]);
            l[i] = Finite(a);
        }
        r[frames] = 0.0f;
    } else {
        float* l = left.get();
        for (int64_t i = 0; i < frames; ++i) {
            l[i] = Finite(l[i]);
        }
    }
    // One frame of silence after the audio.
    float* fitted = static_cast<float*>(std::realloc(left.get(), size_t(frames + 1) * sizeof(float)));
    // A failed realloc leaves the old block valid and still owned by `left`, which frees it on
    // return. For mono the call grows the block by one frame instead of shrinking it.
    if (!fitted) {
        LOG(ERROR) << kSource << "Realloc " << frames + 1 << " size buffer failed";
        return nullptr;
    }
    (void)left.release();
    // realloc has already disposed of the old block, so `left` had to release it first; a plain
    // reset would free it a second time.
    left.reset(fitted);
    left.get()[frames] = 0.0f;
    return std::shared_ptr<const ClipAudio>(
        new ClipAudio(std::move(left), std::move(right), frames, channels, sampleRate));
}

std::shared_ptr<const ClipAudio> ClipAudio::load(const std::string& path, int sampleRate,
                                                 media::DecodeTask* task, media::DecodeError* why)
{
    FileStamp stamp;
    // The stamp is taken before decoding. If the file is replaced meanwhile, the audio is
    // registered under the old stamp, and a later load() of the new file misses it and decodes
    // afresh.
    const bool stamped = StampOf(path, &stamp);
    if (stamped) {
        // A hit returns without touching `task`, so the caller sees no progress from it.
        if (auto shared = Register::instance().find(path, sampleRate, stamp)) {
            if (why) {
                *why = media::DecodeError::kNone;
            }
            return shared;
        }
    }
    int64_t count = 0;
    AudioFormat format;
    media::DecodeError error = media::DecodeError::kNone;
    float* packed = FileDataSource::decode(path, sampleRate, task, &count, &format, &error);
    std::shared_ptr<const ClipAudio> audio;
    if (packed) {
        audio = fromPacked(packed, count, format.channels, format.sampleRate);
        // Samples were decoded but could not be held, so the failure is reported as lack of
        // memory.
        if (!audio) {
            error = media::DecodeError::kOutOfMemory;
        }
    }
    if (why) {
        *why = error;
    }
    if (audio && stamped) {
        Register::instance().add(path, stamp, audio);
    }
    return audio;
}

void ClipAudio::share(const std::shared_ptr<const ClipAudio>& audio, const std::string& path)
{
    FileStamp stamp;
    if (audio && StampOf(path, &stamp)) {
        Register::instance().add(path, stamp, audio);
    }
}

ClipAudio::Waveform ClipAudio::waveformOf(const Buffer& buffer, bool stereo, int rate, double length,
                                          double start, double duration, int pointPerSec)
{
    Waveform result;
    if (start > length || pointPerSec <= 0 || start < 0 || rate <= 0 || buffer.getNumSamples() <= 0) {
        return result;
    }
    // With a length of 10 s, a start of 8 s and a duration of 5 s, 2 s are left. A start exactly
    // at the length leaves 0 and returns an empty result below.
    if (start + duration > length) {
        duration = length - start;
    }
    if (duration <= 0) {
        return result;
    }
    const auto count = static_cast<uint64_t>(std::trunc(double(pointPerSec) * duration));
    const float step = float(rate) / float(pointPerSec);
    std::vector<float> left(count), right(stereo ? count : 0);
    const int last = buffer.getNumSamples() - 1;
    for (uint64_t i = 0; i < count; ++i) {
        // Each frame is computed from the point's index, not by adding up steps, so rounding does
        // not build up. At 44100 Hz and 100 points per second the step is 441; from 2 s on, point
        // 5 is (200 + 5) * 441 = frame 90405.
        const auto frame = static_cast<int64_t>((double(pointPerSec) * start + double(i)) * step);
        // `last` is the silent frame after the audio when the buffer is a ClipAudio's, so points
        // beyond the end read as silence.
        const int f = static_cast<int>(std::clamp<int64_t>(frame, 0, last));
        left[i] = buffer.getSample(0, f);
        if (stereo) {
            right[i] = buffer.getSample(1, f);
        }
    }
    result.push_back(std::move(left));
    if (stereo) {
        result.push_back(std::move(right));
    }
    return result;
}

ClipAudio::Waveform ClipAudio::waveform(int pointPerSec) const
{
    return waveformOf(buffer_, channels_ >= 2, sampleRate_, seconds(), 0.0, seconds(), pointPerSec);
}

}  // namespace audio
