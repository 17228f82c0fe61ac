/*
 * Renders a range of a source node on a thread of its own and, when writing is on, encodes it in
 * batches. The range is set first and the file, if wanted, opened; start then prepares the source
 * and launches run. Each pass of run renders a block, advances the position and reports progress.
 * The end handler is called when the range completes or a write fails, while cancel and stop end
 * the run without it.
 */
#include "audio/FileWriterNode.h"

#include <glog/logging.h>

#include <algorithm>

#include "audio/Callbacks.h"
#include "media/codec/FFmpegAudioEncoder.h"

namespace audio {

FileWriterNode::FileWriterNode()
    : encoder_(std::make_shared<media::FFmpegAudioEncoder>()), buffer_(2, kBlock), batch_(2, kBatch)
{
}

FileWriterNode::~FileWriterNode()
{
    cancel();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
}

void FileWriterNode::setBitRate(int64_t bitRate)
{
    bitRate_ = bitRate;
    encoder_->setBitRate(bitRate);
}

void FileWriterNode::setStart(double seconds)
{
    // Converted with the input rate, so the input format must be set first: 1.5 s at 44100 Hz
    // gives sample 66150.
    startSample_ = static_cast<int64_t>(inputFormat_.sampleRate * seconds);
    position_.store(startSample_);
}

void FileWriterNode::setEnd(double seconds)
{
    endSample_ = static_cast<int64_t>(inputFormat_.sampleRate * seconds);
}

bool FileWriterNode::openFile(const std::string& path)
{
    if (!writing_) {
        return false;
    }
    // A fresh encoder per file: nothing of an earlier export carries over.
    encoder_ = std::make_shared<media::FFmpegAudioEncoder>();
    encoder_->setBitRate(bitRate_);
    if (!encoder_->open(path, inputFormat_, outputFormat_)) {
        LOG(ERROR) << "FFmpeg open audio file " << path << " failed";
        return false;
    }
    LOG(INFO) << "Burst frames length " << encoder_->getFrameSize();
    return true;
}

void FileWriterNode::start()
{
    LOG(INFO) << "audio::FileWriterNode::start";
    const int state = state_.load();
    if (state == kStarting || state == kRunning) {
        return;
    }
    state_.store(kStarting);
    cancelled_.store(false);
    // A thread that finished by itself still has to be joined, since assigning over a joinable
    // std::thread terminates the program.
    if (thread_.joinable()) {
        thread_.join();
    }
    if (source_ != nullptr) {
        source_->setRateAndBufferSizeDetails(inputFormat_.sampleRate, kBlock);
        source_->prepareToPlay(inputFormat_.sampleRate, kBlock);
    }
    {
        std::lock_guard<std::mutex> lock(firstBlockMutex_);
        // Cleared before the launch, or the flag of an earlier run would end the wait below at
        // once.
        firstBlockDone_ = false;
    }
    state_.store(kRunning);
    thread_ = std::thread([this] { run(); });
    // The framework hands a freshly prepared processing order to the
    // rendering thread with a try-lock that the calling (message) thread can
    // also hold; waiting here keeps it away until the first block took over.
    std::unique_lock<std::mutex> lock(firstBlockMutex_);
    firstBlockCv_.wait(lock, [this] { return firstBlockDone_; });
}

void FileWriterNode::signalFirstBlock()
{
    std::lock_guard<std::mutex> lock(firstBlockMutex_);
    if (!firstBlockDone_) {
        firstBlockDone_ = true;
        firstBlockCv_.notify_all();
    }
}

void FileWriterNode::reportProgress(int64_t position) const
{
    const int64_t span = endSample_ - startSample_;
    // From sample 44100 to 132300, position 88200 reports 0.5; an empty range counts as complete.
    double fraction = span > 0 ? double(position - startSample_) / double(span) : 1.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    notifyExportProgress(fraction);
}

void FileWriterNode::run()
{
    bool failed = false;
    bool finished = false;
    bool reported = false;
    batched_ = 0;
    while (!cancelled_.load()) {
        if (state_.load() != kRunning) {
            LOG(INFO) << "Exit";
            break;
        }
        const int64_t pos = position_.load();
        if (pos >= endSample_) {
            finished = true;
            break;
        }
        // The last block is cut to what remains, so the output ends exactly at endSample_.
        const int n = int(std::min<int64_t>(kBlock, endSample_ - pos));
        buffer_.setSize(2, n, false, false, true);
        if (source_ != nullptr) {
            source_->processBlock(buffer_, midi_);
            midi_.clear();
        } else {
            buffer_.clear();
        }
        signalFirstBlock();
        if (writing_) {
            for (int c = 0; c < 2; ++c) {
                batch_.copyFrom(c, batched_, buffer_, c, 0, n);
            }
            batched_ += n;
            // A short final batch is flushed at the end of the range. Before that, blocks must add
            // up to exactly kBatch for the equality to hold.
            if ((batched_ == kBatch || pos + n >= endSample_) && !flushBatch()) {
                failed = true;
            }
        }
        if (!failed && failureProbe_ && failureProbe_()) {
            failed = true;
        }
        const int64_t next = position_.fetch_add(n) + n;
        reportProgress(next);
        reported = true;
        if (failed) {
            break;
        }
    }
    // Covers exits before any block was rendered, such as an empty range; start would otherwise
    // wait forever.
    signalFirstBlock();
    if (cancelled_.load() || (!finished && !failed)) {
        return;
    }
    if (!reported) {
        reportProgress(endSample_);  // an empty range is complete at once
    }
    if (endHandler_) {
        endHandler_(failed ? Outcome::Failed : Outcome::Finished);
    }
}

bool FileWriterNode::flushBatch()
{
    const int n = batched_;
    batched_ = 0;
    return n == 0 || encoder_->write(batch_.getArrayOfReadPointers(), n, false) >= 0;
}

void FileWriterNode::stop()
{
    LOG(INFO) << "audio::FileWriterNode::stop";
    const int state = state_.load();
    if (state == kStopping || state == kStopped || state == kNew) {
        return;
    }
    state_.store(kStopping);
    // The render thread cannot join itself. From any other thread, the join ensures no block is
    // being rendered when the source is released.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
    if (source_ != nullptr) {
        source_->releaseResources();
    }
    // The range is reset too, so it must be set again before the next start.
    position_.store(0);
    startSample_ = 0;
    endSample_ = 0;
    state_.store(kStopped);
}

}  // namespace audio
