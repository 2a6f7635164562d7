#pragma once
// The speed goals a benchmark run checks: each benchmark files the figure it measured beside
// its goal, and the run ends with the table of them, so one `make bench` shows every goal.

#include <string>

namespace BenchSupport {

/// Files `figure` (in `unit`) for `what`, against `goal` (a short text such as "<= 1.1").
/// `met` says whether the figure reaches the goal. A later report of the same `what` replaces
/// the earlier one (a benchmark runs more than once while google benchmark sizes it).
void ReportGoal(const std::string& what, double figure, const std::string& unit,
                const std::string& goal, bool met);

/// Prints the table of the goals filed so far to standard output.
void PrintGoals();

}  // namespace BenchSupport
