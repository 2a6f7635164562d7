#pragma once
/// VFXEncourage: a praise word with its sound at the end of a good round. Pooled;
/// "VFX/Prefabs/VFXEncourage" is loaded once.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Object.h"

namespace Engine {
class Transform;
class LegacyAnimation;
class SpriteAtlas;
namespace UI {
class Image;
}
}  // namespace Engine

namespace Game::VFX {

enum class EncourageType : std::int32_t {
    Good = 1,
    Great = 2,
    NiceShoot = 3,
    Excellent = 4,
    Amazing = 5,
    Unbelievable = 6
};
/// The member name ("NiceShoot").
std::string_view ToString(EncourageType type);

class VFXEncourage : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.VFXEncourage";
    static constexpr std::string_view PrefabPath = "VFX/Prefabs/VFXEncourage";

    Engine::Ref<Engine::UI::Image> _img;
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    Engine::Ref<Engine::LegacyAnimation> _animation;
    EncourageType _encourageType = EncourageType::Good;

    /// Fire and forget: shows the word of `type` under `parent` where the template places it.
    static void ShowVFX(EncourageType type, Engine::Transform* parent);

    static void Reflect(Engine::TypeBuilder<VFXEncourage>& t);
};

}  // namespace Game::VFX
