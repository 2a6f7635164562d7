#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlayTestSupport.h"
#include "config/Tables/GlobalCfg.h"
#include "play/BVB/LuckyRounds.h"
#include "progression/Rewards/RewardsPopup.h"

namespace {

using Game::BVB::GameLevel;
using Game::BVB::LuckyRounds;

/// A play that keeps its level and saves it into the play's record, as the controller does.
class LuckyHost : public Game::BVB::ILuckyRoundsHost {
public:
    GameLevel& CurrentLevel() override { return level; }
    void SaveLevel() override {
        ++saves;
        Game::BVB::BVBSystem::Instance()->SaveGameLevel(level);
    }
    GameLevel level;
    int saves = 0;
};

class LuckyRoundsTest : public PlayTests::PlayFixture {
protected:
    /// Ends `rounds` rounds in a row, each offering a lucky round that is claimed at once;
    /// returns how many lucky popups opened.
    int PlayRounds(LuckyHost& host, int rounds) {
        LuckyRounds lucky(host);
        const auto before = Popups();
        for (int i = 0; i < rounds; ++i) {
            auto offer = lucky.ShowRoundLuckyRewards();
            EXPECT_TRUE(RunUntil([&] { return offer.IsCompleted(); }, 5)) << FirstError();
        }
        return Popups() - before;
    }
    int Popups() const {
        return static_cast<int>(std::count(recorder->names.begin(), recorder->names.end(),
                                           std::string(Game::RewardsPopup::WindowEvent)));
    }
    static GameLevel SomeLevel() {
        return Prepared(R"({"level":[{"positions":[{"x":1,"y":1}],"maxHp":3}]})");
    }
};

TEST_F(LuckyRoundsTest, ACampaignInstallWinsAtMostTheLevelsCountAndKeepsItThroughARestore) {
    const int max = Game::Cfg::GlobalCfg::LevelMaxLuckyCount();
    ASSERT_GT(max, 0);
    ASSERT_GT(Game::Cfg::GlobalCfg::LuckyRewardRate(), 0.0f);
    LuckyHost host;
    host.level = SomeLevel();
    const int cashBefore = Game::GameSystem::Instance()->GetItem(3001);

    // With a chance of a few in a hundred, many rounds reach the cap; none goes past it.
    EXPECT_EQ(PlayRounds(host, 300), max);
    EXPECT_EQ(host.level.luckyCount, max);
    EXPECT_EQ(host.saves, max);
    EXPECT_GT(Game::GameSystem::Instance()->GetItem(3001), cashBefore);
    const GameLevel* saved = Game::BVB::BVBSystem::Instance()->CurrentLevel();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->luckyCount, max);

    // The level as it comes back from its record: no further lucky round.
    nlohmann::ordered_json stored = *saved;
    LuckyHost restored;
    restored.level = nlohmann::json::parse(stored.dump()).get<GameLevel>();
    EXPECT_EQ(restored.level.luckyCount, max);
    EXPECT_EQ(PlayRounds(restored, 300), 0);

    // A new level starts from nothing.
    LuckyHost next;
    next.level = SomeLevel();
    EXPECT_EQ(PlayRounds(next, 300), max);
}

TEST_F(LuckyRoundsTest, TheLuckyPopupPaysCashUnderItsOwnPlacement) {
    passRewardsPopup = false;
    LuckyHost host;
    host.level = SomeLevel();
    LuckyRounds lucky(host);
    std::shared_ptr<Game::RewardsPopup> popup;
    for (int i = 0; i < 300 && !popup; ++i) {
        auto offer = lucky.ShowRoundLuckyRewards();
        if (offer.IsCompleted()) continue;
        ASSERT_TRUE(RunUntil(
            [&] {
                auto page = OFramework::Orrin::FindPage(std::string(Game::RewardsPopup::PagePath));
                popup = std::dynamic_pointer_cast<Game::RewardsPopup>(page);
                return popup != nullptr;
            },
            2));
        EXPECT_EQ(popup->placement(), LuckyRounds::Placement);
        EXPECT_EQ(popup->TitleIndex(), LuckyRounds::TitleIndex);
        ASSERT_EQ(popup->rewards().size(), 1u);
        EXPECT_EQ(popup->rewards()[0].itemId, 3001);
        EXPECT_GT(popup->rewards()[0].itemCount, 0);
        popup->OnCloseClick();
        EXPECT_TRUE(RunUntil([&] { return offer.IsCompleted(); }, 3));
    }
    EXPECT_TRUE(popup);
}

class OrganicLuckyRoundsTest : public LuckyRoundsTest {
protected:
    void SetUp() override {
        organic = true;
        LuckyRoundsTest::SetUp();
    }
};

TEST_F(OrganicLuckyRoundsTest, AnOrganicInstallNeverGetsOne) {
    LuckyHost host;
    host.level = SomeLevel();
    EXPECT_EQ(PlayRounds(host, 300), 0);
    EXPECT_EQ(host.level.luckyCount, 0);
    EXPECT_EQ(host.saves, 0);
}

}  // namespace
