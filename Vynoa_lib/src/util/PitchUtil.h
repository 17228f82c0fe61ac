#pragma once
// Pitch numbers <-> Hz, and seconds <-> frames of the 200-per-second grid.
// Pure functions; any thread.
//
// Pitch unit: semitones, 57.5 is 220 Hz, 12 units an octave; -1 marks "no
// pitch" and corresponds to 0 Hz.

namespace vynoa {

constexpr int kFramesPerSecond = 200;

// 0 for exactly -1; otherwise 220 * exp((pitch - 57.5) * ln2 / 12) in single precision.
float MidiToHz(double pitch);
// -1 for any frequency that is not above 0 (0 Hz, the -1 of unfilled values,
// NaN); otherwise ln(hz / 220) * 12 / ln2 + 57.5 in single precision.
double HzToMidi(float hz);

int SecondToFrameCeil(double seconds);
int SecondToFrameFloor(double seconds);
// The product narrowed to single precision, rounded half away from zero.
int SecondToFrameRound(double seconds);
double FrameToSecond(int frame);

}  // namespace vynoa
