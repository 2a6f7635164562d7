#include "platform/Render/SdlDrawer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/Debug.h"

namespace Engine::Render {

namespace {

// DrawVertex is laid out for SDL_RenderGeometryRaw: positions, colours and texture coordinates
// are read in place, without a copy per frame.
static_assert(sizeof(SDL_Color) == 4 &&
              offsetof(UI::DrawVertex, g) == offsetof(UI::DrawVertex, r) + 1 &&
              offsetof(UI::DrawVertex, a) == offsetof(UI::DrawVertex, r) + 3);

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &b, &out)) out = {a.x, a.y, 0, 0};
    return out;
}

/// Whether any vertex bound of `cmd` comes within a pixel of `area`; a command wholly outside
/// draws nothing there.
bool Reaches(const UI::DrawCommand& cmd, const SDL_Rect& area) {
    float x0 = cmd.vertices[0].x, x1 = x0, y0 = cmd.vertices[0].y, y1 = y0;
    for (const auto& v : cmd.vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // NaN bounds fail every comparison and are drawn, as a full frame would.
    return !(x1 < static_cast<float>(area.x - 1) || y1 < static_cast<float>(area.y - 1) ||
             x0 > static_cast<float>(area.x + area.w + 1) ||
             y0 > static_cast<float>(area.y + area.h + 1));
}

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlDrawer::~SdlDrawer() {
    for (auto& [key, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void SdlDrawer::Draw(const UI::DrawList& list, int x, int y, int w, int h) {
    const SDL_Rect viewport{x, y, std::max(w, 0), std::max(h, 0)};
    SDL_RenderSetViewport(renderer_, &viewport);
    DrawArea(list, SDL_Rect{0, 0, viewport.w, viewport.h}, false);
    Finish();
}

void SdlDrawer::DrawRegions(const UI::DrawList& list, int x, int y, int w, int h,
                            const std::vector<PixelRect>& regions) {
    const SDL_Rect viewport{x, y, std::max(w, 0), std::max(h, 0)};
    SDL_RenderSetViewport(renderer_, &viewport);
    const SDL_Rect whole{0, 0, viewport.w, viewport.h};
    regions_ = regions;
    if (software_ && !SettleRegions(list, PixelRect{0, 0, viewport.w, viewport.h})) {
        DrawArea(list, whole, false);
    } else {
        for (const PixelRect& r : regions_) {
            const SDL_Rect area = Intersect(whole, SDL_Rect{r.x, r.y, r.w, r.h});
            if (area.w > 0 && area.h > 0) DrawArea(list, area, true);
        }
    }
    Finish();
}

bool SdlDrawer::SettleRegions(const UI::DrawList& list, const PixelRect& whole) {
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& r : regions_) r = Uncut(list, r, whole);
        // Grown regions overlap: one draw of their union instead of one of each.
        for (size_t i = 0; i < regions_.size() && !changed; ++i) {
            for (size_t j = i + 1; j < regions_.size(); ++j) {
                if (Intersect(regions_[i], regions_[j]).empty()) continue;
                regions_[i] = Union(regions_[i], regions_[j]);
                regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                break;
            }
        }
    }
    long long area = 0;
    for (const auto& r : regions_) area += Intersect(r, whole).area();
    return static_cast<double>(area) <=
           PresentedFrame::kFullShare * static_cast<double>(whole.area());
}

void SdlDrawer::DrawDamage(const UI::DrawList& list, int x, int y, int w, int h,
                           const Damage& damage) {
    if (damage.full)
        Draw(list, x, y, w, h);
    else
        DrawRegions(list, x, y, w, h, damage.rects);
}

void SdlDrawer::DrawArea(const UI::DrawList& list, const SDL_Rect& area, bool cull) {
    // The clear colour is written as it stands, alpha included.
    const Color c = list.clearColor;
    SDL_RenderSetClipRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
    SDL_RenderFillRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    // Some back-ends do not clip scissor rects to the viewport, so every command gets a clip
    // rect inside it.
    for (const auto& cmd : list.commands) {
        if (cmd.vertices.empty()) continue;
        SDL_Rect clip = area;
        if (cmd.clip) clip = Intersect(area, SDL_Rect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
        if (clip.w <= 0 || clip.h <= 0) continue;
        if (cull && !Reaches(cmd, clip)) continue;

        SDL_Texture* texture = nullptr;
        if (cmd.texture) {
            texture = TextureFor(cmd.texture);
            if (!texture) continue;
        }
        SDL_RenderSetClipRect(renderer_, &clip);
        const auto* first = cmd.vertices.data();
        const auto* bytes = reinterpret_cast<const char*>(first);
        const int stride = static_cast<int>(sizeof(UI::DrawVertex));
        const int count = static_cast<int>(cmd.vertices.size());
        SDL_RenderGeometryRaw(
            renderer_, texture, &first->x, stride,
            reinterpret_cast<const SDL_Color*>(bytes + offsetof(UI::DrawVertex, r)), stride,
            texture ? &first->u : nullptr, texture ? stride : 0, count,
            cmd.indices.empty() ? nullptr : cmd.indices.data(),
            static_cast<int>(cmd.indices.size()), static_cast<int>(sizeof(int)));
    }
}

PixelRect SdlDrawer::Uncut(const UI::DrawList& list, PixelRect region, const PixelRect& whole) {
    auto contains = [](const PixelRect& outer, const PixelRect& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
               inner.y + inner.h <= outer.y + outer.h;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& cmd : list.commands) {
            if (!cmd.texture) continue;
            PixelRect limit = whole;
            if (cmd.clip)
                limit = Intersect(limit, PixelRect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
            const auto& idx = cmd.indices;
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                PixelRect b;
                if (!PaddedBounds(cmd, &idx[i], 3, b)) continue;
                b = Intersect(b, limit);
                if (b.empty() || Intersect(b, region).empty() || contains(region, b)) continue;
                region = Union(region, b);
                grew = true;
            }
        }
    }
    return region;
}

void SdlDrawer::Finish() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    DropDeadTextures();
}

SDL_Texture* SdlDrawer::TextureFor(const std::shared_ptr<const Texture2D>& texture) {
    const auto version = static_cast<std::uint64_t>(texture->version());
    auto [it, added] = cache_.try_emplace(texture.get());
    Entry& e = it->second;
    // The address of a texture that died may be taken by a new one.
    if (!added && e.source.expired()) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        e = Entry{};
        added = true;
    }
    if (!added && e.version == version) return e.texture;

    const int w = texture->width(), h = texture->height();
    e.source = texture;
    e.version = version;
    if (w <= 0 || h <= 0) return nullptr;
    if (e.texture && (e.width != w || e.height != h)) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
    }
    if (!e.texture) {
        e.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!e.texture) {
            // Kept as a failed entry, so the warning comes once per version, not every frame.
            Debug::LogWarning("Cannot upload a texture of " + std::to_string(w) + " x " +
                              std::to_string(h) + " pixels: " + SDL_GetError());
            return nullptr;
        }
        e.width = w;
        e.height = h;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(e.texture, nullptr, texture->pixels().data(), w * 4);
    ++uploads_;
    return e.texture;
}

void SdlDrawer::DropDeadTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine::Render
