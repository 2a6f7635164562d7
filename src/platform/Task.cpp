/*
 * Keeps the registry of Task coroutines suspended on another Task, and the parts of Task that need
 * no template. The registry is an intrusive list whose nodes are the awaiters inside the coroutine
 * frames, so linking allocates nothing and a node must leave the list before its frame is freed. A
 * mutex guards the links and the count.
 */
#include "platform/Task.h"

#include <mutex>

#include "platform/Debug.h"

namespace Engine {
namespace detail {
namespace {

struct SuspendedList {
    std::mutex mutex;
    SuspendedTaskAwait* head = nullptr;
    int count = 0;
};

// Never destroyed: frames may be unlinked during static destruction.
SuspendedList& Suspended() {
    static auto* list = new SuspendedList();
    return *list;
}

// The caller holds the mutex. Unlinking a node twice is harmless, because `linked` is cleared the
// first time.
void UnlinkLocked(SuspendedList& list, SuspendedTaskAwait* node) {
    if (!node->linked) return;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (list.head == node) list.head = node->next;
    node->prev = node->next = nullptr;
    node->linked = false;
    --list.count;
}

}  // namespace

void LinkSuspended(SuspendedTaskAwait* node) {
    auto& list = Suspended();
    std::lock_guard lock(list.mutex);
    if (node->linked) return;
    node->prev = nullptr;
    node->next = list.head;
    if (list.head) list.head->prev = node;
    list.head = node;
    node->linked = true;
    ++list.count;
}

void UnlinkSuspended(SuspendedTaskAwait* node) {
    auto& list = Suspended();
    std::lock_guard lock(list.mutex);
    UnlinkLocked(list, node);
}

int DestroySuspendedTaskCoroutines() {
    auto& list = Suspended();
    int destroyed = 0;
    // Starts again from the head each time, because destroying one frame can unlink others. The
    // mutex is released before destroy(), since awaiters destroyed along the way lock it in
    // UnlinkSuspended.
    for (;;) {
        std::coroutine_handle<> frame;
        {
            std::lock_guard lock(list.mutex);
            if (!list.head) break;
            frame = list.head->frame;
            UnlinkLocked(list, list.head);
        }
        // The awaiter in the frame leaves its task's waiter list; abandoning the frame's own task
        // destroys (and unlinks) whatever waited for it.
        frame.destroy();
        ++destroyed;
    }
    return destroyed;
}

int SuspendedTaskCoroutineCount() {
    auto& list = Suspended();
    std::lock_guard lock(list.mutex);
    return list.count;
}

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
    // Goes on awaiting after a failure, so every task is finished and its failure observed before
    // the first one is rethrown.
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
