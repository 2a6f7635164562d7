#pragma once
/// Draws into a resizable desktop window titled with the product name: an accelerated renderer
/// when there is one, SDL's software renderer otherwise. The portrait screen is letter-boxed in
/// the window (see WindowLayout).

#include <memory>
#include <string>

#include "platform/Render/IRenderer.h"
#include "platform/Render/PointerEvents.h"
#include "platform/Render/PresentedFrame.h"

struct SDL_Window;
struct SDL_Renderer;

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

    /// Draws the list into the letter-box, the bars black, and presents. A list that draws the
    /// same as the one presented last is not drawn again (an idle screen costs next to nothing),
    /// unless the window asked for a redraw since (Invalidate).
    void Render(const UI::DrawList& list) override;
    /// The window's content was lost or resized: the next Render draws whatever its list.
    void Invalidate() { presented_.Forget(); }
    /// Frames Render drew and presented, and frames it found unchanged and skipped.
    long long presentedFrames() const { return presentedFrames_; }
    long long skippedFrames() const { return skippedFrames_; }

    /// Re-reads the window's sizes (after a resize); the next frame is drawn.
    const WindowLayout& UpdateLayout();
    const WindowLayout& layout() const { return layout_; }
    bool accelerated() const { return accelerated_; }
    /// SDL's id of the window, as its window events carry it.
    unsigned windowId() const;

private:
    WindowRenderer() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    WindowLayout layout_;
    PresentedFrame presented_;
    long long presentedFrames_ = 0;
    long long skippedFrames_ = 0;
    bool accelerated_ = false;
    bool videoStarted_ = false;
};

}  // namespace Engine::Render
