#pragma once
/// AnimateLine: the dashed trajectory preview, a UI graphic drawing one quad per dash along a
/// polyline. The dash length is the rectangle's width, the thickness its height, the colour the
/// graphic's colour; the dashes march outwards at `_offSetSpeed` dash periods per second.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Sprite.h"
#include "platform/UI/Graphic.h"

namespace Game::BVB {

class AnimateLine : public Engine::UI::MaskableGraphic {
public:
    static constexpr std::string_view TypeName = "Game.BVB.AnimateLine";

    std::shared_ptr<Engine::Sprite> _sprite;
    float _offSet = 0;
    float _offSetSpeed = 0.5f;
    float _space = 0;
    std::vector<Engine::Vector2> _positions;

    int positionCount() const { return static_cast<int>(_positions.size()); }
    /// Replaces the polyline with `count` zero points.
    void SetPositionCount(int count);
    /// Stores `worldPoint` converted into the graphic's local coordinates.
    void SetPosition(int index, Engine::Vector2 worldPoint);
    void SetPositions(std::span<const Engine::Vector2> worldPoints);

    std::shared_ptr<const Engine::Texture2D> mainTexture() const override;

    static void Reflect(Engine::TypeBuilder<AnimateLine>& t);

protected:
    void Update() override;
    void OnPopulateMesh(Engine::UI::VertexHelper& vh) override;
};

}  // namespace Game::BVB
