#pragma once
// A console reporter that also keeps each run's mean real time per iteration
// (and its CPU time and counters), so a benchmark program can print its
// measured ratios after the table. With --benchmark_repetitions it keeps the
// fastest repetition of each: on a loaded machine the others measure mostly
// the neighbours.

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
                const double cpu = run.cpu_accumulated_time / double(run.iterations);
                const auto [cpu_it, cpu_added] = cpu_seconds_.emplace(run.benchmark_name(), cpu);
                if (!cpu_added && cpu < cpu_it->second) {
                    cpu_it->second = cpu;
                }
                for (const auto& [counter, value] : run.counters) {
                    counters_[run.benchmark_name() + '/' + counter] = value.value;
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

    // Mean CPU seconds per iteration of a run (its fastest repetition);
    // negative when it did not run.
    double CpuSeconds(const std::string& name) const {
        const auto found = cpu_seconds_.find(name);
        return found == cpu_seconds_.end() ? -1.0 : found->second;
    }

    // A counter of a run (its last repetition); negative when absent.
    double Counter(const std::string& name, const std::string& counter) const {
        const auto found = counters_.find(name + '/' + counter);
        return found == counters_.end() ? -1.0 : found->second;
    }

    // "<label>: <ours> ms vs <anchor> ms, ratio <ours / anchor>"; the ratio,
    // or a negative value (and nothing printed) when either did not run.
    double PrintRatio(const char* label, const std::string& ours, const std::string& anchor) const {
        return Print(label, Seconds(ours) * 1e3, Seconds(anchor) * 1e3, "ms");
    }
    // The same for CPU time.
    double PrintCpuRatio(const char* label, const std::string& ours, const std::string& anchor) const {
        return Print(label, CpuSeconds(ours) * 1e3, CpuSeconds(anchor) * 1e3, "ms");
    }
    // The same for a counter, in its unit.
    double PrintCounterRatio(const char* label, const std::string& ours, const std::string& anchor,
                             const std::string& counter, const char* unit) const {
        return Print(label, Counter(ours, counter), Counter(anchor, counter), unit);
    }

private:
    static double Print(const char* label, double a, double b, const char* unit) {
        if (a < 0.0 || b <= 0.0) {
            return -1.0;
        }
        std::printf("%s: %.2f %s vs %.2f %s, ratio %.3f\n", label, a, unit, b, unit, a / b);
        return a / b;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpu_seconds_;
    std::map<std::string, double> counters_;
};

}  // namespace vynoa::bench
