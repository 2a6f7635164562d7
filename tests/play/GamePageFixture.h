#pragma once
// Play page tests: a running engine with the framework's managers and the game state system, on
// a temporary asset root that holds small tables, the framework settings, copies of the shipped
// play page templates and a stand-in for the play field's template; the generated sprites and
// sounds stay the second root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/Varnel.h"
#include "config/CfgManager.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "gameserver/ServerManager.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/EngineComponents.h"
#include "platform/Runtime.h"
#include "platform/UI/InputComponents.h"
#include "play/BVB/BVBSystem.h"
#include "play/PlayComponents.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/ToastPopup.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "support/FreshGameCloud.h"
#include "support/GameLayers.h"
#include "support/TestSupport.h"

namespace PlayPageTests {

class PlayPageFixture : public ::testing::Test, protected TestSupport::FreshGame {
protected:
    // The run lasts as long as the fixture, so what a test's TearDown resets after this one's
    // still finds the engine running.
    PlayPageFixture() : FreshGame(PageRunOptions()) {}
    static FreshGame::Options PageRunOptions() {
        auto options = TestSupport::WithCloud("bvb-playpages", "data");
        options.stepAtEnd = false;
        return options;
    }

    void SetUp() override {
        if (shippedPlay) useShippedAssets = true;
        shipped_ = Engine::Application::assetsPath();
        generated_ = Engine::Application::generatedAssetsPath();
        base_ = folder_;
        std::filesystem::create_directories(base_ / "assets");
        if (!useShippedAssets) WriteTestAssets();
        Engine::Application::SetAssetsPath(useShippedAssets ? shipped_ : base_ / "assets");
        Engine::Application::SetGeneratedAssetsPath(generated_);

        StartFramework(TestSupport::RegisterPageLayers);
        pm = OFramework::Page::PageManager::Instance();
        ASSERT_TRUE(pm);
        auto* gm = Marrowby::GameManager::Instance();
        ASSERT_TRUE(gm);
        StartSystems([this](Marrowby::GameManager& m) { AddSystems(m); });
        system = Game::GameSystem::Instance();
        ASSERT_TRUE(system);
        if (shippedPlay) Game::BVB::RegisterPlayComponents();
    }

    void TearDown() override {
        StopSystems();
        Engine::Application::SetAssetsPath(shipped_);
        Engine::Application::SetGeneratedAssetsPath(generated_);
    }

    /// The game systems the test runs.
    virtual void AddSystems(Marrowby::GameManager& gm) {
        // An override replaces this list entirely. It must still add GameSystem or call this
        // version, because SetUp asserts that the instance exists.
        gm.AddSystem<Game::GameSystem>();
        if (shippedPlay) gm.AddSystem<Game::BVB::BVBSystem>();
    }

