#pragma once
/// What a window presented last, so that a frame that would draw the same pixels is skipped and
/// a frame that changed only in places redraws only those places: an idle screen then costs its
/// draw list and a comparison, an animated corner the pixels around it.

#include <memory>
#include <vector>

#include "platform/Render/PixelRect.h"
#include "platform/UI/DrawList.h"

namespace Engine::Render {

/// Two triangles of a command that lie on the corners of an axis-aligned rectangle.
struct RectangleCorners {
    /// Vertex indices by corner: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    int vertex[4] = {};
    /// Whether the two triangles fill the rectangle: each has three corners and they share a
    /// diagonal (sharing a side leaves half of it bare).
    bool fills = false;
};
/// Whether the six indices from `i` of `cmd` name four distinct vertices on the corners of an
/// axis-aligned rectangle of some size, and which vertex sits on which corner.
bool RectangleAt(const UI::DrawCommand& cmd, size_t i, RectangleCorners& out);

/// The pixels the triangles of `indices` (`count` of them; every vertex when null) of `cmd` may
/// touch, a pixel of margin around their vertices; empty when there are none. False when a
/// vertex is not finite or absurdly far: then nothing bounds what it draws.
bool PaddedBounds(const UI::DrawCommand& cmd, const int* indices, size_t count, PixelRect& out);

/// The pixels a new list draws differently from the presented one. Outside `rects` the new list
/// draws exactly the pixels already there; `full` asks for the whole target.
struct Damage {
    bool full = false;
    std::vector<PixelRect> rects;
    /// False when the list equals the remembered one; a list may differ and still draw nothing
    /// new (a change outside the target), so it is remembered without a redraw.
    bool listChanged = false;
    bool none() const { return !full && rects.empty(); }
    void Clear() {
        full = false;
        rects.clear();
        listChanged = false;
    }
};

class OpaqueCover;

class PresentedFrame {
public:
    PresentedFrame();
    ~PresentedFrame();

    /// At most this many separate rectangles; more are merged into their union (twice as many
    /// where opaque covers cut them).
    static constexpr int kMaxRects = 6;
    /// A damage covering more than this share of the target redraws all of it.
    static constexpr double kFullShare = 0.6;

    /// True when `list` draws exactly what the remembered list drew: the same commands, clip
    /// rectangles, vertices and clear colour, and textures at the same content version.
    bool Same(const UI::DrawList& list) const;
    /// Where `list`, drawn on a target of w × h pixels, differs from the remembered list: the
    /// old and new bounds of every triangle or command that differs, clipped to its clip rect
    /// and the target, merged into a few rectangles. Full when nothing was remembered, the clear
    /// colour changed or most of the target changed. With opaque covers on, a change beneath
    /// an unchanged opaque rectangle drawn above every change is left out.
    void Compare(const UI::DrawList& list, int w, int h, Damage& out) const;
    /// Remembers `list` as presented; the memory of the previous copy is reused.
    void Remember(const UI::DrawList& list);
    /// Forgets it: the next frame draws whatever its list (the window lost its content).
    void Forget() { valid_ = false; }
    bool valid() const { return valid_; }
    /// Whether the back-end paints an opaque texel as it stands, whatever lay beneath
    /// (SdlDrawer::OpaqueCovers); only then may Compare leave covered changes out.
    void SetOpaqueCovers(bool on) { opaqueCovers_ = on; }

private:
    UI::DrawList list_;
    std::vector<long long> versions_;
    bool valid_ = false;
    bool opaqueCovers_ = false;
    // Compare's scratch: the opaque rectangles of a frame and their texel tables.
    std::unique_ptr<OpaqueCover> cover_;
    mutable std::vector<PixelRect> holes_, pieces_;
};

}  // namespace Engine::Render
