/*
 * Tests the bonus level from the weighted choice of its table row to the payout at its end. The
 * choice is tested on plain weights and small tables. The flow runs against a fake host that
 * records its requests, over a scene of hand-made objects: entering covers the field with a panel,
 * builds the level and starts a stream of balls; hits gather rewards; finishing shows them, hands
 * out a graph if it is new and then ends the level. The flow consists of tasks that advance as the
 * tests run time, so the checks stand between timed runs.
 */
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "config/CfgTestSupport.h"
#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "platform/ClipAnimation.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "play/BVB/BonusLevel.h"
#include "play/UI/NewGraphPopup.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardsPopup.h"

namespace {

using Game::BVB::BonusLevel;
using Game::BVB::BonusLevelScene;
using Game::BVB::BrickType;
using Game::BVB::GameLevel;

// ---------------------------------------------------------------------------------------------
// Choosing the bonus level

TEST(SpecialLevelPick, PicksOnlyAmongPositiveWeights) {
    struct Case {
        std::vector<int> weights;
        std::optional<std::set<std::size_t>> picks;  // nullopt: nothing can be picked
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{0}, std::nullopt},
        {{0, 0, 0}, std::nullopt},
        {{-3, 0}, std::nullopt},
        {{4}, std::set<std::size_t>{0}},
        {{0, 5, 0}, std::set<std::size_t>{1}},
        {{0, 0, 2}, std::set<std::size_t>{2}},
        {{1, 0, 1}, std::set<std::size_t>{0, 2}},
    };
    // A fixed seed keeps the draws the same on each run. With weights 1, 0, 1 the chance that 200
    // draws miss one of the two indices is 2 × 0.5^200.
    Engine::Random::Seed(11);
    for (const Case& c : cases) {
        std::set<std::size_t> seen;
        for (int i = 0; i < 200; ++i) {
            const auto pick = BonusLevel::PickByWeight(c.weights);
            ASSERT_EQ(pick.has_value(), c.picks.has_value()) << ::testing::PrintToString(c.weights);
            if (pick) seen.insert(*pick);
        }
        if (c.picks) {
            EXPECT_EQ(seen, *c.picks) << ::testing::PrintToString(c.weights);
        }
    }
}

TEST(SpecialLevelPick, FollowsTheWeights) {
    Engine::Random::Seed(3);
    const std::vector<int> weights = {1, 3};
    int second = 0;
    constexpr int kDraws = 4000;
    // An empty optional is not equal to 1, so a failed pick would count as a miss. Weight 3 of 4
    // gives 0.75, and the margin of 0.03 is over four standard deviations, as sqrt(0.75 × 0.25 /
    // 4000) is about 0.007.
    for (int i = 0; i < kDraws; ++i) second += BonusLevel::PickByWeight(weights) == 1u ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(second) / kDraws, 0.75, 0.03);
}

class SpecialRowTest : public CfgTests::CfgTest {};

