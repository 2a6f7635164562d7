// The effects on the real play content: points fly into the controller's score bar, amounts of a
// special level into its counters, and the praise words come from the shipped atlas.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Page/PageBase.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/ComponentRegistry.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "play/PlayTestSupport.h"
#include "play/VFX/VFXEncourage.h"
#include "play/VFX/VFXReward.h"
#include "play/VFX/VFXScores.h"

namespace {

using Game::VFX::EncourageType;
using Game::VFX::VFXEncourage;
using Game::VFX::VFXReward;
using Game::VFX::VFXScores;
using OFramework::Res::GameObjectPool;

// Checks the play effects against the shipped content, with a real controller and its score bar in
// the scene. The fixture starts the content and adds a layer under the main game container; a test
// shows an effect on that layer, waits until it appears there, follows its flight and then waits
// until it has left again. The page type declared here carries no behaviour of its own and exists
// so that a small template can pose as the game page. Static state of the effects is reset before
// the base set-up, so each test loads its templates afresh.
class StandInPage : public OFramework::Page::PageBase {
public:
    // Only the base is declared, as the page has no fields for a template to fill.
    static void Reflect(Engine::TypeBuilder<StandInPage>& t) {
        t.Base<OFramework::Page::PageBase>();
    }
};

class VFXPlayTest : public PlayTests::PlayFixture {
protected:
    void SetUp() override {
        VFXScores::ResetForTests();
        VFXReward::ResetForTests();
        VFXEncourage::ResetForTests();
        PlayFixture::SetUp();
        // The registration outlasts a single test, so it is made only if an earlier test of the
        // same run has not done it. The name has to match the component type written in the
        // template below.
        if (!Engine::ComponentRegistry::Find<StandInPage>())
            Engine::ComponentRegistry::Register<StandInPage>("Tests.VFXStandInPage");
        controller = StartContent();
        // A fatal failure during set-up keeps the test body from running, so the tests may use
        // controller and layer without checking them.
        ASSERT_TRUE(controller);
        layer = Engine::GameObject::Create("Effects", controller->MainGameContainer());
    }

    template <class T>
    std::shared_ptr<T> WaitShown() {
        std::shared_ptr<T> shown;
        RunUntil(
            [&] {
                // Parked or inactive effects are passed over. If several are active, the last
                // child wins, so a test should have one effect of a type on the layer at a time.
                for (const auto& child : layer->transform().children())
                    if (auto e = child->GetComponent<T>(); e && child->activeInHierarchy())
                        shown = e;
                return shown != nullptr;
            },
            0.5);
        // Null if nothing appeared in time; the caller has to assert it.
        return shown;
    }
    bool IsShown(const Engine::Component& effect) const {
        // Both conditions matter: an effect that was switched off or moved to another parent no
        // longer counts as shown.
        return effect.gameObject().activeInHierarchy() &&
               effect.transform().parent() == &layer->transform();
    }

    /// A page at the game page's path with the special counters the amounts fly to.
    void OpenGamePageStandIn() {
        std::string error;
        // The icons of both bars stand well away from the Stars text, so an amount that flew to an
        // ordinary counter would not end near the special one.
        auto prefab = Engine::Prefab::Parse(
            R"({"name": "GamePage", "components": [{"type": "Tests.VFXStandInPage"}],
                "children": [{"name": "Content", "children": [
                  {"name": "Top", "children": [
                    {"name": "CashBar", "children": [{"name": "Icon", "transform": {"position": [-200, 560]}}]},
                    {"name": "CoinBar", "children": [{"name": "Icon", "transform": {"position": [150, 560]}}]}]},
                  {"name": "BlockGameContent", "children": [{"name": "Top", "children": [
                    {"name": "Stars", "children": [{"name": "Text", "transform": {"position": [260, 420]}}]}]}]}
                ]}]})",
            std::string(VFXReward::GamePagePath), error);
        ASSERT_TRUE(prefab) << error;
        prefab->SetName(std::string(VFXReward::GamePagePath));  // the name pages go by
        page = OFramework::Orrin::OpenPageSync(prefab);
        ASSERT_TRUE(page);
        // Makes sure that a lookup by path finds this page, which is how the effect can reach its
        // counters.
        ASSERT_EQ(OFramework::Orrin::FindPage(VFXReward::GamePagePath), page);
    }

    Controller* controller = nullptr;
    std::shared_ptr<Engine::GameObject> layer;
    OFramework::Orrin::PagePtr page;
};

