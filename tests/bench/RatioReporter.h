#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Every benchmark program measures its code against a reference in the same run and ends by
// reporting each comparison with RatioReporter::report, as one line on standard output:
//
//     ratio<TAB><what is compared><TAB><ratio, 3 decimals><TAB><goal>
//
// where the goal is ">= <bound>" or "<= <bound>" and the ratio "-" when a side did not run. A
// limit that is no ratio (peak resident memory of at most some size) is reported as the measured
// value over that limit, at most 1. scripts/bench.sh runs every program and gathers these lines
// into one table; anything else a program prints (figures, the console table) stays in its log.
struct RatioGoal
{
    enum Direction
    {
        atLeast,
        atMost,
    };

    Direction direction;
    double bound;
};

RatioGoal atLeast(double bound);
RatioGoal atMost(double bound);

// Keeps the rate (bytes or items per second) of every repetition of each benchmark besides the
// usual console output, so that a program can report ratios measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours on a terminal only, so that a log holds plain lines.
    RatioReporter();

    // The best repetition of each benchmark, by function name.
    std::map<std::string, double> rate;
    // Every repetition, in the order they ran.
    std::map<std::string, std::vector<double>> rates;

    void ReportRuns(const std::vector<Run>& runs) override;

    // Best rate of `ours` over best rate of `reference`; 0 when either did not run.
    double rateRatio(const std::string& ours, const std::string& reference);
    // Best time of `ours` over best time of `reference`; 0 when either did not run.
    double timeRatio(const std::string& ours, const std::string& reference);
    // As rateRatio, from the median repetition of each: for a comparison whose single runs swing.
    double medianRateRatio(const std::string& ours, const std::string& reference);

    // The line above; a ratio of 0 or less counts as not measured.
    static void report(const std::string& what, double ratio, RatioGoal goal);
};
