#pragma once
/// What a window presented last, so that a frame that would draw the same pixels is skipped: an
/// idle screen then costs its draw list and a comparison instead of a redraw.

#include <vector>

#include "platform/UI/DrawList.h"

namespace Engine::Render {

class PresentedFrame {
public:
    /// True when `list` draws exactly what the remembered list drew: the same commands, clip
    /// rectangles, vertices and clear colour, and textures at the same content version.
    bool Same(const UI::DrawList& list) const;
    /// Remembers `list` as presented; the memory of the previous copy is reused.
    void Remember(const UI::DrawList& list);
    /// Forgets it: the next frame draws whatever its list (the window lost its content).
    void Forget() { valid_ = false; }

private:
    UI::DrawList list_;
    std::vector<long long> versions_;
    bool valid_ = false;
};

}  // namespace Engine::Render
