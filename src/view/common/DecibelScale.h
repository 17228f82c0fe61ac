#pragma once
// The decibel scale of the volume fader and the reverb bar: three stretches
// over a track of `length` pixels that starts `margin` pixels in.
//   Z = 8L/9 + m  where 0 dB lies; 0 … +6 dB take T = L/9 + m pixels beyond;
//   K = 4L/9 + m  where −24 dB lies; −24 … 0 dB run linearly from K to 2K;
//   below −24 dB  x = K^((dB + 72) / 48), so −72 dB sits at x = 1.
// Back from pixels, the 2 pixels either side of Z snap to exactly 0 dB.

#include <QString>

namespace vynoa {

// Decibels to a pixel x (truncated toward zero). A NaN reads as silence.
int DbToPos(double db, double length, double margin);

// A pointer's x to decibels, unclamped: NaN or −inf at and left of x = 0.
double PosToDb(int x, double length, double margin);

// The range every fader and bar value is kept in.
constexpr float kMinDb = -70.0f;
constexpr float kMaxDb = 6.0f;

// `db` clamped to [kMinDb, kMaxDb]; NaN gives kMinDb.
float ClampDb(double db);

// Typed text as a number: text that is not a finite number ("abc", "nan",
// "inf") reads as 0, so no NaN or infinity ever reaches a value.
double TypedNumber(const QString& text);

}  // namespace vynoa
