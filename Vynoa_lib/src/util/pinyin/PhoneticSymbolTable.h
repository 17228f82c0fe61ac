#pragma once

#include <string_view>

namespace vynoa {
namespace Pdy {

// The fixed table of toned syllables whose slot numbers are the reading codes
// of the pronunciation dictionary. Slot text is a syllable followed by one tone
// digit: Cantonese (Jyutping, tones 1-7) in slots 0-5011, Mandarin pinyin
// (u-umlaut written v, tones 1-6) in slots 5012-7485, null slots up to 7999.
//
// The table is built during static initialisation and never changes; every
// thread may read it without a lock.
class PhoneticSymbolTable {
public:
    static constexpr int kSlotCount = 8000;
    static constexpr int kFirstMandarinSlot = 5012;
    static constexpr int kUsedSlotCount = 7486;

    // The 8000 slots; a slot without text holds nullptr.
    static const char* const* Slots();
    // Text of one slot; nullptr for a null slot or a slot outside the table.
    static const char* Text(int slot);
    // Slot that holds the text, or -1.
    static int SlotOf(std::string_view text);
};

}  // namespace Pdy
}  // namespace vynoa
