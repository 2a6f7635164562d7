/*
 * Turns pushed pointer and scroll events into per-frame mouse, button and touch state. Pushing
 * only queues; once a frame, at PreUpdate, the queue becomes the frame's events, is applied in
 * order, and the current event system then runs on the result. Getters read that state without
 * creating it, and return empty values when the current Runtime has none.
 */
#include "platform/UI/Input.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "platform/UI/EventSystem.h"

namespace Engine {
namespace {

struct InputState {
    std::vector<InputEvent> queue;
    std::vector<InputEvent> frame;
    Vector2 mouse;
    // Real mouse buttons only; `held` below also counts the touch that stands in for button 0.
    bool mouseHeld[3] = {};
    bool held[3] = {};
    bool down[3] = {};
    bool up[3] = {};
    Vector2 scroll;
    std::vector<int> touches;
    std::optional<int> mouseTouch;  // the touch standing in for the left button

    // Records changes only. A press and release within one frame leave both `down` and `up` set
    // while `held` is false.
    void SetButton(int b, bool on) {
        if (on && !held[b]) down[b] = true;
        if (!on && held[b]) up[b] = true;
        held[b] = on;
    }

    void Apply(const InputEvent& e) {
        if (e.kind == InputEvent::Kind::Scroll) {
            scroll += e.scrollDelta;
            return;
        }
        const PointerSample& s = e.sample;
        const bool press = s.phase == PointerSample::Phase::Down;
        const bool release =
            s.phase == PointerSample::Phase::Up || s.phase == PointerSample::Phase::Cancel;
        if (s.pointerId < 0) {
            if (s.pointerId < -3) return;
            // Pointer ids -1, -2 and -3 become buttons 0, 1 and 2.
            const int b = -s.pointerId - 1;
            mouse = s.position;
            if (press) mouseHeld[b] = true;
            if (release) mouseHeld[b] = false;
            // Releasing the real left button does not release button 0 while a touch still stands
            // in for it.
            SetButton(b, mouseHeld[b] || (b == 0 && mouseTouch));
            return;
        }
        auto it = std::find(touches.begin(), touches.end(), s.pointerId);
        if (press && it == touches.end()) {
            touches.push_back(s.pointerId);
            // When this touch lifts, fingers already down do not take over; the next new press
            // does.
            if (!mouseTouch) mouseTouch = s.pointerId;
        }
        // Done before the release below, so the lifting touch's last position still counts.
        if (mouseTouch == s.pointerId) mouse = s.position;
        if (release && it != touches.end()) {
            touches.erase(it);
            if (mouseTouch == s.pointerId) mouseTouch.reset();
        }
        SetButton(0, mouseHeld[0] || mouseTouch.has_value());
    }

    void RunFrame() {
        frame.clear();
        // Events pushed while this frame is processed land in the emptied queue and wait for the
        // next one.
        frame.swap(queue);
        std::fill(std::begin(down), std::end(down), false);
        std::fill(std::begin(up), std::end(up), false);
        scroll = {};
        for (const auto& e : frame) Apply(e);
        auto* system = EventSystems::EventSystem::current();
        if (!system) return;
        try {
            system->Process();
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
};

// The state lives in its Runtime's PreUpdate hook and dies with it; `g_alive` expiring tells a
// new Runtime (even one at the same address) that it needs its own.
std::weak_ptr<InputState> g_state;
// Only compared, never dereferenced, so it may outlive its Runtime.
const Runtime* g_runtime = nullptr;

InputState* TryState() {
    auto* rt = Runtime::TryCurrent();
    if (!rt || rt != g_runtime) return nullptr;
    // The raw pointer stays valid after the lock ends because the hook holds an owning reference.
    return g_state.lock().get();
}

InputState* EnsureState() {
    if (auto* s = TryState()) return s;
    auto* rt = Runtime::TryCurrent();
    if (!rt) return nullptr;
    auto s = std::make_shared<InputState>();
    rt->loop().AddHook(PlayerLoopTiming::PreUpdate, [s] { s->RunFrame(); });
    g_state = s;
    g_runtime = rt;
    return s.get();
}

bool ValidButton(int b) {
    return b >= 0 && b < 3;
}

}  // namespace

void Input::PushPointer(const PointerSample& sample) {
    // Without a current Runtime the sample is dropped.
    if (auto* s = EnsureState()) s->queue.push_back({InputEvent::Kind::Pointer, sample, {}});
}

void Input::PushScroll(Vector2 delta) {
    auto* s = EnsureState();
    if (!s) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.scrollDelta = delta;
    s->queue.push_back(e);
}

Vector2 Input::mousePosition() {
    auto* s = TryState();
    return s ? s->mouse : Vector2{};
}

bool Input::GetMouseButton(int button) {
    auto* s = TryState();
    return s && ValidButton(button) && s->held[button];
}

bool Input::GetMouseButtonDown(int button) {
    auto* s = TryState();
    return s && ValidButton(button) && s->down[button];
}

bool Input::GetMouseButtonUp(int button) {
    auto* s = TryState();
    return s && ValidButton(button) && s->up[button];
}

Vector2 Input::mouseScrollDelta() {
    auto* s = TryState();
    return s ? s->scroll : Vector2{};
}

int Input::touchCount() {
    auto* s = TryState();
    return s ? static_cast<int>(s->touches.size()) : 0;
}

const std::vector<InputEvent>& Input::frameEvents() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<InputEvent> kNone;
    auto* s = TryState();
    return s ? s->frame : kNone;
}

namespace detail {
// Installs the hook before any input arrives, so the event system is processed each frame even if
// nothing is pushed.
void EnsureInputHook() {
    EnsureState();
}
}  // namespace detail

}  // namespace Engine
