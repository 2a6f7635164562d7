#include "platform/Render/WindowRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Render/SdlDrawer.h"

namespace Engine::Render {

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
    w->accelerated_ = w->renderer_ != nullptr;
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    w->drawer_ = std::make_unique<SdlDrawer>(w->renderer_);
    w->UpdateLayout();
    return w;
}

bool WindowRenderer::DisplayAvailable(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no video: ") + SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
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
    if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) {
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
    if (device) drawer_ = std::make_unique<SdlDrawer>(renderer_);
    Invalidate();
}

void WindowRenderer::DropTarget() {
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
}

SDL_Texture* WindowRenderer::Target() {
    if (targetFailed_) return nullptr;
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
    SDL_Texture* target = Target();
    if (target) {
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
    SDL_SetRenderTarget(renderer_, target);
    if (damage_.full) {
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    drawer_->DrawDamage(list, layout_.boxX, layout_.boxY, layout_.boxW, layout_.boxH, damage_);
    if (target) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace Engine::Render
