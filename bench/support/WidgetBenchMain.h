#pragma once
// The main of a benchmark program that needs widgets: an offscreen
// QApplication (unless the environment asks for a platform), the registered
// benchmarks reported through a RatioReporter, then `report` prints the
// program's ratios from what the runs measured.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

#include "RatioReporter.h"

namespace vynoa::bench {

inline int RunWidgetBenchmarks(int argc, char** argv,
                               const std::function<void(const RatioReporter&)>& report = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (report) {
        report(reporter);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace vynoa::bench
