#pragma once
/// VFXScores: the points of a destroyed brick floating into the score bar. Pooled; the template
/// "VFX/Prefabs/VFXScores" is loaded once, on first use.

#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace Engine {
class Transform;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Game::VFX {

class VFXScores : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.VFXScores";
    static constexpr std::string_view PrefabPath = "VFX/Prefabs/VFXScores";

    Engine::Ref<Engine::UI::Text> _text;

    /// Fire and forget: `scores` rises from world `position` under `parent`, then flies into
    /// the controller's "Top/Scores/ProgressBar".
    static void ShowVFX(int scores, Engine::Transform* parent, Engine::Vector3 position);

    static void Reflect(Engine::TypeBuilder<VFXScores>& t);
};

}  // namespace Game::VFX
