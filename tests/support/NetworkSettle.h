#pragma once
// Lets web requests of the running engine finish: runs frames without moving the clock until no
// request has been in flight for a few frames. Bounded by a frame count, never sleeps.

#include <thread>

#include "platform/Runtime.h"
#include "platform/WebRequest.h"

namespace TestSupport {

inline void SettleNetwork(Engine::Runtime& rt) {
    int quiet = 0;
    for (int frame = 0; frame < 20000 && quiet < 3; ++frame) {
        if (Engine::WebRequest::ActiveRequestCount() > 0) {
            Engine::WebRequest::WaitForNetwork(2);
            quiet = 0;
        } else {
            std::this_thread::yield();
            ++quiet;
        }
        rt.Step(0);
    }
}

}  // namespace TestSupport
