#pragma once
// Shared test helpers: a fixture that keeps the engine log off standard error and captures it,
// one that also gives the test an asset folder of its own, and a string usable as a template
// argument (for families of test types).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

namespace TestSupport {

class QuietLogTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Debug::SetStderrEnabled(false); }
    void TearDown() override { Engine::Debug::SetStderrEnabled(true); }

    Engine::LogCapture log;
};

/// The test's own empty asset folder (base_ / "assets", no generated assets) for its lifetime.
class TempAssetsTest : public QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        savedAssets_ = Engine::Application::assetsPath();
        base_ = std::filesystem::temp_directory_path() /
                ("bvb-assets-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_ / "assets");
        Engine::Application::SetAssetsPath(base_ / "assets");
        Engine::Application::SetGeneratedAssetsPath(base_ / "no-generated-assets");
        Engine::Resources::ClearCache();
        Engine::Assets::UnloadAll();
    }
    void TearDown() override {
        Engine::Assets::UnloadAll();
        Engine::Application::SetAssetsPath(savedAssets_);
        Engine::Application::SetGeneratedAssetsPath({});
        Engine::Resources::ClearCache();
        std::filesystem::remove_all(base_);
        QuietLogTest::TearDown();
    }

    /// Writes `text` as the file `relative` below the asset folder.
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path p = base_ / "assets" / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WriteTemplate(const std::string& path, const std::string& json) {
        Write(path + ".prefab.json", json);
    }

    std::filesystem::path savedAssets_, base_;
};

template <size_t N>
struct FixedString {
    char value[N];
    constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, value); }  // NOLINT
    constexpr std::string_view View() const { return {value, N - 1}; }
};

}  // namespace TestSupport
