#pragma once
// Which state of a work a project file or a work in memory holds: the
// editing session (a random number drawn when the work was opened; 0 when
// unknown, as in files of older programs) and how many edits that session
// had made. Of two states of one session the one with more edits is the
// later: a save and an automatic backup of the same session compare by the
// count, never by file times.

#include <QtGlobal>

namespace vynoa {

struct EditStamp {
    quint64 session = 0;
    quint64 generation = 0;

    // This state holds every edit `other` holds: the same known session and
    // at least as many edits.
    bool Covers(const EditStamp& other) const {
        return session != 0 && session == other.session && generation >= other.generation;
    }
    bool operator==(const EditStamp& other) const {
        return session == other.session && generation == other.generation;
    }
};

}  // namespace vynoa
