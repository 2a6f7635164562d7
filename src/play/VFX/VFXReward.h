#pragma once
/// VFXReward: an amount of cash or coins rising from where it was earned and, on the game page,
/// flying to its counter. Pooled; "VFX/Prefabs/VFXReward" is loaded once.

#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {
class Transform;
class GameObject;
namespace UI {
class Text;
class Image;
}  // namespace UI
}  // namespace Engine

namespace Game::VFX {

class VFXReward : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.VFXReward";
    static constexpr std::string_view PrefabPath = "VFX/Prefabs/VFXReward";

    Engine::Ref<Engine::UI::Text> _text;
    Engine::Ref<Engine::GameObject> _coinAni;
    Engine::Ref<Engine::UI::Image> _cashImg;

    /// Fire and forget.
    static void ShowVFX(int rewardId, int rewardCount, Engine::Transform* parent,
                        Engine::Vector3 position, bool isFly);
    /// Fills the pool with `count` instances (fire and forget; waits for the template).
    static void PreCreate(int count);
    /// Loads the template once; concurrent callers wait for the one load.
    static Engine::Task<void> WaitForPrefab();

    static void Reflect(Engine::TypeBuilder<VFXReward>& t);
};

}  // namespace Game::VFX
