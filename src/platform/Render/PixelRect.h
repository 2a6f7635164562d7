#pragma once
/// A rectangle of target pixels, shared by the change tracking and the drawers.

namespace Engine::Render {

/// Top-left corner and size.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);
/// The smallest rectangle holding both.
PixelRect Union(const PixelRect& a, const PixelRect& b);

}  // namespace Engine::Render
