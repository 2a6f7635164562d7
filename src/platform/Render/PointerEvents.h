#pragma once
/// How a window shows the portrait screen, and how its mouse and touch events become pointer
/// samples in screen pixels.
///
/// The screen is the largest 9:16 rectangle that fits the window's drawable area, centred
/// (the letter-box); the rest of the window is black. Screen pixels have their origin at the
/// box's bottom-left corner, y up.

#include <SDL2/SDL_events.h>

#include <vector>

#include "platform/Math.h"
#include "platform/UI/Input.h"

namespace Engine::Render {

struct WindowLayout {
    /// The window in points (what mouse events use) and in pixels (what is drawn).
    int windowW = 0, windowH = 0;
    int drawableW = 0, drawableH = 0;
    /// The letter-box in drawable pixels, top-left origin.
    int boxX = 0, boxY = 0, boxW = 1, boxH = 1;

    /// The letter-box of a window; sizes below 1 count as 1.
    static WindowLayout Fit(int windowW, int windowH, int drawableW, int drawableH);
};

class PointerEvents {
public:
    /// Mouse buttons as pointer ids.
    static constexpr int kLeft = -1, kRight = -2, kMiddle = -3;

    void SetLayout(const WindowLayout& layout) { layout_ = layout; }
    const WindowLayout& layout() const { return layout_; }

    /// Appends the samples one event makes:
    /// - a mouse button or a finger going down inside the box: Down (outside: ignored);
    /// - mouse motion: Move of every held button, or of the hover pointer -1 when none is held;
    /// - finger motion: Move of that finger; a release: Up of a held button or known finger;
    /// - focus lost: Cancel of everything held.
    /// Fingers take the lowest free id from 0. Mouse events SDL makes up from touches are
    /// ignored (the touches themselves arrive as fingers). Positions while held may lie outside
    /// the box.
    void Map(const SDL_Event& event, std::vector<PointerSample>& out);

    /// Cancels every held button and finger.
    void CancelAll(std::vector<PointerSample>& out);

    int heldCount() const { return static_cast<int>(buttons_.size() + fingers_.size()); }

private:
    /// A window point in screen pixels.
    Vector2 ToScreen(float windowX, float windowY) const;
    bool InsideBox(Vector2 screen) const;

    WindowLayout layout_;
    struct Finger {
        SDL_FingerID sdlId;
        int pointerId;
        Vector2 last;
    };

    std::vector<int> buttons_;  // held, in press order
    Vector2 lastMouse_;
    std::vector<Finger> fingers_;
};

}  // namespace Engine::Render
