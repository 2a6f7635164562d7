#pragma once
// The saved-data set-up shared by the fixtures that load and save records.

#include <filesystem>
#include <memory>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "platform/Application.h"

namespace TestSupport {

/// Saved records go below `folder`, unencrypted, so a test can read and write the files.
inline void UsePlainSaves(const std::filesystem::path& folder) {
    Engine::Application::SetPersistentDataPath(folder);
    auto settings = std::make_shared<OFramework::DataSettings>();
    settings->isAesCrypted = false;
    OFramework::DataBase::SetSettings(settings);
}

}  // namespace TestSupport
