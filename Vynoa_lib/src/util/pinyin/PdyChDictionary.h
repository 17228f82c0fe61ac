#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vynoa {
namespace Pdy {

// A reading is a reference to one slot of the PhoneticSymbolTable; its text is
// the slot's text, absent (nullptr) for a null slot.
using Reading = const char* const*;

// One character of a word, with its reading in that word.
struct WordItem {
    uint32_t code_point = 0;
    Reading reading = nullptr;
};

// A word of the dictionary; the first item is the entry's own character.
using WordGroup = std::vector<WordItem>;

struct CharEntry {
    int32_t code_point = 0;         // 0 in an entry that was never filled
    Reading default_reading = nullptr;  // null when the character has no entry
    std::unique_ptr<std::vector<WordGroup>> word_groups;  // null when it has none
};

// The pronunciation dictionary: a default reading per character and, for
// characters whose reading depends on the word, the words of two or three
// characters that begin with them.
//
// Filled once by Load during start-up; afterwards Lookup may run on any number
// of threads at the same time (it changes nothing).
class PdyChDictionary {
public:
    PdyChDictionary();
    ~PdyChDictionary();
    PdyChDictionary(const PdyChDictionary&) = delete;
    PdyChDictionary& operator=(const PdyChDictionary&) = delete;

    // Reads a dictionary file: 0 when it was read to its end, -1 when it is
    // corrupt (reported on standard error; the entries before the fault stay).
    // Closes the stream's file before it returns.
    int Load(std::ifstream& stream);
    // The same on a file image in memory; no byte outside [data, data + size)
    // is read.
    int Load(const char* data, std::size_t size);

    // One reading text per code point of the UTF-8 text, in text order; nullptr
    // for a character without a reading, for an invalid UTF-8 sequence and for
    // the non-characters U+FFFE and U+FFFF. Readings of the longest matching
    // word take precedence over the characters' default readings.
    std::vector<const char*> Lookup(const std::string& utf8) const;

    // The entry of a code point; nullptr for a code point above U+FFFF that has
    // none.
    const CharEntry* Entry(uint32_t code_point) const;

private:
    CharEntry& EntryForWrite(uint32_t code_point);

    std::vector<CharEntry> bmp_;                  // 65536 cells, U+0000 to U+FFFF
    std::map<uint32_t, CharEntry> supplementary_;  // above U+FFFF
    const char* const null_slot_ = nullptr;        // the reading without text
};

}  // namespace Pdy
}  // namespace vynoa
