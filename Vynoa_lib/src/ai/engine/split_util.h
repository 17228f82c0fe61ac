#pragma once
// Splitting quantified scores into fragments, and its one tuning value.

#include <gflags/gflags_declare.h>

// Breath threshold in seconds: a breath syllable is inserted only where the
// tested length is strictly greater than min(this flag, 0.3). The program never
// parses its command line for flags, so this keeps its default.
DECLARE_double(min_insert_breath_in_sec);

namespace vynoa {

// The threshold the splitter uses: min(FLAGS_min_insert_breath_in_sec, 0.3).
double BreathThresholdSeconds();

}  // namespace vynoa
