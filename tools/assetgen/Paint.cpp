/*
 * Paints antialiased vector art into a float RGBA canvas and writes it out as PNG. Shapes are
 * closures that map a canvas point to a signed distance in pixels, negative inside, and paints are
 * closures that map a point to a colour. The shape builders nest freely, and nothing is evaluated
 * until Canvas::Fill samples both closures at each pixel centre and blends the result over what is
 * there, so later calls cover earlier ones. Text becomes a shape too, either from a built-in cell
 * font or from a font file turned into a sampled distance field, and so takes the same outlines
 * and fills.
 */
#include "Paint.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

namespace AssetGen {
namespace {

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Projects p onto the line through a and b and clamps the position t to 0..1, so points beyond an
// end measure to that end. When a equals b the length is zero; t then stays 0 and the result is
// the plain distance to a, with no division.
float SegmentDistance(P2 p, P2 a, P2 b) {
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float len2 = abx * abx + aby * aby;
    float t = len2 > 0 ? ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2 : 0;
    t = std::clamp(t, 0.f, 1.f);
    return Length(p.x - (a.x + t * abx), p.y - (a.y + t * aby));
}

// 5x7 glyphs, one string per row, '#' lit.
const std::map<char, std::vector<const char*>>& Glyphs() {
    // Built once, on the first call. TextShape reads 7 rows of 5 characters from an entry without
    // checking, so a new glyph must have exactly that size. Characters with no entry, lowercase
    // letters among them, draw nothing but still take a glyph's width.
    static const std::map<char, std::vector<const char*>> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
        {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    };
    return glyphs;
}

constexpr int kGlyphW = 5, kGlyphH = 7, kSpaceW = 3, kGap = 1;

// Width of the text in cells, with a gap between characters but none after the last: "A B" is 5 +
// 1 + 3 + 1 + 5 = 15. TextShape centres with this number, so its column advance has to follow the
// same widths.
int TextCells(const std::string& text) {
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        w += text[i] == ' ' ? kSpaceW : kGlyphW;
        if (i + 1 < text.size()) w += kGap;
    }
    return w;
}

/// Squared distances to the nearest set cell along one line (Felzenszwalb and Huttenlocher).
void DistanceLine(const std::vector<float>& f, std::vector<float>& d, std::vector<int>& v,
                  std::vector<float>& z) {
    // Each cell p stands for a parabola (q - p)² + f[p], and the answer at q is the lowest
    // parabola there. v holds the cells whose parabolas form that lower envelope, from left to
    // right, and z[k] to z[k + 1] is the stretch where v[k] is lowest. z therefore needs one
    // element more than f; v and z may be longer than the line, since only f gives its length.
    const int n = int(f.size());
    const float inf = std::numeric_limits<float>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s = 0;
        while (true) {
            const int p = v[size_t(k)];
            // Where the parabolas of p and q cross. With f = 0 at cells 0 and 4 this is (16 - 0) /
            // 8 = 2, halfway between them.
            s = ((f[size_t(q)] + float(q * q)) - (f[size_t(p)] + float(p * p))) / float(2 * q - 2 * p);
            // A crossing at or before the start of the last stretch means q hides that parabola
            // entirely, so it is dropped and q is tried against the one before.
            if (s > z[size_t(k)] || k == 0) break;
            --k;
        }
        if (s <= z[size_t(k)]) {
            v[0] = q;
            z[0] = -inf;
            z[1] = inf;
            k = 0;
            continue;
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = inf;
    }
    // k only moves forward over the whole line, which keeps the pass linear; the infinite last
    // bound stops it from running past the envelope.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < float(q)) ++k;
        const int p = v[size_t(k)];
        d[size_t(q)] = float((q - p) * (q - p)) + f[size_t(p)];
    }
}

