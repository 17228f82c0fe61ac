#pragma once
// Creates threads for the UI thread. Creating a thread takes locks the
// dynamic loader holds while another thread loads a library, and waits while
// another thread forks (the process's memory map is copied then); on the UI
// thread at start-up that is time the home window waits for. A caller posts
// the creation here instead and goes on: one thread of the starter's own runs
// the posted jobs, one at a time, in the order they were posted.
//
// A job only creates or starts a thread (or does as little): anything slow
// delays every job posted after it.

#include <functional>

namespace vynoa {

class ThreadStarter {
public:
    // Runs `job` on the starter's thread after every job posted before it.
    // Any thread may post. The starter's thread is made by the first post
    // (and again after it ended when idle for a while).
    static void Post(std::function<void()> job);

    // Waits until every job posted before this call has run. Not on a job.
    static void WaitForPosted();
};

}  // namespace vynoa
