/*
 * Keeps one process-wide atomic override that both functions share without a lock; only a stored 0
 * makes the answer false.
 */
#include "platform/Network.h"

#include <atomic>

namespace Engine {
namespace {
// -1: no override, 0: unreachable, 1: reachable.
std::atomic<int> g_reachableOverride{-1};
}  // namespace

bool Network::InternetReachable() {
    return g_reachableOverride.load() != 0;
}

void Network::SetReachableOverride(std::optional<bool> reachable) {
    g_reachableOverride.store(reachable ? (*reachable ? 1 : 0) : -1);
}

}  // namespace Engine