/// Euclidean distance of every cell to the nearest cell where `set` holds.
std::vector<float> DistanceTo(const std::vector<bool>& set, int w, int h) {
    // Large but finite on purpose: the crossing formula subtracts two of these, and infinity minus
    // infinity would give NaN. If no cell is set, every distance comes out at about 1e10.
    const float big = 1e20f;
    std::vector<float> grid(set.size());
    for (size_t i = 0; i < set.size(); ++i) grid[i] = set[i] ? 0 : big;
    const int n = std::max(w, h);
    std::vector<float> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)),
        z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    // Columns first, leaving squared distances in the grid; the row pass adds its own squares to
    // them and only then takes the root. For a single set cell 3 columns and 4 rows away, the
    // first pass leaves 16 in that column and the second gives sqrt(9 + 16) = 5.
    for (int x = 0; x < w; ++x) {
        f.resize(size_t(h));
        d.resize(size_t(h));
        for (int y = 0; y < h; ++y) f[size_t(y)] = grid[size_t(y * w + x)];
        DistanceLine(f, d, v, z);
        for (int y = 0; y < h; ++y) grid[size_t(y * w + x)] = d[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        f.resize(size_t(w));
        d.resize(size_t(w));
        for (int x = 0; x < w; ++x) f[size_t(x)] = grid[size_t(y * w + x)];
        DistanceLine(f, d, v, z);
        for (int x = 0; x < w; ++x) grid[size_t(y * w + x)] = std::sqrt(d[size_t(x)]);
    }
    return grid;
}

}  // namespace

// Takes 0xRRGGBB; bits above the low 24 are ignored.
Rgba Hex(std::uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xff) / 255.f, float((rgb >> 8) & 0xff) / 255.f,
            float(rgb & 0xff) / 255.f, alpha};
}

Rgba Lerp(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Sdf Circle(P2 c, float radius) {
    return [=](float x, float y) { return Length(x - c.x, y - c.y) - radius; };
}

// Measures to a box shrunk by the radius, then subtracts the radius to round the corners. With
// half 10 x 10 and radius 2, the middle of a side gives 2 - 2 = 0, while the square corner gives
// 2.83 - 2 = 0.83 and so lies outside. Keep the radius within the smaller half extent, or the
// sides pull inward.
Sdf RoundedBox(P2 c, P2 half, float radius) {
    return [=](float x, float y) {
        const float qx = std::fabs(x - c.x) - half.x + radius;
        const float qy = std::fabs(y - c.y) - half.y + radius;
        return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) -
               radius;
    };
}

// The distance is to the nearest edge, the sign from counting edges crossed by a ray towards +x,
// so either winding works and self-overlaps follow the even-odd rule. The outline closes itself
// from the last point to the first. With no points the result is far outside everywhere.
Sdf Polygon(std::vector<P2> pts) {
    return [pts = std::move(pts)](float x, float y) {
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            d = std::min(d, SegmentDistance({x, y}, pts[j], pts[i]));
            const P2 &a = pts[i], &b = pts[j];
            // Comparing with > on both ends counts a vertex shared by two edges consistently and
            // skips horizontal edges, which also keeps the division from having a zero divisor.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}

Sdf Capsule(P2 a, P2 b, float radius) {
    return [=](float x, float y) { return SegmentDistance({x, y}, a, b) - radius; };
}

// The band covers halfWidth on both sides of the radius: radius 20 with halfWidth 3 paints from 17
// to 23.
Sdf Ring(P2 c, float radius, float halfWidth) {
    return
        [=](float x, float y) { return std::fabs(Length(x - c.x, y - c.y) - radius) - halfWidth; };
}

// A positive value grows the shape by that many pixels, a negative one shrinks it; Text makes its
// outline this way.
Sdf Offset(Sdf shape, float by) {
    return [shape = std::move(shape), by](float x, float y) { return shape(x, y) - by; };
}

Sdf Union(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) {
        return std::min(a(x, y), b(x, y));
    };
}

// Negating the cut swaps its inside and outside, and the maximum keeps points inside both. The
// sign is exact, but near the corners made by the cut the value can be smaller than the true
// distance, so a later Offset leaves those corners sharp instead of rounding them. Intersect
// shares this.
Sdf Subtract(Sdf a, Sdf cut) {
    return [a = std::move(a), cut = std::move(cut)](float x, float y) {
        return std::max(a(x, y), -cut(x, y));
    };
}

Sdf Intersect(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) {
        return std::max(a(x, y), b(x, y));
    };
}

