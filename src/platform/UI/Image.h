#pragma once
/// A sprite (or plain colour without one) drawn on the rectangle, multiplied by the colour.

#include <memory>

#include "platform/Sprite.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/ILayoutElement.h"

namespace Engine::UI {

class Image : public MaskableGraphic, public ILayoutElement {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    /// fillOrigin values per method.
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin90 { BottomLeft, TopLeft, TopRight, BottomRight };
    enum class Origin180 { Bottom, Left, Top, Right };
    enum class Origin360 { Bottom, Right, Top, Left };

    Image() = default;
    /// Template fields (for derived types: TypeBuilder::Base<Image>()).
    static void Reflect(TypeBuilder<Image>& t);

    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<const Sprite> s);
    Type type() const { return type_; }
    void SetType(Type t);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin);
    /// Clamped to [0, 1].
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);

    /// Sizes the rectangle to the sprite's own size in layout units (pixels × 100 /
    /// pixelsPerUnit); anchors collapse onto anchorMin. Nothing without a sprite.
    void SetNativeSize();

    std::shared_ptr<const Texture2D> mainTexture() const override;

    // Layout: the sprite's own size is the preferred size.
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float minHeight() const override { return 0; }
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<const Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
};

/// The sprite's rectangle in texture coordinates (origin bottom-left): x, y = uMin, vMin.
Rect SpriteOuterUV(const Sprite& sprite);
/// The sprite's 9-slice border in pixels (left, bottom, right, top); all zero when the sprite
/// has none.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};
SpriteBorder BorderOf(const Sprite& sprite);

namespace ImageMesh {
/// Mesh builders, exposed for graphics that draw images their own way.
void Simple(VertexHelper& vh, Rect rect, Rect uv, Color color);
/// Nine quads; `border` in layout units, `uvBorder` in texture coordinates.
void Sliced(VertexHelper& vh, Rect rect, Rect uv, SpriteBorder border, SpriteBorder uvBorder,
            Color color, bool fillCenter);
/// The filled part of the rectangle as a polygon fan (nothing for amount 0).
void Filled(VertexHelper& vh, Rect rect, Rect uv, Color color, Image::FillMethod method, int origin,
            float amount, bool clockwise);
}  // namespace ImageMesh

}  // namespace Engine::UI
