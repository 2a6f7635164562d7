/*
 * Builds sprites and atlases and checks their input. The Sprite constructor is the one place where
 * a rectangle is tested against its texture, and it reports a bad one by throwing.
 * SpriteAtlas::FromJson checks the shape of the JSON itself, lets that constructor judge each
 * rectangle, and turns its exceptions into the error text. The first fault ends the parse, so a
 * caller gets a whole atlas or null.
 */
#include "platform/Sprite.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace Engine {
namespace {

// Accepts an array of exactly `count` numbers, each finite and at most 1e9 in size, which keeps
// the cast to float in range. On failure `out` may already hold the leading values, so callers
// must not use it then.
bool ReadFloats(const nlohmann::ordered_json& j, size_t count, float* out) {
    if (!j.is_array() || j.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        double v = j[i].get<double>();
        if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}

}  // namespace

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
               float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
    // The initializer list has moved from the parameter, so the checks read the member.
    if (!texture_) throw std::invalid_argument("a sprite needs a texture");
    // Written as a negated conjunction so that a NaN, for which every comparison is false, is
    // refused too. Zero width or height passes, as does a rectangle that ends exactly on the
    // texture's edge.
    if (!(rect.width >= 0 && rect.height >= 0 && rect.x >= 0 && rect.y >= 0 &&
          rect.xMax() <= static_cast<float>(texture_->width()) &&
          rect.yMax() <= static_cast<float>(texture_->height())))
        throw std::invalid_argument("the sprite rectangle lies outside its texture");
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        throw std::invalid_argument("pixels per unit must be positive");
    SetName(std::move(name));
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::string name, std::shared_ptr<Texture2D> texture) {
    if (!texture) throw std::invalid_argument("a sprite needs a texture");
    // Measured before the call below, which moves `texture` away.
    Rect whole(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    return std::make_shared<Sprite>(std::move(name), std::move(texture), whole);
}

SpriteAtlas::SpriteAtlas(std::string name, std::shared_ptr<Texture2D> texture,
                         std::vector<std::shared_ptr<Sprite>> sprites)
    : texture_(std::move(texture)), sprites_(std::move(sprites)) {
    SetName(std::move(name));
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(const nlohmann::ordered_json& json,
                                                   std::shared_ptr<Texture2D> texture,
                                                   std::string name, std::string& error) {
    if (!texture) {
        error = "the atlas has no texture";
        return nullptr;
    }
    if (!json.is_object()) {
        error = "an atlas is a JSON object";
        return nullptr;
    }
    float ppu = 100.0f;
    if (auto it = json.find("pixelsPerUnit"); it != json.end()) {
        if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>())) {
            error = "\"pixelsPerUnit\" must be a positive number";
            return nullptr;
        }
        ppu = it->get<float>();
    }
    auto list = json.find("sprites");
    if (list == json.end() || !list->is_array()) {
        error = "\"sprites\" must be an array";
        return nullptr;
    }
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::set<std::string, std::less<>> names;
    for (size_t i = 0; i < list->size(); ++i) {
        const auto& entry = (*list)[i];
        // Errors found before the name is known identify the entry by its zero-based index; later
        // ones quote the name.
        const std::string where = "sprite " + std::to_string(i);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            error = where + ": needs a \"name\" string";
            return nullptr;
        }
        const std::string spriteName = entry["name"].get<std::string>();
        if (!names.insert(spriteName).second) {
            error = "sprite \"" + spriteName + "\" is named twice";
            return nullptr;
        }
        float r[4];
        if (!entry.contains("rect") || !ReadFloats(entry["rect"], 4, r)) {
            error = "sprite \"" + spriteName + "\": \"rect\" must be [x, y, width, height]";
            return nullptr;
        }
        // Stays at the centre when the entry has no pivot; a pivot outside 0 to 1 is accepted.
        float p[2] = {0.5f, 0.5f};
        if (entry.contains("pivot") && !ReadFloats(entry["pivot"], 2, p)) {
            error = "sprite \"" + spriteName + "\": \"pivot\" must be [x, y]";
            return nullptr;
        }
        try {
            sprites.push_back(std::make_shared<Sprite>(
                spriteName, texture, Rect(r[0], r[1], r[2], r[3]), Vector2(p[0], p[1]), ppu));
        } catch (const std::invalid_argument& e) {
            error = "sprite \"" + spriteName + "\": " + e.what();
            return nullptr;
        }
    }
    return std::make_shared<SpriteAtlas>(std::move(name), std::move(texture), std::move(sprites));
}

// A linear search that returns the first match. FromJson refuses repeated names, but the
// constructor does not check for them.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (auto& s : sprites_)
        if (s->name() == name) return s;
    return nullptr;
}

}  // namespace Engine
