// The game scene's launcher: it opens the play screen when the scene starts and reports when
// the screen is up.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/SceneManager.h"
#include "play/GamePageFixture.h"
#include "play/UI/GamePage.h"
#include "play/UI/GameSceneLauncher.h"

namespace {

using Game::GameSceneLauncher;
using Game::BVB::GamePage;

class GameSceneLauncherTest : public PlayPageTests::PlayPageFixture {
protected:
    void SetUp() override {
        PlayPageFixture::SetUp();
        GamePage::Register();
        GameSceneLauncher::Register();
    }
    void LoadGameScene() {
        ASSERT_TRUE(Engine::Assets::LoadScene("Common/Scenes/GameScene")) << FirstError();
    }
};

TEST_F(GameSceneLauncherTest, TheGameSceneOpensTheGamePage) {
    EXPECT_EQ(GameSceneLauncher::Instance(), nullptr);
    LoadGameScene();
    auto* launcher = GameSceneLauncher::Instance();
    ASSERT_NE(launcher, nullptr);
    EXPECT_FALSE(launcher->IsInitialized());
    EXPECT_FALSE(pm->FindPage(GamePage::PagePath));

    for (int i = 0; i < 10 && !launcher->IsInitialized(); ++i) Frame();
    EXPECT_TRUE(launcher->IsInitialized()) << FirstError();
    EXPECT_TRUE(std::dynamic_pointer_cast<GamePage>(pm->FindPage(GamePage::PagePath)));
    EXPECT_EQ(FirstError(), "");
}

TEST_F(GameSceneLauncherTest, WithoutThePageTheLauncherSaysSoAndStaysUninitialised) {
    std::filesystem::remove(base_ / "assets" / (std::string(GamePage::PagePath) + ".prefab.json"));
    Engine::Resources::ClearCache();
    LoadGameScene();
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
    Frame();
    EXPECT_EQ(GameSceneLauncher::Instance(), nullptr);
    Frames(5);  // the open it started finishes without touching it
    EXPECT_EQ(FirstError(), "");
}

}  // namespace
