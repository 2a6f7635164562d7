/*
 * Plays levels through a simulated session and checks the JSON events it prints, together with the
 * game state left behind. The printer parses each line into `lines`, and Events() picks them out
 * by name. A session is driven either by Run(), which returns when its levels are done or a cap is
 * hit, or by hand with Step() followed by AfterFrame() when it should stop after one volley. A
 * custom level has to be set before StartContent(). Tests that loop over cases rebuild the fixture
 * with TearDown() and SetUp() and empty `lines` for each case.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "play/PlayTestSupport.h"
#include "play/Sim/GameStart.h"
#include "play/Sim/SimSession.h"

namespace {

using namespace Game::BVB::Sim;

class SimSessionTest : public PlayTests::PlayFixture {
protected:
    std::vector<nlohmann::json> lines;
    // Every printed line must be one complete JSON document: parse() throws on anything else,
    // which fails the test. The view is parsed at once and not kept.
    SimLinePrinter printer{
        [this](std::string_view l) { lines.push_back(nlohmann::json::parse(l)); }};

    /// The next level is one brick of `hp` hit points at the 0-based cell (x, y).
    static void UseOneBrickLevel(int x, int y, int hp) {
        Game::BVB::GameLevel level;
        Game::BVB::BlockData brick;
        brick.positions = {{x, y}};
        // Both values are set so the brick starts undamaged.
        brick.hp = brick.maxHp = hp;
        level.level.push_back(brick);
        // The same brick goes into both lists, and the target count below matches it, so
        // destroying this one brick completes the level.
        level.blocks = level.level;
        level.totalTargetCount = 1;
        UseLayoutAsNextLevel(level);
    }

    /// Plays one brick of `hp` straight above the gun as the next level.
    static void UseOneBrickAboveTheGun(int hp) { UseOneBrickLevel(3, 0, hp); }

    // Returns copies in the order they were printed, so front() is the earliest event and back()
    // the latest. The result may be empty; callers check the size before indexing where that
    // matters.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines)
            if (l["event"] == name) out.push_back(l);
        return out;
    }
};

TEST_F(SimSessionTest, PlaysALevelThroughThePointerPastTheStartTutorial) {
    for (const std::string policy : {"greedy", "trace"}) {
        SCOPED_TRACE(policy);
        // The framework has already run SetUp() for this test, so each pass first undoes the
        // previous setup and then starts from a fresh one.
        TearDown();
        SetUp();
        // `lines` is a member of the fixture object and survives TearDown(), so events of the
        // previous policy would be counted again.
        lines.clear();
        log.Clear();
        auto* c = StartContent();
        ASSERT_TRUE(c);
        SimSettings settings;
        settings.levels = 1;
        SimSession session(*runtime_, printer, MakeAimPolicy(policy, 1), settings);
        ASSERT_EQ(session.Run(), 0) << session.Failure();

        EXPECT_EQ(lines.front()["event"], "level_created");  // built before the session looked
        ASSERT_EQ(Events("level_finished").size(), 1u);
        EXPECT_EQ(Events("level_finished")[0]["level"], 1);
        EXPECT_GT(Events("level_finished")[0]["seconds"].get<double>(), 0);
        // Equal counts mean no round was left open when the run ended.
        EXPECT_EQ(Events("round_start").size(), Events("round_end").size());
        EXPECT_EQ(static_cast<int>(Events("round_start").size()), session.Rounds());
        // The running count in the last block_dead event must have reached the number of bricks
        // announced at creation.
        EXPECT_EQ(Events("block_dead").back()["dead_in_level"],
                  Events("level_created")[0]["bricks"]);
        EXPECT_EQ(lines.back()["event"], "summary");
        EXPECT_EQ(lines.back()["levels"], 1);
        // The start tutorial of a non-organic install was pressed away with the pointer.
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_start_tutorial"), 1);
        for (const auto& e : log.Entries())
            EXPECT_EQ(e.message.find("pressing it"), std::string::npos) << e.message;
        // Level 1 is a row of five weak bricks: traced volleys clear it in very few rounds.
        if (policy == "trace") {
            EXPECT_LE(session.Rounds(), 3);
        }
    }
}

TEST_F(SimSessionTest, ALevelOverItsTimeCapEndsTheRunWithAnError) {
    // With this many hit points the brick outlasts ten simulated seconds, so only the time cap can
    // end the run.
    UseOneBrickLevel(3, 0, 100000);
    ASSERT_TRUE(StartContent());
    SimSettings settings;
    settings.levelTimeCap = 10;
    SimSession session(*runtime_, printer, std::make_unique<FixedAimPolicy>(0.0f), settings);
    EXPECT_EQ(session.Run(), 1);
    EXPECT_NE(session.Failure().find("did not finish within 10 s"), std::string::npos)
        << session.Failure();
    ASSERT_EQ(Events("error").size(), 1u);
    // The summary is printed even after an error, and the unfinished level is not counted in it.
    EXPECT_EQ(lines.back()["event"], "summary");
    EXPECT_EQ(lines.back()["levels"], 0);
    EXPECT_GE(lines.back()["sim_seconds"].get<double>(), 10.0);
}

TEST_F(SimSessionTest, ASingleShotFiresOneVolleyAndThenWaits) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    Engine::Vector2 fired;
    // The direction is sampled at the moment the round starts, so it is the one the volley is
    // fired with.
    c->onRoundStarted.Add([&] { fired = c->FireDirection(); });
    SimSettings settings;
    settings.maxVolleys = 1;
    SimSession session(*runtime_, printer, std::make_unique<FixedAimPolicy>(20.0f), settings);
    // 1800 steps leave plenty of time for a second volley, so a single round_start shows that the
    // limit held. AfterFrame() follows each step because the session acts on the finished frame.
    for (int i = 0; i < 60 * 30; ++i) {
        Step();
        session.AfterFrame();
    }
    ASSERT_EQ(Events("round_start").size(), 1u);
    EXPECT_DOUBLE_EQ(Events("round_start")[0]["angle"].get<double>(), 20.0);
    // The angle is measured from straight up, and a positive one leans towards negative x: 20
    // degrees gives about (-0.342, 0.940).
    EXPECT_NEAR(fired.x, -std::sin(20 * Engine::Mathf::Deg2Rad), 1e-4);
    EXPECT_NEAR(fired.y, std::cos(20 * Engine::Mathf::Deg2Rad), 1e-4);
}

TEST_F(SimSessionTest, TheCollectButtonIsPressedWhenNoBrickIsHitForAWhile) {
    // Straight up the empty middle column: the balls go to the top wall and back without
    // touching the one brick in the corner, for about a second each.
    struct Case {
        double collectAfter;
        int collects;
    };
    // A wait of 0.3 s runs out during the flight of about a second, so the button is pressed once.
    // A wait of 3 s is longer than the flight, and 0 turns the press off instead of making it
    // immediate.
    for (const Case& k : {Case{0.3, 1}, Case{3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(k.collectAfter);
        TearDown();
        SetUp();
        lines.clear();
        log.Clear();
        UseOneBrickLevel(0, 0, 1000);
        auto* c = StartContent();
        ASSERT_TRUE(c);
        SimSettings settings;
        settings.maxVolleys = 1;
        settings.collectAfterSeconds = k.collectAfter;
        SimSession session(*runtime_, printer, std::make_unique<FixedAimPolicy>(0.0f), settings);
        // Stops at the first round_end, or after 600 steps if none comes; the assertion after the
        // loop tells the two apart.
        for (int i = 0; i < 60 * 10 && Events("round_end").empty(); ++i) {
            Step();
            session.AfterFrame();
        }
        ASSERT_EQ(Events("round_end").size(), 1u);
        EXPECT_EQ(session.Collects(), k.collects);
        EXPECT_EQ(c->currentLevel.blocks.front().hp, 1000);  // nothing was hit
        bool pressedLogged = false;
        for (const auto& e : log.Entries()) {
            pressedLogged |= e.message.find("pressing the collect button") != std::string::npos;
            // The pointer reached the button: no direct press was needed.
            EXPECT_EQ(e.message.find("did not answer the pointer"), std::string::npos);
        }
        // The log must agree with the counter: the press is reported exactly in the case where
        // Collects() is above zero.
        EXPECT_EQ(pressedLogged, k.collects > 0);
    }
}

TEST_F(SimSessionTest, ASingleShotThatWinsTheLevelLeavesTheSuccessPopupOpen) {
    UseOneBrickAboveTheGun(1);  // the one volley wins the level
    // Keeps the fixture from passing the popup itself, so whether it is still open depends on the
    // session alone.
    passSuccessPopup = false;
    ASSERT_TRUE(StartContent());
    SimSettings settings;
    settings.maxVolleys = 1;
    SimSession session(*runtime_, printer, std::make_unique<FixedAimPolicy>(0.0f), settings);
    for (int i = 0; i < 60 * 20; ++i) {
        Step();
        session.AfterFrame();
    }
    // The level has to be won first, otherwise a missing popup would say nothing about the
    // session.
    ASSERT_EQ(Events("level_finished").size(), 1u);
    EXPECT_TRUE(OFramework::Orrin::FindPage("BVB/Prefabs/UI/SuccessPopup"));
    EXPECT_EQ(Events("level_created").size(), 1u);  // next was not pressed
}

}  // namespace

namespace {

TEST_F(SimSessionTest, TheRewardsPolicyDecidesHowThePayoutEndsAndTheStreamSaysSo) {
    // `popupsBefore` is the number of reward popups already counted, and `closed` is the ending
    // the stream must report. Auto takes the free multiplier at 0 and falls back to a plain claim
    // at 5; Free and Ad also end as a claim when their own way is not available.
    const struct {
        RewardsPolicy policy;
        int popupsBefore;
        const char* closed;
    } cases[] = {{RewardsPolicy::Auto, 0, "free"},
                 {RewardsPolicy::Claim, 0, "claim"},
                 {RewardsPolicy::Free, 5, "claim"},  // no free multiplier past the third popup
                 {RewardsPolicy::Ad, 0, "claim"},    // no ad service in this run
                 {RewardsPolicy::Auto, 5, "claim"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        TearDown();
        SetUp();
        lines.clear();
        // Stored before the content starts, so the popup of this run already sees the count.
        Engine::PlayerPrefs::SetInt("rewards_multiple_count", c.popupsBefore);
        UseOneBrickLevel(3, 4, 1);
        auto* c0 = StartContent();
        ASSERT_TRUE(c0);
        // Read before the run, as the base for the balance check at the end.
        const int cash = Game::GameSystem::Instance()->GetItem(3001);
        SimSettings settings;
        settings.rewards = c.policy;
        SimSession session(*runtime_, printer, MakeAimPolicy("greedy", 1), settings);
        ASSERT_EQ(session.Run(), 0) << session.Failure();
        const auto popups = Events("rewards_popup");
        ASSERT_EQ(popups.size(), 1u);
        const auto& p = popups[0];
        EXPECT_EQ(p["placement"], "rv_level_money_show");
        EXPECT_EQ(p["title"], 2);
        EXPECT_EQ(p["closed"], c.closed);
        ASSERT_EQ(p["before"].size(), 1u);
        const int before = p["before"][0]["count"], after = p["after"][0]["count"];
        // A claim pays the amount unchanged with a multiple of exactly 1; the free ending must
        // raise both the multiple and the amount.
        if (std::string(c.closed) == "claim") {
            EXPECT_EQ(after, before);
            EXPECT_EQ(p["multiple"], 1.0);
        } else {
            EXPECT_GT(p["multiple"].get<double>(), 1.0);
            EXPECT_GT(after, before);
        }
        // The balance grows by the final amount alone: `after` already includes the base reward,
        // so `before` is not paid on top of it.
        EXPECT_EQ(Game::GameSystem::Instance()->GetItem(3001), cash + after);
        EXPECT_EQ(lines.back()["event"], "summary");
    }
}

}  // namespace
