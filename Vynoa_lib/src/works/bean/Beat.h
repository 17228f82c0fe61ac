#pragma once
// A time signature starting at a bar index.

namespace vynoa {

// Edited on the UI thread only. The setters refuse a numerator below 1 and a
// denominator below 1 (returning false), so a stored mark never makes a
// conversion divide by zero; Work::AddBeat refuses a mark built with such
// values.
class Beat {
public:
    Beat(int bar, int numerator, int denominator);

    int GetBar() const { return bar_; }
    // For the time-signature lane's drag; call Work::SortBeats afterwards.
    void SetBar(int bar) { bar_ = bar; }
    int GetNumerator() const { return numerator_; }
    bool SetNumerator(int numerator);
    int GetDenominator() const { return denominator_; }
    bool SetDenominator(int denominator);

    // Numerator and denominator are both at least 1.
    bool IsValid() const { return numerator_ >= 1 && denominator_ >= 1; }

private:
    int bar_;
    int numerator_;
    int denominator_;
};

}  // namespace vynoa
