#pragma once
/// Sprites: named rectangles of a texture, alone (a lone PNG is a one-sprite asset) or gathered
/// in a sprite atlas (a ".atlas.json" file naming rectangles on one PNG).
///
/// Rectangles are in texture pixels with the origin at the top-left corner (the order of the
/// texture's pixel rows, as image editors and atlas packers show them). The pivot is relative to
/// the rectangle: (0, 0) its bottom-left corner, (1, 1) its top-right corner, (0.5, 0.5) by
/// default.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Texture2D.h"

namespace Engine {

class Sprite final : public Object {
public:
    /// Throws std::invalid_argument when `texture` is null or `rect` does not lie inside it.
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect,
           Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);

    /// A sprite covering the whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::string name,
                                               std::shared_ptr<Texture2D> texture);

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    /// Size in world units (pixels / pixelsPerUnit).
    Vector2 size() const { return rect_.size() / pixelsPerUnit_; }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

class SpriteAtlas final : public Object {
public:
    SpriteAtlas(std::string name, std::shared_ptr<Texture2D> texture,
                std::vector<std::shared_ptr<Sprite>> sprites);

    /// Builds an atlas from its file's JSON (see docs/ASSETS.md) over `texture`. Null with
    /// `error` set for a malformed description, a rectangle outside the texture or a name used
    /// twice.
    static std::shared_ptr<SpriteAtlas> FromJson(const nlohmann::ordered_json& json,
                                                 std::shared_ptr<Texture2D> texture,
                                                 std::string name, std::string& error);

    /// The sprite of that name, or null.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

private:
    std::shared_ptr<Texture2D> texture_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace Engine
