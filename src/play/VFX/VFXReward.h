#pragma once
/// VFXReward: an amount of cash or coins rising from where it was earned and, on the game page,
/// flying to its counter. Pooled; "VFX/Prefabs/VFXReward" is loaded once.

#include <memory>
#include <string_view>

#include "platform/Color.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {
class Transform;
class GameObject;
class Prefab;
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
    /// The page whose counters the amounts fly to, and the counters below it.
    static constexpr std::string_view GamePagePath = "BVB/Prefabs/UI/GamePage";
    static constexpr std::string_view CashIconPath = "Content/Top/CashBar/Icon";
    static constexpr std::string_view CoinIconPath = "Content/Top/CoinBar/Icon";
    static constexpr std::string_view SpecialCounterPath =
        "Content/BlockGameContent/Top/Stars/Text";
    static constexpr float RiseHeight = 50;
    static constexpr float RiseSeconds = 0.5f;
    static constexpr float FlyDelaySeconds = 0.3f;
    static constexpr float FlySeconds = 1;

    Engine::Ref<Engine::UI::Text> _text;
    Engine::Ref<Engine::GameObject> _coinAni;
    Engine::Ref<Engine::UI::Image> _cashImg;

    /// Fire and forget. The text "+" + the amount, in the item's colour, rises by 50; with
    /// `isFly`, for cash (3001) or coins (3002) and while the game page is open, it then turns
    /// into the cash picture or the coin and flies to its counter (the special counters during a
    /// special level). Back in the pool at the end.
    static void ShowVFX(int rewardId, int rewardCount, Engine::Transform* parent,
                        Engine::Vector3 position, bool isFly);
    /// Fills the pool with `count` instances (fire and forget; waits for the template).
    static void PreCreate(int count);
    /// Loads the template once; concurrent callers wait for the one load.
    static Engine::Task<void> WaitForPrefab();

    static void Reflect(Engine::TypeBuilder<VFXReward>& t);
    /// Forgets the loaded template and the loading flag (each test runs its own engine).
    static void ResetForTests();

protected:
    void Awake() override;

private:
    static Engine::Task<void> ShowAsync(int rewardId, int rewardCount,
                                        Engine::Ref<Engine::GameObject> parent, bool hasParent,
                                        Engine::Vector3 position, bool isFly);
    static Engine::Task<void> PreCreateAsync(int count);
    void Play(int rewardId, int rewardCount, Engine::Transform* parent, Engine::Vector3 position,
              bool isFly);
    /// Where an amount of `rewardId` shown under `from` flies to, or null when it stays.
    static Engine::Transform* FlyTarget(int rewardId, const Engine::Transform* from);

    /// The template's text colour, for items without a colour of their own.
    Engine::Color _defaultTextColor = Engine::Color::white();
};

}  // namespace Game::VFX