    /// Small tables, the settings, copies of the play page templates and a stand-in play field.
    void WriteTestAssets() {
        for (const char* settings : {"CfgSettings", "PageSettings", "ResSettings"})
            Copy(std::string("Orrin/Settings/") + settings + ".json");
        // Written by hand instead of copied, which fixes the set of managers named for these tests
        // whatever the shipped settings list.
        Write("Orrin/Settings/OrrinSettings.json", R"({"otherManagers": [
            "OFramework.Event.EventManager", "OFramework.Timers.TimerManager",
            "Marrowby.GameManager", "OFramework.Page.PageManager", "OFramework.Audio.AudioManager",
            "OFramework.Cfg.CfgManager"], "resManager": "OFramework.Res.AAResManager"})");
        for (const char* path :
             {"BVB/Prefabs/UI/GamePage.prefab.json", "BVB/Prefabs/UI/SuccessPopup.prefab.json",
              "Common/Prefabs/UI/ToastPopup.prefab.json", "Common/Scenes/GameScene.scene.json"})
            Copy(path);
        // The play field's stand-in: the layout the page expects, nothing more.
        Write("BVB/Prefabs/UI/BlockGameContent.prefab.json",
              R"({"layer": "UI", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                  "offsetMax": [0, -120]}, "children": [{"name": "Game", "layer": "UI",
                  "rect": {}, "children": [{"name": "ReflectBall", "layer": "UI",
                  "rect": {"sizeDelta": [36, 36]}, "components": [{"type": "Engine.UI.Image"}]}]}]})");
        // The unit divides the stored count for display: 150000 of item 3001 is shown as 1500,
        // while item 3002 is shown one to one and starts at 200.
        WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 0, "_unit": 100},
                                 {"_id": 3002, "_initCount": 200, "_unit": 1})");
        // The third skin deliberately names an icon that does not exist, for the test of a failed
        // load.
        WriteTable("BallSkinCfg",
                   R"({"_id": 1, "_prefab": "p", "_icon": "BVB/Sprites/Balls/Classic"},
                      {"_id": 2, "_prefab": "p", "_icon": "BVB/Sprites/Balls/Fire"},
                      {"_id": 3, "_prefab": "p", "_icon": "No/Such/Icon"})");
        // Three of the five levels are special, and these make up the total in the graphics
        // counter, 0/3 at the start.
        WriteTable("GameLevelCfg", R"({"_id": 1}, {"_id": 2}, {"_id": 101, "_isSpecial": true},
                                      {"_id": 102, "_isSpecial": true},
                                      {"_id": 103, "_isSpecial": true})");
        WriteTable("LocalCfg", R"({"_id": "bonus_level_toast", "_text": "Fill the stars!"})");
    }

    // Tests call this after SetUp and before opening the page, so that the page is built for the
    // right kind of install.
    static void SetOrganic(bool organic) {
        Tessik::App::Cloud::Varnel::Application()->Attribution().IsOrganic = organic;
    }

    /// Opens `path` as a top-level page and steps frames until the open completes.
    template <class T>
    std::shared_ptr<T> OpenPage(const std::string& path, std::vector<std::any> objects = {}) {
        auto task = pm->OpenPageAsync<T>(path, std::move(objects));
        // Ten frames are the upper limit, and the loop ends as soon as the page is open. On a
        // timeout the test is marked failed with the first logged error and gets null, so callers
        // assert the result before using it. A fatal assertion is not possible here, as the
        // function returns a value.
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted()) << FirstError();
        return task.IsCompleted() ? task.Result() : nullptr;
    }

    void Frame(double seconds = 1.0 / 60) { rt.Step(seconds); }
    void Frames(int count, double seconds = 1.0 / 60) {
        for (int i = 0; i < count; ++i) Frame(seconds);
    }
    // Returns an empty string when nothing was logged as an error, so comparing with "" checks for
    // a clean log.
    std::string FirstError() const {
        auto errors = log.Messages(Engine::LogType::Error);
        return errors.empty() ? "" : errors.front();
    }
    bool Logged(Engine::LogType type, const std::string& part) const {
        for (const auto& m : log.Messages(type))
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    // Creates missing folders and replaces an existing file. Binary mode keeps the text byte for
    // byte.
    void Write(const std::string& relative, const std::string& text) {
        auto p = base_ / "assets" / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Takes the rows as JSON objects separated by commas, without the enclosing brackets. For
    // LocalCfg it writes Orrin/Cfgs/LocalCfg.json with LocalCfg.csv as the source name.
    void WriteTable(const std::string& name, const std::string& rows) {
        Write("Orrin/Cfgs/" + name + ".json",
              R"({"ExcelFileName": ")" + name + R"(.csv", "ExcelSheetName": ")" + name +
                  R"(", "KeyFieldName": "Id", "_entryList": [)" + rows + "]}");
    }
    // Keeps the relative path, so the copy is found under the same name as the shipped file. A
    // missing source throws and thereby fails the test.
    void Copy(const std::string& relative) {
        auto to = base_ / "assets" / relative;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(shipped_ / relative, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    /// Run on the shipped assets as they are (set before SetUp), e.g. with the real play field.
    bool useShippedAssets = false;
    /// The shipped assets with the whole play (both game systems, the play's components), set
    /// before SetUp.
    bool shippedPlay = false;
    Engine::Runtime& rt = runtime();
    Engine::LogCapture log;
    OFramework::Page::PageManager* pm = nullptr;
    Game::GameSystem* system = nullptr;
    std::filesystem::path base_, shipped_, generated_;
};

}  // namespace PlayPageTests