TEST_F(SpecialRowTest, ChoosesASpecialRowWithAWeightOrNone) {
    struct Case {
        const char* what;
        const char* rows;
        // Empty when no row may be chosen. In the last case the row with weight 9 is not special
        // and row 101 has no weight, so 102 is the sole candidate and no seed is needed.
        std::optional<int> id;
    };
    const Case cases[] = {
        {"no special row", R"({"_id": 1, "_weight": 5}, {"_id": 2, "_weight": 5})", std::nullopt},
        {"special rows weigh nothing",
         R"({"_id": 1}, {"_id": 101, "_isSpecial": true}, {"_id": 102, "_isSpecial": true})",
         std::nullopt},
        {"one special row with a weight",
         R"({"_id": 1, "_weight": 9}, {"_id": 101, "_isSpecial": true},
            {"_id": 102, "_isSpecial": true, "_weight": 2})",
         102},
    };
    for (const Case& c : cases) {
        // Starts the configuration afresh, so that a case reads its own rows and not those of the
        // case before.
        OFramework::Orrin::Reset();
        WriteTable("GameLevelCfg", c.rows);
        Start();
        auto table = OFramework::Orrin::GetCfg<Game::Cfg::GameLevelCfg>();
        ASSERT_TRUE(table) << c.what;
        const auto* row = BonusLevel::ChooseSpecialRow(*table);
        EXPECT_EQ(row ? std::optional<int>(row->Id()) : std::nullopt, c.id) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The flow against a small host

/// A play that records what the bonus flow asks of it.
class FakeHost : public Game::BVB::IBonusLevelHost {
public:
    Engine::CancellationToken LifeToken() const override { return life.Token(); }
    BonusLevelScene Scene() const override { return scene; }
    const GameLevel& CurrentLevel() const override { return level; }
    void SetStars(int value) override { stars = value; }
    // Replaces the host's level, so CurrentLevel returns the built one from here on.
    void CreateLevel(GameLevel built) override {
        level = std::move(built);
        ++created;
    }
    void RefreshStarGroup() override { ++starRefreshes; }
    void BeginRound() override { ++roundsBegun; }
    void FireStreamBall() override { ++balls; }
    int TargetBlockCount() const override { return targets; }
    void SetBallCount(int count) override { ballCount = count; }
    void HideLine() override { lineHidden = true; }
    void SwapGunAndCollect(bool showCollect) override { collectShown = showCollect; }
    void ClearDragging() override { dragging = false; }
    // Returns a finished task, so a flow that awaits it has nothing to wait for.
    Engine::Task<void> EndLevel(bool isFinished) override {
        ++ended;
        endedFinished = isFinished;
        return Engine::Task<void>::CompletedTask();
    }

    Engine::CancellationTokenSource life;
    BonusLevelScene scene;
    GameLevel level;
    // The stars start above zero so that a reset can be seen, and five targets keep the stream of
    // balls running until a test sets them to 0.
    int stars = 7, created = 0, starRefreshes = 0, roundsBegun = 0, balls = 0, targets = 5;
    int ballCount = 0, ended = 0;
    bool lineHidden = false, collectShown = false, dragging = true, endedFinished = false;
};

class SpecialLevelTest : public PlayTests::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        auto canvas = OFramework::Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
        root_ = Engine::GameObject::Create("Content", &canvas->transform());
        root_->AddComponent<Engine::RectTransform>();
        loading_ = Child("Loading", *root_);
        // The panel's resting place: the flow brings it to y = 0 to cover the field and later back
        // to 2000.
        Engine::RectTransform::Find(*loading_)->SetAnchoredPosition({0, 2000});
        loading_->AddComponent<Engine::UI::Canvas>()->SetOverrideSorting(true);
        loadingText_ = Child("Text", *loading_)->AddComponent<Engine::UI::Text>();
        stars_ = Child("Stars", *root_);
        // Its own sorting starts switched off. The flow turns it on for the flight of the star bar
        // and has to turn it off again.
        stars_->AddComponent<Engine::UI::Canvas>();
        Engine::RectTransform::Find(*stars_)->SetSizeDelta({300, 80});
        Engine::RectTransform::Find(*stars_)->SetAnchoredPosition({100, 500});
        triangle_ = Child("Triangle", *stars_);
        auto counters = Child("Special", *stars_);
        counters->AddComponent<Engine::UI::HorizontalLayoutGroup>();
        cash_ = Child("SpecialCash", *counters)->AddComponent<Engine::UI::Text>();
        coin_ = Child("SpecialCoin", *counters)->AddComponent<Engine::UI::Text>();
        cash_->gameObject().SetActive(false);
        coin_->gameObject().SetActive(false);
        mask_ = Child("SpecialMask", *root_);
        mask_->SetActive(false);
        auto intro = mask_->AddComponent<Engine::LegacyAnimation>();
        // These 1.2 seconds hold back the first ball, because the stream waits for the intro to
        // end.
        intro->AddClip("SpecialIntro", 1.2f);
        intro->SetClip("SpecialIntro");
        rewards_ = Child("Rewards", *root_);

        // Filled by position, and neighbours share a type, so this order has to follow the order
        // of the struct's members.
        host.scene =
            BonusLevelScene{root_, loading_, stars_, triangle_, mask_, cash_, coin_, rewards_};
        host.level = Prepared(R"({"level":[{"positions":[{"x":1,"y":1}],"maxHp":3}]})");
        // Hits on bricks gather rewards only while the host's level is marked special.
        host.level.isSpecial = true;
    }
    void TearDown() override {
        // Cancelling comes first, so that a flow still waiting does not go on to use the objects
        // destroyed next.
        host.life.Cancel();
        Engine::Destroy(std::static_pointer_cast<Engine::Object>(root_));
        PlayFixture::TearDown();
    }

    static std::shared_ptr<Engine::GameObject> Child(const std::string& name,
                                                     Engine::GameObject& parent) {
        auto go = Engine::GameObject::Create(name, &parent.transform());
        go->AddComponent<Engine::RectTransform>();
        return go;
    }
    // Finding a page is not enough, as it may be closed already; such a page counts as no popup.
    std::shared_ptr<Game::RewardsPopup> OpenRewardsPopup() {
        auto page = OFramework::Orrin::FindPage(std::string(Game::RewardsPopup::PagePath));
        return page && !page->IsClosed() ? std::dynamic_pointer_cast<Game::RewardsPopup>(page)
                                         : nullptr;
    }
    std::shared_ptr<OFramework::Page::PageBase> OpenGraphPopup() {
        auto page = OFramework::Orrin::FindPage(std::string(Game::BVB::NewGraphPopup::PagePath));
        return page && !page->IsClosed() ? page : nullptr;
    }
    /// The first special row of the shipped level table.
    static int ShippedSpecialId() {
        auto table = OFramework::Orrin::GetCfg<Game::Cfg::GameLevelCfg>();
        for (const auto& row : table->EntryList())
            if (row.IsSpecial()) return row.Id();
        return 0;
    }

    // Declared before the flow that is built on it, so the host is created first and destroyed
    // last.
    FakeHost host;
    BonusLevel special{host};
    std::shared_ptr<Engine::GameObject> root_, loading_, stars_, triangle_, mask_, rewards_;
    std::shared_ptr<Engine::UI::Text> loadingText_, cash_, coin_;
};

