#pragma once
// Reading a completed task without the copy that `co_await` makes of its value.

#include <exception>
#include <utility>

#include "platform/Task.h"

namespace Tessik::App::LogEvents::detail {

/// The value of a completed task, by reference into the task; rethrows its failure.
template <class T>
const T& CompletedValue(const Engine::Task<T>& task) {
    if (auto error = task.Exception()) std::rethrow_exception(error);
    return *task.state()->value;
}

/// The value of a completed task, moved out when no other handle can see the task (a fresh
/// answer), copied otherwise; rethrows its failure.
template <class T>
T TakeCompletedValue(Engine::Task<T>& task) {
    if (auto error = task.Exception()) std::rethrow_exception(error);
    if (task.state().use_count() == 1) return std::move(*task.state()->value);
    return *task.state()->value;
}

}  // namespace Tessik::App::LogEvents::detail
