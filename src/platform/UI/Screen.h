#pragma once
/// The drawing surface: its size in pixels (origin bottom-left, y up) and density. The window or
/// the offscreen target sets the size; canvases follow it. Main thread only.

namespace Engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;
    static constexpr float kDefaultDpi = 96.0f;

    static int width();
    static int height();
    /// Sizes below 1 pixel count as 1. Canvases re-fit at once.
    static void SetSize(int width, int height);
    /// Dots per inch of the display (96 unless set).
    static float dpi();
    static void SetDpi(float dpi);
    /// Bumped on every size or density change, so dependants can tell they are stale.
    static long long version();
};

}  // namespace Engine
