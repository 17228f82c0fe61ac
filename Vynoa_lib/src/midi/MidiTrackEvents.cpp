#include "midi/MidiTrackEvents.h"

#include <algorithm>
#include <tuple>

namespace vynoa {

namespace {

// Where an event goes among the events of its tick that carry no sequence
// number. Each rule of the order is one field of a lexicographic key, so the
// order is a strict weak ordering whatever the events hold (the standard
// sorts read out of bounds otherwise).
enum class Group { kMeta, kControlChange, kOtherMessage, kNoteEnd, kNoteStart, kTrackEnd };

Group GroupOf(const MidiTimedEvent& event) {
    const int status = event.statusByte();
    if (status == 0xFF && event.dataByte1() == 0x2F) {
        return Group::kTrackEnd;
    }
    if (status == 0xFF) {
        return Group::kMeta;
    }
    const int high = status & 0xF0;
    if (high == 0x90 && event.dataByte2() != 0) {
        return Group::kNoteStart;
    }
    if (high == 0x80 || high == 0x90) {
        return Group::kNoteEnd;
    }
    // Control changes sort among themselves; giving them a place before the
    // other channel messages keeps the order consistent (and a bank select
    // lands before its program change).
    if (high == 0xB0) {
        return Group::kControlChange;
    }
    return Group::kOtherMessage;
}

auto SortKey(const MidiTimedEvent& event) {
    const bool numbered = event.sequence() != 0;
    const Group group = GroupOf(event);
    const bool control = group == Group::kControlChange;
    return std::make_tuple(event.tick(), numbered ? 0 : 1, numbered ? event.sequence() : 0, group,
                           control ? event.dataByte1() : 0, control ? event.dataByte2() : 0);
}

}  // namespace

int MidiTrackEvents::append(const MidiTimedEvent& event) {
    events_.push_back(std::make_unique<MidiTimedEvent>(event));
    return size() - 1;
}

int MidiTrackEvents::append(MidiTimedEvent&& event) {
    events_.push_back(std::make_unique<MidiTimedEvent>(std::move(event)));
    return size() - 1;
}

void MidiTrackEvents::sort() {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const std::unique_ptr<MidiTimedEvent>& a, const std::unique_ptr<MidiTimedEvent>& b) {
                         return SortKey(*a) < SortKey(*b);
                     });
}

}  // namespace vynoa
