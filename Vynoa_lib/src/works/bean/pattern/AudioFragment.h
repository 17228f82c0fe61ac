#pragma once
// The volume curve of a singing pattern as the audio engine takes it: runs
// of values, one every 0.01 s.

#include <vector>

namespace vynoa {

struct AudioFragment {
    std::vector<std::vector<float>> values;  // one sequence per run
    std::vector<int> starts;                 // each run's start, hundredths of a second from the pattern start
};

}  // namespace vynoa
