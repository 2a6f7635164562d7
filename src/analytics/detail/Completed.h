#pragma once
// One completed task shared by every answer that has nothing to wait for, so those answers
// allocate nothing. Main thread only, like the pipeline.

#include "platform/Task.h"

namespace Tessik::App::LogEvents::detail {

inline Engine::Task<void> Completed() {
    static const Engine::Task<void> done = Engine::Task<void>::CompletedTask();
    return done;
}

}  // namespace Tessik::App::LogEvents::detail
