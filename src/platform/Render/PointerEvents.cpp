/*
 * Translates SDL mouse, touch and focus events into pointer samples placed in a 9:16 letter-box.
 * Fit computes the box, ToScreen converts positions into it, and Map emits the samples. Held
 * buttons and fingers are remembered between events: a press must begin inside the box to be
 * tracked, but once tracked it is followed outside as well. Releases without a tracked press are
 * dropped.
 */
#include "platform/Render/PointerEvents.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <cmath>

namespace Engine::Render {

namespace {

// Returns 0 for buttons that are not mapped, which Map takes as a signal to ignore the event.
int ButtonId(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return PointerEvents::kLeft;
        case SDL_BUTTON_RIGHT:
            return PointerEvents::kRight;
        case SDL_BUTTON_MIDDLE:
            return PointerEvents::kMiddle;
        default:
            return 0;
    }
}

}  // namespace

// Sizes are raised to at least 1 so that ToScreen never divides by zero, for instance with a
// window reported as 0 wide.
WindowLayout WindowLayout::Fit(int windowW, int windowH, int drawableW, int drawableH) {
    WindowLayout l;
    l.windowW = std::max(windowW, 1);
    l.windowH = std::max(windowH, 1);
    l.drawableW = std::max(drawableW, 1);
    l.drawableH = std::max(drawableH, 1);
    const long long w = l.drawableW, h = l.drawableH;
    // Cross-multiplying compares the aspect ratios without rounding, in 64 bits so large sizes
    // cannot overflow. A 1080 x 2400 drawable gives 17280 <= 21600, so the width is filled, the
    // box is 1080 x 1920 and boxY is 240. At 1920 x 1080 the height is filled instead, the box is
    // 608 wide and boxX is 656.
    if (w * 16 <= h * 9) {
        l.boxW = l.drawableW;
        l.boxH = static_cast<int>(std::min<long long>(h, std::llround(w * 16.0 / 9.0)));
    } else {
        l.boxH = l.drawableH;
        l.boxW = static_cast<int>(std::min<long long>(w, std::llround(h * 9.0 / 16.0)));
    }
    l.boxW = std::max(l.boxW, 1);
    l.boxH = std::max(l.boxH, 1);
    l.boxX = (l.drawableW - l.boxW) / 2;
    l.boxY = (l.drawableH - l.boxH) / 2;
    return l;
}

// Window units are first scaled to drawable pixels, as the two differ on high-density displays.
// Then y is flipped, since SDL counts down from the top and the result counts up from the bottom
// of the box. In the 1080 x 2400 case at equal window size, window y 2160 becomes 0 and y 240
// becomes 1920.
Vector2 PointerEvents::ToScreen(float windowX, float windowY) const {
    const float sx = static_cast<float>(layout_.drawableW) / static_cast<float>(layout_.windowW);
    const float sy = static_cast<float>(layout_.drawableH) / static_cast<float>(layout_.windowH);
    const float px = windowX * sx, py = windowY * sy;
    return {px - static_cast<float>(layout_.boxX),
            static_cast<float>(layout_.boxY + layout_.boxH) - py};
}

bool PointerEvents::InsideBox(Vector2 s) const {
    return s.x >= 0 && s.y >= 0 && s.x < static_cast<float>(layout_.boxW) &&
           s.y < static_cast<float>(layout_.boxH);
}

void PointerEvents::Map(const SDL_Event& e, std::vector<PointerSample>& out) {
    using Phase = PointerSample::Phase;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: {
            const int id = ButtonId(e.button.button);
            // SDL also makes mouse events out of touches; the finger cases handle those, and a tap
            // would otherwise count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || id == 0) return;
            // A mouse position names a pixel; its centre is the point.
            const Vector2 s = ToScreen(static_cast<float>(e.button.x) + 0.5f,
                                       static_cast<float>(e.button.y) + 0.5f);
            lastMouse_ = s;
            if (!InsideBox(s) || std::find(buttons_.begin(), buttons_.end(), id) != buttons_.end())
                return;
            buttons_.push_back(id);
            out.push_back({id, Phase::Down, s});
            return;
        }
        case SDL_MOUSEBUTTONUP: {
            const int id = ButtonId(e.button.button);
            if (e.button.which == SDL_TOUCH_MOUSEID || id == 0) return;
            auto it = std::find(buttons_.begin(), buttons_.end(), id);
            // The press began outside the box or was cancelled, so there is nothing to release.
            if (it == buttons_.end()) return;
            buttons_.erase(it);
            lastMouse_ = ToScreen(static_cast<float>(e.button.x) + 0.5f,
                                  static_cast<float>(e.button.y) + 0.5f);
            out.push_back({id, Phase::Up, lastMouse_});
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            const Vector2 s = ToScreen(static_cast<float>(e.motion.x) + 0.5f,
                                       static_cast<float>(e.motion.y) + 0.5f);
            lastMouse_ = s;
            // With no button held, the hover is reported under the left id; otherwise each held
            // button gets its own move.
            if (buttons_.empty()) {
                out.push_back({kLeft, Phase::Move, s});
            } else {
                for (int id : buttons_) out.push_back({id, Phase::Move, s});
            }
            return;
        }
        case SDL_FINGERDOWN: {
            for (auto& f : fingers_)
                if (f.sdlId == e.tfinger.fingerId) return;
            // Finger positions arrive as fractions of the window, so they are scaled to window
            // units first.
            const Vector2 s = ToScreen(e.tfinger.x * static_cast<float>(layout_.windowW),
                                       e.tfinger.y * static_cast<float>(layout_.windowH));
            if (!InsideBox(s)) return;
            // Takes the lowest free id: with 0 and 1 down, lifting 0 lets the next finger be 0
            // again.
            int id = 0;
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [id](const Finger& f) { return f.pointerId == id; }))
                ++id;
            fingers_.push_back({e.tfinger.fingerId, id, s});
            out.push_back({id, Phase::Down, s});
            return;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.sdlId == e.tfinger.fingerId; });
            if (it == fingers_.end()) return;
            const Vector2 s = ToScreen(e.tfinger.x * static_cast<float>(layout_.windowW),
                                       e.tfinger.y * static_cast<float>(layout_.windowH));
            // The id is copied because erasing the finger invalidates the iterator.
            const int id = it->pointerId;
            it->last = s;
            if (e.type == SDL_FINGERUP) fingers_.erase(it);
            out.push_back({id, e.type == SDL_FINGERUP ? Phase::Up : Phase::Move, s});
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) CancelAll(out);
            return;
        default:
            return;
    }
}

// Ends every held pointer at its last known position, as the release may never arrive once focus
// is gone. Clearing both lists means a late release is ignored, so no Up follows a Cancel.
void PointerEvents::CancelAll(std::vector<PointerSample>& out) {
    for (int id : buttons_) out.push_back({id, PointerSample::Phase::Cancel, lastMouse_});
    for (auto& f : fingers_) out.push_back({f.pointerId, PointerSample::Phase::Cancel, f.last});
    buttons_.clear();
    fingers_.clear();
}

}  // namespace Engine::Render
