#pragma once
/// Draws into a resizable desktop window titled with the product name: an accelerated renderer
/// on a GPU; where there is none, or the "accelerated" one rasterises on the CPU (Mesa's
/// llvmpipe under Xvfb or in a VM), SDL's software renderer into the window's own pixels, which
/// are pushed to the screen only where they changed. The portrait screen is letter-boxed in the
/// window (see WindowLayout).

#include <memory>
#include <string>
#include <vector>

#include "platform/Render/IRenderer.h"
#include "platform/Render/PointerEvents.h"
#include "platform/Render/PresentedFrame.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace Engine::Render {

class SdlDrawer;

class WindowRenderer final : public IRenderer {
public:
    /// Opens the window, sized to fit the desktop at 9:16 (at most 720 × 1280 points). Null with
    /// `error` set when there is no display (SDL's video fails to start, or only a driver that
    /// shows nothing, "offscreen" or "dummy", is left) or no window can be made.
    static std::unique_ptr<WindowRenderer> Open(std::string& error);
    /// Whether a window could be shown here (SDL's video starts with a driver that shows
    /// something); false with `why` set otherwise. Opens nothing.
    static bool DisplayAvailable(std::string& why);
    ~WindowRenderer() override;
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    /// Draws the list into the letter-box, the bars black, and presents. The picture is kept in
    /// the window's pixels in memory, or on a GPU in a target texture the size of the window: a
    /// list that draws the same as the one presented
    /// last is not drawn again (an idle screen costs next to nothing), and one that differs in
    /// places redraws only those places (PresentedFrame::Compare) before the texture is
    /// presented. The whole window is drawn anew after Invalidate, when most of it changed, or
    /// where the renderer has no target textures.
    void Render(const UI::DrawList& list) override;
    /// The window's content was lost or resized: the next Render draws whatever its list.
    void Invalidate() { presented_.Forget(); }
    /// The renderer lost its target textures (SDL_RENDER_TARGETS_RESET), or all its textures
    /// (`device`, SDL_RENDER_DEVICE_RESET): they are made again and the next frame drawn whole.
    void TexturesLost(bool device);
    /// Frames Render drew and presented, frames it found unchanged and skipped, and of the
    /// presented ones those that redrew only damaged regions.
    long long presentedFrames() const { return presentedFrames_; }
    long long skippedFrames() const { return skippedFrames_; }
    long long partialFrames() const { return partialFrames_; }

    /// Re-reads the window's sizes (after a resize); the next frame is drawn.
    const WindowLayout& UpdateLayout();
    const WindowLayout& layout() const { return layout_; }
    /// Drawn on a GPU (false: on the CPU, in memory).
    bool accelerated() const { return accelerated_; }
    /// SDL's id of the window, as its window events carry it.
    unsigned windowId() const;

private:
    WindowRenderer() = default;
    /// The target texture, made (again) at the output's size; null where targets are not
    /// supported or it cannot be made.
    SDL_Texture* Target();
    void DropTarget();
    /// Replaces the renderer by a software renderer into the window's surface; false (and no
    /// renderer) when the window has no surface to draw into.
    bool OpenSurfaceRenderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    WindowLayout layout_;
    PresentedFrame presented_;
    Damage damage_;
    /// The window's own pixels, when the software renderer draws into them (owned by SDL).
    SDL_Surface* surface_ = nullptr;
    std::vector<SDL_Rect> rects_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    bool targetFailed_ = false;
    long long presentedFrames_ = 0;
    long long partialFrames_ = 0;
    long long skippedFrames_ = 0;
    bool accelerated_ = false;
    bool videoStarted_ = false;
};

}  // namespace Engine::Render