// Alternates outer and inner vertices, starting at -90 degrees, which points up because y grows
// downwards. Five points make ten vertices 36 degrees apart.
Sdf Star(P2 centre, float outer, float inner, int points) {
    std::vector<P2> pts;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = -3.141592653589793 / 2 + i * 3.141592653589793 / points;
        const float r = i % 2 ? inner : outer;
        pts.push_back(
            {centre.x + r * float(std::cos(angle)), centre.y + r * float(std::sin(angle))});
    }
    return Polygon(pts);
}

// Rasterises the text, derives a distance field from it and returns a closure that samples the
// field. Throws std::runtime_error if the font library, the font or the rendering fails.
Sdf FontTextShape(const std::string& text, const std::string& fontFile, int pixelSize, P2 centre,
                  P2 box) {
    constexpr int kScale = 3;  // rasterised larger, so the field keeps the glyphs' curves
    // Leaves 32 canvas pixels of field around the rendered text, the room an Offset outline has
    // before it is cut off.
    constexpr int kMargin = 32 * kScale;
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
    auto open = [&](int size) {
        TTF_Font* font = TTF_OpenFont(fontFile.c_str(), size);
        if (!font) throw std::runtime_error("cannot open the font " + fontFile + ": " + TTF_GetError());
        return std::unique_ptr<TTF_Font, void (*)(TTF_Font*)>(font, TTF_CloseFont);
    };
    // Shrinks by one canvas pixel of font size per try until the width and the ascent fit the box.
    // It stops at size 4 regardless, so long text in a small box can still overflow.
    int size = pixelSize * kScale;
    int tw = 0, th = 0;
    for (;; size -= kScale) {
        auto font = open(size);
        TTF_SizeUTF8(font.get(), text.c_str(), &tw, &th);
        if ((float(tw) <= box.x * kScale && float(TTF_FontAscent(font.get())) <= box.y * kScale) ||
            size <= 4 * kScale)
            break;
    }
    auto font = open(size);
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font.get(), text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!raw) throw std::runtime_error(TTF_GetError());
    // Converted so that alpha is byte 3 of each pixel on any byte order, as the loop below reads
    // it. The first surface is freed before the check, so the throw does not leak it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) throw std::runtime_error(SDL_GetError());
    // Capitals and punctuation only: the ink sits between the baseline and the cap height, so
    // centre on that band rather than on the font's full line.
    const int ascent = TTF_FontAscent(font.get());
    // If the metrics of 'H' are unavailable, capTop stays 0 and the band runs from the top of the
    // line to the baseline. Otherwise, with an ascent of 90 and an 'H' 70 high, the band is 20 to
    // 90 and its middle 55.
    int capTop = 0, capBottom = ascent;
    if (TTF_GlyphMetrics(font.get(), 'H', nullptr, nullptr, nullptr, &capTop, nullptr) == 0)
        capTop = ascent - capTop;
    const int w = rgba->w + 2 * kMargin, h = rgba->h + 2 * kMargin;
    std::vector<bool> inside(size_t(w * h), false);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            inside[size_t((y + kMargin) * w + x + kMargin)] = row[x * 4 + 3] >= 128;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    std::vector<bool> outside(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) outside[i] = !inside[i];
    const auto toInside = DistanceTo(inside, w, h), toOutside = DistanceTo(outside, w, h);
    // Shared, so copies of the returned closure use one field instead of duplicating it.
    auto field = std::make_shared<std::vector<float>>(inside.size());
    // Distances run between cell centres, but the edge lies halfway between an inside cell and its
    // outside neighbour. The half-cell shift gives such a pair -0.5 and 0.5, which puts zero on
    // the edge; dividing by kScale turns the values into canvas pixels.
    for (size_t i = 0; i < inside.size(); ++i)
        (*field)[i] = (inside[i] ? 0.5f - toOutside[i] : toInside[i] - 0.5f) / kScale;
    // The field's origin, in canvas pixels: the text's middle on `centre`.
    const float inkMiddle = (float(capTop) + float(capBottom)) / 2 + kMargin;
    const float ox = centre.x - float(w) / 2 / kScale, oy = centre.y - inkMiddle / kScale;
    return [field, w, h, ox, oy](float x, float y) {
        // Field values sit at cell centres, hence the half-cell shift before blending the four
        // neighbours. The range check keeps ix + 1 and iy + 1 within the field; points beyond it
        // count as 64 pixels outside.
        const float fx = (x - ox) * kScale - 0.5f, fy = (y - oy) * kScale - 0.5f;
        if (fx < 0 || fy < 0 || fx >= float(w - 1) || fy >= float(h - 1)) return 64.f;
        const int ix = int(fx), iy = int(fy);
        const float ax = fx - float(ix), ay = fy - float(iy);
        const auto at = [&](int cx, int cy) { return (*field)[size_t(cy * w + cx)]; };
        const float top = at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax;
        const float bottom = at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax;
        return top * (1 - ay) + bottom * ay;
    };
}

