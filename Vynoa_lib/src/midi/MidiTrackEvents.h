#pragma once
// The ordered events of one MIDI track. Each event lives at a fixed address
// for as long as the track holds it (appending and sorting move only
// pointers), so pairs between its events stay valid.

#include "midi/MidiTimedEvent.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace vynoa {

class MidiTrackEvents {
    using Storage = std::vector<std::unique_ptr<MidiTimedEvent>>;

    // Walks the events themselves rather than the pointers that hold them.
    template <typename Base, typename Event>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MidiTimedEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = Event*;
        using reference = Event&;

        explicit Iterator(Base it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return it_ == other.it_; }
        bool operator!=(const Iterator& other) const { return it_ != other.it_; }

    private:
        Base it_;
    };

public:
    using iterator = Iterator<Storage::iterator, MidiTimedEvent>;
    using const_iterator = Iterator<Storage::const_iterator, const MidiTimedEvent>;

    MidiTrackEvents() = default;
    MidiTrackEvents(MidiTrackEvents&&) noexcept = default;
    MidiTrackEvents& operator=(MidiTrackEvents&&) noexcept = default;
    MidiTrackEvents(const MidiTrackEvents&) = delete;
    MidiTrackEvents& operator=(const MidiTrackEvents&) = delete;

    int size() const { return static_cast<int>(events_.size()); }
    bool empty() const { return events_.empty(); }
    MidiTimedEvent& operator[](int index) { return *events_[static_cast<size_t>(index)]; }
    const MidiTimedEvent& operator[](int index) const { return *events_[static_cast<size_t>(index)]; }
    iterator begin() { return iterator(events_.begin()); }
    iterator end() { return iterator(events_.end()); }
    const_iterator begin() const { return const_iterator(events_.begin()); }
    const_iterator end() const { return const_iterator(events_.end()); }

    // Stores an unpaired copy (bytes, tick, track, sequence) and returns its index.
    int append(const MidiTimedEvent& event);
    int append(MidiTimedEvent&& event);
    void reserve(int events) { events_.reserve(static_cast<size_t>(events)); }
    void clear() { events_.clear(); }

    // Orders the events by tick. At one tick, events that carry a sequence
    // number (read from a file) come first, in sequence order; then the
    // others: meta events, control changes by controller and value, other
    // channel messages, note ends, note starts, and the end of track last.
    // Stable, so equal events keep the order they were appended in and a
    // built file is always written the same way.
    void sort();

private:
    Storage events_;
};

}  // namespace vynoa
