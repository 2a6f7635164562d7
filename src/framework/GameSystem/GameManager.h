#pragma once
/// GameManager: the registry of game systems. Systems are added while the registry is open,
/// initialised together (every Init before any Start) and uninitialised together, which empties
/// and reopens the registry. A failure in one system is logged and never stops the others.

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/GameSystem/GameSystemBase.h"
#include "framework/GameSystem/IGameSystem.h"
#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"

namespace Marrowby {

class GameManager : public OFramework::ManagerBase<GameManager> {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "Marrowby.GameManager";

    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    /// Sets IsInitialzed (the first call only matters).
    void Initialize() override;
    bool IsInitialzed() const { return _isInitialzed; }
    /// True between InitializeSystems() and UnInitializeSystems().
    bool IsSystemsInitialized() const { return _isSystemsInitialized; }

    /// Registers a new T (which becomes T::Instance()); does nothing when a T is already
    /// registered, and logs an error instead once the systems are initialised.
    template <class T>
    void AddSystem() {
        static_assert(std::is_base_of_v<GameSystemBase<T>, T>, "T must derive GameSystemBase<T>");
        if (_isSystemsInitialized) {
            LogAddAfterInitialized();
            return;
        }
        const std::type_index key(typeid(T));
        for (const auto& entry : _systems) {
            if (entry.first == key) return;
        }
        auto system = std::make_shared<T>();
        GameSystemBase<T>::Adopt(system);
        _systems.emplace_back(key, std::move(system));
    }

    /// Init on every system, then Start on every system, in registration order; once only until
    /// UnInitializeSystems().
    void InitializeSystems();
    /// UnInit on every system in registration order, then empties the registry.
    void UnInitializeSystems();

    /// The registered systems, in registration order.
    std::vector<std::shared_ptr<IGameSystem>> Systems() const;

private:
    GameManager() = default;

    static void LogAddAfterInitialized();

    std::vector<std::pair<std::type_index, std::shared_ptr<IGameSystem>>> _systems;
    bool _isInitialzed = false;
    bool _isSystemsInitialized = false;
};

}  // namespace Marrowby
