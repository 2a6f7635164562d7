/*
 * Starts pages whose template file is present and plays a popup's entrance; the two functions are
 * independent and keep no state.
 */
#include "progression/UI/PageOpener.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Transform.h"
#include "platform/Tween.h"

namespace Game {

bool OpenShippedPage(std::string_view pagePath, std::vector<std::any> objects) {
    const auto file = Engine::Resources::Resolve(pagePath, ".prefab.json");
    // The error_code overload keeps exists() from throwing, so a file that cannot be checked
    // counts as missing.
    std::error_code ec;
    if (!file || !std::filesystem::exists(*file, ec) || !OFramework::Orrin::PageMgr()) {
        OFramework::PDebug::LogWarning("Page {0} is not available", std::string(pagePath));
        return false;
    }
    OFramework::Orrin::OpenPageAsyncForget(std::string(pagePath), std::move(objects));
    return true;
}

void PopIn(Engine::GameObject& page, std::string_view panel) {
    auto* target = page.transform().Find(panel);
    if (!target) return;
    // Shrinks the panel at once, since the tween names only the end size, 1, and its 0.25 s
    // duration.
    target->SetLocalScale({0.8f, 0.8f, 1});
    Engine::Tween::Scale(*target, 1.0f, 0.25f)->SetEase(Engine::Ease::OutBack);
}

}  // namespace Game
