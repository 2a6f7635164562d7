// The controller's hints: the one-time masks (start, skills, stars) and the aiming hand.

#include "PlayTestSupport.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/PointerEventData.h"
#include "play/Aim/AimMath.h"

namespace {

using Game::BVB::GameStatus;

// The helpers resolve paths from the play content's root, so they can be used only after
// StartContent has run.
class TutorialTest : public PlayTests::PlayFixture {
protected:
    Engine::GameObject* Find(const char* path) const {
        auto* t = content_.Get()->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // A missing object reads as hidden, the same as an inactive one. Only the object's own flag
    // counts, so an inactive parent goes unnoticed.
    bool Shown(const char* path) const {
        auto* go = Find(path);
        return go && go->activeSelf();
    }
    // The path must exist and the Button must sit on that very object, because the result of the
    // lookup is used directly.
    void Press(const char* path) { Find(path)->GetComponent<Engine::UI::Button>()->Press(); }
};

// Two levels that differ in one thing: this one adds a block with a triggerType, while both hold
// the same 50-point brick at (1,1).
const char* kWithTrigger = R"({"level":[{"positions":[{"x":4,"y":5}],"blockType":1,"triggerType":2},
                                        {"positions":[{"x":1,"y":1}],"maxHp":50}]})";
const char* kBricksOnly = R"({"level":[{"positions":[{"x":1,"y":1}],"maxHp":50}]})";

TEST_F(TutorialTest, TheStartMaskShowsOnceForAnInstallFromACampaign) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    EXPECT_TRUE(Shown("TutorialMasks/Start"));
    EXPECT_FALSE(Shown("TutorialMasks/Stars"));
    // The flag is already 1 while the mask is still up, so it is stored on showing and not on
    // dismissal.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_start_tutorial"), 1);
    Press("TutorialMasks/Start");
    EXPECT_TRUE(RunUntil([&] { return !Shown("TutorialMasks/Start"); }, 0.5));
}

class OrganicTutorialTest : public TutorialTest {
protected:
    // The flag goes first so that it is in place while the base fixture sets everything up.
    void SetUp() override {
        organic = true;
        TutorialTest::SetUp();
    }
};

TEST_F(OrganicTutorialTest, AnOrganicInstallNeverSeesTheStartMask) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    EXPECT_FALSE(Shown("TutorialMasks/Start"));
    // An install that skips the mask leaves the flag at 0 as well.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_start_tutorial"), 0);
}

TEST_F(TutorialTest, TheSkillsMaskWaitsForALevelWithATrigger) {
    // Marking the start mask as seen keeps it out of this test.
    Engine::PlayerPrefs::SetInt("is_should_show_start_tutorial", 1);
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kBricksOnly));
    EXPECT_FALSE(Shown("TutorialMasks/Skills"));
    // A level without a trigger must not use up the one-time hint, or the next level could no
    // longer show it.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_skills_tutorial"), 0);
    ReplaceLevel(*c, Prepared(kWithTrigger));
    EXPECT_TRUE(Shown("TutorialMasks/Skills"));
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_skills_tutorial"), 1);
    Press("TutorialMasks/Skills");
    Step();
    EXPECT_FALSE(Shown("TutorialMasks/Skills"));
    // The same trigger level again: the stored flag now keeps the mask away.
    ReplaceLevel(*c, Prepared(kWithTrigger));
    EXPECT_FALSE(Shown("TutorialMasks/Skills"));
}

TEST_F(TutorialTest, TheStarsMaskFollowsTheFirstWonLevelAboveTheMask) {
    Engine::PlayerPrefs::SetInt("is_should_show_start_tutorial", 1);
    auto* c = StartContent();
    ASSERT_TRUE(c);
    // A single brick with one hit point, shot at straight up, lets the first round win the level
    // well inside the time limit.
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})"));
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    ASSERT_TRUE(RunUntil([&] { return Shown("TutorialMasks/Stars"); }, 5));
    auto canvas = Find("Top/Stars")->GetComponent<Engine::UI::Canvas>();
    // The stars are lifted to order 51 only while the mask is up. Once it is dismissed the same
    // canvas must be back at 0.
    EXPECT_EQ(canvas->sortingOrder(), 51);
    EXPECT_TRUE(canvas->overrideSorting());
    Press("TutorialMasks/Stars");
    Step();
    Step();
    EXPECT_FALSE(Shown("TutorialMasks/Stars"));
    EXPECT_EQ(canvas->sortingOrder(), 0);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("is_should_show_stars_tutorial"), 1);
}

TEST_F(TutorialTest, TheHandShowsAtOnceOnLevelOneAndAfterFiveSecondsLater) {
    Engine::PlayerPrefs::SetInt("is_should_show_start_tutorial", 1);
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kBricksOnly));
    Step();
    EXPECT_TRUE(c->IsTutorialHandShown());
    // While it shows, the gun follows the hand and stays near vertical.
    for (int i = 0; i < 60; ++i) Step();
    // The angle is signed, so the absolute value allows a swing of up to 50 degrees to either side
    // of straight up.
    EXPECT_LT(std::abs(Game::BVB::Aim::SignedAngle({0, 1}, c->FireDirection())), 50.0f);
    // A press hides it; the round takes it away.
    Engine::EventSystems::PointerEventData data;
    data.SetPosition({360, 900});
    c->OnPointerDown(data);
    EXPECT_FALSE(c->IsTutorialHandShown());
    // Releasing the pointer fires, so the status is InRound at once, without a step in between.
    c->OnPointerUp(data);
    ASSERT_EQ(c->Status(), GameStatus::InRound);
    // Collecting ends the round early, which saves waiting for the balls.
    c->OnCollectClick();
    ASSERT_TRUE(RunUntil([&] { return c->Status() == GameStatus::Wait; }, 2));
    // After a round the hand waits five seconds without firing.
    c->ChangeFireDirection({0, 1});
    // At 60 steps a second this covers 4 seconds, and the 1.5 second limit below extends it to
    // 5.5. The five second wait has to end between the two.
    for (int i = 0; i < 4 * 60; ++i) Step();
    EXPECT_FALSE(c->IsTutorialHandShown());
    ASSERT_TRUE(RunUntil([&] { return c->IsTutorialHandShown(); }, 1.5));
}

TEST_F(TutorialTest, TheHandNeverShowsForAnAimFarFromVertical) {
    Engine::PlayerPrefs::SetInt("is_should_show_start_tutorial", 1);
    auto* c = StartContent();
    ASSERT_TRUE(c);
    // Starting the content may already have shown or scheduled the hand. Stopping that leaves the
    // outcome to the explicit calls below.
    c->StopShowOrWaitForTutorialHand();
    // The two angles bracket the limit: 60 degrees is refused and 40 accepted, so the test does
    // not fix the exact value between them.
    c->ChangeFireDirection(Game::BVB::Aim::RotateDegrees({0, 1}, 60));
    c->ShowTutorialHand();
    EXPECT_FALSE(c->IsTutorialHandShown());
    c->ChangeFireDirection(Game::BVB::Aim::RotateDegrees({0, 1}, 40));
    c->ShowTutorialHand();
    EXPECT_TRUE(c->IsTutorialHandShown());
}

}  // namespace
