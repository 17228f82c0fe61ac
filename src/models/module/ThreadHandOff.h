#pragma once
// Tells ThreadSanitizer about a hand-off from one thread to another that goes
// through Qt (a queued call, Qt's thread pool): Qt is not built with the
// sanitizer, so the order its own locks give is invisible to it, and what one
// thread wrote before handing over looks raced by the thread that takes it.
//
//     ThreadHandOff::Give(task);   // on the giving thread, before the hand-off
//     pool.start(task);
//     ...
//     ThreadHandOff::Take(this);   // first thing on the taking thread
//
// `token` is any address both sides know (the handed object), read on the
// taking thread without touching what was handed (a lambda's captures are
// themselves handed: `Start` runs one with the hand-off told). Give and Take
// do nothing in builds without ThreadSanitizer.

#if defined(__SANITIZE_THREAD__)
#define VYNOA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VYNOA_TSAN 1
#endif
#endif

#ifdef VYNOA_TSAN
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#endif

#include <functional>

class QObject;
class QThreadPool;

namespace vynoa {

class ThreadHandOff {
public:
    // `job` run on `pool` (with Qt's priority), all that this thread wrote
    // before told as handed to the thread that runs it.
    static void Start(QThreadPool* pool, std::function<void()> job, int priority = 0);
    // `call` queued to `receiver`'s thread (dropped with it), all that this
    // thread wrote before told as handed over: a pool job's answer.
    static void Post(QObject* receiver, std::function<void()> call);

    static void Give(const void* token) {
#ifdef VYNOA_TSAN
        __tsan_release(const_cast<void*>(token));
#else
        (void)token;
#endif
    }
    static void Take(const void* token) {
#ifdef VYNOA_TSAN
        __tsan_acquire(const_cast<void*>(token));
#else
        (void)token;
#endif
    }
};

}  // namespace vynoa
