#pragma once
/// A multicast change notification that belongs to the object holding it: copying or moving a
/// record gives the new record no subscribers, and assigning one record to another changes the
/// data only, so subscribers stay with the object they subscribed to.

#include "platform/Signal.h"

namespace Tessik::App {

template <class... A>
class Notification : public Engine::Signal<A...> {
public:
    Notification() = default;
    Notification(const Notification&) : Engine::Signal<A...>() {}
    Notification(Notification&&) noexcept : Engine::Signal<A...>() {}
    Notification& operator=(const Notification&) { return *this; }
    Notification& operator=(Notification&&) noexcept { return *this; }
    ~Notification() = default;
};

}  // namespace Tessik::App
