#pragma once
/// Where a draw list is sure to paint opaque pixels: a change beneath such a rectangle cannot
/// show, so it needs no redraw (a modal panel over an animated field).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Render/PresentedFrame.h"
#include "platform/Texture2D.h"
#include "platform/UI/DrawList.h"

namespace Engine::Render {

class OpaqueCover {
public:
    /// At most this many covering rectangles are kept, the largest.
    static constexpr size_t kMaxRects = 8;
    /// A rectangle narrower or lower than this is not worth testing its texels.
    static constexpr int kMinSide = 24;
    /// Textures larger than this many texels are never taken as opaque (their table would cost
    /// more than it saves).
    static constexpr long long kMaxTexels = 4LL << 20;

    /// The pixels a rasteriser surely paints when it fills the rectangle (x0, y0)-(x1, y1):
    /// those whose centres lie inside it, less one more pixel on each side for rounding.
    static PixelRect Interior(float x0, float y0, float x1, float y1);

    /// Appends to `out` the rectangles (inside `target`) that the commands of `list` from
    /// index `from` on paint with opaque pixels: axis-aligned quads of opaque vertex colour
    /// whose texture, if any, is opaque wherever the quad samples it.
    void Find(const UI::DrawList& list, size_t from, const PixelRect& target,
              std::vector<PixelRect>& out);

private:
    struct Table {
        std::weak_ptr<const Texture2D> source;
        std::uint64_t version = 0;
        int width = 0, height = 0;
        /// Summed counts of texels that are not fully opaque, (width + 1) × (height + 1).
        std::vector<std::uint32_t> sums;
    };

    /// The pixels the rectangle `q` of `cmd` surely paints opaque: all of its inside in plain
    /// colour, the part that samples only opaque texels of its texture otherwise.
    bool Covered(const UI::DrawCommand& cmd, const UI::DrawVertex* const (&q)[4], PixelRect& out);
    /// Shrinks the inclusive texel rectangle (x0, y0)-(x1, y1) to a part that is opaque
    /// throughout; false when none is found.
    static bool Core(const Table& table, int& x0, int& y0, int& x1, int& y1);
    const Table* TableFor(const std::shared_ptr<const Texture2D>& texture);

    std::unordered_map<const Texture2D*, Table> tables_;
};

/// `r` less every rectangle of `holes`, appended to `out` as non-overlapping rectangles.
void Subtract(const PixelRect& r, const std::vector<PixelRect>& holes, std::vector<PixelRect>& out);

}  // namespace Engine::Render