TEST_F(VFXPlayTest, PointsFlyIntoTheScoreBarShrinkingThenReturn) {
    Engine::Transform* bar = controller->transform().Find(VFXScores::TargetPath);
    ASSERT_TRUE(bar);
    const Engine::Vector3 from{-150, -300, 0};
    VFXScores::ShowVFX(1000, &layer->transform(), from);
    auto effect = WaitShown<VFXScores>();
    ASSERT_TRUE(effect) << FirstError();
    // 1000 points start at 1 + 1000 / 1000 = 2 times the size.
    EXPECT_FLOAT_EQ(effect->transform().localScale().x, 2);

    // The start is at y = -300, so this waits for -251, close to the end of the rise.
    ASSERT_TRUE(RunUntil([&] { return effect->transform().position().y >= from.y + 49; }, 0.6));
    EXPECT_FLOAT_EQ(effect->transform().localScale().x, 2);  // no shrinking before 0.8 s

    // The result of the wait is not used: the check after it reports the distance that was
    // actually left.
    RunUntil([&] { return (effect->transform().position() - bar->position()).magnitude() < 1; },
             0.6);
    EXPECT_LT((effect->transform().position() - bar->position()).magnitude(), 1);
    EXPECT_LT(effect->transform().localScale().x, 2);
    // On arrival the size lies strictly between the two ends, so the shrinking has begun and is
    // not finished when the points reach the bar.
    EXPECT_GT(effect->transform().localScale().x, VFXScores::ShrinkScale);
    EXPECT_TRUE(IsShown(*effect));

    ASSERT_TRUE(RunUntil([&] { return !IsShown(*effect); }, 0.4));
    EXPECT_EQ(GameObjectPool::Instance()->ParkedCount("VFXScores"), 1u);
}

TEST_F(VFXPlayTest, AmountsOfASpecialLevelFlyToTheSpecialCounters) {
    OpenGamePageStandIn();
    controller->currentLevel.isSpecial = true;
    Engine::Transform* counter = page->transform().Find(VFXReward::SpecialCounterPath);
    ASSERT_TRUE(counter);
    // Cash and coins have separate bars on the page, yet in a special level both must end at the
    // same counter.
    for (int item : {3001, 3002}) {
        SCOPED_TRACE(item);
        VFXReward::ShowVFX(item, 5, &layer->transform(), {0, -200, 0}, true);
        auto effect = WaitShown<VFXReward>();
        ASSERT_TRUE(effect) << FirstError();
        const float total =
            VFXReward::RiseSeconds + VFXReward::FlyDelaySeconds + VFXReward::FlySeconds;
        // The whole path is rise, pause and flight; 0.2 s on top allows for loading and frame
        // steps.
        RunUntil(
            [&] { return (effect->transform().position() - counter->position()).magnitude() < 1; },
            total + 0.2);
        EXPECT_LT((effect->transform().position() - counter->position()).magnitude(), 1);
        // The first amount has to be gone before the next is shown, or WaitShown could return the
        // old one.
        EXPECT_TRUE(RunUntil([&] { return !IsShown(*effect); }, 0.2));
    }
}

TEST_F(VFXPlayTest, PraiseWordsComeFromTheShippedAtlasWithTheirSounds) {
    VFXEncourage::ShowVFX(EncourageType::Unbelievable, &layer->transform());
    auto effect = WaitShown<VFXEncourage>();
    ASSERT_TRUE(effect) << FirstError();
    ASSERT_TRUE(effect->_img->sprite());
    EXPECT_EQ(effect->_img->sprite()->name(), "unbelievable");
    // The sound is loaded apart from the picture and may arrive some frames later. The lookup is
    // repeated after the wait, so a sound that never came fails at the assertion.
    RunUntil(
        [] {
            return OFramework::Orrin::AudioMgr()->FindCachedAudio("Common/Audios/unbelievable") !=
                   nullptr;
        },
        0.2);
    auto* clip = OFramework::Orrin::AudioMgr()->FindCachedAudio("Common/Audios/unbelievable");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->clip);
    EXPECT_TRUE(RunUntil([&] { return !IsShown(*effect); }, 2));
    EXPECT_EQ(GameObjectPool::Instance()->ParkedCount("VFXEncourage"), 1u);
}

}  // namespace
