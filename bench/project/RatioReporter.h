#pragma once
// The console table of a benchmark run, plus the ratio of the mean real times
// of two benchmarks (ours against a plain anchor), printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds_[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
    }

    void PrintRatio(const char* label, const std::string& ours, const std::string& plain) const {
        const auto a = seconds_.find(ours);
        const auto b = seconds_.find(plain);
        if (a != seconds_.end() && b != seconds_.end() && b->second > 0.0) {
            std::printf("%s: %.2f ms vs %.2f ms, ratio %.2f\n", label, a->second * 1e3, b->second * 1e3,
                        a->second / b->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};
