#pragma once
// A fixture for table tests: a temporary asset root holding the settings records and whatever
// tables a test writes, and a started framework with the configuration and resource managers.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/CfgManager.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "support/SaveSupport.h"

namespace CfgTests {

class CfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Debug::SetStderrEnabled(false);
        _oldAssets = Engine::Application::assetsPath();
        static std::atomic<int> counter{0};
        _assets = std::filesystem::temp_directory_path() /
                  ("cfg-tests-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(_assets / "Orrin" / "Settings");
        std::filesystem::create_directories(_assets / "Orrin" / "Cfgs");
        Engine::Application::SetAssetsPath(_assets);
        Reload();
        WriteAsset("Orrin/Settings/OrrinSettings",
                   R"({"otherManagers": ["OFramework.Cfg.CfgManager"],
                       "resManager": "OFramework.Res.AAResManager"})");
        WriteAsset("Orrin/Settings/CfgSettings", R"({"cfgAssetsLoadPath": "Orrin/Cfgs"})");
        OFramework::Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
    }
    void TearDown() override {
        if (!_saves.empty()) {
            OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
            OFramework::DataBase::SetSettings(nullptr);
            Engine::Application::SetPersistentDataPath({});
            std::error_code ec;
            std::filesystem::remove_all(_saves, ec);
        }
        OFramework::Orrin::Reset();
        Engine::Application::SetAssetsPath(_oldAssets);
        Reload();
        std::error_code ec;
        std::filesystem::remove_all(_assets, ec);
        Engine::Debug::SetStderrEnabled(true);
    }

    /// Saved records go to a fresh folder beside the assets, unencrypted, until TearDown waits
    /// for pending writes and removes it (after the test's own tear-down). Returns the folder.
    std::filesystem::path UsePlainSaves() {
        _saves = _assets.parent_path() / (_assets.filename().string() + "-data");
        std::filesystem::remove_all(_saves);
        TestSupport::UsePlainSaves(_saves);
        return _saves;
    }

    /// The framework's settings with the managers the game systems need: events, timers, the
    /// game-system registry and the tables.
    void UseGameSystemManagers() {
        WriteAsset(
            "Orrin/Settings/OrrinSettings",
            R"({"otherManagers": ["OFramework.Event.EventManager", "OFramework.Timers.TimerManager",
                       "Marrowby.GameManager", "OFramework.Cfg.CfgManager"],
                       "resManager": "OFramework.Res.AAResManager"})");
    }

    /// Starts the framework (after the test has written its assets).
    void Start() { OFramework::Orrin::Initialize(); }

    /// Writes `json` as the asset at resource path `path`.
    void WriteAsset(std::string_view path, std::string_view json) {
        auto file = _assets / (std::string(path) + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << json;
        Reload();
    }
    /// Writes a table asset "Orrin/Cfgs/<name>" with these rows.
    void WriteTable(std::string_view name, std::string_view rows) {
        WriteAsset("Orrin/Cfgs/" + std::string(name),
                   "{\"ExcelFileName\": \"" + std::string(name) + ".csv\", \"ExcelSheetName\": \"" +
                       std::string(name) + "\", \"KeyFieldName\": \"Id\", \"_entryList\": [" +
                       std::string(rows) + "]}");
    }
    static void Reload() {
        Engine::Resources::ClearCache();
        Engine::Assets::UnloadAll();
    }

    std::filesystem::path _oldAssets;
    std::filesystem::path _assets;
    std::filesystem::path _saves;
};

}  // namespace CfgTests
