#pragma once
// Records on a singing pattern which stretches are rendered: one span per
// fragment (keyed by its hash id, done once all its replies are there) and
// one done span per gap between fragments (keyed by a counter), for the
// views that show rendering progress.

#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class FragmentFeature;
class SingPattern;
class Work;

class WRPatternInfoPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_pattern_info_plugin";

    // Called for each fragment of a re-split pattern in list order, after the
    // pattern's spans were cleared; the caller starts `last_end` at 0.0 and
    // `gap_counter` at 0 for each pattern. Rendering mutex held.
    void AddFragmentInfo(const Work& work, SingPattern& pattern, const FragmentFeature& fragment, double& last_end,
                         int& gap_counter, bool is_last);
    // Marks the fragment's span done, when it exists.
    void MarkFragmentDone(SingPattern& pattern, const FragmentFeature& fragment);
};

}  // namespace vynoa
