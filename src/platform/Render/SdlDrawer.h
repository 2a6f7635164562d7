#pragma once
/// The drawing routine every SDL-backed renderer shares: a draw list becomes SDL_RenderGeometry
/// calls on one SDL_Renderer, with the list's textures uploaded once and kept while they live.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Render/PresentedFrame.h"
#include "platform/Texture2D.h"
#include "platform/UI/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace Engine::Render {

class SdlDrawer {
public:
    /// `renderer` is borrowed and must outlive the drawer.
    explicit SdlDrawer(SDL_Renderer* renderer);
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    /// Draws `list` into the target rectangle (x, y, w, h) in target pixels, top-left origin:
    /// fills it with the clear colour, then draws each command clipped to the rectangle and to
    /// its own clip rect (relative to the rectangle). Does not present.
    void Draw(const UI::DrawList& list, int x, int y, int w, int h);
    /// Draws `list` as Draw does, but only inside `regions` (relative to the rectangle): every
    /// pixel there comes out as a full Draw would leave it, every pixel outside is untouched.
    /// Commands that cannot reach a region are not sent.
    void DrawRegions(const UI::DrawList& list, int x, int y, int w, int h,
                     const std::vector<PixelRect>& regions);

    /// Draw when `damage` is full, DrawRegions of its rectangles otherwise.
    void DrawDamage(const UI::DrawList& list, int x, int y, int w, int h, const Damage& damage);

    /// Whether an opaque texel or colour comes out as it stands, whatever was beneath: true on
    /// a GPU; SDL's software renderer is tried once (PresentedFrame::SetOpaqueCovers).
    bool OpaqueCovers() const;

    /// Texture uploads so far (a first use or a changed version each count one).
    int uploadCount() const { return uploads_; }
    /// Textures held on the renderer; textures that died are dropped after each Draw.
    int cachedTextureCount() const { return static_cast<int>(cache_.size()); }

private:
    struct Entry {
        std::weak_ptr<const Texture2D> source;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
    };

    /// Fills `area` (viewport pixels) with the clear colour and draws the commands clipped to
    /// it; with `cull`, skips the commands whose vertices lie wholly outside it.
    void DrawArea(const UI::DrawList& list, const SDL_Rect& area, bool cull);
    void Finish();
    /// SDL's software renderer draws some axis-aligned textured quads as scaled blits, and a
    /// clip through one moves its samples: a region is grown until it cuts none it touches, so
    /// that such a quad is drawn whole or not at all, as in a full Draw.
    PixelRect Uncut(const UI::DrawList& list, PixelRect region, const PixelRect& whole);
    /// Whether triangles i/3 and i/3 + 1 of `cmd` make a rectangle that SDL draws differently
    /// when a clip cuts it. SDL takes some textured rectangles as blits and not others; which
    /// kinds it does is found once per kind (ProbeClip) rather than assumed.
    bool ClipSensitive(const UI::DrawCommand& cmd, size_t i);
    /// Draws opaque rectangles of every kind the UI makes over two different backgrounds on
    /// software renderers and compares the pixels inside them.
    static bool ProbeOpaque();
    /// `order`: the corners (0 top-left, clockwise) of the rectangle's six indices.
    static bool ProbeClip(int key, const int (&order)[6]);
    /// Grows regions_ so that none cuts a textured triangle and merges those that overlap;
    /// false when they came to cover most of `whole` (drawing it all is then cheaper).
    bool SettleRegions(const UI::DrawList& list, const PixelRect& whole);
    /// The uploaded texture for `texture`, or null when it cannot be uploaded.
    SDL_Texture* TextureFor(const std::shared_ptr<const Texture2D>& texture);
    void DropDeadTextures();

    SDL_Renderer* renderer_;
    bool software_ = false;
    std::unordered_map<int, bool> clipSensitive_;
    std::vector<PixelRect> regions_;
    std::unordered_map<const Texture2D*, Entry> cache_;
    int uploads_ = 0;
};

}  // namespace Engine::Render
