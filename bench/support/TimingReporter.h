#pragma once
// Collects each benchmark's time per iteration as it is reported, so that a
// benchmark program can print its ratios against the peers measured in the
// same run. With repetitions the median stands for a benchmark; otherwise
// its fastest run, the one least disturbed by other work on the machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace varn_bench {

// benchmark::Initialize with defaults placed before the command line's own
// options (which override them): `repetitions` interleaved runs of at least
// `minSeconds` each, only their aggregates reported, so that the ratios are
// taken between medians. The minimum time is a plain number of seconds
// (Debian's Google Benchmark refuses a unit suffix such as "0.2s").
inline void initializeForMedians(int argc, char** argv, int repetitions, double minSeconds) {
    char minTime[32];
    std::snprintf(minTime, sizeof minTime, "%g", minSeconds);
    static std::vector<std::string> defaults;
    defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                std::string("--benchmark_min_time=") + minTime, "--benchmark_report_aggregates_only=true",
                "--benchmark_enable_random_interleaving=true"};
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    for (size_t i = 0; i < defaults.size(); ++i) args.insert(args.begin() + 1 + i, &defaults[i][0]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

class TimingReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit TimingReporter(Clock clock = Clock::Real) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        collect(runs);
        ConsoleReporter::ReportRuns(runs);
    }

    // Records the runs' times without printing them (for a second clock).
    void collect(const std::vector<Run>& runs) {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            double t = (clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime()) /
                       benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds_[name] = t;
                fromMedian_.insert(name);
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !fromMedian_.count(name)) {
                auto it = seconds_.find(name);
                if (it == seconds_.end() || t < it->second) seconds_[name] = t;
            }
        }
    }

    // Seconds per iteration; 0 when the benchmark did not run.
    double seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

    // Prints "ratio <label>: <top / bottom>x <note>" when both ran.
    void printRatio(const char* label, const std::string& top, const std::string& bottom,
                    const char* note = "") const {
        double a = seconds(top), b = seconds(bottom);
        if (a > 0 && b > 0) std::printf("ratio %s: %.2fx %s\n", label, a / b, note);
    }

private:
    Clock clock_;
    std::map<std::string, double> seconds_;
    std::set<std::string> fromMedian_;
};

// Wall times as TimingReporter keeps them, with the main thread's CPU time
// per iteration kept beside them in `cpu`.
class WallAndCpuReporter : public TimingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        cpu.collect(runs);
        TimingReporter::ReportRuns(runs);
    }
    TimingReporter cpu{TimingReporter::Clock::Cpu};
};

}  // namespace varn_bench