TEST_F(SpecialLevelTest, BuildsTheLevelBehindThePanelThenStreamsUntilTheFieldIsClear) {
    auto* bvb = Game::BVB::BVBSystem::Instance();
    const int counted = bvb->SpecialLevel();
    const Engine::Vector3 starsAt = stars_->transform().position();
    special.AddSpecialReward(BonusLevel::CashId, 4, {});  // left over from an earlier level

    // The call runs at once up to its first wait, so the panel's text and the star bar's sorting
    // can be checked before any time passes.
    auto entered = special.CreateSpecialLevel();
    EXPECT_EQ(loadingText_->text(), "BONUS LEVEL");
    EXPECT_TRUE(stars_->GetComponent<Engine::UI::Canvas>()->overrideSorting());
    // A condition that is never true makes RunUntil spend the whole time given.
    RunUntil([] { return false; }, 1.2);
    // The panel covers the field and the star bar sits in the middle; nothing is built yet.
    EXPECT_NEAR(Engine::RectTransform::Find(*loading_)->anchoredPosition().y, 0, 0.5);
    EXPECT_NEAR(stars_->transform().localScale().x, BonusLevel::FlightScale, 0.01);
    EXPECT_EQ(host.created, 0);
    EXPECT_EQ(host.stars, 7);

    ASSERT_TRUE(RunUntil([&] { return host.created == 1; }, 1));
    EXPECT_TRUE(host.level.isSpecial);
    auto table = OFramework::Orrin::GetCfg<Game::Cfg::GameLevelCfg>();
    ASSERT_TRUE(table->GetEntryByKey(host.level.cfgId));
    EXPECT_TRUE(table->GetEntryByKey(host.level.cfgId)->IsSpecial());
    // Triggers get 99 hit points as well, but just the bricks become cash bricks.
    for (const auto& b : host.level.blocks) {
        EXPECT_EQ(b.hp, 99);
        if (b.IsBrick()) {
            EXPECT_EQ(b.brickType, BrickType::CashBlock);
        }
    }
    // Building the level uses up the stars, counts one more bonus level in the shared system and
    // drops the rewards left from before.
    EXPECT_EQ(host.stars, 0);
    EXPECT_EQ(bvb->SpecialLevel(), counted + 1);
    EXPECT_TRUE(special.Rewards().empty());
    EXPECT_FALSE(cash_->gameObject().activeSelf());

    ASSERT_TRUE(RunUntil([&] { return entered.IsCompleted(); }, 1.5));
    EXPECT_TRUE(entered.Result());
    EXPECT_NEAR(Engine::RectTransform::Find(*loading_)->anchoredPosition().y, 2000, 0.5);
    EXPECT_NEAR(stars_->transform().position().y, starsAt.y, 0.5);
    EXPECT_FALSE(stars_->GetComponent<Engine::UI::Canvas>()->overrideSorting());
    EXPECT_EQ(host.starRefreshes, 1);

    // The round: the mask's intro first, then a ball every period.
    EXPECT_EQ(host.roundsBegun, 1);
    EXPECT_EQ(host.ballCount, BonusLevel::StreamBallCount);
    EXPECT_TRUE(host.lineHidden);
    EXPECT_TRUE(mask_->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return !mask_->activeSelf(); }, 1.5));
    EXPECT_EQ(host.balls, 0);
    const float space = Game::Cfg::GlobalCfg::FireTimeSpace();
    // Twenty periods plus two steps of 1/240. The margin of one ball below allows for where the
    // first and last shots fall within the steps.
    RunUntil([] { return false; }, 20 * space + 1.0 / 120, 1.0 / 240);
    EXPECT_NEAR(host.balls, 20, 1);
    EXPECT_TRUE(special.IsStreaming());

    // An empty field is the sign for the stream to stop. The count taken after that proves that
    // another second fires no more balls.
    host.targets = 0;
    ASSERT_TRUE(RunUntil([&] { return !special.IsStreaming(); }, 1));
    const int fired = host.balls;
    EXPECT_TRUE(host.collectShown);
    EXPECT_FALSE(host.dragging);
    EXPECT_EQ(host.ballCount, 0);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(host.balls, fired);
}

