// What belongs to one run ends with its Runtime, and the next Runtime starts without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Physics/Physics2D.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/TextAsset.h"
#include "support/TestSupport.h"

namespace {

using Engine::RunServices;
using Engine::Runtime;

// The destructors below and the end callbacks write here. The list is a function-local static, so
// it outlives each Runtime and can still be read once a run has ended.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

struct Counter {
    int value = 0;
};
struct Noting {
    ~Noting() { Journal().push_back("service gone"); }
};
// Requested only from the destructor of Reaching, so it comes into being when the services are
// already ending.
struct Late {
    ~Late() { Journal().push_back("late service gone"); }
};
// Reaches for another service while it ends, as a manager whose destructor logs might.
struct Reaching {
    ~Reaching() {
        Journal().push_back("reaching gone");
        // Get creates a missing service, so this adds one to the very set being torn down. Current
        // must still answer at this point.
        RunServices::Current().Get<Late>();
    }
};
class Watched : public Engine::Component {
protected:
    void OnDestroy() override { Journal().push_back("object destroyed"); }
};

class RunServicesTest : public TestSupport::TempAssetsTest {
protected:
    void SetUp() override {
        TempAssetsTest::SetUp();
        // The list is shared by the tests in this process, so leftovers from an earlier one would
        // spoil the exact comparison.
        Journal().clear();
    }
    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
};

TEST_F(RunServicesTest, ARunEndsItsServicesAfterItsObjectsAndTheNextStartsWithout) {
    {
        Runtime rt(clock);
        RunServices::Current().Get<Counter>().value = 5;
        EXPECT_EQ(&RunServices::Current(), &rt.services());
        EXPECT_EQ(rt.services().Find<Counter>()->value, 5);
        // Creation order decides the expected order below: Reaching is newer and goes before
        // Noting, and Late, created while Reaching ends, goes last.
        rt.services().Get<Noting>();
        rt.services().Get<Reaching>();
        rt.services().OnEnd([] { Journal().push_back("first end"); });
        rt.services().OnEnd([] { Journal().push_back("second end"); });
        Engine::GameObject::Create("Watched")->AddComponent<Watched>();
    }
    // End callbacks newest first, then the services newest first; what one reaches for while
    // it ends goes too.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"object destroyed", "second end", "first end",
                                        "reaching gone", "service gone", "late service gone"}));
    Runtime next(clock);
    // Find does not create, so it has to come before the Get below, which makes a fresh Counter
    // with value 0.
    EXPECT_EQ(next.services().Find<Counter>(), nullptr);
    EXPECT_EQ(RunServices::Current().Get<Counter>().value, 0);
}

TEST_F(RunServicesTest, ANewRunReadsTheAssetFilesAfreshWithNoLatency) {
    Write("Data/Value.json", R"({"v": 1})");
    {
        Runtime rt(clock);
        // Differs from the 0 expected in the next run, so that check shows a reset.
        Engine::Assets::SetSimulatedLatency(2);
        ASSERT_TRUE(Engine::Resources::LoadJson("Data/Value"));
        EXPECT_EQ((*Engine::Resources::LoadJson("Data/Value"))["v"], 1);
        ASSERT_TRUE(Engine::Assets::Load<Engine::TextAsset>("Data/Value"));
        // The file now says 2, while what this run has already loaded came from the version with
        // 1.
        Write("Data/Value.json", R"({"v": 2})");
        // Within the run the caches answer until cleared.
        EXPECT_EQ((*Engine::Resources::LoadJson("Data/Value"))["v"], 1);
        EXPECT_TRUE(Engine::Assets::IsLoaded("Data/Value"));
    }
    Runtime next(clock);
    EXPECT_EQ(Engine::Assets::simulatedLatency(), 0);
    EXPECT_FALSE(Engine::Assets::IsLoaded("Data/Value"));
    EXPECT_EQ((*Engine::Resources::LoadJson("Data/Value"))["v"], 2);
    auto text = Engine::Assets::Load<Engine::TextAsset>("Data/Value");
    ASSERT_TRUE(text);
    EXPECT_NE(text->text().find('2'), std::string::npos);
}

TEST_F(RunServicesTest, ALayerCollisionChangeLastsItsRunOnly) {
    using Engine::Physics2D;
    // Read before this test has a Runtime, to show that starting one leaves the setting as it was.
    const bool ballsIgnoreBalls =
        Physics2D::GetIgnoreLayerCollision(Engine::LayerMask::kBall, Engine::LayerMask::kBall);
    {
        Runtime rt(clock);
        EXPECT_EQ(
            Physics2D::GetIgnoreLayerCollision(Engine::LayerMask::kBall, Engine::LayerMask::kBall),
            ballsIgnoreBalls);
        Physics2D::IgnoreLayerCollision(3, 5);
        // Set as 3 and 5 but read as 5 and 3: the pair has no order.
        EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(5, 3));
    }
    Runtime next(clock);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(
        Physics2D::GetIgnoreLayerCollision(Engine::LayerMask::kBall, Engine::LayerMask::kBall));
}

TEST_F(RunServicesTest, TheEndOfARunWritesPendingPreferencesAndTheNextReadsTheFile) {
    const auto data = base_ / "data";
    std::filesystem::create_directories(data);
    Engine::Application::SetPersistentDataPath(data);
    Engine::PlayerPrefs::Reload();
    {
        Runtime rt(clock);
        Engine::PlayerPrefs::SetInt("kept", 3);  // after the last frame: no end-of-frame write
    }
    {
        std::ifstream in(Engine::PlayerPrefs::FilePath());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("kept"), std::string::npos) << text;
    }
    // Another program's write between the runs is what the next run sees.
    std::filesystem::remove(data / "prefs.json");
    {
        // With the file gone, a key still found here could only come from values kept in memory
        // since the first run.
        Runtime rt(clock);
        EXPECT_FALSE(Engine::PlayerPrefs::HasKey("kept"));
        Engine::PlayerPrefs::SetInt("lost", 1);
        // The run now ends with an unwritten value and nowhere to put it. That must neither throw
        // nor bring the folder back.
        std::filesystem::remove_all(data);  // the data folder went away meanwhile
    }
    EXPECT_FALSE(std::filesystem::exists(data));
    Engine::PlayerPrefs::Reload();
    // The path was set outside a Runtime and stays set, so it is put back for later tests.
    Engine::Application::SetPersistentDataPath({});
}

}  // namespace
