#pragma once
// Orders the waiting lists around the play position: fragments under it
// first (by start within their pattern), then those starting after it, then
// those that lie before it (each by start on the song timeline).

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRSortPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_sort_fragment_plugin";

    // Seconds on the song timeline; kept until set again. Rendering thread.
    void set_play_pos(double seconds) { play_pos_ = seconds; }
    double play_pos() const { return play_pos_; }

    // start <= play position < end, on the song timeline.
    bool Contains(const FragmentFeature& fragment) const;
    // `a` is dispatched before `b`.
    bool Less(const FragmentFeature& a, const FragmentFeature& b) const;
    // Sorts every waiting list (rendering mutex held); logs each list before
    // and after.
    void Sort(WaitingLists& waiting) const;

private:
    // Rank of a fragment: 0 under the play position, 1 ahead of it, 2 behind;
    // then its sort time. Ordering by (rank, time) is the order above, and a
    // strict weak order whatever the times are.
    struct Rank {
        int group;
        double time;
    };
    Rank RankOf(const FragmentFeature& fragment) const;
    static bool Before(const Rank& a, const Rank& b) { return a.group != b.group ? a.group < b.group : a.time < b.time; }

    double play_pos_ = 0.0;
};

}  // namespace vynoa
