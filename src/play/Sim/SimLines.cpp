/*
 * Turns the run's events into lines of JSON. Each typed method starts an object with Event, adds
 * its fields and hands it to Print, which passes the text to the sink. The objects keep insertion
 * order, so the order of the assignments is the order in the output. Ads shown are counted as
 * their lines pass through, so Summary belongs after the last Ad.
 */
#include "play/Sim/SimLines.h"

#include <cmath>
#include <cstdio>

namespace Game::BVB::Sim {

namespace {

// Sets "event" before the other fields, which makes it the first member of the line.
nlohmann::ordered_json Event(std::string_view name) {
    nlohmann::ordered_json j;
    j["event"] = name;
    return j;
}

/// Seconds rounded to the millisecond, so that the simulated time prints the same on every run.
double Millis(double seconds) {
    // 1.23456 becomes 1234.56, rounds to 1235 and prints as 1.235.
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

SimLinePrinter SimLinePrinter::Stdout() {
    return SimLinePrinter([](std::string_view line) {
        // Written by length because a string_view need not end in a zero byte. The flush lets a
        // reader on a pipe see the line at once.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

void SimLinePrinter::Print(const nlohmann::ordered_json& line) {
    // dump() without an indent adds no line breaks and escapes those inside strings, so one object
    // stays one line. It throws for text that is not valid UTF-8. Without a sink the line is
    // dropped, though the counters still move.
    if (_sink) _sink(line.dump());
}

void SimLinePrinter::LevelCreated(int level, int cfgId, bool special, int bricks, int starBar,
                                  int starBarFull) {
    auto j = Event("level_created");
    j["level"] = level;
    j["cfg_id"] = cfgId;
    j["special"] = special;
    j["bricks"] = bricks;
    j["star_bar"] = starBar;
    j["star_bar_full"] = starBarFull;
    Print(j);
}

void SimLinePrinter::RoundStart(int level, int round, float angle) {
    ++_rounds;
    auto j = Event("round_start");
    j["level"] = level;
    j["round"] = round;
    // Keeps one decimal, so 12.34 prints as 12.3. Converting to double first avoids the stray
    // digits of a float.
    j["angle"] = std::round(static_cast<double>(angle) * 10.0) / 10.0;
    Print(j);
}

void SimLinePrinter::RoundEnd(int level, int round, int broken) {
    auto j = Event("round_end");
    j["level"] = level;
    j["round"] = round;
    j["broken"] = broken;
    Print(j);
}

void SimLinePrinter::BlockDead(int level, int deadInLevel) {
    auto j = Event("block_dead");
    j["level"] = level;
    j["dead_in_level"] = deadInLevel;
    Print(j);
}

void SimLinePrinter::LevelFinished(int level, int score, int stars, int rounds, bool special,
                                   double seconds) {
    ++_levelsFinished;
    auto j = Event("level_finished");
    j["level"] = level;
    j["score"] = score;
    j["stars"] = stars;
    j["rounds"] = rounds;
    j["special"] = special;
    // The default of -1 means the time is unknown and leaves the member out; 0 is still printed.
    // 41.237 prints as 41.24.
    if (seconds >= 0) j["seconds"] = std::round(seconds * 100) / 100;
    Print(j);
}

void SimLinePrinter::SpecialLevel(std::string_view phase, int level, int cfgId,
                                  const std::map<int, int>& rewards) {
    auto j = Event("special_level");
    j["phase"] = phase;
    j["level"] = level;
    j["cfg_id"] = cfgId;
    // Made an array explicitly, so that no rewards print as [] and not as null. The map yields the
    // ids in ascending order.
    auto list = nlohmann::ordered_json::array();
    for (const auto& [id, count] : rewards) list.push_back({{"id", id}, {"count", count}});
    j["rewards"] = list;
    Print(j);
}

void SimLinePrinter::LuckyRound(int level, int itemId, int count) {
    auto j = Event("lucky_round");
    j["level"] = level;
    j["reward"] = {{"id", itemId}, {"count", count}};
    Print(j);
}

void SimLinePrinter::Summary(int levels, int rounds, double simSeconds, double wallSeconds) {
    auto j = Event("summary");
    // Levels and rounds are the caller's numbers, not this printer's own counters; the ad totals
    // below are its own.
    j["levels"] = levels;
    j["rounds"] = rounds;
    j["sim_seconds"] = Millis(simSeconds);
    j["wall_seconds"] = Millis(wallSeconds);
    j["ads_shown"] = {{"rewarded", _rewardedShown}, {"interstitial", _interstitialsShown}};
    Print(j);
}

void SimLinePrinter::Ad(double t, std::string_view kind, std::string_view what,
                        std::string_view placement, std::string_view unit,
                        std::string_view detail) {
    // Other notifications, and kinds other than these two, are printed but not counted.
    if (what == "shown") {
        if (kind == "rewarded") ++_rewardedShown;
        if (kind == "interstitial") ++_interstitialsShown;
    }
    auto j = Event("ad");
    j["t"] = Millis(t);
    j["kind"] = kind;
    j["what"] = what;
    j["placement"] = placement;
    j["unit"] = unit;
    if (!detail.empty()) j["detail"] = detail;
    Print(j);
}

void SimLinePrinter::Error(std::string_view message) {
    auto j = Event("error");
    j["message"] = message;
    Print(j);
}

}  // namespace Game::BVB::Sim
