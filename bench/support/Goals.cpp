/*
 * Keeps one row for each goal name in a static list, in the order the names were first filed, and
 * prints the list as a table once main has run the benchmarks.
 */
#include "support/Goals.h"

#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

namespace BenchSupport {
namespace {

struct Goal {
    std::string what;
    double figure = 0;
    std::string unit;
    std::string goal;
    bool met = false;
};

// Built on first use, so it is ready even for a call made during static initialisation.
std::vector<Goal>& Goals() {
    static std::vector<Goal> goals;
    return goals;
}

}  // namespace

void ReportGoal(const std::string& what, double figure, const std::string& unit,
                const std::string& goal, bool met) {
    for (auto& g : Goals())
        if (g.what == what) {
            g = {what, figure, unit, goal, met};
            return;
        }
    Goals().push_back({what, figure, unit, goal, met});
}

void PrintGoals() {
    if (Goals().empty()) return;
    std::printf("\n%-58s %14s  %-22s %s\n", "goal", "figure", "target", "");
    for (const auto& g : Goals())
        std::printf("%-58s %10.2f %-3s  %-22s %s\n", g.what.c_str(), g.figure, g.unit.c_str(),
                    g.goal.c_str(), g.met ? "met" : "NOT MET");
    std::fflush(stdout);
}

}  // namespace BenchSupport

// google benchmark's own main, followed by the goal table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the run because the benchmarks file their rows while running. An unmet goal
    // shows in the table but leaves the exit code at 0.
    BenchSupport::PrintGoals();
    return 0;
}
