#pragma once
/// Pointer input of the running engine. The window's event pump (and tests) push samples; once
/// per frame, in PreUpdate, the queue is taken in arrival order: the mouse and touch state below
/// follows it, then the current event system's input module turns the samples into UI events.
/// Main thread only; samples pushed without a running Runtime are dropped.

#include <vector>

#include "platform/Math.h"

namespace Engine {

/// One pointer change, in screen pixels with a bottom-left origin.
struct PointerSample {
    /// -1 mouse left, -2 right, -3 middle; touches 0 and up.
    int pointerId = -1;
    enum class Phase { Down, Move, Up, Cancel } phase = Phase::Move;
    Vector2 position;
};

/// What the frame's queue held, in order: a pointer sample or a mouse-wheel turn.
struct InputEvent {
    enum class Kind { Pointer, Scroll } kind = Kind::Pointer;
    PointerSample sample;
    /// Wheel turn for Scroll: y > 0 away from the user, x > 0 to the right.
    Vector2 scrollDelta;
};

class Input {
public:
    static void PushPointer(const PointerSample& sample);
    /// A mouse-wheel turn at the current mouse position.
    static void PushScroll(Vector2 delta);

    /// The last mouse position; the first touch held stands in for the mouse, as on a phone.
    static Vector2 mousePosition();
    /// Button 0 left, 1 right, 2 middle: held now; went down this frame; went up this frame.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// The wheel turned this frame.
    static Vector2 mouseScrollDelta();
    /// Touches held now.
    static int touchCount();

    /// The events this frame's PreUpdate took from the queue (empty without a Runtime).
    static const std::vector<InputEvent>& frameEvents();
};

namespace detail {
/// Starts the per-frame input pass of the running engine if it has none yet.
void EnsureInputHook();
}  // namespace detail

}  // namespace Engine
