#pragma once
// One clean run of the game for a test: its own temporary data folder (removed after), plain
// saves, a manual clock and a Runtime, a seeded random and a screen size, and on request the
// framework (with the layers' managers registered first) and the game systems. What belongs to
// one run (asset caches, the framework's managers, pools, the preference store in memory) ends
// with the Runtime; End() resets what stays process-wide, in the order the game would end.
//
// Usable as a member or a base of a gtest fixture: Begin() in SetUp (or construct it with the
// options), End() in TearDown (or let it go out of scope).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Data/DataBase.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/UI/Screen.h"
#include "support/SaveSupport.h"

namespace TestSupport {

class FreshGame {
public:
    struct Options {
        /// The temporary folder's name starts with this.
        std::string name = "bvb-fresh";
        /// The persistent data folder below the temporary one ("" for the folder itself).
        std::string dataFolder;
        /// Saves go unencrypted below the data folder (else only the data folder is set).
        bool plainSaves = true;
        /// The engine log stays off standard error while the run lasts.
        bool quiet = true;
        std::uint64_t seed = 7;
        int screenWidth = 720;
        int screenHeight = 1280;
        /// End() runs one frame before it stops the systems (always when there is content).
        bool stepAtEnd = true;
        /// Process-wide state of the layers above the framework, reset before the run and after
        /// it (see FreshGameCloud.h).
        std::vector<std::function<void()>> resets;
    };

    FreshGame() = default;
    explicit FreshGame(Options options) { Begin(std::move(options)); }
    FreshGame(const FreshGame&) = delete;
    FreshGame& operator=(const FreshGame&) = delete;
    virtual ~FreshGame() { End(); }

    void Begin() { Begin(Options{}); }
    /// The folder, the saves, the process-wide resets, the Runtime.
    void Begin(Options options) {
        End();
        options_ = std::move(options);
        if (options_.quiet) Engine::Debug::SetStderrEnabled(false);
        static std::atomic<int> counter{0};
        folder_ =
            std::filesystem::temp_directory_path() /
            (options_.name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(folder_);
        data_ = options_.dataFolder.empty() ? folder_ : folder_ / options_.dataFolder;
        std::filesystem::create_directories(data_);
        if (options_.plainSaves)
            UsePlainSaves(data_);
        else
            Engine::Application::SetPersistentDataPath(data_);
        // The store read the previous folder's file; the next use reads this one's.
        Engine::PlayerPrefs::Reload();
        Engine::Screen::SetSize(options_.screenWidth, options_.screenHeight);
        Engine::Random::Seed(options_.seed);
        // A framework started outside any run is not ended by one.
        OFramework::Orrin::Reset();
        for (auto& reset : options_.resets) reset();
        clock_ = std::make_shared<Engine::ManualClock>();
        runtime_ = std::make_unique<Engine::Runtime>(clock_);
        begun_ = true;
    }

    /// Runs `registerLayers` (the managers and components of the layers above the framework),
    /// then Orrin::Initialize.
    void StartFramework(const std::function<void()>& registerLayers = {}) {
        if (registerLayers) registerLayers();
        OFramework::Orrin::Initialize();
    }

    /// Adds the game systems and runs their Init, then their Start.
    void StartSystems(const std::function<void(Marrowby::GameManager&)>& addSystems) {
        auto* gm = Marrowby::GameManager::Instance();
        if (!gm) return;
        if (addSystems) addSystems(*gm);
        gm->InitializeSystems();
    }

    /// Runs the game systems' UnInit (once).
    void StopSystems() {
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
    }

    /// Destroys the content, steps once so the destruction lands, stops the game systems, ends
    /// the run, waits for the saves still being written, then resets what is process-wide and
    /// removes the folder. Safe to call twice.
    void End() {
        if (!begun_) return;
        begun_ = false;
        auto content = content_.Get();
        if (content) Engine::Destroy(std::static_pointer_cast<Engine::Object>(content));
        if (runtime_ && (content || options_.stepAtEnd)) runtime_->Step(0.02);
        content.reset();
        StopSystems();
        runtime_.reset();
        OFramework::Orrin::Reset();
        for (auto& reset : options_.resets) reset();
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        OFramework::DataBase::SetSettings(nullptr);
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        if (options_.quiet) Engine::Debug::SetStderrEnabled(true);
    }

    Engine::Runtime& runtime() { return *runtime_; }

protected:
    std::shared_ptr<Engine::ManualClock> clock_ = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime_;
    /// The play content; End() destroys it first.
    Engine::Ref<Engine::GameObject> content_;
    /// The persistent data folder.
    std::filesystem::path data_;
    /// The temporary folder (data_ or its parent).
    std::filesystem::path folder_;

private:
    Options options_;
    bool begun_ = false;
};

}  // namespace TestSupport
