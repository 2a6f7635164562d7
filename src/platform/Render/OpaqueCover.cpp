/*
 * Finds the pixel rectangles that a draw list surely paints opaque, and cuts such rectangles out
 * of others. Find walks the indices for quads and Covered turns each into pixels; for a textured
 * quad, Core searches a table of summed counts, kept per texture by TableFor, for a part without
 * see-through texels. Doubtful input gives a smaller rectangle or none: a missed cover only costs
 * drawing, while one too large would leave stale pixels on the screen.
 */
#include "platform/Render/OpaqueCover.h"

#include <algorithm>
#include <cmath>

namespace Engine::Render {
namespace {

// Below 1e8 the later conversion to int cannot overflow; NaN and infinities fail here too.
bool Sane(float v) {
    return std::isfinite(v) && std::fabs(v) < 1e8f;
}

}  // namespace

PixelRect OpaqueCover::Interior(float x0, float y0, float x1, float y1) {
    if (!Sane(x0) || !Sane(y0) || !Sane(x1) || !Sane(y1)) return {};
    // From x0 = 10.2 to x1 = 50.7 this gives left 12 and right 49, a width of 37. A rectangle too
    // small to have an inside comes out with size 0.
    const int left = static_cast<int>(std::ceil(x0)) + 1;
    const int top = static_cast<int>(std::ceil(y0)) + 1;
    const int right = static_cast<int>(std::floor(x1)) - 1;
    const int bottom = static_cast<int>(std::floor(y1)) - 1;
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

void OpaqueCover::Find(const UI::DrawList& list, size_t from, const PixelRect& target,
                       std::vector<PixelRect>& out) {
    const size_t first = out.size();
    for (size_t c = from; c < list.commands.size(); ++c) {
        const auto& cmd = list.commands[c];
        for (size_t i = 0; i + 2 < cmd.indices.size();) {
            RectangleCorners corners;
            if (!RectangleAt(cmd, i, corners) || !corners.fills) {
                // Moves on by one triangle, not two, so a quad that follows a lone triangle is
                // still found.
                i += 3;
                continue;
            }
            i += 6;
            const UI::DrawVertex* q[4];
            for (int m = 0; m < 4; ++m)
                q[m] = &cmd.vertices[static_cast<size_t>(corners.vertex[m])];
            PixelRect r;
            if (!Covered(cmd, q, r)) continue;
            r = Intersect(r, target);
            if (cmd.clip) r = Intersect(r, PixelRect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
            // Covered measured the whole quad; the target and the clip may have left only a sliver
            // of it.
            if (r.w < kMinSide || r.h < kMinSide) continue;
            out.push_back(r);
        }
    }
    if (out.size() - first > kMaxRects) {
        const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
        // Puts the largest ones first in no special order, which is enough for the cut and cheaper
        // than a sort. Entries that were in `out` before this call take no part.
        std::nth_element(
            begin, begin + kMaxRects - 1, out.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.area() > b.area(); });
        out.resize(first + kMaxRects);
    }
}

bool OpaqueCover::Covered(const UI::DrawCommand& cmd, const UI::DrawVertex* const (&q)[4],
                          PixelRect& out) {
    float x0 = q[0]->x, x1 = x0, y0 = q[0]->y, y1 = y0;
    for (const auto* v : q) {
        // One corner below 255 makes the interpolated alpha see-through within the quad.
        if (v->a != 255) return false;
        x0 = std::min(x0, v->x);
        x1 = std::max(x1, v->x);
        y0 = std::min(y0, v->y);
        y1 = std::max(y1, v->y);
    }
    // The size first: the texel test is the dear part.
    if (x1 - x0 < kMinSide || y1 - y0 < kMinSide) return false;
    if (!cmd.texture) {
        out = Interior(x0, y0, x1, y1);
        return true;
    }
    // The texture must run along the sides (a rotated mapping is not followed).
    float uLeft = 0, uRight = 0, vTop = 0, vBottom = 0;
    bool haveL = false, haveR = false, haveT = false, haveB = false;
    for (const auto* v : q) {
        // The first corner on a side sets its coordinate and the second must match it exactly. A
        // mirrored image passes, with uLeft above uRight.
        auto side = [](float value, float& slot, bool& have) {
            if (!have) {
                slot = value;
                have = true;
                return true;
            }
            return slot == value;
        };
        if (!(v->x == x0 ? side(v->u, uLeft, haveL) : side(v->u, uRight, haveR))) return false;
        if (!(v->y == y0 ? side(v->v, vTop, haveT) : side(v->v, vBottom, haveB))) return false;
    }
    // A span of zero would also divide by zero in `screen` below.
    if (uLeft == uRight || vTop == vBottom) return false;
    const float u0 = std::min(uLeft, uRight), u1 = std::max(uLeft, uRight);
    const float v0 = std::min(vTop, vBottom), v1 = std::max(vTop, vBottom);
    // Coordinates outside the image would wrap or clamp depending on the back-end.
    if (!Sane(u0) || !Sane(u1) || !Sane(v0) || !Sane(v1) || u0 < 0 || v0 < 0 || u1 > 1 || v1 > 1)
        return false;
    const Table* table = TableFor(cmd.texture);
    if (!table || table->sums.empty()) return false;
    const int w = table->width, h = table->height;
    // The texels the quad samples, then the part of them that is opaque throughout.
    auto texel = [](float t, int size) {
        return std::clamp(static_cast<int>(std::floor(t * static_cast<float>(size))), 0, size - 1);
    };
    int cx0 = texel(u0, w), cx1 = texel(u1, w), cy0 = texel(v0, h), cy1 = texel(v1, h);
    if (!Core(*table, cx0, cy0, cx1, cy1)) return false;
    // A sample at texel coordinate s reads floor(s) and the texel after it, and one more each
    // side for rounding: keep to the samples that read only the opaque core.
    const float ua = (static_cast<float>(cx0) + 1.5f) / static_cast<float>(w);
    // With w = 100 and a core of texels 10 to 89, ua is 0.115 and ub is 0.885; on a quad from x =
    // 0 to 200 showing the whole width, that is 23 to 177.
    const float ub = (static_cast<float>(cx1) - 0.5f) / static_cast<float>(w);
    const float va = (static_cast<float>(cy0) + 1.5f) / static_cast<float>(h);
    const float vb = (static_cast<float>(cy1) - 0.5f) / static_cast<float>(h);
    // A core of three texels or fewer across leaves no such samples.
    if (!(ub > ua) || !(vb > va)) return false;
    auto screen = [](float t, float tFrom, float tTo, float from, float to) {
        return from + (t - tFrom) / (tTo - tFrom) * (to - from);
    };
    const float xa = screen(ua, uLeft, uRight, x0, x1), xb = screen(ub, uLeft, uRight, x0, x1);
    const float ya = screen(va, vTop, vBottom, y0, y1), yb = screen(vb, vTop, vBottom, y0, y1);
    // A mirrored mapping gives the ends in reverse order, hence the min and max.
    out = Interior(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
    return true;
}

// A greedy search: it gives an opaque part, not always the largest. Each turn drops one row or
// column, so it ends.
bool OpaqueCover::Core(const Table& table, int& x0, int& y0, int& x1, int& y1) {
    const size_t stride = static_cast<size_t>(table.width) + 1;
    // Texels that are not opaque in the inclusive rectangle (a0, b0)-(a1, b1).
    auto holes = [&](int a0, int b0, int a1, int b1) -> std::uint32_t {
        if (a1 < a0 || b1 < b0) return 0;
        auto at = [&](int x, int y) {
            return table.sums[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
        };
        // at(x, y) counts the holes left of column x and above row y, so the inclusive far edges
        // need + 1. The corner taken off twice is added back; a wrap of the unsigned values in
        // between cancels out.
        return at(a1 + 1, b1 + 1) - at(a0, b1 + 1) - at(a1 + 1, b0) + at(a0, b0);
    };
    // Shave off the side with the most holes per texel until none is left: a rounded panel
    // keeps all but a band around its corners.
    while (x0 <= x1 && y0 <= y1) {
        if (holes(x0, y0, x1, y1) == 0) return true;
        const double across = x1 - x0 + 1, down = y1 - y0 + 1;
        // Shares, not counts, are compared: in a part 100 wide and 10 high, 4 holes in the top row
        // weigh 0.04 but 4 in the left column 0.4, so the column goes first.
        const double top = holes(x0, y0, x1, y0) / across;
        const double bottom = holes(x0, y1, x1, y1) / across;
        const double left = holes(x0, y0, x0, y1) / down;
        const double right = holes(x1, y0, x1, y1) / down;
        // Ties go to the top, then bottom, then left. A hole well inside leaves all four at 0, so
        // rows are taken from the top until an edge meets it.
        const double most = std::max({top, bottom, left, right});
        if (most == top)
            ++y0;
        else if (most == bottom)
            --y1;
        else if (most == left)
            ++x0;
        else
            --x1;
    }
    return false;
}

// The table returned is good until the next call, which may rebuild or drop it. Empty `sums` mean
// that the texture cannot serve as a cover; that answer is kept too, so it is not worked out again
// for the same version.
const OpaqueCover::Table* OpaqueCover::TableFor(const std::shared_ptr<const Texture2D>& texture) {
    auto [it, added] = tables_.try_emplace(texture.get());
    Table& t = it->second;
    // The address of a texture that died may be taken by a new one.
    if (!added && !t.source.expired() && t.version == texture->version()) return &t;
    // Dead entries are swept out only when a table is made or rebuilt. Living textures keep
    // theirs, so the map may grow past 64.
    if (tables_.size() > 64) {
        for (auto e = tables_.begin(); e != tables_.end();) {
            // The entry in hand is spared: a new one has no source yet and would count as expired,
            // and `t` refers to it.
            if (e != it && e->second.source.expired())
                e = tables_.erase(e);
            else
                ++e;
        }
    }
    t.source = texture;
    t.version = texture->version();
    t.width = texture->width();
    t.height = texture->height();
    t.sums.clear();
    const long long texels = static_cast<long long>(t.width) * t.height;
    const auto& px = texture->pixels();
    if (texels <= 0 || texels > kMaxTexels || px.size() < static_cast<size_t>(texels) * 4)
        return &t;
    const size_t stride = static_cast<size_t>(t.width) + 1;
    // The extra row and column of zeros let Core take counts at the image's edge without a special
    // case.
    t.sums.assign(stride * (static_cast<size_t>(t.height) + 1), 0);
    for (int y = 0; y < t.height; ++y) {
        std::uint32_t row = 0;
        const std::uint8_t* alpha = px.data() + static_cast<size_t>(y) * t.width * 4 + 3;
        for (int x = 0; x < t.width; ++x, alpha += 4) {
            row += *alpha != 255 ? 1 : 0;
            // The holes of this row so far plus the count from the rows above. A 2 × 2 texture
            // with its only hole at the top right gives the rows 0 0 0, 0 0 1 and 0 0 1.
            t.sums[(static_cast<size_t>(y) + 1) * stride + static_cast<size_t>(x) + 1] =
                t.sums[static_cast<size_t>(y) * stride + static_cast<size_t>(x) + 1] + row;
        }
    }
    return &t;
}

// Cutting {4, 4, 2, 2} out of {0, 0, 10, 10} leaves {0, 0, 10, 4}, {0, 6, 10, 4}, {0, 4, 4, 2} and
// {6, 4, 4, 2}: 96 of the 100 pixels. What `out` held before stays untouched.
void Subtract(const PixelRect& r, const std::vector<PixelRect>& holes,
              std::vector<PixelRect>& out) {
    if (r.empty()) return;
    const size_t first = out.size();
    out.push_back(r);
    for (const auto& hole : holes) {
        // Each piece left so far loses the hole: at most a band above, one below and the two
        // sides between them.
        const size_t end = out.size();
        // The bands added in this pass lie outside the hole, so the loop stops at the old end.
        for (size_t i = first; i < end; ++i) {
            // A copy, because push_back below may move the vector's storage.
            const PixelRect p = out[i];
            const PixelRect cut = Intersect(p, hole);
            if (cut.empty()) continue;
            // Only emptied for now, so that the indices of the running loop stay valid; the sweep
            // below removes it.
            out[i] = {};
            const PixelRect bands[4] = {
                {p.x, p.y, p.w, cut.y - p.y},
                {p.x, cut.y + cut.h, p.w, p.y + p.h - (cut.y + cut.h)},
                {p.x, cut.y, cut.x - p.x, cut.h},
                {cut.x + cut.w, cut.y, p.x + p.w - (cut.x + cut.w), cut.h},
            };
            for (const auto& b : bands)
                if (!b.empty()) out.push_back(b);
        }
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                 [](const PixelRect& p) { return p.empty(); }),
                  out.end());
    }
}

}  // namespace Engine::Render
