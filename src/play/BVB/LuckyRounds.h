#pragma once
/// LuckyRounds: the chance of a cash reward after a round that does not finish its level. A
/// campaign install may win one, at most `level_max_lucky_count` times per level, each time with
/// the chance `lucky_reward_rate` (drawn from the engine's seeded random); the count is saved
/// with the level, so a restored level keeps it. Organic installs never see one. The reward is
/// paid through the rewards popup ("rv_round_lucky_show", title 3, `cash_reward_multiple`).
/// Main thread only.

#include <string_view>

#include "platform/Task.h"

namespace Game::BVB {

class GameLevel;

/// What lucky rounds need of the play.
class ILuckyRoundsHost {
public:
    virtual ~ILuckyRoundsHost() = default;
    /// The level being played; its luckyCount is raised here.
    virtual GameLevel& CurrentLevel() = 0;
    /// Saves the current level (with its luckyCount).
    virtual void SaveLevel() = 0;
};

class LuckyRounds {
public:
    static constexpr std::string_view Placement = "rv_round_lucky_show";
    static constexpr int TitleIndex = 3;

    explicit LuckyRounds(ILuckyRoundsHost& host) : _host(host) {}
    LuckyRounds(const LuckyRounds&) = delete;
    LuckyRounds& operator=(const LuckyRounds&) = delete;

    /// Offers the lucky reward of the round just ended; completes when its popup has closed, or
    /// at once when there is none. Touches nothing of the host after its popup opens.
    Engine::Task<void> ShowRoundLuckyRewards();

private:
    ILuckyRoundsHost& _host;
};

}  // namespace Game::BVB
