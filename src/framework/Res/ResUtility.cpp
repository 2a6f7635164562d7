/*
 * Resolves the remote-resource cache folder and empties it, with or without a running
 * NetResManager. Clearing deletes the files first and then drops the manager's catalogue.
 */
#include "framework/Res/ResUtility.h"

#include <exception>
#include <system_error>

#include "framework/PDebug.h"
#include "framework/Res/NetResManager.h"
#include "platform/Application.h"
#include "platform/FileUtil.h"

namespace OFramework::Res {

std::filesystem::path ResUtility::GetNetCacheRootPath() {
    if (NetResManager* manager = NetResManager::Instance())
        return Engine::Application::persistentDataPath() / manager->CacheFolderName();
    return Engine::Application::persistentDataPath() / NetResManager::ConfiguredCacheFolder();
}

void ResUtility::ClearNetResCache() {
    auto root = GetNetCacheRootPath();
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) {
        try {
            Engine::FileUtil::ClearDirectory(root);
        } catch (...) {
            PDebug::LogError("Could not clear the net resource cache {0}: {1}", root.string(),
                             Engine::ExceptionText(std::current_exception()));
        }
    }
    // Runs even when the folder was absent or the deletion threw, since some files may already be
    // gone and the catalogue must not outlive them.
    if (NetResManager* manager = NetResManager::Instance()) manager->ForgetCatalogue();
}

}  // namespace OFramework::Res
