/*
 * Lays a pattern's fragments end to end as spans, filling the holes with spans that count as done
 * from the start. The caller's last_end and gap_counter carry the state from one call to the next,
 * so the calls must follow list order.
 */
#include "models/rendering/plugins/wr_pattern_info_plugin.h"

#include "ai/data/FragmentFeature.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

void WRPatternInfoPlugin::AddFragmentInfo(const Work& work, SingPattern& pattern, const FragmentFeature& fragment,
                                          double& last_end, int& gap_counter, bool is_last) {
    double start = fragment.GetStartTime();
    const double end = fragment.GetEndTime();
    // With last_end at 2.0 and a start of 2.5, the stretch 2.0 to 2.5 becomes a gap span.
    if (start > last_end) {
        pattern.SetFragmentInfo(static_cast<quint64>(gap_counter), last_end, start, true);
        ++gap_counter;
    }
    if (last_end > start && start > 0.0) {
        start = last_end;  // an overlapping fragment is recorded from the previous end
    }
    pattern.SetFragmentInfo(fragment.GetHash(), start, end, false);
    last_end = end;
    if (is_last) {
        // The length in seconds is the difference of two absolute times, so it reflects the tempo
        // where the pattern lies.
        const int real_pos = pattern.GetRealPos();
        const double length = work.TickToTime(real_pos + pattern.GetRealDur()) - work.TickToTime(real_pos);
        if (end < length) {
            pattern.SetFragmentInfo(static_cast<quint64>(gap_counter), end, length, true);
        }
    }
}

void WRPatternInfoPlugin::MarkFragmentDone(SingPattern& pattern, const FragmentFeature& fragment) {
    pattern.MarkFragmentFlag(fragment.GetHash());
}

}  // namespace vynoa
