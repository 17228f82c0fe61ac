#pragma once
// A track that holds patterns, in the order they were added.

#include "works/bean/track/Track.h"

#include <QList>
#include <QMutex>

#include <memory>

namespace vynoa {

class Pattern;
struct PatternID;

// Threads: edited on the UI thread. Adding and removing take the track's
// lock; other threads read the list through GetPatterns(), a copy taken under
// that lock.
class PatternTrack : public Track {
public:
    PatternTrack() = default;

    // Stamps the pattern's identities (its own and this track's), gives a
    // singing pattern this track's singer, and appends it. A null pattern is
    // refused with a log line.
    void AddPattern(std::shared_ptr<Pattern> pattern);
    // The caller keeps the index inside the list (asserted).
    std::shared_ptr<Pattern> GetPattern(int index) const;
    int GetPatternCount() const;
    bool IsEmpty() const;
    // Removes the first element that is the same object.
    bool RemovePattern(const std::shared_ptr<Pattern>& pattern);
    // The pattern with that identity; null, with an error line, when the list
    // is empty or no pattern matches.
    std::shared_ptr<Pattern> GetPatternById(qint64 pattern_id) const;
    std::shared_ptr<Pattern> GetPatternById(const PatternID& id) const;
    // A copy of the list, in order. Any thread.
    QList<std::shared_ptr<Pattern>> GetPatterns() const;

protected:
    // Called by AddPattern with the lock not held; the singing track gives the
    // pattern its singer.
    virtual void OnPatternAdded(const std::shared_ptr<Pattern>& pattern) {}

private:
    QList<std::shared_ptr<Pattern>> patterns_;
    mutable QMutex mutex_;
};

}  // namespace vynoa