class SpecialBadTableTest : public CfgTests::CfgTest {};

TEST_F(SpecialBadTableTest, NoWeightedSpecialRowFallsBackWithOneError) {
    for (const char* rows : {R"({"_id": 1}, {"_id": 2})",
                             R"({"_id": 1}, {"_id": 101, "_isSpecial": true, "_weight": 0})"}) {
        OFramework::Orrin::Reset();
        WriteTable("GameLevelCfg", rows);
        Start();
        FakeHost host;
        BonusLevel special(host);
        // Created after Start, so the one error counted below comes from the entry and not from
        // loading the table.
        Engine::LogCapture log;
        auto entered = special.CreateSpecialLevel();
        // No time is run here: the missing row has to be found before the first wait.
        ASSERT_TRUE(entered.IsCompleted()) << rows;
        EXPECT_FALSE(entered.Result()) << rows;
        EXPECT_EQ(host.created, 0);
        EXPECT_EQ(host.stars, 0);  // the full bar is emptied, so the error is not repeated
        EXPECT_EQ(host.roundsBegun, 0);
        EXPECT_EQ(log.Messages(Engine::LogType::Error).size(), 1u) << rows;
    }
}

TEST_F(SpecialLevelTest, CountersShowCashAtTheFirstCashAndCoinsOnlyOnceThereAreSome) {
    special.ClearRewards();
    EXPECT_FALSE(cash_->gameObject().activeSelf());
    EXPECT_FALSE(coin_->gameObject().activeSelf());

    special.OnBrickHit(BrickType::CashBlock, {10, 20, 0});
    EXPECT_TRUE(cash_->gameObject().activeSelf());
    EXPECT_FALSE(coin_->gameObject().activeSelf());
    const int hit = Game::Cfg::GlobalCfg::BlockHitCash();
    EXPECT_EQ(cash_->text(), Game::GameUtils::ItemCountToString(BonusLevel::CashId, hit));
    special.OnBrickHit(BrickType::CashBlock, {10, 20, 0});
    // Amounts add up per item and the counter shows the sum, so the second hit shows twice the
    // amount of one.
    EXPECT_EQ(cash_->text(), Game::GameUtils::ItemCountToString(BonusLevel::CashId, 2 * hit));
    special.OnBrickHit(BrickType::NormalBlock, {10, 20, 0});
    EXPECT_EQ(special.Rewards().size(), 1u);

    special.OnBrickHit(BrickType::CoinClock, {10, 20, 0});
    EXPECT_TRUE(coin_->gameObject().activeSelf());
    EXPECT_EQ(special.Rewards().at(BonusLevel::CoinId), Game::Cfg::GlobalCfg::BlockHitCoin());
    // Laid out in a row: the coins stand right of the cash.
    EXPECT_GT(coin_->transform().position().x, cash_->transform().position().x);

    // A normal level gathers nothing.
    host.level.isSpecial = false;
    special.OnBrickHit(BrickType::CashBlock, {10, 20, 0});
    EXPECT_EQ(special.Rewards().at(BonusLevel::CashId), 2 * hit);

    special.ClearRewards();
    EXPECT_TRUE(special.Rewards().empty());
    EXPECT_FALSE(cash_->gameObject().activeSelf());
    EXPECT_FALSE(coin_->gameObject().activeSelf());
}

