/*
 * Passes a round through three gates, install kind, level cap and random draw, and opens the
 * reward popup only when all of them let it through.
 */
#include "play/BVB/LuckyRounds.h"

#include <string>

#include "config/Tables/GlobalCfg.h"
#include "platform/Random.h"
#include "play/Level/GameLevel.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardsPopup.h"

namespace Game::BVB {

Engine::Task<void> LuckyRounds::ShowRoundLuckyRewards() {
    if (GameSystem::IsOrganic()) co_return;
    GameLevel& level = _host.CurrentLevel();
    if (level.luckyCount >= Cfg::GlobalCfg::LevelMaxLuckyCount()) co_return;
    if (!(Engine::Random::Value() < Cfg::GlobalCfg::LuckyRewardRate())) co_return;
    // Counted and saved before the popup opens, so quitting while it shows does not give the
    // chance back.
    level.luckyCount += 1;
    _host.SaveLevel();
    auto show = RewardsPopup::ShowReward(GameUtils::GetCashReward(), std::string(Placement),
                                         TitleIndex, Cfg::GlobalCfg::CashRewardMultiple());
    co_await show;
}

}  // namespace Game::BVB
