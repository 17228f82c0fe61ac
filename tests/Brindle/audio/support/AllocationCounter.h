#pragma once
// Counts heap allocations (operator new, on any thread) between Start and
// Stop, to show that code meant for the audio thread allocates nothing; and
// the frees (operator delete) made on one thread, to show that a thread
// standing in for the audio thread never drops a last reference.
// Linking this file replaces the global operator new and delete of the test
// program with counting versions over malloc and free.

namespace vynoa::test {

void StartCountingAllocations();
// Stops counting; returns the allocations since StartCountingAllocations.
int StopCountingAllocations();

// Counts the frees made on the calling thread from here until
// StopCountingFreesHere on the same thread, which returns them.
void StartCountingFreesHere();
int StopCountingFreesHere();

}  // namespace vynoa::test