TEST_F(SpecialLevelTest, AnEmptyPayoutStillOpensThePopupAndTheGraphIsHandedOutOnce) {
    passRewardsPopup = false;
    // The graph is looked up by the level's id, so the fake level borrows the id of a real special
    // row, whose graph must not exist yet.
    host.level.cfgId = ShippedSpecialId();
    ASSERT_NE(host.level.cfgId, 0);
    auto* game = Game::GameSystem::Instance();
    ASSERT_FALSE(game->IsGraphExist(host.level.cfgId));

    auto finish = special.FinishSpecialLevel();
    ASSERT_TRUE(RunUntil([&] { return OpenRewardsPopup() != nullptr; }, 2));
    auto popup = OpenRewardsPopup();
    EXPECT_TRUE(popup->rewards().empty());
    EXPECT_EQ(popup->placement(), BonusLevel::PayoutPlacement);
    EXPECT_EQ(popup->TitleIndex(), BonusLevel::PayoutTitle);
    popup->OnCloseClick();
    ASSERT_TRUE(RunUntil([&] { return OpenGraphPopup() != nullptr; }, 3));
    // The level must not end while the graph popup is open; closing the popup lets the flow go on.
    EXPECT_EQ(host.ended, 0);
    std::dynamic_pointer_cast<Game::BVB::NewGraphPopup>(OpenGraphPopup())->OnCloseClick();
    ASSERT_TRUE(RunUntil([&] { return finish.IsCompleted(); }, 3));
    EXPECT_TRUE(game->IsGraphExist(host.level.cfgId));
    EXPECT_EQ(host.ended, 1);
    EXPECT_TRUE(host.endedFinished);

    // The same bonus level again: the payout, then straight on.
    special.AddSpecialReward(BonusLevel::CashId, 30, {});
    auto again = special.FinishSpecialLevel();
    ASSERT_TRUE(RunUntil([&] { return OpenRewardsPopup() != nullptr; }, 2));
    ASSERT_EQ(OpenRewardsPopup()->rewards().size(), 1u);
    EXPECT_EQ(OpenRewardsPopup()->rewards()[0].itemCount, 30);
    OpenRewardsPopup()->OnCloseClick();
    bool graphSeen = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Remembers a popup that opens and closes before the flow completes, which a single
            // check at the end would miss.
            graphSeen = graphSeen || OpenGraphPopup() != nullptr;
            return again.IsCompleted();
        },
        3));
    EXPECT_FALSE(graphSeen);
    EXPECT_EQ(host.ended, 2);
}

TEST_F(SpecialLevelTest, TheFlowStopsWhenThePlayGoesAway) {
    auto entered = special.CreateSpecialLevel();
    RunUntil([] { return false; }, 0.5);
    // At half a second nothing is built yet, as the test of the whole entry shows even for 1.2
    // seconds. That test allows at most 1.2 + 1 + 1.5 = 3.7 seconds for entering, so within the 4
    // seconds run here a flow that ignored the cancel would build its level.
    host.life.Cancel();
    RunUntil([] { return false; }, 4);
    EXPECT_EQ(host.created, 0);
    EXPECT_EQ(host.roundsBegun, 0);
}

}  // namespace
