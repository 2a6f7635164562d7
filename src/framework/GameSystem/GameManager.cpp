/*
 * Drives the game systems through their lifecycle by calling one hook at a time on a copy of the
 * registry. InitializeSystems makes two such passes and then closes the registry to AddSystem;
 * UnInitializeSystems makes one, then empties and reopens it.
 */
#include "framework/GameSystem/GameManager.h"

#include <exception>

#include "framework/PDebug.h"
#include "platform/Debug.h"

namespace Marrowby {
namespace {

using SystemList = std::vector<std::shared_ptr<IGameSystem>>;

// Each system has its own try block: if A throws, B and C still get the step. The failure is not
// remembered, so a system whose Init threw still gets Start.
template <class Step>
void RunGuarded(const SystemList& systems, Step step) {
    for (const auto& system : systems) {
        try {
            step(*system);
        } catch (...) {
            OFramework::PDebug::LogError(Engine::ExceptionText(std::current_exception()));
        }
    }
}

}  // namespace

void GameManager::Initialize() {
    _isInitialzed = true;
}

void GameManager::LogAddAfterInitialized() {
    OFramework::PDebug::LogError(
        "AddSystem Error : Add After Initialiazed ,Please UnInitSystemsFirst");
}

std::vector<std::shared_ptr<IGameSystem>> GameManager::Systems() const {
    SystemList list;
    list.reserve(_systems.size());
    for (const auto& entry : _systems) list.push_back(entry.second);
    return list;
}

void GameManager::InitializeSystems() {
    if (_isSystemsInitialized) return;
    // One snapshot for both passes: a system added from a hook is neither started without
    // having been initialised nor able to disturb the iteration.
    const SystemList systems = Systems();
    RunGuarded(systems, [](IGameSystem& s) { s.Init(); });
    RunGuarded(systems, [](IGameSystem& s) { s.Start(); });
    _isSystemsInitialized = true;
}

void GameManager::UnInitializeSystems() {
    const SystemList systems = Systems();
    RunGuarded(systems, [](IGameSystem& s) { s.UnInit(); });
    // The local snapshot still owns the systems, so none is destroyed before the registry is empty
    // and the flag reset.
    _systems.clear();
    _isSystemsInitialized = false;
}

}  // namespace Marrowby
