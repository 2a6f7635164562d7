/*
 * Opens the play page when the scene starts and reports success through _isInitialized. Awake
 * publishes the instance before Start begins the opening, so others can find the launcher and poll
 * it while the page is still loading.
 */
#include "play/UI/GameSceneLauncher.h"

#include <exception>
#include <memory>
#include <string>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "play/UI/GamePage.h"

namespace Game {

namespace {
GameSceneLauncher* s_instance = nullptr;
}  // namespace

GameSceneLauncher* GameSceneLauncher::Instance() {
    return s_instance;
}

void GameSceneLauncher::Reflect(Engine::TypeBuilder<GameSceneLauncher>&) {}

void GameSceneLauncher::Register() {
    if (Engine::ComponentRegistry::Find<GameSceneLauncher>()) return;
    Engine::ComponentRegistry::Register<GameSceneLauncher>(std::string(TypeName));
}

void GameSceneLauncher::Awake() {
    s_instance = this;
}

void GameSceneLauncher::Start() {
    OpenGamePage(self<GameSceneLauncher>()).Forget();
}

void GameSceneLauncher::OnDestroy() {
    // Another launcher may have awoken since and taken the slot; the old one must not clear it.
    if (s_instance == this) s_instance = nullptr;
}

Engine::Task<void> GameSceneLauncher::OpenGamePage(std::weak_ptr<GameSceneLauncher> launcher) {
    try {
        auto open = OFramework::Orrin::OpenPageAsync(std::string(BVB::GamePage::PagePath));
        co_await open;
    } catch (const std::exception& e) {
        // Without the play screen there is nothing to launch; say why and stay uninitialised.
        OFramework::PDebug::LogError("Open {0} failed: {1}", std::string(BVB::GamePage::PagePath),
                                     std::string(e.what()));
        co_return;
    }
    // The scene can end while the page loads, so the launcher is held weakly and the flag is set
    // only if it still lives.
    if (auto self = launcher.lock(); self && !self->IsDestroyed()) self->_isInitialized = true;
}

}  // namespace Game
