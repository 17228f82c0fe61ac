#include "ai/engine/split_util.h"

#include <gflags/gflags.h>

#include <algorithm>

DEFINE_double(min_insert_breath_in_sec, 0.3, "Min second to insert breath");

namespace vynoa {

double BreathThresholdSeconds() {
    return std::min(FLAGS_min_insert_breath_in_sec, 0.3);
}

}  // namespace vynoa
