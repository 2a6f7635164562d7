#pragma once
/// VFXScores: the points of a destroyed brick floating into the score bar. Pooled; the template
/// "VFX/Prefabs/VFXScores" is loaded once, on first use.

#include <memory>
#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {
class Transform;
class Prefab;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Game::VFX {

class VFXScores : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.VFXScores";
    static constexpr std::string_view PrefabPath = "VFX/Prefabs/VFXScores";
    /// The path below the controller the points fly into.
    static constexpr std::string_view TargetPath = "Top/Scores/ProgressBar";
    static constexpr float RiseHeight = 50;
    static constexpr float RiseSeconds = 0.5f;
    static constexpr float FlySeconds = 0.5f;
    static constexpr float ShrinkAt = 0.8f;
    static constexpr float ShrinkSeconds = 0.5f;
    static constexpr float ShrinkScale = 0.2f;

    Engine::Ref<Engine::UI::Text> _text;
    /// Optional: a darker copy of the text behind it.
    Engine::Ref<Engine::UI::Text> _shadowText;

    /// Fire and forget: `scores` rises from world `position` under `parent`, then flies into
    /// the "Top/Scores/ProgressBar" of the play content holding `parent`. The effect starts at
    /// scale scores / 1000 + 1. Outside a play content (or without that child) it only rises. Back
    /// in the pool at the end.
    static void ShowVFX(int scores, Engine::Transform* parent, Engine::Vector3 position);

    static void Reflect(Engine::TypeBuilder<VFXScores>& t);
    /// Forgets the loaded template and the loading flag (each test runs its own engine).
    static void ResetForTests();

private:
    static Engine::Task<void> ShowAsync(int scores, Engine::Ref<Engine::GameObject> parent,
                                        bool hasParent, Engine::Vector3 position);
    void Play(int scores, Engine::Transform* parent, Engine::Vector3 position);
};

}  // namespace Game::VFX
