#pragma once
/// The headless driver's output: one JSON object per line, each with an "event" member. The
/// line sink is a callback so that tests can collect the lines and the executable can print them.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Game::BVB::Sim {

class SimLinePrinter {
public:
    using Sink = std::function<void(std::string_view line)>;

    explicit SimLinePrinter(Sink sink) : _sink(std::move(sink)) {}
    /// A printer that writes to standard output and flushes each line.
    static SimLinePrinter Stdout();

    /// `starBar` of `starBarFull`: the stars gathered towards the next bonus level.
    void LevelCreated(int level, int cfgId, bool special, int bricks, int starBar = 0,
                      int starBarFull = 0);
    void RoundStart(int level, int round, float angle);
    void RoundEnd(int level, int round, int broken);
    void BlockDead(int level, int deadInLevel);
    /// `seconds`: simulated seconds from the level's creation, left out when negative.
    void LevelFinished(int level, int score, int stars, int rounds, bool special,
                       double seconds = -1);
    /// A bonus level ("special_level"): `phase` "start" when it is built, "end" when its payout
    /// opens, with the rewards gathered (item id to count; empty at the start).
    void SpecialLevel(std::string_view phase, int level, int cfgId,
                      const std::map<int, int>& rewards = {});
    /// A lucky round won after a round ("lucky_round"): the level and the reward offered.
    void LuckyRound(int level, int itemId, int count);
    /// One ad notification or request ("ad"): `t` simulated seconds since the run began.
    void Ad(double t, std::string_view kind, std::string_view what, std::string_view placement,
            std::string_view unit, std::string_view detail);
    /// Ends with the ads shown per kind ("ads_shown").
    void Summary(int levels, int rounds, double simSeconds, double wallSeconds);
    /// A failure of the run (for instance a level that never ends), as an "error" line.
    void Error(std::string_view message);
    /// Any other line; `line` must hold an "event" member.
    void Print(const nlohmann::ordered_json& line);

    int RoundsSeen() const { return _rounds; }
    int LevelsFinished() const { return _levelsFinished; }

private:
    Sink _sink;
    int _rounds = 0;
    int _levelsFinished = 0;
    int _rewardedShown = 0;
    int _interstitialsShown = 0;
};

}  // namespace Game::BVB::Sim
