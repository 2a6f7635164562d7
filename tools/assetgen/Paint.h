#pragma once
// Anti-aliased vector shapes on an RGBA canvas, drawn from signed distance functions, plus a
// small 5x7 block font for the praise words. Canvases are saved as PNG through SDL2_image.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace AssetGen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};
Rgba Hex(std::uint32_t rgb, float alpha = 1);
Rgba Lerp(const Rgba& a, const Rgba& b, float t);

struct P2 {
    float x = 0, y = 0;
};

/// Signed distance in pixels: negative inside.
using Sdf = std::function<float(float x, float y)>;
/// Colour at a pixel centre.
using Paint = std::function<Rgba(float x, float y)>;

Sdf Circle(P2 centre, float radius);
Sdf RoundedBox(P2 centre, P2 halfSize, float radius);
Sdf Polygon(std::vector<P2> points);
Sdf Capsule(P2 a, P2 b, float radius);
Sdf Ring(P2 centre, float radius, float halfWidth);
/// Grows (positive) or shrinks a shape.
Sdf Offset(Sdf shape, float by);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf cut);
Sdf Intersect(Sdf a, Sdf b);
/// A star of `points` tips, the first pointing up.
Sdf Star(P2 centre, float outer, float inner, int points = 5);

/// The lettering of `text` in a TrueType font (its file), centred on `centre`, as large as fits
/// `box` (width, height) at most `pixelSize` high: a distance field of the glyphs rasterised at
/// three times the size, so the shape can be grown into round outlines. Throws
/// std::runtime_error when the font cannot be read.
Sdf FontTextShape(const std::string& text, const std::string& fontFile, int pixelSize, P2 centre,
                  P2 box);
/// `shape` moved by (dx, dy).
Sdf Translate(Sdf shape, float dx, float dy);

Paint Solid(Rgba c);
/// Top-to-bottom gradient over [y0, y1].
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1);
/// `inner` at `centre`, `outer` from `radius` on.
Paint Radial(Rgba inner, Rgba outer, P2 centre, float radius);

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    /// Composites `paint` over the canvas wherever `shape` covers it.
    void Fill(const Sdf& shape, const Paint& paint);
    void Fill(const Sdf& shape, Rgba colour) { Fill(shape, Solid(colour)); }
    /// Composites `src` over the canvas with its top-left corner at (x, y).
    void Draw(const Canvas& src, int x, int y);
    /// A grey copy: each pixel's luminance, lifted towards a light slate, alpha kept.
    Canvas Greyed() const;

    /// Block-font text centred on `centre`, each font pixel `cell` wide, with an outline.
    void Text(const std::string& text, P2 centre, float cell, const Paint& fill, Rgba outline,
              float outlineWidth);
    /// The union of the font pixels of `text` as a shape.
    static Sdf TextShape(const std::string& text, P2 centre, float cell);

    /// Writes a PNG; false with `error` set on failure.
    bool SavePng(const std::filesystem::path& file, std::string* error) const;

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

}  // namespace AssetGen
