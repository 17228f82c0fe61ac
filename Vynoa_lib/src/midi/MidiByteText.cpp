/*
 * Turns a text notation for bytes into the bytes themselves. convertToBinary reads the input line
 * by line, convertLine splits a line into quoted text and words, and convertWord chooses a parser
 * by the word's first character, then by its quote, comma or length. The parsers append to one
 * buffer for the line, which is written out before the next line is read. The first bad word ends
 * the conversion, and the bytes made before it are still written. line_number_ is kept by
 * convertToBinary and used in the error log.
 */
#include "midi/MidiByteText.h"

#include "midi/midi_util.h"

#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace vynoa {

namespace {

// Words end at these; a line break never reaches a word (lines are split
// first), but a carriage return of a CRLF line does.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is not a hex digit, so 0 remains a valid digit value.
int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Each word function appends its bytes and returns an empty text, or returns
// why the word failed.

std::string CharacterWord(const std::string& word, std::string& out) {
    // A lone "+" means a space, which could not be written after the plus because it would end the
    // word. "+a" gives 0x61.
    if (word.size() == 1) {
        out.push_back(' ');
    } else if (word.size() == 2) {
        out.push_back(word[1]);
    } else {
        return "character byte word is too long -- specify only one character";
    }
    return {};
}

// convertWord sends words of one or two characters here, so the value stays within a byte: "9f"
// gives 9 * 16 + 15 = 159.
std::string HexWord(const std::string& word, std::string& out) {
    int value = 0;
    for (const char c : word) {
        const int digit = HexValue(c);
        if (digit < 0) {
            return "Invalid character in hexadecimal number.";
        }
        value = value * 16 + digit;
    }
    out.push_back(static_cast<char>(value));
    return {};
}

// Accepts up to eight digits, or two groups of up to four around a comma. The scan checks the
// characters and the comma first, so the parsing after it needs no checks of its own. Longer words
// without a quote also land here, which is why "7ff" is reported as a bad binary number.
std::string BinaryWord(const std::string& word, std::string& out) {
    size_t comma = std::string::npos;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == ',') {
            if (i == 0) {
                return "cannot start binary number with a comma";
            }
            if (comma != std::string::npos) {
                return "extra comma in binary number";
            }
            comma = i;
        } else if (c != '0' && c != '1') {
            return std::string("Invalid character in binary number (character is ") + c + ")";
        }
    }
    const auto parse = [](const std::string& digits) {
        int value = 0;
        for (const char c : digits) {
            value = value * 2 + (c - '0');
        }
        return value;
    };
    if (comma == std::string::npos) {
        if (word.size() > 8) {
            return "too many digits in binary number";
        }
        out.push_back(static_cast<char>(parse(word)));
        return {};
    }
    // The comma cannot be at position 0, as the scan refused that, so both groups have at least
    // one digit.
    if (comma == word.size() - 1) {
        return "cannot end binary number with a comma";
    }
    const std::string left = word.substr(0, comma);
    const std::string right = word.substr(comma + 1);
    if (left.size() > 4) {
        return "too many digits to left of comma";
    }
    if (right.size() > 4) {
        return "too many digits to right of comma";
    }
    // The groups are the high and low half of the byte, and short ones are padded on the left:
    // "1001,11" gives 9 << 4 | 3 = 0x93.
    out.push_back(static_cast<char>((parse(left) << 4) | parse(right)));
    return {};
}

void AppendOrdered(uint64_t value, int count, bool little_endian, std::string& out) {
    // Remembers where the new bytes begin, so that the reversal leaves earlier output of the same
    // line alone. The value 300 in two bytes is 01 2C, and 2C 01 in little-endian order.
    const size_t first = out.size();
    midi_util::AppendBigEndian(value, count, out);
    if (little_endian) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    }
}

// A number the locale cannot change: the text after the letter of a tempo or
// pitch-bend word, or after the quote of a decimal word. What is not a number
// reads as 0, as do NaNs.
double ParseFloat(const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    // Text after the number is ignored, so "120x" reads as 120. A value out of the range of a
    // double also reads as 0.
    if (result.ec != std::errc() || std::isnan(value)) {
        return 0.0;
    }
    return value;
}

