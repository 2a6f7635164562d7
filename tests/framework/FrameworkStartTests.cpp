// The framework as the program starts it (with the table layer's manager, as bvb does): the shipped
// settings, every manager, and the managers reaching each other (sounds through the resource
// manager from the generated assets).

#include <gtest/gtest.h>

#include <memory>

#include "config/CfgManager.h"
#include "framework/Orrin.h"
#include "framework/Res/GameObjectPool.h"
#include "gameserver/ServerManager.h"
#include "platform/Audio.h"
#include "platform/AudioSource.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "support/FreshGame.h"
#include "support/TestSupport.h"

using OFramework::Orrin;

namespace {

class FrameworkStartTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        backend = std::make_shared<Engine::SilentAudioBackend>();
        Engine::Audio::SetBackend(backend);
        Orrin::Reset();
        // The program registers the table layer's manager the same way before starting.
        OFramework::Cfg::RegisterConfigManagers();
        Marrowby::Server::RegisterServerManager();
        Orrin::Initialize();
    }
    void TearDown() override {
        Orrin::Reset();
        Engine::Audio::SetBackend(nullptr);
        QuietLogTest::TearDown();
    }

    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<Engine::SilentAudioBackend> backend;
};

TEST_F(FrameworkStartTest, StartsEveryShippedManagerWithoutErrors) {
    EXPECT_TRUE(Orrin::IsInitilized());
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0)
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_NE(Orrin::EventMgr(), nullptr);
    EXPECT_NE(Orrin::TimerMgr(), nullptr);
    EXPECT_NE(Orrin::ResMgr(), nullptr);
    EXPECT_NE(Orrin::NetResMgr(), nullptr);
    EXPECT_NE(Orrin::AudioMgr(), nullptr);
    EXPECT_EQ(Orrin::Managers().back()->ToString(), "OFramework.Res.AAResManager");
}

TEST_F(FrameworkStartTest, ASoundPlaysFromTheGeneratedAssetsThroughTheResourceManager) {
    Orrin::PlaySound("Common/Audios/block_hit");
    // Starting the sound may take some frames, so up to five are stepped, stopping at the first
    // start. The check after the loop requires exactly one.
    for (int i = 0; i < 5 && backend->StartedCount() == 0; ++i) rt.Step(1.0 / 60);
    EXPECT_EQ(backend->StartedCount(), 1);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(FrameworkStartTest, TemplatesCanNameTheEngineAudioSource) {
    std::string error;
    auto prefab = Engine::Prefab::Parse(
        R"({"name": "Speaker", "components": [{"type": "Engine.AudioSource",
            "fields": {"clip": {"asset": "Common/Audios/block_hit"}, "volume": 0.5, "loop": true}}]})",
        "Tests/Speaker", error);
    ASSERT_NE(prefab, nullptr) << error;
    auto speaker = prefab->Instantiate();
    auto source = speaker->GetComponent<Engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    // A clip here means the asset path in the template text was resolved to a loaded sound, not
    // merely stored as a string.
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    EXPECT_TRUE(source->loop());
}

}  // namespace

// A test or a tool that runs one Runtime after another gets a clean framework each time.
TEST(FrameworkRunTest, TheFrameworkEndsWithTheRunThatStartedIt) {
    TestSupport::FreshGame game(TestSupport::FreshGame::Options{});
    game.StartFramework([] {
        OFramework::Cfg::RegisterConfigManagers();
        Marrowby::Server::RegisterServerManager();
    });
    ASSERT_TRUE(Orrin::IsInitilized());
    ASSERT_NE(Orrin::EventMgr(), nullptr);
    ASSERT_NE(OFramework::Res::GameObjectPool::Instance(), nullptr);
    game.runtime().Step(0.02);
    game.End();
    EXPECT_FALSE(Orrin::IsInitilized());
    EXPECT_EQ(Orrin::EventMgr(), nullptr);
    EXPECT_TRUE(Orrin::Managers().empty());
    // The pool's singleton went with the run; the next run makes its own.
    EXPECT_TRUE(OFramework::Res::GameObjectPool::ApplicationIsQuitting());
    game.Begin();
    EXPECT_FALSE(OFramework::Res::GameObjectPool::ApplicationIsQuitting());
    EXPECT_NE(OFramework::Res::GameObjectPool::Instance(), nullptr);
}
