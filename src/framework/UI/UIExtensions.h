#pragma once
/// UIExtensions: how pages and components wire their buttons.

#include <functional>
#include <memory>

#include "platform/Disposable.h"

namespace Engine {
class Component;
namespace UI {
class Button;
}
}  // namespace Engine

namespace OFramework {

class UIExtensions {
public:
    UIExtensions() = delete;

    /// The usual throttle of a button, and that of rewarded-ad buttons.
    static constexpr float kDefaultClickSeconds = 0.25f;
    static constexpr float kAdClickSeconds = 1.0f;

    /// Runs `action` for a click of `button`, dropping every further click that arrives less
    /// than `seconds` of real time (Time::realtimeSinceStartup, whatever the time scale) after
    /// the last accepted one. The subscription ends when `owner` is destroyed (checked once per
    /// frame), when the button is, or when the returned handle is disposed. Needs a running
    /// Engine::Runtime.
    static std::shared_ptr<Engine::IDisposable> AddButtonClick(
        Engine::UI::Button& button, std::function<void()> action, Engine::Component& owner,
        float seconds = kDefaultClickSeconds);
};

}  // namespace OFramework
