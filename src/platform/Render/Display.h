#pragma once
/// The display side of the frame loop: a window that runs the engine until it is closed, and
/// headless snapshots of the screen.

#include <chrono>
#include <optional>
#include <string>

#include "platform/Render/IRenderer.h"

namespace Engine {
class Runtime;
}

namespace Engine::Render {

/// Sleeps out the rest of each frame at Application::targetFrameRate() (read every frame; 0 or
/// less: no wait). A frame that overran restarts the schedule instead of rushing to catch up.
class FramePacer {
public:
    void Wait();

private:
    std::chrono::steady_clock::time_point next_{};
    bool started_ = false;
};

struct WindowRunOptions {
    /// Stop after this many frames; run until the window closes without it.
    std::optional<long long> frames;
};

struct WindowRunResult {
    /// False (and `error` set) when no window could be opened; nothing ran then.
    bool opened = false;
    long long frames = 0;
    /// True when the window was closed (rather than the frame count reached).
    bool closed = false;
    std::string error;
};

class Display {
public:
    /// Opens a window and runs frames until it closes or the frame count is reached. Each
    /// frame: window events (pointers to Input, quit, resizes, which also set Screen's size to
    /// the letter-box), one engine frame (RunFrame; with a manual clock, a step of one target
    /// frame), the draw list drawn and presented, then the pacing sleep.
    static WindowRunResult RunWindowed(Runtime& runtime, const WindowRunOptions& options = {});

    /// Builds the draw list of the current screen into `scratch` and renders it; does nothing
    /// for a renderer that ignores lists.
    static void DrawFrame(IRenderer& renderer, UI::DrawList& scratch);

    /// Draws the current screen at w × h (setting Screen's size first when it differs) into an
    /// offscreen target and writes it as a PNG. False with `error` set on failure.
    static bool RenderToPng(int w, int h, const std::string& path, std::string& error);

    /// The largest screen side a headless target accepts.
    static constexpr int kMaxSize = 16384;
};

}  // namespace Engine::Render
