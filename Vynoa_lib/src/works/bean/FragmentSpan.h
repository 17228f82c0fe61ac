#pragma once
// What the work needs to know of one synthesis fragment to store the
// service's predicted pitch, power and consonant lengths for its pattern
// (Work::SetBaseParameter and friends). The rendering code fills it from its
// own fragment type.

#include "works/bean/PatternID.h"

#include <QList>
#include <QtGlobal>

namespace vynoa {

struct FragmentSpan {
    // One syllable of the fragment, in time order.
    struct Syllable {
        double start_time = 0.0;  // seconds from the pattern start
        bool is_silence = false;  // a rest or breath syllable
        qint64 note_id = 0;       // Note::GetIdentity of the note it was made from
    };

    PatternID pattern_id;
    int pattern_start_tick = 0;  // the pattern's real_pos when the fragment was built
    int pattern_length = 0;      // the pattern's real_dur when the fragment was built
    double start_time = 0.0;     // start of the first syllable, seconds from the pattern start
    double end_time = 0.0;       // start of the last syllable + 0.3 s
    double lead_in_start = 0.0;  // lead-in start, seconds from the pattern start; 0 when none
    QList<Syllable> syllables;
};

}  // namespace vynoa
