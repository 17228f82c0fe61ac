/*
 * Hands out process-wide ids from one atomic counter, starting at 1.
 */
#include "audio/EngineIds.h"

#include <atomic>

namespace audio {

int64_t nextEngineId()
{
    static std::atomic<int64_t> counter{0};
    return counter.fetch_add(1) + 1;
}

}  // namespace audio
