#pragma once
// A console reporter that also keeps each run's mean real time per iteration,
// so a benchmark program can print its measured ratios after the table. With
// --benchmark_repetitions it keeps the fastest repetition of each: on a
// loaded machine the others measure mostly the neighbours.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vynoa::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double seconds = run.real_accumulated_time / double(run.iterations);
                const auto [it, added] = seconds_.emplace(run.benchmark_name(), seconds);
                if (!added && seconds < it->second) {
                    it->second = seconds;
                }
            }
        }
    }

    // Mean seconds per iteration of a run (its fastest repetition); negative
    // when it did not run.
    double Seconds(const std::string& name) const {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? -1.0 : found->second;
    }

    // "<label>: <ours> ms vs <anchor> ms, ratio <ours / anchor>"; the ratio,
    // or a negative value (and nothing printed) when either did not run.
    double PrintRatio(const char* label, const std::string& ours, const std::string& anchor) const {
        const double a = Seconds(ours);
        const double b = Seconds(anchor);
        if (a < 0.0 || b <= 0.0) {
            return -1.0;
        }
        std::printf("%s: %.2f ms vs %.2f ms, ratio %.3f\n", label, a * 1e3, b * 1e3, a / b);
        return a / b;
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace vynoa::bench
