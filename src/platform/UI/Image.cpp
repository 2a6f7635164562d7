/*
 * Turns a sprite into the mesh of a UI rectangle: one quad, a nine-part slice, a grid of tiles or
 * a partial fill. Setters that change a value mark the mesh dirty, and OnPopulateMesh later picks
 * the builder by type. It prepares positions in rectangle units and texture coordinates as
 * fractions, and the ImageMesh functions append vertices from these without needing the sprite.
 * Every shape except the radial fills is made of quads from ImageMesh::Simple; a radial fill is a
 * triangle fan around a centre point.
 */
#include "platform/UI/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/UI/RectTransform.h"

namespace Engine::UI {

// Needs a sprite with a texture. A sprite 32 wide and 16 high at (0, 16) in a 64 by 64 texture has
// yMax 32, giving x 0, y 1 - 32/64 = 0.5, width 0.5 and height 0.25. Sizes are raised to at least
// 1 to avoid dividing by zero.
Rect SpriteOuterUV(const Sprite& sprite) {
    const auto& tex = sprite.texture();
    const float w = static_cast<float>(std::max(tex->width(), 1));
    const float h = static_cast<float>(std::max(tex->height(), 1));
    const Rect r = sprite.rect();
    // Sprite rectangles count rows from the top; texture coordinates from the bottom.
    return {r.x / w, 1 - r.yMax() / h, r.width / w, r.height / h};
}

namespace {

// Sprites carry no 9-slice border yet; a Sprite that gains `border()` (left, bottom, right,
// top in pixels, as x, y, z, w) is picked up here without further change.
template <class S>
SpriteBorder BorderOfImpl(const S& sprite) {
    // The test works only because S is a template parameter: the branch not taken is discarded, so
    // a sprite type without border() still compiles.
    if constexpr (requires { sprite.border().x; }) {
        const auto b = sprite.border();
        return {b.x, b.y, b.z, b.w};
    } else {
        return {};
    }
}

}  // namespace

SpriteBorder BorderOf(const Sprite& sprite) {
    return BorderOfImpl(sprite);
}

void Image::SetSprite(std::shared_ptr<const Sprite> s) {
    if (sprite_ == s) return;
    sprite_ = std::move(s);
    // A new sprite can change the preferred size and the texture as well as the vertices, hence
    // the wider call than in the other setters.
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
    // An origin index means a different edge or corner under each method, so it goes back to 0.
    // Set the method before the origin, or the origin is lost.
    fillOrigin_ = 0;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    if (fillOrigin_ == origin) return;
    fillOrigin_ = origin;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN is replaced first because clamp would let it through, and since it never equals itself
    // each later call would mark the mesh dirty again.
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

// Converts pixels to units at 100 units per sprite unit: a sprite 50 pixels wide prefers 50 at 100
// pixels per unit, and 100 at 50 pixels per unit.
float Image::preferredWidth() const {
    return sprite_ ? sprite_->rect().width * 100.0f / sprite_->pixelsPerUnit() : 0.0f;
}

float Image::preferredHeight() const {
    return sprite_ ? sprite_->rect().height * 100.0f / sprite_->pixelsPerUnit() : 0.0f;
}

void Image::SetNativeSize() {
    if (!sprite_ || !attached()) return;
    RectTransform& rt = rectTransform();
    // Brings the anchors together first, so that the size delta is the whole size and not an
    // addition to a stretched span.
    rt.SetAnchorMax(rt.anchorMin());
    rt.SetSizeDelta({preferredWidth(), preferredHeight()});
    SetAllDirty();
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const Rect rect = rectTransform().rect();
    const Rect uv = sprite_ ? SpriteOuterUV(*sprite_) : Rect(0, 0, 1, 1);
    const Color c = color();
    switch (type_) {
        case Type::Simple: {
            Rect r = rect;
            // Shrinks the longer side and shares the spare room by the pivot. A 200 by 100 sprite
            // in a 100 by 100 rectangle has aspect 2 against 1, so the height becomes 50; pivot.y
            // 0.5 moves it up by 25, and pivot.y 0 keeps it at the bottom. The size checks keep
            // both divisions away from zero.
            if (preserveAspect_ && sprite_ && sprite_->rect().width > 0 &&
                sprite_->rect().height > 0 && r.width > 0 && r.height > 0) {
                const float spriteAspect = sprite_->rect().width / sprite_->rect().height;
                const float rectAspect = r.width / r.height;
                const Vector2 pivot = rectTransform().pivot();
                if (spriteAspect > rectAspect) {
                    const float h = r.width / spriteAspect;
                    r.y += (r.height - h) * pivot.y;
                    r.height = h;
                } else {
                    const float w = r.height * spriteAspect;
                    r.x += (r.width - w) * pivot.x;
                    r.width = w;
                }
            }
            ImageMesh::Simple(vh, r, uv, c);
            break;
        }
        case Type::Sliced: {
            const SpriteBorder px = sprite_ ? BorderOf(*sprite_) : SpriteBorder{};
            // A null sprite arrives here with a default border, which has to count as empty
            // because the lines below dereference sprite_.
            if (px.empty()) {
                ImageMesh::Simple(vh, rect, uv, c);
                break;
            }
            // The border is needed in two scales. A left border of 10 pixels, at 50 pixels per
            // unit in a texture 100 wide, is 20 units of the rectangle and 0.1 of the texture.
            const float toUnits = 100.0f / sprite_->pixelsPerUnit();
            const float tw = static_cast<float>(sprite_->texture()->width());
            const float th = static_cast<float>(sprite_->texture()->height());
            ImageMesh::Sliced(
                vh, rect, uv,
                {px.left * toUnits, px.bottom * toUnits, px.right * toUnits, px.top * toUnits},
                {px.left / tw, px.bottom / th, px.right / tw, px.top / th}, c, fillCenter_);
            break;
        }
        case Type::Tiled: {
            const Vector2 tile{preferredWidth(), preferredHeight()};
            // Written as a negated comparison so that NaN is caught along with zero, before the
            // tile size is used as a divisor.
            if (!sprite_ || !(tile.x > 0) || !(tile.y > 0)) {
                ImageMesh::Simple(vh, rect, uv, c);
                break;
            }
            // Whole tiles from the bottom-left corner; the last row and column are cut, their
            // texture coordinates with them. Bounded so a huge rectangle cannot run away.
            const int nx = std::min(static_cast<int>(std::ceil(rect.width / tile.x)), 256);
            const int ny = std::min(static_cast<int>(std::ceil(rect.height / tile.y)), 256);
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    const float x0 = rect.x + i * tile.x, y0 = rect.y + j * tile.y;
                    const float w = std::min(tile.x, rect.xMax() - x0);
                    const float h = std::min(tile.y, rect.yMax() - y0);
                    ImageMesh::Simple(vh, {x0, y0, w, h},
                                      {uv.x, uv.y, uv.width * w / tile.x, uv.height * h / tile.y},
                                      c);
                }
            }
            break;
        }
        case Type::Filled:
            ImageMesh::Filled(vh, rect, uv, c, fillMethod_, fillOrigin_, fillAmount_,
                              fillClockwise_);
            break;
    }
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

void Sliced(VertexHelper& vh, Rect rect, Rect uv, SpriteBorder border, SpriteBorder uvBorder,
            Color color, bool fillCenter) {
    // Borders wider than the rectangle shrink together, keeping their proportions.
    const float bw = border.left + border.right, bh = border.bottom + border.top;
    // With width 30 and borders 20 and 40, k is 0.5 and they become 10 and 20, leaving no middle
    // column. `uvBorder` is not scaled, so the border artwork is squeezed and not cropped.
    if (bw > rect.width && bw > 0) {
        const float k = rect.width / bw;
        border.left *= k;
        border.right *= k;
    }
    if (bh > rect.height && bh > 0) {
        const float k = rect.height / bh;
        border.bottom *= k;
        border.top *= k;
    }
    const float xs[4] = {rect.xMin(), rect.xMin() + border.left, rect.xMax() - border.right,
                         rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + border.bottom, rect.yMax() - border.top,
                         rect.yMax()};
    const float us[4] = {uv.xMin(), uv.xMin() + uvBorder.left, uv.xMax() - uvBorder.right,
                         uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uvBorder.bottom, uv.yMax() - uvBorder.top,
                         uv.yMax()};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            // Columns or rows that have shrunk to nothing are skipped, so no empty quads are
            // added.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            Simple(vh, {xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                   {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]}, color);
        }
    }
}

