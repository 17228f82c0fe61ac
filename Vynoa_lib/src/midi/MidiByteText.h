#pragma once
// MIDI data spelled out as text, turned into its bytes. Each line holds words
// separated by spaces or tabs; ';', '#' or '/' where a word would start ends
// the line. The words:
//   4d, f           hexadecimal byte (one or two digits)
//   1001, 1,0001    binary byte (up to eight digits, or four on each side of a comma)
//   '60, 2'480      decimal: optional byte count (1, 2, 3, 4, 8) and 'u' for
//   2u'480, '-1.5   little-endian before the quote; a period makes it a float
//   +M, +           one character (alone: a space)
//   "MThd"          the bytes of a string (\" stands for a quote)
//   v128            a variable-length quantity
//   t120            a tempo in BPM as three bytes of microseconds
//   p0.5            a pitch bend from -1 to 1 as two 7-bit bytes
// Failures go to the log with the line number and the word.

#include <iosfwd>
#include <string>

namespace vynoa {

class MidiByteText {
public:
    // Converts `in` line by line into bytes on `out`. Returns false at the
    // first word that fails (the bytes before it are written), true when the
    // input is used up. A last line without a line break is converted too.
    bool convertToBinary(std::istream& in, std::ostream& out);

private:
    bool convertLine(const std::string& line, std::string& bytes);
    bool convertWord(const std::string& word, std::string& bytes);
    void reportWordError(const std::string& word, const std::string& message) const;

    long long line_number_ = 0;
};

}  // namespace vynoa
