/*
 * Renders draw lists into an RGBA surface through SDL's software renderer, for saving or reading
 * back. By default each Render repaints everything; in changes-only mode the list is compared with
 * the remembered one, the damage is repainted and the list is remembered in turn. That mode relies
 * on the surface keeping its pixels between calls.
 */
#include "platform/Render/OffscreenRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <stdexcept>

#include "platform/Render/SdlDrawer.h"

namespace Engine::Render {

OffscreenRenderer::OffscreenRenderer(int w, int h)
    : width_(std::max(w, 1)), height_(std::max(h, 1)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_)
        throw std::runtime_error(std::string("cannot create the offscreen surface: ") +
                                 SDL_GetError());
    // The renderer draws straight into the surface's memory, so the surface has to outlive it.
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        // A constructor that throws runs no destructor, so the surface is freed by hand here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot create the software renderer: ") +
                                 SDL_GetError());
    }
    drawer_ = std::make_unique<SdlDrawer>(renderer_);
    presented_.SetOpaqueCovers(drawer_->OpaqueCovers());
}

OffscreenRenderer::~OffscreenRenderer() {
    drawer_.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

void OffscreenRenderer::Render(const UI::DrawList& list) {
    if (!changesOnly_) {
        damage_.Clear();
        damage_.full = damage_.listChanged = true;
        drawer_->Draw(list, 0, 0, width_, height_);
        return;
    }
    presented_.Compare(list, width_, height_, damage_);
    if (!damage_.none()) drawer_->DrawDamage(list, 0, 0, width_, height_, damage_);
    // A change hidden under a cover leaves no damage but still has to be remembered; an unchanged
    // list needs no new copy.
    if (damage_.listChanged) presented_.Remember(list);
}

void OffscreenRenderer::SetDrawChangesOnly(bool on) {
    changesOnly_ = on;
    // Lists rendered with the mode off were not remembered, so the kept one may no longer match
    // the surface.
    presented_.Forget();
}

bool OffscreenRenderer::SavePng(const std::string& path, std::string& error) {
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        error = "cannot write \"" + path + "\": " + IMG_GetError();
        return false;
    }
    return true;
}

Color OffscreenRenderer::ReadPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const bool mustLock = SDL_MUSTLOCK(surface_);
    if (mustLock) SDL_LockSurface(surface_);
    // Rows are stepped by pitch, the row length in bytes, which may be more than width × 4.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) +
                      static_cast<size_t>(y) * static_cast<size_t>(surface_->pitch);
    const Uint8* p = row + static_cast<size_t>(x) * 4;
    // RGBA32 is R, G, B, A in memory order on every byte order.
    const Color c = Color::FromBytes(p[0], p[1], p[2], p[3]);
    if (mustLock) SDL_UnlockSurface(surface_);
    return c;
}

int OffscreenRenderer::uploadCount() const {
    return drawer_->uploadCount();
}
int OffscreenRenderer::cachedTextureCount() const {
    return drawer_->cachedTextureCount();
}

}  // namespace Engine::Render
