/*
 * Compares a new draw list with the remembered one and reports which pixels may differ. Compare
 * sets aside the equal commands at both ends, finds the covers painted by the equal tail, and
 * passes the rest to a DamageBuilder, which bounds the changes, cuts out the covers and merges
 * what is left into a few rectangles. Compare does not keep the new list: Remember must follow
 * once it is drawn, or the next comparison is made against pixels no longer there. Coordinates
 * that cannot be bounded end in a full redraw.
 */
#include "platform/Render/PresentedFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Render/OpaqueCover.h"

namespace Engine::Render {

namespace {

// Compares bytes, not values: 0.0 and -0.0 count as different, which at worst redraws too much,
// while a NaN with the same bits counts as unchanged.
bool SameVertex(const UI::DrawVertex& a, const UI::DrawVertex& b) {
    return std::memcmp(&a, &b, sizeof(UI::DrawVertex)) == 0;
}

bool SameClip(const UI::DrawCommand& a, const UI::DrawCommand& b) {
    return a.clip == b.clip && a.clipX == b.clipX && a.clipY == b.clipY && a.clipW == b.clipW &&
           a.clipH == b.clipH;
}

// The sizes are compared before memcmp reads both arrays by one length. Textures are compared by
// pointer only; new pixels in the same texture show up through VersionOf.
bool SameCommand(const UI::DrawCommand& a, const UI::DrawCommand& b) {
    return a.texture == b.texture && SameClip(a, b) && a.vertices.size() == b.vertices.size() &&
           a.indices.size() == b.indices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(),
                       a.vertices.size() * sizeof(UI::DrawVertex)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(int)) == 0;
}

long long VersionOf(const UI::DrawCommand& cmd) {
    return cmd.texture ? static_cast<long long>(cmd.texture->version()) : 0;
}

// Rectangles that only share an edge count as well: {0, 0, 10, 10} and {10, 0, 5, 10} touch, and
// their union adds no pixel.
bool Touch(const PixelRect& a, const PixelRect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

/// Collects the damaged rectangles of one comparison, merging as they come so that there are
/// never more than kMaxRects of them.
class DamageBuilder {
public:
    /// Changes inside `holes` are left out: they are covered.
    DamageBuilder(const PixelRect& target, Damage& out, const std::vector<PixelRect>& holes,
                  std::vector<PixelRect>& pieces)
        : target_(target), out_(out), holes_(holes), pieces_(pieces) {}

    /// Adds the pixels the triangles of `indices` (all of them when null) may touch.
    void AddBounds(const UI::DrawCommand& cmd, const int* indices, size_t count) {
        if (out_.full) return;
        PixelRect r;
        if (!PaddedBounds(cmd, indices, count, r)) {
            // Later additions return at once, and Finish drops the rectangles gathered so far.
            out_.full = true;
            return;
        }
        r = Intersect(r, target_);
        if (cmd.clip) r = Intersect(r, PixelRect{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH});
        if (holes_.empty()) {
            Add(r);
            return;
        }
        pieces_.clear();
        Subtract(r, holes_, pieces_);
        for (const auto& p : pieces_) Add(p);
    }

    void AddCommand(const UI::DrawCommand& cmd) {
        // Null indices bound all vertices, even those no triangle uses, which can only make the
        // damage larger.
        if (!cmd.vertices.empty() && !cmd.indices.empty()) AddBounds(cmd, nullptr, 0);
    }

    /// Only the triangles that differ between two commands of the same texture, clip and
    /// indices.
    void AddChangedTriangles(const UI::DrawCommand& before, const UI::DrawCommand& after) {
        const auto& idx = after.indices;
        for (size_t i = 0; i + 2 < idx.size() && !out_.full; i += 3) {
            bool same = true;
            for (size_t k = i; k < i + 3 && same; ++k) {
                const int v = idx[k];
                // The range is tested before the lookup, and an index out of range counts as a
                // change. The caller has made sure that both commands hold equally many vertices,
                // so one test serves both.
                same = v >= 0 && static_cast<size_t>(v) < after.vertices.size() &&
                       SameVertex(before.vertices[v], after.vertices[v]);
            }
            if (same) continue;
            // The old place needs repainting with what lies beneath it, the new one with the
            // triangle itself.
            AddBounds(before, &idx[i], 3);
            AddBounds(after, &idx[i], 3);
        }
    }

    // Must run once after the last addition: until then the rectangles may reach across covers,
    // and a full redraw may still carry rectangles.
    void Finish() {
        if (out_.full) {
            out_.rects.clear();
            return;
        }
        if (!holes_.empty()) {
            // Merging joined pieces around a cover into rectangles across it: cut them again,
            // unless that makes too many.
            pieces_.clear();
            for (const auto& r : out_.rects) Subtract(r, holes_, pieces_);
            // With too many pieces the merged rectangles stay: they repaint more, but still hold
            // every change.
            if (pieces_.size() <= 2 * static_cast<size_t>(PresentedFrame::kMaxRects))
                out_.rects.swap(pieces_);
        }
        long long area = 0;
        for (const auto& r : out_.rects) area += r.area();
        // Measured after the cut, so covered pixels that were cut away do not push a frame over to
        // a full redraw.
        if (static_cast<double>(area) > kFullShare() * static_cast<double>(target_.area())) {
            out_.full = true;
            out_.rects.clear();
        }
    }

private:
    static double kFullShare() { return PresentedFrame::kFullShare; }

    // Keeps two rules: no two kept rectangles touch, and there are at most kMaxRects of them.
    void Add(PixelRect r) {
        if (r.empty()) return;
        auto& rects = out_.rects;
        // Grow into whatever it touches until it touches nothing more.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < rects.size(); ++i) {
                if (!Touch(rects[i], r)) continue;
                r = Union(rects[i], r);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                // The scan starts over, because the grown rectangle may now touch ones already
                // passed.
                break;
            }
        }
        if (static_cast<int>(rects.size()) < PresentedFrame::kMaxRects) {
            rects.push_back(r);
            return;
        }
        // Too many: join the one whose union grows the least, and settle its new overlaps.
        size_t best = 0;
        long long growth = std::numeric_limits<long long>::max();
        for (size_t i = 0; i < rects.size(); ++i) {
            // For a kept {0, 0, 10, 10} and a new {20, 0, 10, 10} the union has 300 pixels, a
            // growth of 200. The new one's own area is part of every candidate's growth, so it
            // does not sway the choice.
            const long long g = Union(rects[i], r).area() - rects[i].area();
            if (g < growth) {
                growth = g;
                best = i;
            }
        }
        const PixelRect joined = Union(rects[best], r);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best));
        // The erase made room, so this inner call ends in a plain push after its merging and goes
        // no deeper.
        Add(joined);
    }

    PixelRect target_;
    Damage& out_;
    const std::vector<PixelRect>& holes_;
    std::vector<PixelRect>& pieces_;
};

}  // namespace