Sdf Translate(Sdf shape, float dx, float dy) {
    return [shape = std::move(shape), dx, dy](float x, float y) { return shape(x - dx, y - dy); };
}

Paint Solid(Rgba c) {
    return [c](float, float) { return c; };
}

// Colours hold flat beyond y0 and y1, which must differ since their difference is the divisor.
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1) {
    return [=](float, float y) {
        return Lerp(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.f, 1.f));
    };
}

Paint Radial(Rgba inner, Rgba outer, P2 c, float radius) {
    return [=](float x, float y) {
        return Lerp(inner, outer, std::clamp(Length(x - c.x, y - c.y) / radius, 0.f, 1.f));
    };
}

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width * height)) {}

void Canvas::Fill(const Sdf& shape, const Paint& paint) {
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            // Turns distance into edge smoothing one pixel wide: -0.5 or less is full coverage, 0
            // is half, 0.5 or more is none. This relies on shapes measuring in canvas pixels; a
            // scaled distance would blur or harden the edge.
            const float coverage = std::clamp(0.5f - shape(cx, cy), 0.f, 1.f);
            if (coverage <= 0) continue;
            Rgba src = paint(cx, cy);
            src.a *= coverage;
            Rgba& dst = px_[size_t(y * w_ + x)];
            // Source-over with colours not premultiplied by alpha, so the sum is divided by the
            // resulting alpha. Half-covered white over opaque black gives 0.5 grey with alpha 1;
            // over a clear pixel it stays pure white with alpha 0.5, leaving no dark fringe.
            const float outA = src.a + dst.a * (1 - src.a);
            if (outA <= 0) continue;
            auto over = [&](float s, float d) {
                return (s * src.a + d * dst.a * (1 - src.a)) / outA;
            };
            dst = {over(src.r, dst.r), over(src.g, dst.g), over(src.b, dst.b), outA};
        }
    }
}

// Blends as Fill does, with the source's top left corner at (x0, y0). The offset may be negative;
// pixels that land off this canvas are dropped.
void Canvas::Draw(const Canvas& src, int x0, int y0) {
    for (int y = 0; y < src.h_; ++y) {
        for (int x = 0; x < src.w_; ++x) {
            const int tx = x0 + x, ty = y0 + y;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            const Rgba& s = src.px_[size_t(y * src.w_ + x)];
            if (s.a <= 0) continue;
            Rgba& d = px_[size_t(ty * w_ + tx)];
            const float outA = s.a + d.a * (1 - s.a);
            auto over = [&](float sc, float dc) {
                return (sc * s.a + dc * d.a * (1 - s.a)) / outA;
            };
            d = {over(s.r, d.r), over(s.g, d.g), over(s.b, d.b), outA};
        }
    }
}

