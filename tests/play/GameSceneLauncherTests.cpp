// The game scene's launcher: it opens the play screen when the scene starts and reports when
// the screen is up.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analytics/LogEventReporter.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/UI/Input.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/GamePageFixture.h"
#include "play/PlayComponents.h"
#include "play/UI/GamePage.h"
#include "play/UI/GameSceneLauncher.h"
#include "progression/ToastPopup.h"

namespace {

using Game::GameSceneLauncher;
using Game::BVB::GamePage;

// Loads the game scene over the fixture's assets and follows the launcher through its static
// instance. Loading merely starts the open; tests then run frames until the page is up or has
// failed.
class GameSceneLauncherTest : public PlayPageTests::PlayPageFixture {
protected:
    void SetUp() override {
        PlayPageFixture::SetUp();
        // Page and launcher are registered before the scene loads, since loading has to create the
        // launcher and the launcher then opens the page.
        GamePage::Register();
        GameSceneLauncher::Register();
    }
    void LoadGameScene() {
        // Loading can fail, in which case the assertion ends this helper and the test goes on;
        // tests therefore check Instance() before using it.
        ASSERT_TRUE(Engine::Assets::LoadScene("Common/Scenes/GameScene")) << FirstError();
    }
};

TEST_F(GameSceneLauncherTest, TheGameSceneOpensTheGamePage) {
    EXPECT_EQ(GameSceneLauncher::Instance(), nullptr);
    LoadGameScene();
    auto* launcher = GameSceneLauncher::Instance();
    ASSERT_NE(launcher, nullptr);
    // Right after loading the launcher exists but its open is still under way, so neither the flag
    // nor the page may be there yet.
    EXPECT_FALSE(launcher->IsInitialized());
    EXPECT_FALSE(pm->FindPage(GamePage::PagePath));

    // Runs at most 10 frames and stops as soon as the page is up; a launcher that never gets there
    // fails the next check instead of hanging.
    for (int i = 0; i < 10 && !launcher->IsInitialized(); ++i) Frame();
    EXPECT_TRUE(launcher->IsInitialized()) << FirstError();
    EXPECT_TRUE(std::dynamic_pointer_cast<GamePage>(pm->FindPage(GamePage::PagePath)));
    EXPECT_EQ(FirstError(), "");
}

TEST_F(GameSceneLauncherTest, WithoutThePageTheLauncherSaysSoAndStaysUninitialised) {
    // The template goes before the scene loads, and the cache is cleared so that a copy loaded
    // earlier cannot stand in for it.
    std::filesystem::remove(base_ / "assets" / (std::string(GamePage::PagePath) + ".prefab.json"));
    Engine::Resources::ClearCache();
    LoadGameScene();
    // Proving that something does not happen needs the whole wait, here as many frames as a
    // successful start is allowed.
    Frames(10);
    ASSERT_NE(GameSceneLauncher::Instance(), nullptr);
    EXPECT_FALSE(GameSceneLauncher::Instance()->IsInitialized());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Open BVB/Prefabs/UI/GamePage failed"));
}

TEST_F(GameSceneLauncherTest, ADestroyedLauncherIsNoLongerTheInstance) {
    LoadGameScene();
    auto* launcher = GameSceneLauncher::Instance();
    ASSERT_NE(launcher, nullptr);
    Engine::Destroy(launcher->gameObject().self());
    // The destruction takes effect with the frame, so the instance is checked after it.
    Frame();
    EXPECT_EQ(GameSceneLauncher::Instance(), nullptr);
    Frames(5);  // the open it started finishes without touching it
    EXPECT_EQ(FirstError(), "");
}

/// The shipped scene, page and play field together.
class ShippedGameSceneTest : public GameSceneLauncherTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which prepares the assets.
        shippedPlay = true;
        GameSceneLauncherTest::SetUp();
    }
};

TEST_F(ShippedGameSceneTest, TheGameSceneStartsThePlay) {
    LoadGameScene();
    auto* launcher = GameSceneLauncher::Instance();
    ASSERT_NE(launcher, nullptr);
    // The launcher and the play field get ready separately, so both are awaited, for up to 300
    // frames. The controller is looked up each time because it may not exist yet.
    for (int i = 0; i < 300; ++i) {
        auto* c = Game::BVB::BlockGameController::Instance();
        if (launcher->IsInitialized() && c && c->IsLoadInitialized()) break;
        Frame();
    }
    EXPECT_TRUE(launcher->IsInitialized()) << FirstError();
    auto page = std::dynamic_pointer_cast<GamePage>(pm->FindPage(GamePage::PagePath));
    ASSERT_TRUE(page);
    auto* c = Game::BVB::BlockGameController::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsLoadInitialized());
    // The play field must hang below the page itself, not stand beside it in the scene.
    EXPECT_TRUE(c->transform().IsChildOf(page->transform()));
    EXPECT_TRUE(page->transform().Find("Content/BlockGameContent"));
    EXPECT_EQ(FirstError(), "");
}

TEST_F(ShippedGameSceneTest, TapsOnThePageButtonsOverThePlayFieldReachThem) {
    // The puzzle button is hidden on an organic install, so this test needs a campaign one.
    SetOrganic(false);
    LoadGameScene();
    for (int i = 0; i < 300; ++i) {
        auto* c = Game::BVB::BlockGameController::Instance();
        if (c && c->IsLoadInitialized()) break;
        Frame();
    }
    // A tap is a press and a release at the same point with a frame between them, so that both are
    // seen. The 20 frames of 0.02 s that follow make 0.4 s, enough for a screen to open and for
    // the click throttle to pass.
    auto tap = [this](Engine::Vector2 at) {
        Engine::Input::PushPointer({-1, Engine::PointerSample::Phase::Down, at});
        Frame();
        Engine::Input::PushPointer({-1, Engine::PointerSample::Phase::Up, at});
        Frames(20, 0.02);
    };
    // y grows upwards, so 1280 - 175 = 1105 lies near the top, while the puzzle button's 205 is
    // near the bottom.
    tap({620, 1280 - 175});  // the stars area, over the play field's star bar
    auto toast =
        std::dynamic_pointer_cast<Game::ToastPopup>(pm->FindPage(Game::ToastPopup::PagePath));
    ASSERT_TRUE(toast) << FirstError();
    EXPECT_EQ(toast->toastText->text(), "Fill the star bar to play a bonus level!");
    tap({40, 205});  // the puzzle button in the bottom-left corner
    EXPECT_TRUE(pm->FindPage(std::string(GamePage::PuzzlesPagePath))) << FirstError();
}

}  // namespace