namespace {

// Describes one radial fill. Angles are in degrees, counterclockwise from the positive x axis, and
// `range` is the sweep of a full fill.
struct Radial {
    Vector2 centre;  // in rectangle fractions
    Vector2 scale;   // rectangle fractions per unit of the sweep square
    float start;     // clockwise start, degrees
    float range;
};

Radial RadialFor(Image::FillMethod method, int origin) {
    // Wraps any origin into 0 to 3, negative ones included: -1 gives 3.
    const int o = ((origin % 4) + 4) % 4;
    switch (method) {
        case Image::FillMethod::Radial90: {
            // Each centre is a corner of the rectangle. Origin 0 sits bottom-left and sweeps
            // clockwise from 90 (straight up) to 0 (right).
            static const Radial r[4] = {{{0, 0}, {1, 1}, 90, 90},
                                        {{0, 1}, {1, 1}, 0, 90},
                                        {{1, 1}, {1, 1}, -90, 90},
                                        {{1, 0}, {1, 1}, 180, 90}};
            return r[o];
        }
        case Image::FillMethod::Radial180: {
            // Each centre is the middle of an edge. The side through the centre is scaled by 0.5,
            // so it runs from -1 to 1 while the other side has length 1.
            static const Radial r[4] = {{{0.5f, 0}, {0.5f, 1}, 180, 180},
                                        {{0, 0.5f}, {1, 0.5f}, 90, 180},
                                        {{0.5f, 1}, {0.5f, 1}, 0, 180},
                                        {{1, 0.5f}, {1, 0.5f}, -90, 180}};
            return r[o];
        }
        default: {
            static const Radial r[4] = {{{0.5f, 0.5f}, {0.5f, 0.5f}, -90, 360},
                                        {{0.5f, 0.5f}, {0.5f, 0.5f}, 0, 360},
                                        {{0.5f, 0.5f}, {0.5f, 0.5f}, 90, 360},
                                        {{0.5f, 0.5f}, {0.5f, 0.5f}, 180, 360}};
            return r[o];
        }
    }
}

// Uses one fraction for both position and texture, so a growing fill uncovers the image without
// stretching it.
void AddAt(VertexHelper& vh, Rect rect, Rect uv, Color color, Vector2 f) {
    vh.AddVert({rect.x + rect.width * f.x, rect.y + rect.height * f.y, 0}, color,
               {uv.x + uv.width * f.x, uv.y + uv.height * f.y});
}

}  // namespace

