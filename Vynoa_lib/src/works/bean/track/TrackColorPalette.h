#pragma once
// The colours given to new singing tracks: a cycle through two rows of eight.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

namespace vynoa {

// Process-wide; any thread (the counters are guarded by a lock).
class TrackColorPalette {
public:
    static TrackColorPalette* Instance();

    // The second row when `second`, else the first (the colour chooser's lists).
    const QList<QString>& GetColors(bool second) const;
    // Advances the group's counter (the first call gives position 0, wrapping
    // after 15) and returns its colour. Callers pass -1.
    QString GetNextColor(int key);
    // The colour of the group's current counter (position 0 for a new group).
    QString GetColor(int key) const;

private:
    TrackColorPalette();
    QString ColorAt(int counter) const;

    QList<QString> first_colors_;
    QList<QString> second_colors_;
    QMap<int, int> color_counters_;
    mutable QMutex mutex_;
};

}  // namespace vynoa
