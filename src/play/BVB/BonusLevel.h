#pragma once
/// BonusLevel: the bonus level flow of the play. A full star bar turns the next level into a
/// bonus level: a special row of the level table is chosen by weight, the star bar flies to the
/// middle of the screen while the loading panel covers the field and the level is built behind
/// it, then balls stream out by themselves every `fire_time_space` while the player steers the
/// gun. Every hit on a brick gathers cash (or coins) shown in the star group's counters; the
/// gathered rewards are paid out through the rewards popup when the field is clear, the level's
/// graph is handed out the first time, and the play moves on to a normal level.
///
/// The flow talks to the play only through IBonusLevelHost, so it knows nothing of how the
/// play keeps its field, balls and HUD. Main thread only; every flow ends quietly when the
/// host's life token is cancelled.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Cancellation.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "play/Level/GameLevel.h"

namespace Engine {
class GameObject;
namespace UI {
class Text;
}
}  // namespace Engine
namespace Game::Cfg {
class GameLevelCfg;
class GameLevelCfgEntry;
}  // namespace Game::Cfg

namespace Game::BVB {

/// The scene objects of the bonus flow, as the play content wires them.
struct BonusLevelScene {
    /// The play content itself: the star bar flies to its centre.
    Engine::Ref<Engine::GameObject> content;
    /// The loading panel (own canvas, child "Text"), parked above the screen.
    Engine::Ref<Engine::GameObject> loading;
    /// The star bar group "Top/Stars" (own canvas) and its child "Triangle".
    Engine::Ref<Engine::GameObject> starsGroup;
    Engine::Ref<Engine::GameObject> starsTriangle;
    /// The mask shown while the round starts; its LegacyAnimation's default clip is the intro.
    Engine::Ref<Engine::GameObject> specialMask;
    /// The counters of gathered cash and coins; their parent lays them out in a row.
    Engine::Ref<Engine::UI::Text> cashText;
    Engine::Ref<Engine::UI::Text> coinText;
    /// Where the flying reward effects live.
    Engine::Ref<Engine::GameObject> rewardContainer;
};

/// What the bonus flow needs of the play.
class IBonusLevelHost {
public:
    virtual ~IBonusLevelHost() = default;

    /// Cancelled when the play goes away; the flows stop at their next wait.
    virtual Engine::CancellationToken LifeToken() const = 0;
    virtual BonusLevelScene Scene() const = 0;

    virtual const GameLevel& CurrentLevel() const = 0;
    /// Stars towards the next bonus level (saved by the play).
    virtual void SetStars(int stars) = 0;
    /// Builds `level` on the field (label, night background, ball cap of a bonus level).
    virtual void CreateLevel(GameLevel level) = 0;
    /// Shows the star group as the current level wants it (counters in a bonus level).
    virtual void RefreshStarGroup() = 0;

    /// The start of the automatic round: status InRound, "round_start", no brick broken yet.
    virtual void BeginRound() = 0;
    /// One ball from the gun in the current fire direction (FireBall).
    virtual void FireStreamBall() = 0;
    virtual int TargetBlockCount() const = 0;
    virtual void SetBallCount(int count) = 0;
    virtual void HideLine() = 0;
    virtual void SwapGunAndCollect(bool showCollect) = 0;
    virtual void ClearDragging() = 0;
    /// Tears the level down and builds the next one.
    virtual Engine::Task<void> EndLevel(bool isFinished) = 0;
};

class BonusLevel {
public:
    static constexpr int CashId = 3001;
    static constexpr int CoinId = 3002;
    static constexpr std::string_view PayoutPlacement = "rv_spe_level_money_show";
    static constexpr int PayoutTitle = 1;
    static constexpr std::string_view LoadingText = "BONUS LEVEL";
    /// Balls of the automatic stream: it never runs dry.
    static constexpr int StreamBallCount = std::numeric_limits<std::int32_t>::max();
    static constexpr float FlightSeconds = 1;
    static constexpr float FlightScale = 1.5f;
    static constexpr float PulseSeconds = 0.5f;

    explicit BonusLevel(IBonusLevelHost& host) : _host(host) {}
    BonusLevel(const BonusLevel&) = delete;
    BonusLevel& operator=(const BonusLevel&) = delete;

    /// The index picked by weight among `weights`, or nullopt when none can be picked (an empty
    /// list, or no positive total).
    static std::optional<std::size_t> PickByWeight(std::span<const int> weights);
    /// The special row for the next bonus level: the table's special rows in table order, picked
    /// by weight; null when the table has none with a weight.
    static const Cfg::GameLevelCfgEntry* ChooseSpecialRow(const Cfg::GameLevelCfg& table);

    /// Enters a bonus level: chooses the row, counts the bonus level, empties the star bar and
    /// builds the level at the loading animation's midpoint, then starts the round (not
    /// awaited). False, with one error logged and the star bar emptied, when the level table
    /// offers no bonus level: the host then builds a normal level.
    Engine::Task<bool> CreateSpecialLevel();
    /// The star bar's flight and the loading panel's slide; `onMask` runs while the panel
    /// covers the field.
    Engine::Task<void> PlaySpecialLevelLoadingAnimation(std::function<void()> onMask);
    /// The automatic round: a ball every `fire_time_space` until no brick is left.
    Engine::Task<void> StartSpecialLevelRound();
    /// A hit on a brick: in a bonus level, a cash brick gathers `block_hit_cash` cash and a coin
    /// brick `block_hit_coin` coins.
    void OnBrickHit(BrickType brickType, Engine::Vector3 position);
    /// Gathers `count` of item `id`: counters, their row's layout, the flying effect.
    void AddSpecialReward(int id, int count, Engine::Vector3 vfxPosition);
    /// Pays the gathered rewards out through the rewards popup, hands out the level's graph the
    /// first time, then ends the level.
    Engine::Task<void> FinishSpecialLevel();

    /// The rewards gathered in the running bonus level, by item id.
    const std::map<int, int>& Rewards() const { return _specialLevelRewards; }
    /// Forgets the gathered rewards and resets the counters (a bonus level is being built).
    void ClearRewards();
    /// Whether the automatic round is firing.
    bool IsStreaming() const { return _streaming; }

private:
    void RefreshCounters();

    IBonusLevelHost& _host;
    std::map<int, int> _specialLevelRewards;
    bool _streaming = false;
};

}  // namespace Game::BVB
