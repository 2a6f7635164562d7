#include "platform/UI/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/UI/RectTransform.h"

namespace Engine::UI {

Rect SpriteOuterUV(const Sprite& sprite) {
    const auto& tex = sprite.texture();
    const float w = static_cast<float>(std::max(tex->width(), 1));
    const float h = static_cast<float>(std::max(tex->height(), 1));
    const Rect r = sprite.rect();
    // Sprite rectangles count rows from the top; texture coordinates from the bottom.
    return {r.x / w, 1 - r.yMax() / h, r.width / w, r.height / h};
}

SpriteBorder BorderOf(const Sprite&) {
    return {};
}

void Image::SetSprite(std::shared_ptr<const Sprite> s) {
    if (sprite_ == s) return;
    sprite_ = std::move(s);
    SetAllDirty();
}

void Image::SetType(Type t) {
    if (type_ == t) return;
    type_ = t;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod m) {
    if (fillMethod_ == m) return;
    fillMethod_ = m;
    fillOrigin_ = 0;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    if (fillOrigin_ == origin) return;
    fillOrigin_ = origin;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (fillAmount_ == amount) return;
    fillAmount_ = amount;
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool v) {
    if (fillClockwise_ == v) return;
    fillClockwise_ = v;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool v) {
    if (fillCenter_ == v) return;
    fillCenter_ = v;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool v) {
    if (preserveAspect_ == v) return;
    preserveAspect_ = v;
    SetVerticesDirty();
}

std::shared_ptr<const Texture2D> Image::mainTexture() const {
    return sprite_ ? sprite_->texture() : nullptr;
}

float Image::preferredWidth() const {
    return sprite_ ? sprite_->rect().width * 100.0f / sprite_->pixelsPerUnit() : 0.0f;
}

float Image::preferredHeight() const {
    return sprite_ ? sprite_->rect().height * 100.0f / sprite_->pixelsPerUnit() : 0.0f;
}

void Image::SetNativeSize() {
    if (!sprite_ || !gameObjectPtr()) return;
    RectTransform& rt = rectTransform();
    rt.SetAnchorMax(rt.anchorMin());
    rt.SetSizeDelta({preferredWidth(), preferredHeight()});
    SetAllDirty();
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const Rect uv = sprite_ ? SpriteOuterUV(*sprite_) : Rect(0, 0, 1, 1);
    ImageMesh::Simple(vh, rectTransform().rect(), uv, color());
}

namespace ImageMesh {

void Simple(VertexHelper& vh, Rect r, Rect uv, Color color) {
    const UIVertex quad[4] = {
        {{r.xMin(), r.yMin(), 0}, color, {uv.xMin(), uv.yMin()}},
        {{r.xMin(), r.yMax(), 0}, color, {uv.xMin(), uv.yMax()}},
        {{r.xMax(), r.yMax(), 0}, color, {uv.xMax(), uv.yMax()}},
        {{r.xMax(), r.yMin(), 0}, color, {uv.xMax(), uv.yMin()}},
    };
    vh.AddUIVertexQuad(quad);
}

void Sliced(VertexHelper& vh, Rect rect, Rect uv, SpriteBorder, SpriteBorder, Color color, bool) {
    Simple(vh, rect, uv, color);
}

void Filled(VertexHelper& vh, Rect rect, Rect uv, Color color, Image::FillMethod, int, float amount,
            bool) {
    if (amount <= 0) return;
    Simple(vh, rect, uv, color);
}

}  // namespace ImageMesh

}  // namespace Engine::UI
