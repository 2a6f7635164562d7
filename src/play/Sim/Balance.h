#pragma once
/// `bvb balance`: plays every level of a range several times, each from a fresh data folder with
/// its own seed, and reports the difficulty curve: a table per run, a table per level (median,
/// 10th and 90th percentile of rounds, score, stars and simulated seconds) as CSV and Markdown,
/// and a chart of the rounds per level with the percentile band as a PNG.

#include <filesystem>
#include <string>
#include <vector>

namespace Game::BVB::Sim {

/// One play of one level.
struct BalanceRun {
    int level = 0;
    int seed = 0;
    bool finished = false;
    int rounds = 0;
    int score = 0;
    int stars = 0;
    double seconds = 0;  ///< simulated, from the level's creation to its end
    std::string error;   ///< why the run failed, when it did
};

struct Percentiles {
    double p10 = 0;
    double median = 0;
    double p90 = 0;
};

/// Linear interpolation between the order statistics; all zero for no values.
Percentiles PercentilesOf(std::vector<double> values);

struct BalanceLevel {
    int level = 0;
    int runs = 0;
    int failed = 0;  ///< runs that did not finish the level; left out of the figures
    Percentiles rounds, score, stars, seconds;
    int maxRounds = 0;
    /// Whether any run finished: without one the figures mean nothing.
    bool HasFigures() const { return failed < runs; }
};

/// The figures per level, in level order.
std::vector<BalanceLevel> SummariseBalance(const std::vector<BalanceRun>& runs);

/// Writes "runs.csv", "levels.csv", "levels.md" and "rounds.png" into `dir` (created if
/// missing). False with `error` set when a file cannot be written.
bool WriteBalanceReport(const std::filesystem::path& dir, const std::vector<BalanceRun>& runs,
                        const std::string& title, std::string& error);

/// Draws the rounds per level (median line, 10th to 90th percentile band) as a PNG.
bool DrawRoundsChart(const std::vector<BalanceLevel>& levels, const std::string& title,
                     const std::filesystem::path& png, std::string& error);

/// The command: `bvb balance --levels A-B --seeds N [--policy P] [--out DIR] [--jobs J]
/// [--max-level-seconds S] [--assets DIR]`. Exit status: 0 when every run finished its level,
/// 1 when some did not (the report is written all the same), 2 for a bad command line or a
/// report that cannot be written.
int RunBalanceCommand(const std::vector<std::string>& args);

}  // namespace Game::BVB::Sim
