#pragma once
// A fragment's service replies as the work's predicted parameters: the base
// reply's pitch line and consonant lengths, the addition reply's power line.
// The work's result operations take their own lock; callers hold the
// rendering mutex, which guards the fragment's reply slots.

namespace vynoa {

class FragmentFeature;
class Work;

// Write the base (pitch, consonant lengths) or addition (power) reply of the
// fragment into the work; nothing when the reply is missing.
void WriteBaseResult(Work& work, const FragmentFeature& fragment);
void WriteAdditionResult(Work& work, const FragmentFeature& fragment);

// Clear the base and addition results of the fragment's range.
void RemoveResults(Work& work, const FragmentFeature& fragment);

}  // namespace vynoa
