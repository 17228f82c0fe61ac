#pragma once
// Makes the disk "full" for this process while in scope: a file-size limit
// (RLIMIT_FSIZE) with SIGXFSZ ignored, so a write past the limit fails with
// EFBIG instead of killing the process. Restores both on destruction.

#include <sys/resource.h>

#include <csignal>

namespace vynoa::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { restore(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool ok() const { return ok_; }
    void restore()
    {
        if (restored_) return;
        restored_ = true;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
    bool restored_ = false;
};

}  // namespace vynoa::test