// Returns a copy and keeps each pixel's alpha, so the silhouette is unchanged. Colour becomes
// luminance, then moves 45% towards slate: white ends with red at 1 - 0.45 x 0.227, about 0.90.
Canvas Canvas::Greyed() const {
    Canvas out(w_, h_);
    const Rgba slate = Hex(0xC5CCD6);
    for (size_t i = 0; i < px_.size(); ++i) {
        const Rgba& p = px_[i];
        const float l = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
        const Rgba grey = Lerp({l, l, l, p.a}, {slate.r, slate.g, slate.b, p.a}, 0.45f);
        out.px_[i] = grey;
    }
    return out;
}

// Makes one box per lit cell and returns their union. The text is centred both ways: "HI" at cell
// 4 is 11 cells or 44 pixels wide, so it starts 22 left of the centre. Sampling checks every box,
// so the cost per pixel grows with the text. Empty text covers nothing.
Sdf Canvas::TextShape(const std::string& text, P2 centre, float cell) {
    struct Box {
        P2 c;
        P2 half;
    };
    // Cells overlap a little: abutting boxes would leave a half-covered seam between them.
    std::vector<Box> boxes;
    const float left = centre.x - float(TextCells(text)) * cell / 2;
    const float top = centre.y - float(kGlyphH) * cell / 2;
    int col = 0;
    for (char ch : text) {
        if (ch == ' ') {
            col += kSpaceW + kGap;
            continue;
        }
        auto it = Glyphs().find(ch);
        if (it != Glyphs().end()) {
            for (int r = 0; r < kGlyphH; ++r)
                for (int c = 0; c < kGlyphW; ++c)
                    if (it->second[size_t(r)][c] == '#')
                        boxes.push_back({{left + (float(col + c) + 0.5f) * cell,
                                          top + (float(r) + 0.5f) * cell},
                                         {cell / 2 + 0.6f, cell / 2 + 0.6f}});
        }
        col += kGlyphW + kGap;
    }
    return [boxes = std::move(boxes)](float x, float y) {
        float d = 1e9f;
        for (const Box& b : boxes) {
            const float qx = std::fabs(x - b.c.x) - b.half.x;
            const float qy = std::fabs(y - b.c.y) - b.half.y;
            d = std::min(
                d, Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f));
        }
        return d;
    };
}

void Canvas::Text(const std::string& text, P2 centre, float cell, const Paint& fill, Rgba outline,
                  float outlineWidth) {
    Sdf shape = TextShape(text, centre, cell);
    // The outline is the whole grown shape, not just a rim, so it must go first and the fill on
    // top.
    Fill(Offset(shape, outlineWidth), outline);
    Fill(shape, fill);
}

// Returns false and, when error is given, stores the library's message if the surface cannot be
// made or the file cannot be written.
bool Canvas::SavePng(const std::filesystem::path& file, std::string* error) const {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
    // Clamps before scaling so that out-of-range values saturate instead of wrapping in the byte;
    // 0.5 becomes 128.
    auto to8 = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    for (int y = 0; y < h_; ++y) {
        // Steps by pitch, since a surface row may be longer than its pixels.
        std::uint8_t* row = bytes + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = px_[size_t(y * w_ + x)];
            // Fully clear pixels are written as zero in all four channels, whatever colour they
            // still hold.
            const bool clear = p.a <= 0;
            row[x * 4 + 0] = clear ? 0 : to8(p.r);
            row[x * 4 + 1] = clear ? 0 : to8(p.g);
            row[x * 4 + 2] = clear ? 0 : to8(p.b);
            row[x * 4 + 3] = to8(p.a);
        }
    }
    const bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok && error) *error = IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace AssetGen
