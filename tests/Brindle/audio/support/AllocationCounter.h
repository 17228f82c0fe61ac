#pragma once
// Counts heap allocations (operator new, on any thread) between Start and
// Stop, to show that code meant for the audio thread allocates nothing.
// Linking this file replaces the global operator new and delete of the test
// program with counting versions over malloc and free.

namespace vynoa::test {

void StartCountingAllocations();
// Stops counting; returns the allocations since StartCountingAllocations.
int StopCountingAllocations();

}  // namespace vynoa::test
