/*
 * Hands out track colours from one shared palette, with a separate counter per key. GetNextColor
 * moves a counter, GetColor only reads it, and both turn it into a colour through ColorAt.
 */
#include "works/bean/track/TrackColorPalette.h"

#include <QMutexLocker>

#include <atomic>

namespace vynoa {
namespace {

constexpr int kRowLength = 8;
constexpr int kCycleLength = 2 * kRowLength;

}  // namespace

TrackColorPalette* TrackColorPalette::Instance() {
    static std::atomic<TrackColorPalette*> instance{nullptr};
    static QMutex mutex;
    TrackColorPalette* palette = instance.load(std::memory_order_acquire);
    if (!palette) {
        QMutexLocker lock(&mutex);
        // Checked again under the lock, since another thread may have created the palette while
        // this one waited.
        palette = instance.load(std::memory_order_relaxed);
        if (!palette) {
            palette = new TrackColorPalette();
            instance.store(palette, std::memory_order_release);
        }
    }
    return palette;
}

TrackColorPalette::TrackColorPalette()
    : first_colors_{"#EC8E59", "#E47653", "#E86A4D", "#EB6045", "#D35555", "#C55E61", "#944F60", "#895765"},
      second_colors_{"#9F2E27", "#AD322A", "#C13830", "#CE4038", "#D5534C", "#DF6D66", "#E57F78", "#EF8E87"} {}

const QList<QString>& TrackColorPalette::GetColors(bool second) const {
    return second ? second_colors_ : first_colors_;
}

QString TrackColorPalette::GetNextColor(int key) {
    QMutexLocker lock(&mutex_);
    auto it = color_counters_.find(key);
    if (it == color_counters_.end()) {
        // A new key starts at 0 without advancing, so the first colour is not skipped; later, 15
        // wraps to 0.
        it = color_counters_.insert(key, 0);
    } else {
        *it = (*it + 1) % kCycleLength;
    }
    return ColorAt(*it);
}

QString TrackColorPalette::GetColor(int key) const {
    QMutexLocker lock(&mutex_);
    // An unknown key is not inserted, so its first GetNextColor still gives position 0.
    return ColorAt(color_counters_.value(key, 0));
}

QString TrackColorPalette::ColorAt(int counter) const {
    // Counter 10 picks the second row, entry 2: "#C13830".
    const QList<QString>& row = counter < kRowLength ? first_colors_ : second_colors_;
    return row.at(counter % kRowLength);
}

}  // namespace vynoa
