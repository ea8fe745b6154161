#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps the best rate (bytes or items per second) of each benchmark besides the usual console
// output, so that a program can print its figures as ratios measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rate;

    void ReportRuns(const std::vector<Run>& runs) override;

    // Rate of `ours` over rate of `reference`; 0 when either did not run.
    double rateRatio(const std::string& ours, const std::string& reference);
    // Time of `ours` over time of `reference`; 0 when either did not run.
    double timeRatio(const std::string& ours, const std::string& reference);

    // Runs the benchmarks that the command line selects, their repetitions interleaved, and
    // reports them here.
    void runInterleaved(int argc, char** argv);
};