// Rectangles that do not meet give a size of 0, never a negative one.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// An empty rectangle still counts with its corner: {0, 0, 0, 0} and {50, 50, 10, 10} give {0, 0,
// 60, 60}. Add therefore drops empty ones first.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// False means that no bounds can be given; no vertices at all is a success with an empty
// rectangle. Indices out of range are skipped.
bool PaddedBounds(const UI::DrawCommand& cmd, const int* indices, size_t count, PixelRect& out) {
    out = {};
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    bool finite = true;
    auto take = [&](const UI::DrawVertex& v) {
        // Noted apart from the bounds, because std::min and std::max keep the old bound when a NaN
        // comes in and would hide it.
        finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    };
    if (indices) {
        for (size_t i = 0; i < count; ++i) {
            const int k = indices[i];
            if (k >= 0 && static_cast<size_t>(k) < cmd.vertices.size()) take(cmd.vertices[k]);
        }
    } else {
        for (const auto& v : cmd.vertices) take(v);
    }
    if (!finite) return false;
    if (x0 > x1 || y0 > y1) return true;  // no vertex
    if (std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}) > 1e8f) return false;
    // A pixel of margin: whatever a back-end rounds, it draws inside it.
    const int left = static_cast<int>(std::floor(x0)) - 1;
    const int top = static_cast<int>(std::floor(y0)) - 1;
    // For x from 10.3 to 20.6, left is 9 and the right end 22, so the width is 13.
    out = {left, top, static_cast<int>(std::ceil(x1)) + 1 - left,
           static_cast<int>(std::ceil(y1)) + 1 - top};
    return true;
}