void Filled(VertexHelper& vh, Rect rect, Rect uv, Color color, Image::FillMethod method, int origin,
            float amount, bool clockwise) {
    // Also returns for NaN. Full amounts take the plain quad below, so the radial code only sees
    // partial sweeps.
    if (!(amount > 0)) return;
    if (amount >= 1) {
        Simple(vh, rect, uv, color);
        return;
    }
    if (method == Image::FillMethod::Horizontal || method == Image::FillMethod::Vertical) {
        const bool horizontal = method == Image::FillMethod::Horizontal;
        // Only origin 1 fills from the right or top; any other value fills from the left or
        // bottom. At width 200, amount 0.25 and origin 1, the quad starts at 150, is 50 wide and
        // shows the last quarter of the texture.
        const bool fromEnd = origin == 1;
        Rect r = rect, u = uv;
        if (horizontal) {
            r.width *= amount;
            u.width *= amount;
            if (fromEnd) {
                r.x = rect.xMax() - r.width;
                u.x = uv.xMax() - u.width;
            }
        } else {
            r.height *= amount;
            u.height *= amount;
            if (fromEnd) {
                r.y = rect.yMax() - r.height;
                u.y = uv.yMax() - u.height;
            }
        }
        Simple(vh, r, u, color);
        return;
    }
    const Radial rad = RadialFor(method, origin);
    // The sweep square around the centre, in its own units.
    const Vector2 lo{(0 - rad.centre.x) / rad.scale.x, (0 - rad.centre.y) / rad.scale.y};
    // For Radial180 with origin 0 these limits are (-1, 0) and (1, 1). Angles are measured in this
    // space, so the rectangle's own proportions do not affect them.
    const Vector2 hi{(1 - rad.centre.x) / rad.scale.x, (1 - rad.centre.y) / rad.scale.y};
    auto toFraction = [&](Vector2 d) {
        return Vector2{rad.centre.x + d.x * rad.scale.x, rad.centre.y + d.y * rad.scale.y};
    };
    // Follows a ray from the centre to the nearest side. Tiny components are snapped to zero
    // because the cosine of 90 degrees comes out near -4e-8: where lo.x is 0, that would make t
    // zero and drop the rim point onto the centre.
    auto boundary = [&](float degrees) {
        const float a = degrees * Mathf::Deg2Rad;
        Vector2 dir{std::cos(a), std::sin(a)};
        if (std::fabs(dir.x) < 1e-6f) dir.x = 0;
        if (std::fabs(dir.y) < 1e-6f) dir.y = 0;
        float t = 1e30f;
        if (dir.x > 0) t = std::min(t, hi.x / dir.x);
        if (dir.x < 0) t = std::min(t, lo.x / dir.x);
        if (dir.y > 0) t = std::min(t, hi.y / dir.y);
        if (dir.y < 0) t = std::min(t, lo.y / dir.y);
        return Vector2{dir.x * t, dir.y * t};
    };
    const float sweep = amount * rad.range;
    // A counterclockwise fill begins where the clockwise one would end. Radial90 with origin 0
    // runs from 90 down to 0 clockwise, and from 0 up to 90 counterclockwise.
    const float from = clockwise ? rad.start : rad.start - rad.range;
    const float sign = clockwise ? -1.0f : 1.0f;
    struct Corner {
        float along;
        Vector2 d;
    };
    std::vector<Corner> corners;
    for (Vector2 d : {lo, Vector2{lo.x, hi.y}, hi, Vector2{hi.x, lo.y}}) {
        if (d.sqrMagnitude() < 1e-8f) continue;  // the centre itself
        const float a = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        // Degrees travelled from the start to this corner, brought into 0 to 360. For a clockwise
        // half of Radial360 with origin 0, `from` is -90 and `sweep` 180: the left corners lie at
        // 45 and 135 and are kept, the right ones at 225 and 315 are not.
        float along = std::fmod(sign * (a - from), 360.0f);
        if (along < 0) along += 360.0f;
        // Corners level with either end are left out, since boundary() already supplies those two
        // points.
        if (along > 1e-3f && along < sweep - 1e-3f) corners.push_back({along, d});
    }
    // The fan joins neighbouring rim points, so they must be added in sweep order or the triangles
    // would overlap.
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.along < b.along; });
    // The helper may already hold vertices, so the triangle indices are offset by the current
    // count.
    const int base = vh.currentVertCount();
    AddAt(vh, rect, uv, color, rad.centre);
    AddAt(vh, rect, uv, color, toFraction(boundary(from)));
    for (const auto& c : corners) AddAt(vh, rect, uv, color, toFraction(c.d));
    AddAt(vh, rect, uv, color, toFraction(boundary(from + sign * sweep)));
    // Counts the rim without the centre. The half fill above has start, two corners and end, so
    // rim is 4 and three triangles follow. Their winding follows the sweep direction.
    const int rim = vh.currentVertCount() - base - 1;
    for (int i = 1; i < rim; ++i) vh.AddTriangle(base, base + i, base + i + 1);
}

}  // namespace ImageMesh

}  // namespace Engine::UI
