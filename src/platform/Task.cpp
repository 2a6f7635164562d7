#include "platform/Task.h"

#include "platform/Debug.h"

namespace Engine {
namespace detail {

bool IsCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void ReportUnobserved(const std::exception_ptr& error) {
    if (IsCancellation(error)) return;
    Debug::LogError("Unobserved task failure: " + ExceptionText(error));
}

void TaskStateBase::RunCallback(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

}  // namespace detail

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace Engine
