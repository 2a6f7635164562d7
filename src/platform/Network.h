#pragma once
/// Network facts for the game.

#include <optional>

namespace Engine {

class Network {
public:
    /// Whether the internet is thought reachable. The desktop build does not probe the network:
    /// it answers true unless an override is set. Thread-safe.
    static bool InternetReachable();
    /// Forces the answer (tests, offline simulation); std::nullopt restores the default.
    static void SetReachableOverride(std::optional<bool> reachable);
};

}  // namespace Engine
