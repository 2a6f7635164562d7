#pragma once
/// VFXEncourage: a praise word with its sound at the end of a good round. Pooled;
/// "VFX/Prefabs/VFXEncourage" is loaded once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Tween.h"

namespace Engine {
class Transform;
class LegacyAnimation;
class SpriteAtlas;
class Prefab;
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
/// The member name ("NiceShoot"); "" for a value that is not a member.
std::string_view ToString(EncourageType type);

class VFXEncourage : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.VFXEncourage";
    static constexpr std::string_view PrefabPath = "VFX/Prefabs/VFXEncourage";
    /// The praise sounds: this folder + the lower-case member name.
    static constexpr std::string_view SoundFolder = "Common/Audios/";

    Engine::Ref<Engine::UI::Image> _img;
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    Engine::Ref<Engine::LegacyAnimation> _animation;
    EncourageType _encourageType = EncourageType::Good;

    /// Fire and forget: shows the word of `type` under `parent` where the template places it:
    /// the atlas sprite named by the lower-case member name ("niceshoot"), with the sound of the
    /// same name; back in the pool once the animation has played.
    static void ShowVFX(EncourageType type, Engine::Transform* parent);

    /// The lower-case member name the sprite and the sound are named by ("niceshoot").
    static std::string AssetName(EncourageType type);

    static void Reflect(Engine::TypeBuilder<VFXEncourage>& t);
    /// Forgets the loaded template and the loading flag (each test runs its own engine).
    static void ResetForTests();

private:
    static Engine::Task<void> ShowAsync(EncourageType type, Engine::Ref<Engine::GameObject> parent,
                                        bool hasParent);
    static Engine::Task<void> PlayAndReturn(std::shared_ptr<VFXEncourage> effect);
    void Play(EncourageType type, Engine::Transform* parent);
    /// The word pops in and fades out over the clip's length.
    void StartPop(float seconds);
    void StopPop();

    Engine::Tween::Ptr _pop;
};

}  // namespace Game::VFX
