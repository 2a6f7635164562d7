/*
 * Draws a polyline as a row of moving dashes in a UI mesh. World points are turned into local
 * space when they are set; Update shifts a phase between 0 and 1, and OnPopulateMesh lays quads
 * along the segments from both. A change to points or phase marks the vertices dirty so that the
 * mesh is rebuilt.
 */
#include "play/Aim/AnimateLine.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "play/PlayComponents.h"
#include "play/UI/SettingsWindow.h"
#include "progression/Time/RatePopup.h"

namespace Game::BVB {

// Discards the points already set, even when the count grows; a negative count gives an empty
// line.
void AnimateLine::SetPositionCount(int count) {
    _positions.assign(static_cast<std::size_t>(std::max(count, 0)), {});
    SetVerticesDirty();
}

void AnimateLine::SetPosition(int index, Engine::Vector2 worldPoint) {
    if (index < 0 || index >= positionCount()) return;
    _positions[static_cast<std::size_t>(index)] = ToLocal(worldPoint);
    SetVerticesDirty();
}

void AnimateLine::SetPositions(std::span<const Engine::Vector2> worldPoints) {
    _positions.clear();
    _positions.reserve(worldPoints.size());
    for (const auto& p : worldPoints) _positions.push_back(ToLocal(p));
    SetVerticesDirty();
}

// Uses the transform as it is at the time of the call, so points set earlier move along with the
// object.
Engine::Vector2 AnimateLine::ToLocal(Engine::Vector2 worldPoint) const {
    const Engine::Vector3 local =
        transform().InverseTransformPoint({worldPoint.x, worldPoint.y, 0});
    return {local.x, local.y};
}

std::shared_ptr<const Engine::Texture2D> AnimateLine::WhiteTexture() {
    static const std::shared_ptr<const Engine::Texture2D> white =
        std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    return white;
}

std::shared_ptr<const Engine::Texture2D> AnimateLine::mainTexture() const {
    return _sprite ? _sprite->texture() : WhiteTexture();
}

// 2.25 becomes 0.25 and -0.25 becomes 0.75. The last test also catches a tiny negative value that
// rounds to exactly 1 once 1 is added.
float AnimateLine::WrapOffset(float offset) {
    if (!std::isfinite(offset)) return 0;
    if (offset >= 1) offset = std::fmod(offset, 1.0f);
    // A negative phase counts back from 1; an exact multiple of 1 is the phase 0, never 1.
    if (offset < 0) offset = std::fmod(offset, 1.0f) + 1;
    return offset >= 1 ? 0 : offset;
}

void AnimateLine::AdvanceOffset(float seconds) {
    _offSet = WrapOffset(_offSet + _offSetSpeed * seconds);
    SetVerticesDirty();
}

void AnimateLine::Update() {
    AdvanceOffset(static_cast<float>(Engine::Time::deltaTime()));
}

void AnimateLine::OnPopulateMesh(Engine::UI::VertexHelper& vh) {
    // Clears before the early returns, so a line that lost its points leaves no old dashes.
    vh.Clear();
    if (_positions.size() < 2) return;
    const Engine::Rect rect = rectTransform().rect();
    const float w = rect.width;
    const float h = rect.height;
    // One dash plus its gap. The loop below steps by this, so it must be positive to end.
    const float period = w + _space;
    // Without a dash length or a forward step the pattern has no dashes to place.
    if (w <= 0 || period <= 0) return;

    const Engine::Rect uv = _sprite ? Engine::UI::SpriteOuterUV(*_sprite) : Engine::Rect{};
    const float uMin = uv.x, vMin = uv.y, uMax = uv.x + uv.width, vMax = uv.y + uv.height;
    const Engine::Color c = color();
    const float offset = WrapOffset(_offSet);

    for (std::size_t i = 0; i + 1 < _positions.size(); ++i) {
        const Engine::Vector2 p = _positions[i];
        const Engine::Vector2 seg = _positions[i + 1] - p;
        const float length = seg.magnitude();
        // Also avoids dividing by a zero length below.
        if (length <= 1e-5f) continue;
        const Engine::Vector2 n = seg * (1.0f / length);
        const Engine::Vector2 side = Engine::Vector2{-n.y, n.x} * (h * 0.5f);
        const Engine::Vector2 dash = n * w;
        Engine::Vector2 s = p + n * (period * offset);
        // The pattern restarts at each segment, and a dash that would reach the segment's end is
        // left out, not shortened. With a width of 20, a space of 10, a phase of 0.5 and a length
        // of 100, dashes start at 15, 45 and 75; the next would end at 125.
        while (Engine::Vector2::Distance(s + dash, p) < length) {
            const Engine::Vector2 a = s - side, b = s + side, e = s + dash + side,
                                  f = s + dash - side;
            const Engine::UI::UIVertex quad[4] = {
                {{a.x, a.y, 0}, c, {uMin, vMin}},
                {{b.x, b.y, 0}, c, {uMin, vMax}},
                {{e.x, e.y, 0}, c, {uMax, vMax}},
                {{f.x, f.y, 0}, c, {uMax, vMin}},
            };
            vh.AddUIVertexQuad(quad);
            s = s + n * period;
        }
    }
}

void AnimateLine::Reflect(Engine::TypeBuilder<AnimateLine>& t) {
    t.Base<Engine::UI::MaskableGraphic>()
        .Field("_sprite", &AnimateLine::_sprite)
        .Field("_offSet", &AnimateLine::_offSet)
        .Field("_offSetSpeed", &AnimateLine::_offSetSpeed)
        .Field("_space", &AnimateLine::_space);
}

void RegisterAimComponents() {
    Engine::ComponentRegistry::Register<AnimateLine>(std::string(AnimateLine::TypeName));
    SettingsWindow::Register();
    Marrowby::RatePopup::Register();
}

}  // namespace Game::BVB
