#pragma once
/// A UI notification with listeners added at run time (a button's onClick, a toggle's
/// onValueChanged). Listeners run in the order added, on a snapshot: one may add or remove
/// listeners, or destroy the event's owner; one that throws is logged and the rest still run.

#include <functional>
#include <utility>

#include "platform/Signal.h"

namespace Engine::UI {

template <class... A>
class UIEvent {
public:
    using Listener = std::function<void(A...)>;

    /// Returns the handle RemoveListener takes.
    int AddListener(Listener listener) { return signal_.Add(std::move(listener)); }
    void RemoveListener(int handle) { signal_.Remove(handle); }
    void RemoveAllListeners() { signal_.Clear(); }
    int listenerCount() const { return signal_.size(); }
    void Invoke(A... args) const { signal_.Invoke(args...); }

private:
    Signal<A...> signal_;
};

}  // namespace Engine::UI
