/*
 * Collects the rate of each successful repetition as the benchmark library reports it, then turns
 * those rates into ratios between two benchmarks. ReportRuns must have seen the runs before a
 * ratio is asked for; a side without a rate makes the ratio 0, which report prints as "-".
 */
#include "tests/bench/RatioReporter.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

// Sorts its own copy, so the caller's run order survives. An even count averages the middle two:
// 1, 2, 3, 4 gives 2.5.
static double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

RatioGoal atLeast(double bound)
{
    return {RatioGoal::atLeast, bound};
}

RatioGoal atMost(double bound)
{
    return {RatioGoal::atMost, bound};
}

RatioReporter::RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Repetitions also produce aggregate rows such as mean and deviation; counting those as
        // runs would distort the best and the median.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        for (const char* counter : {"bytes_per_second", "items_per_second"}) {
            const auto found = run.counters.find(counter);
            if (found == run.counters.end())
                continue;
            const std::string& name = run.run_name.function_name;
            rates[name].push_back(found->second);
            // A new name starts at 0, so its first positive rate becomes the best.
            double& best = rate[name];
            if (found->second > best)
                best = found->second;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::rateRatio(const std::string& ours, const std::string& reference)
{
    return rate[ours] > 0 && rate[reference] > 0 ? rate[ours] / rate[reference] : 0.0;
}

double RatioReporter::timeRatio(const std::string& ours, const std::string& reference)
{
    // Inverts the rates: 200 items/s against 100 gives 0.5. This equals the time ratio only if
    // both sides count the same work per iteration.
    return rate[ours] > 0 && rate[reference] > 0 ? rate[reference] / rate[ours] : 0.0;
}

double RatioReporter::medianRateRatio(const std::string& ours, const std::string& reference)
{
    const double mine = median(rates[ours]);
    const double theirs = median(rates[reference]);
    return mine > 0 && theirs > 0 ? mine / theirs : 0.0;
}

void RatioReporter::report(const std::string& what, double ratio, RatioGoal goal)
{
    const char* direction = goal.direction == RatioGoal::atLeast ? ">=" : "<=";
    if (ratio > 0)
        std::printf("ratio\t%s\t%.3f\t%s %g\n", what.c_str(), ratio, direction, goal.bound);
    else
        std::printf("ratio\t%s\t-\t%s %g\n", what.c_str(), direction, goal.bound);
    std::fflush(stdout);
}
