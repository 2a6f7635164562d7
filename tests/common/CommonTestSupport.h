#pragma once
// Helpers for the common library's tests: a private data folder for the preference store, and a
// clean service container.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/IocContainer.h"
#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "support/TestSupport.h"

namespace CommonTest {

/// Quiet log, a fresh data folder (so the preference store starts empty) and no container.
class DataFolderTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-common-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Engine::Application::SetPersistentDataPath(dir_);
        Engine::PlayerPrefs::Reload();
        Tessik::Common::IocContainer::SetContainer(nullptr);
    }
    void TearDown() override {
        Tessik::Common::IocContainer::SetContainer(nullptr);
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        std::filesystem::remove_all(dir_);
        QuietLogTest::TearDown();
    }

    std::filesystem::path dir_;
};

}  // namespace CommonTest