// Parses a byte count and an optional "u" for little-endian, in either order, then a quote and the
// number: "2'300" gives 01 2C and "u2'300" gives 2C 01. The word must contain a quote, which
// convertWord checks before calling, because the first loop runs up to its position.
std::string DecimalWord(const std::string& word, std::string& out) {
    const size_t quote = word.find('\'');
    int count = 0;
    bool little_endian = false;
    for (size_t i = 0; i < quote; ++i) {
        const char c = word[i];
        if (c == '1' || c == '2' || c == '3' || c == '4' || c == '8') {
            // One digit is the limit here, so "12'5" fails at the 2 instead of being read as
            // twelve bytes.
            if (count != 0) {
                return std::string("invalid byte specificaton before quote in ") + "decimal number";
            }
            count = c - '0';
        } else if (IsDigit(c)) {
            return "cannot have numbers before quote in decimal number";
        } else if (c == 'u' || c == 'U') {
            if (little_endian) {
                return "extra \"u\" in decimal number";
            }
            little_endian = true;
        } else if (c == '.') {
            return "cannot have decimal marker before quote";
        } else if (c == '-') {
            return "minus sign must immediately follow quote mark";
        } else {
            return "Invalid character in decimal number (character number " + std::to_string(i) + ")";
        }
    }

    bool minus = false;
    bool period = false;
    int digits = 0;
    uint64_t magnitude = 0;  // modulo 2^64: only the low bytes are written
    bool large = false;      // above any one-byte range
    for (size_t i = quote + 1; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\'') {
            return "extra quote in decimal number";
        } else if (c == '-') {
            if (minus) {
                return "cannot have more than two minus signs in number";
            }
            if (i != quote + 1) {
                return "minus sign must immediately follow quote mark";
            }
            minus = true;
        } else if (c == '.') {
            if (period) {
                return "extra period in decimal number";
            }
            period = true;
        } else if (IsDigit(c)) {
            ++digits;
            // Digits after the period are counted but not added to the magnitude; a number with a
            // period is parsed again from its text below.
            if (!period) {
                magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
                // Once set, the flag stays set. 18446744073709551616 wraps the magnitude back to
                // 0, and without the flag it would pass as a one-byte zero.
                large = large || magnitude > 255;
            }
        } else if (c == 'u' || c == 'U') {
            return "cannot have endian specified after quote";
        } else {
            return "Invalid character in decimal number (character number " + std::to_string(i) + ")";
        }
    }
    // Catches words such as "'-" and "'.", whose characters are each allowed but hold no number.
    if (digits == 0) {
        return "there must be a decimal number after the quote";
    }

    if (period) {
        const double value = ParseFloat(word.substr(quote + 1));
        // Without a count a number with a period takes four bytes: "'1.0" is the single-precision
        // pattern 3F 80 00 00. memcpy takes the bit pattern of the value without converting it to
        // an integer.
        if (count == 0 || count == 4) {
            const float single = static_cast<float>(value);
            uint32_t bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            AppendOrdered(bits, 4, little_endian, out);
        } else if (count == 8) {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            AppendOrdered(bits, 8, little_endian, out);
        } else {
            return "floating-point numbers can be only 4 or 8 bytes";
        }
        return {};
    }

    // Unsigned subtraction gives the two's complement, whose low bytes are right for each width:
    // "2'-2" gives FF FE.
    const uint64_t value = minus ? (0 - magnitude) : magnitude;
    switch (count) {
    case 0:
        // Without a count the value must fit one byte, signed or unsigned depending on the minus:
        // "'-128" gives 80 and "'255" gives FF, while "'-129" and "'256" are refused.
        if (minus && (large || magnitude > 128)) {
            return "Decimal number out of range from -128 to 127";
        }
        if (!minus && large) {
            return "Decimal number out of range from 0 to 255";
        }
        out.push_back(static_cast<char>(value & 0xFF));
        return {};
    case 8:
        return "only floating-point numbers can use 8 bytes";
    case 3:
        // Three bytes hold unsigned values here; "3'-0" passes because its magnitude is 0.
        if (minus && magnitude != 0) {
            return "negative decimal numbers cannot be stored in 3 bytes";
        }
        break;
    default:
        break;
    }
    AppendOrdered(value, count, little_endian, out);
    return {};
}

// The value of a 'v' word: its leading decimal digits, at most what five
// 7-bit groups hold.
uint64_t VarLengthValue(const std::string& word) {
    constexpr uint64_t kLargest = (uint64_t{1} << 35) - 1;
    uint64_t value = 0;
    for (size_t i = 1; i < word.size() && IsDigit(word[i]); ++i) {
        // Limiting the value at each step keeps the multiplication far below 2^64 however many
        // digits follow. The scan starts after the "v" and stops at the first other character.
        value = std::min(kLargest, value * 10 + static_cast<uint64_t>(word[i] - '0'));
    }
    return value;
}

// Looks at the first character only, so "t." is let through and ParseFloat then reads it as 0.
bool StartsNumber(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

}  // namespace

