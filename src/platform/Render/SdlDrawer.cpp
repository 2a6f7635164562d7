/*
 * Turns a draw list into SDL geometry calls, either for a whole target rectangle or for a set of
 * changed regions. Both paths set the viewport, run DrawArea and end in Finish, which flushes the
 * queue before textures whose source died are destroyed. On SDL's software renderer the regions
 * are first grown and merged, because a clip edge through some textured rectangles changes their
 * pixels. Which rectangles those are, and whether opaque drawing hides what lies beneath, is found
 * by drawing small samples and comparing pixels. The texture cache is shared by all draws of one
 * drawer and is keyed by the source texture's address.
 */
#include "platform/Render/SdlDrawer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/Debug.h"
#include "platform/Render/OpaqueCover.h"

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

// Without an overlap the result is an empty rectangle at a's corner, so callers can test w and h
// alone.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &b, &out)) out = {a.x, a.y, 0, 0};
    return out;
}

/// Whether any vertex bound of `cmd` comes within a pixel of `area`; a command wholly outside
/// draws nothing there.
bool Reaches(const UI::DrawCommand& cmd, const SDL_Rect& area) {
    // The first vertex seeds the bounds, so `cmd` must have at least one; DrawArea skips empty
    // commands before it calls this.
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
    // A failed query leaves this false, and the renderer is then treated like a GPU one: regions
    // are drawn as given and OpaqueCovers answers true without a test.
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The cached textures belong to renderer_, which therefore has to be alive still when the drawer
// is destroyed.
SdlDrawer::~SdlDrawer() {
    for (auto& [key, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void SdlDrawer::Draw(const UI::DrawList& list, int x, int y, int w, int h) {
    const SDL_Rect viewport{x, y, std::max(w, 0), std::max(h, 0)};
    // From here on coordinates are relative to (x, y), which is why the area passed on starts at
    // 0, 0 and the commands' clip rects can be used without an offset.
    SDL_RenderSetViewport(renderer_, &viewport);
    DrawArea(list, SDL_Rect{0, 0, viewport.w, viewport.h}, false);
    Finish();
}

void SdlDrawer::DrawRegions(const UI::DrawList& list, int x, int y, int w, int h,
                            const std::vector<PixelRect>& regions) {
    const SDL_Rect viewport{x, y, std::max(w, 0), std::max(h, 0)};
    SDL_RenderSetViewport(renderer_, &viewport);
    const SDL_Rect whole{0, 0, viewport.w, viewport.h};
    // Copied into a member because SettleRegions grows and merges the rectangles in place; the
    // caller's list stays as it was.
    regions_ = regions;
    // The short circuit keeps the settling to the software renderer. When it reports that the
    // regions cover too much, one uncut pass over the whole rectangle replaces them.
    if (software_ && !SettleRegions(list, PixelRect{0, 0, viewport.w, viewport.h})) {
        DrawArea(list, whole, false);
    } else {
        for (const PixelRect& r : regions_) {
            // A region may stick out of the target; what is left after the cut may be empty and is
            // then skipped.
            const SDL_Rect area = Intersect(whole, SDL_Rect{r.x, r.y, r.w, r.h});
            if (area.w > 0 && area.h > 0) DrawArea(list, area, true);
        }
    }
    Finish();
}

bool SdlDrawer::SettleRegions(const UI::DrawList& list, const PixelRect& whole) {
    // A union can take in the gap between two regions and so cut a rectangle neither touched
    // before, hence all regions are grown again after each merge. The loop ends because a merge
    // removes one region and a round without a merge is the last.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& r : regions_) r = Uncut(list, r, whole);
        // Grown regions overlap: one draw of their union instead of one of each.
        for (size_t i = 0; i < regions_.size() && !changed; ++i) {
            for (size_t j = i + 1; j < regions_.size(); ++j) {
                if (Intersect(regions_[i], regions_[j]).empty()) continue;
                regions_[i] = Union(regions_[i], regions_[j]);
                // j is greater than i, so erasing it leaves the merged region at i in place.
                regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                break;
            }
        }
    }
    // No two regions overlap any more, so the sum counts no pixel twice. For a target of 100 ×
    // 100, 5900 pixels are drawn as regions, while 6100 make the caller draw everything.
    long long area = 0;
    for (const auto& r : regions_) area += Intersect(r, whole).area();
    return static_cast<double>(area) <=
           PresentedFrame::kFullShare * static_cast<double>(whole.area());
}

void SdlDrawer::DrawDamage(const UI::DrawList& list, int x, int y, int w, int h,
                           const Damage& damage) {
    // A damage with no rectangles goes through DrawRegions too: nothing is filled or drawn, but
    // the viewport is set and Finish runs.
    if (damage.full)
        Draw(list, x, y, w, h);
    else
        DrawRegions(list, x, y, w, h, damage.rects);
}

void SdlDrawer::DrawArea(const UI::DrawList& list, const SDL_Rect& area, bool cull) {
    // The clear colour is written as it stands, alpha included.
    const Color c = list.clearColor;
    SDL_RenderSetClipRect(renderer_, &area);
    // Without blending the fill replaces the old pixels. A filled rectangle is used since
    // SDL_RenderClear ignores viewport and clip and would wipe the pixels outside `area`.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
    SDL_RenderFillRect(renderer_, &area);
    // Commands without a texture are blended by the renderer's draw mode, so it has to be back on
    // blending before the loop; textures carry their own mode.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    // Some back-ends do not clip scissor rects to the viewport, so every command gets a clip
    // rect inside it.
    for (const auto& cmd : list.commands) {
        if (cmd.vertices.empty()) continue;
        SDL_Rect clip = area;
        if (cmd.clip) clip = Intersect(area, SDL_Rect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
        if (clip.w <= 0 || clip.h <= 0) continue;
        // Tested against the command's own clip within the area, which rejects more than the area
        // alone would.
        if (cull && !Reaches(cmd, clip)) continue;

        SDL_Texture* texture = nullptr;
        if (cmd.texture) {
            texture = TextureFor(cmd.texture);
            // A command whose texture cannot be had is left out; passing null on would draw it as
            // plain coloured triangles.
            if (!texture) continue;
        }
        SDL_RenderSetClipRect(renderer_, &clip);
        const auto* first = cmd.vertices.data();
        const auto* bytes = reinterpret_cast<const char*>(first);
        const int stride = static_cast<int>(sizeof(UI::DrawVertex));
        const int count = static_cast<int>(cmd.vertices.size());
        // The strides let SDL step through the interleaved vertices in place. With no indices, SDL
        // takes the vertices in order, three to a triangle.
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
    // Growing for one rectangle may make the region cut another that was already checked, so the
    // commands are scanned again until a full scan changes nothing. A region spanning x 0 to 10
    // that touches a sensitive rectangle at 5 to 20 becomes 0 to 20, and may now reach one at 18
    // to 30.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& cmd : list.commands) {
            if (!cmd.texture) continue;
            // Only the part of a rectangle that a full Draw would show matters; growing past the
            // target or the command's clip would add pixels for nothing.
            PixelRect limit = whole;
            if (cmd.clip)
                limit = Intersect(limit, PixelRect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
            const auto& idx = cmd.indices;
            // Paired as SDL pairs them: a triangle with the next when the two make a rectangle.
            for (size_t i = 0; i + 2 < idx.size();) {
                // A triangle that starts no sensitive pair advances by three indices, so the next
                // one can still pair with its successor; a sensitive pair uses up six.
                if (!ClipSensitive(cmd, i)) {
                    i += 3;
                    continue;
                }
                PixelRect b;
                const bool bounded = PaddedBounds(cmd, &idx[i], 6, b);
                i += 6;
                if (!bounded) continue;
                b = Intersect(b, limit);
                // No growth is needed when nothing of the rectangle shows, when the region misses
                // it, or when the region already holds all of it.
                if (b.empty() || Intersect(b, region).empty() || contains(region, b)) continue;
                region = Union(region, b);
                grew = true;
            }
        }
    }
    return region;
}

bool SdlDrawer::ClipSensitive(const UI::DrawCommand& cmd, size_t i) {
    // Only an axis-aligned rectangle can be drawn as a blit; other triangles are rasterised
    // the same whatever the clip.
    RectangleCorners rect;
    if (!RectangleAt(cmd, i, rect)) return false;
    // What SDL's choice may depend on: the order of the corners in the triangles, whether the
    // colour is even and how the texture coordinates run.
    int order[6], key = 0;
    // Records which corner each index names and packs the six into the key as base-4 digits. The
    // order 0, 1, 2, 0, 2, 3 gives 395.
    for (int j = 0; j < 6; ++j) {
        int c = 0;
        while (rect.vertex[c] != cmd.indices[i + static_cast<size_t>(j)]) ++c;
        order[j] = c;
        key = key * 4 + c;
    }
    auto at = [&](int c) -> const UI::DrawVertex& {
        return cmd.vertices[static_cast<size_t>(rect.vertex[c])];
    };
    const auto &tl = at(0), &tr = at(1), &br = at(2), &bl = at(3);
    // Compares the four colour bytes in one go, which relies on r to a being adjacent as asserted
    // at the top.
    const bool even = std::memcmp(&tl.r, &tr.r, 4) == 0 && std::memcmp(&tl.r, &br.r, 4) == 0 &&
                      std::memcmp(&tl.r, &bl.r, 4) == 0;
    const bool aligned = tl.u == bl.u && tr.u == br.u && tl.v == tr.v && bl.v == br.v;
    // Four flags go below the corner digits, and ProbeClip reads them back by bit: 8 even, 4
    // aligned, 2 flipped u, 1 flipped v. Their order must match there. With 395, even and aligned
    // and no flips, the key is 395 * 16 + 12 = 6332.
    key = key * 2 + (even ? 1 : 0);
    key = key * 2 + (aligned ? 1 : 0);
    key = key * 2 + (tr.u < tl.u ? 1 : 0);
    key = key * 2 + (bl.v < tl.v ? 1 : 0);
    // The answer is kept per kind for the drawer's lifetime, so the costly probe runs once for a
    // key and not per rectangle or frame.
    auto [it, added] = clipSensitive_.try_emplace(key, false);
    if (added) it->second = ProbeClip(key, order);
    return it->second;
}

bool SdlDrawer::ProbeClip(int key, const int (&order)[6]) {
    // A rectangle of the same kind, stretched to a fraction of a pixel, drawn whole and with a
    // clip through it on a small surface of its own.
    const bool flipV = key & 1, flipU = key & 2, aligned = key & 4, even = key & 8;
    constexpr int kSize = 32;
    // Fractional corners and a 7 × 5 texture force real scaling, so a shift in the sampling shows
    // up in the pixels.
    const float px[4] = {3.3f, 27.8f, 27.8f, 3.3f}, py[4] = {2.6f, 2.6f, 29.1f, 29.1f};
    std::vector<std::uint8_t> texels(7 * 5 * 4);
    for (size_t t = 0; t < texels.size(); ++t) texels[t] = static_cast<std::uint8_t>(t * 73 + 41);
    SDL_Surface* surfaces[2] = {};
    bool differs = false;
    // Pass 0 draws without a clip, pass 1 with one; everything else is identical, so a difference
    // in the shared area comes from the clip.
    for (int pass = 0; pass < 2; ++pass) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
        surfaces[pass] = surface;
        SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        SDL_Texture* t =
            r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 7, 5)
              : nullptr;
        if (!t) {
            if (r) SDL_DestroyRenderer(r);
            // Answering true costs some extra pixels, as regions then grow around this kind, but
            // keeps the result equal to a full draw. The surface made so far is still freed below.
            differs = true;  // cannot tell: assume the worst
            break;
        }
        SDL_UpdateTexture(t, nullptr, texels.data(), 7 * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_SetRenderDrawColor(r, 30, 40, 50, 255);
        SDL_RenderClear(r);
        SDL_Vertex v[4];
        for (int c = 0; c < 4; ++c) {
            const bool left = c == 0 || c == 3, top = c == 0 || c == 1;
            float u = (left != flipU) ? 0.1f : 0.9f, w = (top != flipV) ? 0.2f : 0.8f;
            // Swapping makes u run down and v across, the case where the coordinates are not
            // aligned with the sides.
            if (!aligned) std::swap(u, w);
            const Uint8 shade = even ? 200 : static_cast<Uint8>(120 + 30 * c);
            v[c] = SDL_Vertex{{px[c], py[c]}, {shade, 150, 100, 180}, {u, w}};
        }
        // The cut starts inside the rectangle and runs past the surface, so columns 15 to 31 and
        // rows 14 to 31 remain drawable.
        const SDL_Rect cut{15, 14, kSize, kSize};
        if (pass == 1) SDL_RenderSetClipRect(r, &cut);
        SDL_RenderGeometry(r, t, v, 4, order, 6);
        // Drawing is queued, so it has to be carried out before the renderer goes and the pixels
        // are read.
        SDL_RenderFlush(r);
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(r);
    }
    if (!differs && surfaces[0] && surfaces[1]) {
        // Compares just the pixels inside the cut, 17 per row; outside it the passes differ by
        // design.
        for (int y = 14; y < kSize && !differs; ++y)
            differs =
                std::memcmp(
                    static_cast<Uint8*>(surfaces[0]->pixels) + y * surfaces[0]->pitch + 15 * 4,
                    static_cast<Uint8*>(surfaces[1]->pixels) + y * surfaces[1]->pitch + 15 * 4,
                    (kSize - 15) * 4) != 0;
    }
    // A software renderer does not own its surface, so the surfaces outlive their renderers above
    // and are released here.
    for (SDL_Surface* s : surfaces)
        if (s) SDL_FreeSurface(s);
    return differs;
}

bool SdlDrawer::OpaqueCovers() const {
    if (!software_) return true;
    // A function-local static: the probe runs at the first call on a software renderer, and its
    // answer serves all drawers of the process.
    static const bool covers = ProbeOpaque();
    return covers;
}

bool SdlDrawer::ProbeOpaque() {
    constexpr int kSize = 40;
    std::vector<std::uint8_t> texels(9 * 7 * 4);
    // Every fourth byte is alpha and set to 255, so filtering between texels cannot produce a
    // translucent one.
    for (size_t t = 0; t < texels.size(); ++t)
        texels[t] = t % 4 == 3 ? 255 : static_cast<std::uint8_t>(t * 59 + 17);
    const float px[4] = {3.3f, 36.6f, 36.6f, 3.3f}, py[4] = {2.7f, 2.7f, 35.2f, 35.2f};
    const float pu[4] = {0, 1, 1, 0}, pv[4] = {0, 0, 1, 1};
    // Both corner orders (SDL blits one as a rectangle), even and uneven colours, with and
    // without a texture.
    const int orders[2][6] = {{0, 1, 2, 0, 2, 3}, {3, 0, 1, 1, 2, 3}};
    // The comparison is limited to this interior, which leaves out the rectangle's fractional
    // edges.
    const PixelRect inside = OpaqueCover::Interior(px[0], py[0], px[1], py[2]);
    std::vector<std::uint8_t> first;
    bool covers = true;
    // The bits of `kind` choose the case: 1 the corner order, 2 even colours, 4 a texture. One
    // failing case ends both loops.
    for (int kind = 0; kind < 8 && covers; ++kind) {
        for (int back = 0; back < 2 && covers; ++back) {
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
            const bool textured = kind & 4;
            SDL_Texture* t = r && textured ? SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32,
                                                               SDL_TEXTUREACCESS_STATIC, 9, 7)
                                           : nullptr;
            if (!r || (textured && !t)) {
                covers = false;  // cannot tell: assume the worst
            } else {
                if (t) {
                    SDL_UpdateTexture(t, nullptr, texels.data(), 9 * 4);
                    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                }
                // The stripes must land with their own alpha, unblended, so that the two
                // backgrounds really differ: row 0 has shade 0 in the first pass and 101 in the
                // second.
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                for (int y = 0; y < kSize; ++y) {
                    // Beneath: stripes of changing colour and alpha, different per pass.
                    const auto shade = static_cast<Uint8>((y * 37 + back * 101) % 256);
                    SDL_SetRenderDrawColor(r, shade, static_cast<Uint8>(255 - shade),
                                           static_cast<Uint8>(back * 200), shade);
                    SDL_RenderDrawLine(r, 0, y, kSize - 1, y);
                }
                // Untextured rectangles use this mode; left on NONE they would cover the
                // background whatever their alpha, and the test would prove nothing.
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
                SDL_Vertex v[4];
                for (int m = 0; m < 4; ++m) {
                    const bool even = kind & 2;
                    const auto shade = static_cast<Uint8>(even ? 230 : 120 + 40 * m);
                    v[m] = SDL_Vertex{{px[m], py[m]}, {shade, 180, 90, 255}, {pu[m], pv[m]}};
                }
                SDL_RenderGeometry(r, t, v, 4, orders[kind & 1], 6);
                SDL_RenderFlush(r);
                std::vector<std::uint8_t> pixels;
                for (int y = inside.y; y < inside.y + inside.h; ++y) {
                    // Rows are copied one by one because the pitch may be wider than the pixels of
                    // a row.
                    const auto* row = static_cast<const Uint8*>(surface->pixels) +
                                      y * surface->pitch + inside.x * 4;
                    pixels.insert(pixels.end(), row, row + inside.w * 4);
                }
                // The first background's pixels become the reference, and the second has to match
                // them byte for byte.
                if (back == 0)
                    first = std::move(pixels);
                else
                    covers = pixels == first;
            }
            // Runs after a failed setup as well, hence the null checks; the renderer goes before
            // the surface it draws on.
            if (t) SDL_DestroyTexture(t);
            if (r) SDL_DestroyRenderer(r);
            if (surface) SDL_FreeSurface(surface);
        }
    }
    return covers;
}

void SdlDrawer::Finish() {
    // Lifts the last command's clip so that it does not limit what is drawn next on this renderer.
    // The viewport stays as set.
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
        // The entry describes a dead texture. Marking it as added skips the version test below,
        // since the new texture may happen to have the same version number as the old one.
        if (e.texture) SDL_DestroyTexture(e.texture);
        e = Entry{};
        added = true;
    }
    // For a version whose creation failed this returns null again, without another attempt.
    if (!added && e.version == version) return e.texture;

    const int w = texture->width(), h = texture->height();
    // Held weakly, so the cache does not keep a texture alive and can notice its death.
    e.source = texture;
    e.version = version;
    if (w <= 0 || h <= 0) return nullptr;
    // An SDL texture has a fixed size, so a new size needs a new one; with the same size the
    // pixels are replaced in place.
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
        // Blend and scale mode stay with the SDL texture, so they are set at creation and not at
        // each upload.
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    // The pitch of w * 4 expects tightly packed rows of four bytes per pixel.
    SDL_UpdateTexture(e.texture, nullptr, texture->pixels().data(), w * 4);
    ++uploads_;
    return e.texture;
}

void SdlDrawer::DropDeadTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            // erase returns the next entry, so the iterator advances here without the increment
            // below. Entries whose creation failed have no SDL texture but are removed just the
            // same.
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine::Render
