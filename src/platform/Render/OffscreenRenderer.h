#pragma once
/// Draws into memory: an RGBA surface with SDL's software renderer. Needs no display and no
/// video subsystem, so it works headless, in CI and under the sanitizers.

#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/Render/IRenderer.h"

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

    void Render(const UI::DrawList& list) override;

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
};

}  // namespace Engine::Render
