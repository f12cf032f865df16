#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A job or its floor timed in milliseconds and repeated, only the aggregates (median, spread)
// reported: `BENCHMARK(BM_Job)->Apply(RepeatedInMs<9>);`.
template<int Repetitions>
void RepeatedInMs(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
}

// The console report of repeated benchmarks, keeping each one's median and spread so that the
// program can print, at the end, how a job compares with its floor.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate)
                continue;
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.aggregate_name == "stddev")
                spreads[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    // "job: median … (stddev …) against floor: median … (stddev …): ratio …"; nothing when
    // either did not run.
    void PrintRatio(const std::string &job, const std::string &floor)
    {
        if (!medians.count(job) || !medians.count(floor))
            return;
        std::printf("%s: median %.2f ms (stddev %.2f) against %s: median %.2f ms (stddev %.2f): "
                    "ratio %.2f\n",
                    job.c_str(), medians[job], spreads[job], floor.c_str(), medians[floor],
                    spreads[floor], medians[job] / medians[floor]);
    }

    std::map<std::string, double> medians;
    std::map<std::string, double> spreads;
};
