#include "tests/bench/RatioReporter.h"

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        for (const char* counter : {"bytes_per_second", "items_per_second"}) {
            const auto found = run.counters.find(counter);
            if (found == run.counters.end())
                continue;
            double& best = rate[run.run_name.function_name];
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
    return rate[ours] > 0 && rate[reference] > 0 ? rate[reference] / rate[ours] : 0.0;
}

void RatioReporter::runInterleaved(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(this);
}
