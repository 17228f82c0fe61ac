/*
 * Routes the program's plain and nothrow new and delete through two helpers, allocate and release,
 * which do the counting. Allocations are tallied in atomics shared by all threads. Frees are
 * tallied in thread-local variables, so a delete on another thread leaves this thread's count
 * alone.
 */
#include "Brindle/audio/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
thread_local bool countingFreesHere = false;
thread_local int freesHere = 0;

void* allocate(std::size_t size) noexcept
{
    if (counting.load(std::memory_order_relaxed)) {
        // Counted before malloc runs, so a request that fails is included.
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which the throwing forms would turn into bad_alloc, so an empty
    // request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void release(void* p) noexcept
{
    // Deleting null is legal and frees nothing, so it is not counted.
    if (p != nullptr && countingFreesHere) {
        ++freesHere;
    }
    std::free(p);
}

}  // namespace

// Every plain form of new and delete goes through malloc and free, so any
// pair matches (the aligned forms stay the library's own, and pair up among
// themselves).
void* operator new(std::size_t size)
{
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    release(p);
}

void operator delete[](void* p) noexcept
{
    release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace vynoa::test {

void StartCountingAllocations()
{
    // Zeroed before the flag goes up; the other way round, an allocation counted in between would
    // be lost.
    allocations.store(0);
    counting.store(true);
}

int StopCountingAllocations()
{
    counting.store(false);
    return allocations.load();
}

void StartCountingFreesHere()
{
    freesHere = 0;
    countingFreesHere = true;
}

int StopCountingFreesHere()
{
    countingFreesHere = false;
    return freesHere;
}

}  // namespace vynoa::test
