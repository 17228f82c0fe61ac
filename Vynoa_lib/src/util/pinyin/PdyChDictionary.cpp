/*
 * Parses a binary pronunciation dictionary into per-character entries, then turns UTF-8 text into
 * reading texts. Loading goes record by record through a bounds-checked reader; each reading code
 * is checked against the table size and stored as the address of a table slot, not as a copy of
 * its text. Lookup decodes the text first and walks it from left to right, taking the longest word
 * that starts at each position and falling back to the character's default reading. Loading writes
 * the entries without a lock, so it has to be finished before lookups start.
 */
#include "util/pinyin/PdyChDictionary.h"

#include <algorithm>
#include <iostream>
#include <iterator>

#include <utf8.h>

#include "util/pinyin/PhoneticSymbolTable.h"

namespace vynoa {
namespace Pdy {
namespace {

constexpr uint32_t kBmpSize = 0x10000;
// A 16-bit value of 1 announces a 32-bit code point in the next four bytes; any other value is the
// character itself. U+0001 can therefore only be written in the long form.
constexpr uint16_t kEscape = 1;
constexpr uint32_t kInvalid = 0xFFFFFFFFu;  // marks an undecodable sequence

// Reads the file image. Past its end every byte reads as 0xFF, so a file that
// ends inside an entry always ends in an out-of-range code; nothing outside
// the image is touched.
class ByteReader {
public:
    ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_; }
    uint16_t U16() {
        // Two separate statements fix the order of the reads, which a single expression would
        // leave open. Bytes 34 12 (hex) give 0x1234.
        const unsigned low = Byte();
        const unsigned high = Byte();
        return uint16_t(low | (high << 8));
    }
    uint32_t U32() {
        const uint32_t low = U16();
        const uint32_t high = U16();
        return low | (high << 16);
    }
    uint32_t Char() {
        const uint16_t value = U16();
        return value == kEscape ? U32() : value;
    }
    // Lower bound on how many records of min_bytes each can still follow.
    std::size_t RecordsLeft(std::size_t min_bytes) const {
        // The end test comes first because pos_ may have run past size_, and the unsigned
        // subtraction would then wrap to a huge count.
        return AtEnd() ? 0 : (size_ - pos_) / min_bytes;
    }

private:
    unsigned Byte() { return pos_ < size_ ? data_[pos_++] : (++pos_, 0xFFu); }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool CodeOutOfRange(uint16_t code, int line) {
    if (code < PhoneticSymbolTable::kSlotCount) return false;
    std::cerr << "Corrupted dictionary (phonetic symbol code out of range): " << code
              << " at line " << line << std::endl;
    return true;
}

bool IsRefused(uint32_t code_point) {
    return code_point == kInvalid || code_point == 0xFFFE || code_point == 0xFFFF;
}

// Decodes UTF-8 without throwing: an invalid sequence (its lead byte and the
// continuation bytes that follow it) becomes one kInvalid element.
std::vector<uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    auto it = text.begin();
    const auto end = text.end();
    while (it != end) {
        const auto invalid = utf8::find_invalid(it, end);
        while (it != invalid) out.push_back(utf8::unchecked::next(it));
        if (it == end) break;
        ++it;
        // At most three continuation bytes are skipped, the most a UTF-8 sequence can have. E4 BD
        // followed by "a" gives one kInvalid and then "a".
        for (int i = 0; i < 3 && it != end && (static_cast<unsigned char>(*it) & 0xC0) == 0x80; ++i) ++it;
        out.push_back(kInvalid);
    }
    return out;
}

}  // namespace

PdyChDictionary::PdyChDictionary() : bmp_(kBmpSize) {}

PdyChDictionary::~PdyChDictionary() = default;

int PdyChDictionary::Load(std::ifstream& stream) {
    std::string image;
    if (stream) {
        // One read of the whole file, sized by the file itself.
        const auto begin = stream.tellg();
        stream.seekg(0, std::ios::end);
        const auto end = stream.tellg();
        if (begin >= 0 && end >= begin) {
            stream.seekg(begin);
            image.resize(static_cast<std::size_t>(end - begin));
            stream.read(image.data(), static_cast<std::streamsize>(image.size()));
            // Keeps only the bytes really read, so a short read does not leave zero bytes at the
            // end to be parsed as records.
            image.resize(static_cast<std::size_t>(stream.gcount()));
        } else {
            // A failed position query or seek leaves the stream in an error state, in which the
            // iterators below would read nothing.
            stream.clear();
            image.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
    }
    if (stream.is_open()) stream.close();
    return Load(image.data(), image.size());
}

int PdyChDictionary::Load(const char* data, std::size_t size) {
    ByteReader in(reinterpret_cast<const unsigned char*>(data), data ? size : 0);
    const char* const* slots = PhoneticSymbolTable::Slots();
    while (!in.AtEnd()) {
        const uint32_t code_point = in.Char();
        const uint16_t default_code = in.U16();
        if (CodeOutOfRange(default_code, 665)) return -1;
        CharEntry& entry = EntryForWrite(code_point);
        entry.code_point = static_cast<int32_t>(code_point);
        entry.default_reading = &slots[default_code];

        const uint16_t group_count = in.U16();
        // A record without words ends here, and word_groups stays as it was.
        if (group_count == 0) continue;
        auto groups = std::make_unique<std::vector<WordGroup>>();
        // Each group takes at least two bytes: never reserve beyond the file.
        groups->reserve(std::min<std::size_t>(group_count, in.RecordsLeft(2)));
        for (uint16_t g = 0; g < group_count; ++g) {
            const uint16_t item_count = in.U16();
            WordGroup group;
            // An item takes at least four bytes, two for the character and two for its code, so a
            // false count cannot force a large allocation.
            group.reserve(std::min<std::size_t>(item_count, in.RecordsLeft(4)));
            for (uint16_t i = 0; i < item_count; ++i) {
                const uint32_t item_char = in.Char();
                const uint16_t code = in.U16();
                if (CodeOutOfRange(code, 725)) return -1;
                group.push_back(WordItem{item_char, &slots[code]});
            }
            groups->push_back(std::move(group));
        }
        // Attached only after its last word was read: a corrupt code inside the words leaves this
        // entry with its new default reading but without a partial word list.
        entry.word_groups = std::move(groups);
    }
    return 0;
}

CharEntry& PdyChDictionary::EntryForWrite(uint32_t code_point) {
    return code_point < kBmpSize ? bmp_[code_point] : supplementary_[code_point];
}

const CharEntry* PdyChDictionary::Entry(uint32_t code_point) const {
    if (code_point < kBmpSize) return &bmp_[code_point];
    // Uses find, not operator[], which would insert an entry and break concurrent lookups.
    auto it = supplementary_.find(code_point);
    return it == supplementary_.end() ? nullptr : &it->second;
}

std::vector<const char*> PdyChDictionary::Lookup(const std::string& utf8) const {
    const std::vector<uint32_t> text = DecodeUtf8(utf8);
    std::vector<const char*> readings;
    readings.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const uint32_t code_point = text[pos];
        const CharEntry* entry = IsRefused(code_point) ? nullptr : Entry(code_point);
        const WordGroup* best = nullptr;
        std::size_t best_length = 0;
        if (entry && entry->word_groups) {
            for (const WordGroup& group : *entry->word_groups) {
                const std::size_t length = group.size();
                // Only a strictly longer word replaces the best one, so the first of two equal
                // length wins. Empty groups and words longer than the remaining text drop out
                // here, which also keeps text[pos + k] in range.
                if (length <= best_length || length > text.size() - pos) continue;
                bool match = true;
                // Starts at 1 because the entry was found by text[pos]; the code point stored in
                // item 0 is not compared.
                for (std::size_t k = 1; k < length && match; ++k) {
                    match = !IsRefused(text[pos + k]) && group[k].code_point == text[pos + k];
                }
                if (match) {
                    best = &group;
                    best_length = length;
                }
            }
        }
        if (best) {
            // Adds one reading per character of the word and moves on by the same number, so
            // readings stay aligned with code points.
            for (const WordItem& item : *best) readings.push_back(*item.reading);
            pos += best_length;
        } else {
            // Pointing at null_slot_ lets a missing reading be dereferenced like a slot without
            // text; both yield nullptr.
            const Reading reading = entry && entry->default_reading ? entry->default_reading : &null_slot_;
            readings.push_back(*reading);
            ++pos;
        }
    }
    return readings;
}

}  // namespace Pdy
}  // namespace vynoa