bool MidiByteText::convertToBinary(std::istream& in, std::ostream& out) {
    // Starting from 0 lets one object convert several inputs in turn with correct line numbers.
    line_number_ = 0;
    std::string line;
    std::string bytes;
    while (std::getline(in, line)) {
        ++line_number_;
        bytes.clear();
        const bool converted = convertLine(line, bytes);
        // Written before the result is tested, so the words ahead of a bad one on the same line
        // still reach the output.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!converted) {
            return false;
        }
    }
    return true;
}

bool MidiByteText::convertLine(const std::string& line, std::string& bytes) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Tested only where a word could begin: a "#" or "/" inside a word is part of that word
        // and does not start a comment.
        if (c == ';' || c == '#' || c == '/') {
            break;
        }
        if (IsSeparator(c)) {
            ++i;
            continue;
        }
        if (c == '"') {
            // To the closing quote, or to the end of the line when there is none.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // A backslash escapes nothing but a quote; before another character it is copied
                // as a byte of its own.
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                }
                bytes.push_back(line[i]);
            }
            // Steps over the closing quote, so a word may follow it directly: "ab" in quotes and
            // then 41 gives 61 62 41. On an unclosed text this passes the end by one, which the
            // loop condition allows for.
            ++i;
            continue;
        }
        // The character at i is not a separator, so the word has at least one character.
        // convertWord relies on that when it reads word[0].
        const size_t end = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(), IsSeparator) -
                           line.begin();
        if (!convertWord(line.substr(i, end - i), bytes)) {
            return false;
        }
        i = end;
    }
    return true;
}

bool MidiByteText::convertWord(const std::string& word, std::string& bytes) {
    std::string error;
    // The letters v, p and t are not hex digits, so these cases take no word away from the hex
    // form in the default branch.
    switch (word[0]) {
    case '+':
        error = CharacterWord(word, bytes);
        break;
    case 'v':
        if (word.size() < 2 || !IsDigit(word[1])) {
            LOG(ERROR) << "ProjectError on line: " << line_number_
                       << ": 'v' needs to be followed immediately by a decimal digit";
            return false;
        }
        midi_util::AppendVarLength(VarLengthValue(word), 5, bytes);
        return true;
    case 'p': {
        if (word.size() < 2 || !StartsNumber(word[1])) {
            LOG(ERROR) << "ProjectError on line: " << line_number_ << ": 'p' needs to be followed immediately by "
                       << "a floating-point number";
            return false;
        }
        const double bend = std::clamp(ParseFloat(word.substr(1)), -1.0, 1.0);
        // Maps -1 to 1 onto the 14-bit range 0 to 16383, with the added 0.5 rounding to nearest:
        // -1 gives 0, 0 gives 8192 and 1 gives 16383.
        const int value = static_cast<int>((bend + 1.0) * 8191.5 + 0.5);
        // The low seven bits go first, as in a MIDI pitch-bend message: 8192 becomes 00 40.
        bytes.push_back(static_cast<char>(value & 0x7F));
        bytes.push_back(static_cast<char>((value >> 7) & 0x7F));
        return true;
    }
    case 't':
        if (word.size() < 2 || !StartsNumber(word[1])) {
            LOG(ERROR) << "ProjectError on line: " << line_number_ << ": 't' needs to be followed immediately by "
                       << "a floating-point number";
            return false;
        }
        // Three bytes, high byte first, is the size and order of the data in a MIDI set-tempo
        // event.
        midi_util::AppendBigEndian(midi_util::TempoMicroseconds(ParseFloat(word.substr(1))), 3, bytes);
        return true;
    default:
        // The quote is looked for first, because a decimal word can have any length. The comma
        // then separates binary from hex in short words: "1,1" is binary and "11" is hex, though
        // both give 0x11.
        if (word.find('\'') != std::string::npos) {
            error = DecimalWord(word, bytes);
        } else if (word.find(',') != std::string::npos || word.size() > 2) {
            error = BinaryWord(word, bytes);
        } else {
            error = HexWord(word, bytes);
        }
        break;
    }
    // Reached by the character, decimal, binary and hex words; the v, p and t cases log their own
    // errors and return earlier.
    if (!error.empty()) {
        reportWordError(word, error);
        return false;
    }
    return true;
}

// Logs the place and the reason as two entries. The line number is the one convertToBinary counted
// last.
void MidiByteText::reportWordError(const std::string& word, const std::string& message) const {
    LOG(ERROR) << "ProjectError on line " << line_number_ << " at token: " << word;
    LOG(ERROR) << message;
}

}  // namespace vynoa
