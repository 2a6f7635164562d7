#pragma once
/// Draws into memory: an RGBA surface with SDL's software renderer. Needs no display and no
/// video subsystem, so it works headless, in CI and under the sanitizers.

#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/Render/IRenderer.h"
#include "platform/Render/PresentedFrame.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace Engine::Render {

class SdlDrawer;

class OffscreenRenderer final : public IRenderer {
public:
    /// A target of w × h pixels (at least 1 × 1). Throws std::runtime_error when SDL cannot
    /// create the surface or its renderer.
    OffscreenRenderer(int w, int h);
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    /// Draws the whole list; with drawChangesOnly set, only where it differs from the list
    /// drawn last, as the window does (the pixels come out the same either way).
    void Render(const UI::DrawList& list) override;
    void SetDrawChangesOnly(bool on);
    /// What the last Render redrew (full for every frame without drawChangesOnly).
    const Damage& lastDamage() const { return damage_; }

    int width() const { return width_; }
    int height() const { return height_; }
    /// Writes the last frame as a PNG; false with `error` set when it cannot.
    bool SavePng(const std::string& path, std::string& error);
    /// The pixel at column x, row y from the top-left corner; transparent black outside.
    Color ReadPixel(int x, int y) const;

    /// See SdlDrawer.
    int uploadCount() const;
    int cachedTextureCount() const;

private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    bool changesOnly_ = false;
    PresentedFrame presented_;
    Damage damage_;
};

}  // namespace Engine::Render
