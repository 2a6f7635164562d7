// The play content destroyed while its flows run: mid-volley (balls and beams in flight),
// mid-collection (balls being pulled back) and with the success popup open. The frame loop
// steps on; nothing may call into the gone controller (ASan in CI), nothing may fail.

#include <memory>

#include "PlayTestSupport.h"
#include "framework/Orrin.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/LightBeam.h"
#include "play/Attackers/RecycleFrame.h"
#include "play/Blocks/BlockItem.h"

namespace {

using Game::BVB::GameStatus;
using Game::BVB::Attackers::LightBeam;

// Strong bricks around two cross triggers: volleys last, and every trigger hit sends beams.
const char* kBeamField = R"({"level":[
    {"positions":[{"x":4,"y":6}],"blockType":1,"triggerType":3},
    {"positions":[{"x":2,"y":8}],"blockType":1,"triggerType":3},
    {"positions":[{"x":4,"y":1}],"maxHp":100000},{"positions":[{"x":1,"y":4}],"maxHp":100000},
    {"positions":[{"x":7,"y":4}],"maxHp":100000},{"positions":[{"x":5,"y":9}],"maxHp":100000}]})";

class ControllerLifetimeTest : public PlayTests::PlayFixture {
protected:
    int BeamsPlaying(Controller& c) const {
        int n = 0;
        if (auto* container = c.TriggerAttackersContainer())
            for (const auto& child : container->children())
                for (const auto& beam : child->GetComponentsInChildren<LightBeam>())
                    if (beam->IsPlaying()) ++n;
        return n;
    }
    /// Destroys the play content, then steps `seconds` on.
    void DestroyContentAndStepOn(double seconds) {
        auto go = content_.Get();
        ASSERT_TRUE(go);
        Engine::Destroy(std::static_pointer_cast<Engine::Object>(go));
        go.reset();
        for (double t = 0; t < seconds; t += 1.0 / 60) Step();
        EXPECT_EQ(Controller::Instance(), nullptr);
        EXPECT_EQ(FirstError(), "");
    }
};

TEST_F(ControllerLifetimeTest, DestroyedMidVolleyWithBallsAndBeamsInFlight) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kBeamField));
    std::weak_ptr<Engine::Object> controller = c->self<Engine::Object>();
    const Game::BVB::PlayHost host = c->Host();
    c->ChangeFireDirection({0.05f, 1});
    c->StartRound();
    ASSERT_TRUE(RunUntil([&] { return c->BallsInPlay() >= 5 && BeamsPlaying(*c) > 0; }, 5));
    ASSERT_GT(c->BallCount(), 0) << "the volley should still be firing";
    DestroyContentAndStepOn(3);
    EXPECT_FALSE(host) << "the parts' handle outlived the controller";
    EXPECT_TRUE(controller.expired()) << "a task or a callback keeps the controller alive";
}

TEST_F(ControllerLifetimeTest, DestroyedWhileTheBallsArePulledBack) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kBeamField));
    std::weak_ptr<Engine::Object> controller = c->self<Engine::Object>();
    c->ChangeFireDirection({-0.1f, 1});
    c->StartRound();
    ASSERT_TRUE(RunUntil([&] { return c->BallCount() == 0 && c->BallsInPlay() > 3; }, 10));
    c->OnCollectClick();
    ASSERT_TRUE(c->IsRemoving());
    Step();
    DestroyContentAndStepOn(1.5);  // past the 0.5 s pull
    EXPECT_TRUE(controller.expired());
}

TEST_F(ControllerLifetimeTest, DestroyedWhileTheSuccessPopupIsOpenThenThePopupIsLeft) {
    passSuccessPopup = false;
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})"));
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    const auto popupOpen = [] {
        auto popup = OFramework::Orrin::FindPage(std::string(Controller::SuccessPopupPath));
        return popup && !popup->IsClosed() && popup->transform().Find("Panel/NextButton");
    };
    ASSERT_TRUE(RunUntil(popupOpen, 10)) << FirstError();
    ASSERT_EQ(c->Status(), GameStatus::End);
    DestroyContentAndStepOn(0.5);
    // The popup holds the controller it was opened with; NEXT must not build a level in it.
    PressNextOnSuccessPopup();
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(FirstError(), "");
    EXPECT_FALSE(popupOpen());
}

TEST_F(ControllerLifetimeTest, PooledBlocksAndBallsForgetTheirPlayWhenItGoes) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    auto ball = c->CreateBall();
    ASSERT_TRUE(ball);
    std::shared_ptr<Game::BVB::Blocks::BlockItem> block = c->BlockSet().front();
    ASSERT_TRUE(ball->host && block->host());
    DestroyContentAndStepOn(0.1);
    EXPECT_FALSE(ball->host);
    EXPECT_FALSE(block->host());
}

}  // namespace
