#include "platform/Render/WindowRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Render/SdlDrawer.h"

namespace Engine::Render {

namespace {

/// Whether an "accelerated" renderer rasterises on the CPU after all (Mesa's llvmpipe or
/// softpipe, as under Xvfb or in a VM): there a full-window texture copy each frame costs more
/// than drawing the changes in memory.
bool RasterisesOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (!info.name || std::string(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (gl.find(cpu) != std::string::npos) return true;
    return false;
}

SDL_Rect ToSdl(const PixelRect& r, int dx, int dy) {
    return SDL_Rect{r.x + dx, r.y + dy, r.w, r.h};
}

}  // namespace

std::unique_ptr<WindowRenderer> WindowRenderer::Open(std::string& error) {
    std::unique_ptr<WindowRenderer> w(new WindowRenderer());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    w->videoStarted_ = true;
    // SDL falls back to drivers that show nothing when there is no display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        error = "the " + driver + " video driver shows nothing";
        return nullptr;
    }

    int height = 1280;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
        height = std::min(height, usable.h * 9 / 10);
    height = std::max(height, 160);
    const int width = height * 9 / 16;

    w->window_ = SDL_CreateWindow(Application::productName().c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    w->accelerated_ = w->renderer_ && !RasterisesOnCpu(w->renderer_);
    if (w->renderer_ && !w->accelerated_) {
        SDL_DestroyRenderer(w->renderer_);
        w->renderer_ = nullptr;
    }
    if (!w->renderer_ && !w->OpenSurfaceRenderer()) {
        // The window's own pixels are out of reach: SDL's software renderer presents them whole.
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w->renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w->renderer_, &info) == 0 && info.name)
        Debug::Log(std::string("Drawing the window with SDL's ") + info.name + " renderer" +
                   (w->surface_ ? ", in memory" : ""));
    if (!w->drawer_) w->drawer_ = std::make_unique<SdlDrawer>(w->renderer_);
    w->UpdateLayout();
    return w;
}

bool WindowRenderer::OpenSurfaceRenderer() {
    drawer_.reset();  // its textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The window's pixels in memory, pushed to the screen by XShm (or the like) rect by rect,
    // not through a texture of a GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        surface_ = nullptr;
        return false;
    }
    drawer_ = std::make_unique<SdlDrawer>(renderer_);
    return true;
}

bool WindowRenderer::DisplayAvailable(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no video: ") + SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // SDL counts the starts of a subsystem, so this undoes just the start above and leaves a
    // window that is already open alone. The driver name was copied first, as SDL's string may not
    // outlive the video system.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (driver == "offscreen" || driver == "dummy") {
        why = "the " + driver + " video driver shows nothing";
        return false;
    }
    return true;
}

WindowRenderer::~WindowRenderer() {
    drawer_.reset();  // its textures belong to the renderer
    DropTarget();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const WindowLayout& WindowRenderer::UpdateLayout() {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (surface_ && !OpenSurfaceRenderer()) {
        // A resize replaces the window's surface, and the renderer drawing into it goes first,
        // before the surface it points at is freed.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) drawer_ = std::make_unique<SdlDrawer>(renderer_);
    }
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) {
        dw = ww;
        dh = wh;
    }
    layout_ = WindowLayout::Fit(ww, wh, dw, dh);
    Invalidate();
    return layout_;
}

unsigned WindowRenderer::windowId() const {
    return SDL_GetWindowID(window_);
}

void WindowRenderer::TexturesLost(bool device) {
    DropTarget();
    targetFailed_ = false;
    if (device && renderer_) drawer_ = std::make_unique<SdlDrawer>(renderer_);
    Invalidate();
}

void WindowRenderer::DropTarget() {
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
}

SDL_Texture* WindowRenderer::Target() {
    if (targetFailed_ || surface_) return nullptr;
    if (target_ && targetW_ == layout_.drawableW && targetH_ == layout_.drawableH) return target_;
    DropTarget();
    presented_.Forget();
    if (!SDL_RenderTargetSupported(renderer_)) {
        targetFailed_ = true;
        return nullptr;
    }
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                std::max(layout_.drawableW, 1), std::max(layout_.drawableH, 1));
    if (!target_) {
        Debug::LogWarning(std::string("Drawing every frame whole: no target texture: ") +
                          SDL_GetError());
        targetFailed_ = true;
        return nullptr;
    }
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
    targetW_ = layout_.drawableW;
    targetH_ = layout_.drawableH;
    return target_;
}

void WindowRenderer::Render(const UI::DrawList& list) {
    if (!renderer_) return;
    SDL_Texture* target = Target();
    // The picture persists in the window's surface or the target texture; drawn straight to
    // the back buffer, whose content is gone after a present, every change draws it all.
    const bool keepsPicture = surface_ || target;
    if (keepsPicture) {
        presented_.SetOpaqueCovers(drawer_->OpaqueCovers());
        presented_.Compare(list, layout_.boxW, layout_.boxH, damage_);
    } else {
        damage_.Clear();
        damage_.full = damage_.listChanged = !presented_.Same(list);
    }
    if (damage_.none()) {
        // A change that draws nothing new (off the screen) is remembered all the same.
        if (damage_.listChanged) presented_.Remember(list);
        ++skippedFrames_;
        return;
    }
    presented_.Remember(list);
    ++presentedFrames_;
    if (!damage_.full) ++partialFrames_;
    if (target) SDL_SetRenderTarget(renderer_, target);
    if (damage_.full) {
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    drawer_->DrawDamage(list, layout_.boxX, layout_.boxY, layout_.boxW, layout_.boxH, damage_);
    if (surface_) {
        if (damage_.full) {
            SDL_UpdateWindowSurface(window_);
        } else {
            rects_.clear();
            for (const auto& r : damage_.rects)
                rects_.push_back(ToSdl(r, layout_.boxX, layout_.boxY));
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
        return;
    }
    if (target) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace Engine::Render