// Tells whether the six indices from `i` on use exactly the four corners of an upright rectangle.
// Corners are numbered from the top left: 0, then 1 top right, 2 bottom right, 3 bottom left.
// `out` may be half written when the answer is false.
bool RectangleAt(const UI::DrawCommand& cmd, size_t i, RectangleCorners& out) {
    const auto& idx = cmd.indices;
    if (i + 5 >= idx.size()) return false;
    int k[4], n = 0;
    for (size_t j = i; j < i + 6; ++j) {
        const int v = idx[j];
        if (v < 0 || static_cast<size_t>(v) >= cmd.vertices.size()) return false;
        int m = 0;
        while (m < n && k[m] != v) ++m;
        // Gathers the different vertices in order of first use: 0 1 2 2 3 0 gives 0 1 2 3, and a
        // fifth one ends the test.
        if (m == n) {
            if (n == 4) return false;
            k[n++] = v;
        }
    }
    if (n != 4) return false;
    const auto& v0 = cmd.vertices[static_cast<size_t>(k[0])];
    float x0 = v0.x, x1 = v0.x, y0 = v0.y, y1 = v0.y;
    for (int c : k) {
        const auto& v = cmd.vertices[static_cast<size_t>(c)];
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // Written as negations so that a NaN bound fails as well as a rectangle without width or
    // height.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    int seen = 0;
    for (int c : k) {
        const auto& v = cmd.vertices[static_cast<size_t>(c)];
        if ((v.x != x0 && v.x != x1) || (v.y != y0 && v.y != y1)) return false;
        const int corner = v.y == y0 ? (v.x == x0 ? 0 : 1) : (v.x == x0 ? 3 : 2);
        seen |= 1 << corner;
        out.vertex[corner] = c;
    }
    // One bit per corner: two vertices on the same corner leave another bit clear.
    if (seen != 15) return false;
    auto distinct = [&](size_t t) {
        return idx[t] != idx[t + 1] && idx[t + 1] != idx[t + 2] && idx[t] != idx[t + 2];
    };
    // The two corners both triangles hold must be opposite ones.
    int shared = 0;
    for (size_t a = i; a < i + 3; ++a)
        for (size_t b = i + 3; b < i + 6; ++b)
            if (idx[a] == idx[b])
                shared |= 1 << (out.vertex[0] == idx[a]   ? 0
                                : out.vertex[1] == idx[a] ? 1
                                : out.vertex[2] == idx[a] ? 2
                                                          : 3);
    // Triangles 0 1 2 and 2 3 0 share corners 0 and 2, bits 0b0101, and fill the rectangle. 0 1 2
    // and 1 2 3 share a side, 0b0110: they overlap and leave a part unpainted, so the shape is
    // accepted but `fills` is false.
    out.fills = distinct(i) && distinct(i + 3) && (shared == 0b0101 || shared == 0b1010);
    return true;
}

PresentedFrame::PresentedFrame() : cover_(std::make_unique<OpaqueCover>()) {}
PresentedFrame::~PresentedFrame() = default;

bool PresentedFrame::Same(const UI::DrawList& list) const {
    if (!valid_ || list.commands.size() != list_.commands.size()) return false;
    const Color a = list.clearColor, b = list_.clearColor;
    if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const auto& cmd = list.commands[i];
        if (!SameCommand(cmd, list_.commands[i]) || VersionOf(cmd) != versions_[i]) return false;
    }
    return true;
}

void PresentedFrame::Compare(const UI::DrawList& list, int w, int h, Damage& out) const {
    out.Clear();
    const Color a = list.clearColor, b = list_.clearColor;
    // The clear colour shows wherever no command paints, so a new one may change any pixel.
    if (!valid_ || a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) {
        out.full = true;
        out.listChanged = true;
        return;
    }
    const PixelRect target{0, 0, std::max(w, 0), std::max(h, 0)};
    const auto& before = list_.commands;
    const auto& after = list.commands;
    auto same = [&](size_t i, size_t j) {
        return SameCommand(before[i], after[j]) && versions_[i] == VersionOf(after[j]);
    };
    // Commands the same at both ends stay as they were; what lies between them changed.
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && same(head, head)) ++head;
    // Counting only up to shorter - head keeps the two ends apart: for A A followed by A A A the
    // head takes both, the tail none, and just the third A counts as new.
    size_t tail = 0;
    while (tail < shorter - head && same(before.size() - 1 - tail, after.size() - 1 - tail)) ++tail;
    // From A B C D to A X C D, head is 1 and tail 2, so both ranges are index 1 alone.
    const size_t oldEnd = before.size() - tail, newEnd = after.size() - tail;
    // Also true when only a texture's version changed, or when a cover will hide the whole change.
    out.listChanged = oldEnd != head || newEnd != head;
    // The commands after the last change are the same in both lists and drawn over every
    // change: where they paint opaque pixels, the change cannot show.
    holes_.clear();
    if (opaqueCovers_ && out.listChanged) cover_->Find(list, newEnd, target, holes_);
    DamageBuilder damage(target, out, holes_, pieces_);

    if (oldEnd - head == newEnd - head) {
        // As many commands as before: compare them in pairs, triangle by triangle where only
        // vertices moved.
        for (size_t i = head; i < oldEnd && !out.full; ++i) {
            const auto& o = before[i];
            const auto& n = after[i];
            if (same(i, i)) continue;
            // A new texture version rules this out: triangles that did not move show new pixels
            // too, so the whole command is damage.
            const bool sameShape = o.texture == n.texture && versions_[i] == VersionOf(n) &&
                                   SameClip(o, n) && o.vertices.size() == n.vertices.size() &&
                                   o.indices == n.indices;
            if (sameShape) {
                damage.AddChangedTriangles(o, n);
            } else {
                damage.AddCommand(o);
                damage.AddCommand(n);
            }
        }
    } else {
        // With different counts the positions no longer pair up, so all commands between the ends
        // are damage on both sides. For one inserted command the old range is empty and only the
        // new one adds pixels.
        for (size_t i = head; i < oldEnd && !out.full; ++i) damage.AddCommand(before[i]);
        for (size_t i = head; i < newEnd && !out.full; ++i) damage.AddCommand(after[i]);
    }
    damage.Finish();
}

void PresentedFrame::Remember(const UI::DrawList& list) {
    list_ = list;
    versions_.resize(list.commands.size());
    // Versions are copied out because both lists may point to the same texture object, which would
    // report its present version for the old list as well.
    for (size_t i = 0; i < list.commands.size(); ++i) versions_[i] = VersionOf(list.commands[i]);
    valid_ = true;
}

}  // namespace Engine::Render
