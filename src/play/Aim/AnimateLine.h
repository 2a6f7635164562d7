#pragma once
/// AnimateLine: the dashed trajectory preview, a UI graphic drawing one quad per dash along a
/// polyline. The dash length is the rectangle's width, the thickness its height, the colour the
/// graphic's colour; the dashes march outwards at `_offSetSpeed` dash periods per second, and
/// the pattern starts afresh at every bend.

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

    /// The dash picture; its outer UV rectangle maps onto every dash. Null: the white texture
    /// and a zero UV rectangle.
    std::shared_ptr<Engine::Sprite> _sprite;
    /// Phase of the dash pattern, in [0, 1).
    float _offSet = 0;
    /// Phase change per second.
    float _offSetSpeed = 0.5f;
    /// Gap between two dashes, local units.
    float _space = 0;
    /// The polyline, in the graphic's local coordinates.
    std::vector<Engine::Vector2> _positions;

    int positionCount() const { return static_cast<int>(_positions.size()); }
    /// Replaces the polyline with `count` zero points (none for a negative count).
    void SetPositionCount(int count);
    /// Stores `worldPoint` converted into the graphic's local coordinates; an index outside the
    /// polyline is ignored.
    void SetPosition(int index, Engine::Vector2 worldPoint);
    /// Replaces the polyline with `worldPoints`, each converted into local coordinates.
    void SetPositions(std::span<const Engine::Vector2> worldPoints);

    /// The sprite's texture, else the white texture.
    std::shared_ptr<const Engine::Texture2D> mainTexture() const override;
    /// A shared 1 x 1 opaque white texture.
    static std::shared_ptr<const Engine::Texture2D> WhiteTexture();

    /// Advances `_offSet` by `_offSetSpeed` × `seconds`, wrapped into [0, 1), and marks the mesh
    /// for rebuilding (what every frame does with the frame time).
    void AdvanceOffset(float seconds);
    /// `offset` wrapped into [0, 1).
    static float WrapOffset(float offset);

    /// Template fields "_sprite", "_offSet", "_offSetSpeed", "_space", plus the graphic's.
    static void Reflect(Engine::TypeBuilder<AnimateLine>& t);

protected:
    void Update() override;
    void OnPopulateMesh(Engine::UI::VertexHelper& vh) override;

private:
    Engine::Vector2 ToLocal(Engine::Vector2 worldPoint) const;
};

}  // namespace Game::BVB
