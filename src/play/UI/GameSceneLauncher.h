#pragma once
/// GameSceneLauncher: the component of the game scene that opens the play screen
/// ("BVB/Prefabs/UI/GamePage") when the scene starts. The launch page waits for IsInitialized
/// before it closes.

#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Task.h"

namespace Game {

class GameSceneLauncher : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.GameSceneLauncher";

    /// The live launcher; null before one awakes and after it is destroyed.
    static GameSceneLauncher* Instance();
    /// True once the play screen is open.
    bool IsInitialized() const { return _isInitialized; }

    static void Reflect(Engine::TypeBuilder<GameSceneLauncher>& t);
    /// Registers "Game.GameSceneLauncher" for templates and scenes. Safe to repeat.
    static void Register();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static Engine::Task<void> OpenGamePage(std::weak_ptr<GameSceneLauncher> launcher);

    bool _isInitialized = false;
};

}  // namespace Game
