/*
 * Routes registrations, removals and publications to named dispatchers, which hold the callback
 * tables and run the callbacks. Calls that take a dispatcher name resolve it through
 * GetDispatcher, so registering, publishing or waiting may create the dispatcher; removal by
 * target visits the existing ones instead. A wait joins a coroutine to a one-shot listener: the
 * publication stores its arguments in the listener, and a polled condition later resumes the
 * coroutine to collect them. The list of dispatchers is the only state the manager's methods share
 * here.
 */
#include "framework/Event/EventManager.h"

#include <exception>
#include <optional>
#include <utility>

#include "framework/PDebug.h"
#include "platform/Debug.h"

namespace OFramework::Event {
namespace {

/// Waits for one publication: registered with itself as target, it stores the arguments and
/// unregisters itself from inside its callback (safe, publication walks a snapshot).
///
/// The registered callback holds the listener weakly, so a wait that is abandoned (its
/// coroutine destroyed) frees the listener, which then unregisters on the way out.
class OneShotListener {
public:
    OneShotListener() = default;
    OneShotListener(const OneShotListener&) = delete;
    OneShotListener& operator=(const OneShotListener&) = delete;
    // Covers a wait dropped before any publication. After a publication, or if Listen never ran,
    // dispatcher_ is already empty and this does nothing.
    ~OneShotListener() { StopListening(); }

    // Static with a shared_ptr parameter because the callback needs a weak_ptr to the listener.
    // The fields are filled in before registering, since OnPublished and StopListening depend on
    // them.
    static void Listen(const std::shared_ptr<OneShotListener>& self,
                       const std::shared_ptr<EventDispathcer>& dispatcher, std::string eventKey,
                       bool async) {
        self->dispatcher_ = dispatcher;
        self->eventKey_ = std::move(eventKey);
        self->async_ = async;
        std::weak_ptr<OneShotListener> weak = self;
        if (async) {
            self->asyncCallback_ = [weak](const EventArguments& e) {
                // The locked pointer keeps the listener alive until OnPublished returns, even if
                // the last other owner lets go meanwhile.
                if (auto listener = weak.lock()) listener->OnPublished(e);
                // Already completed, so the publisher's combined task never waits for this
                // listener.
                return Engine::Task<void>::CompletedTask();
            };
            dispatcher->RegisterAsyncEvent(self->eventKey_, self->asyncCallback_, self.get());
        } else {
            self->syncCallback_ = [weak](const EventArguments& e) {
                if (auto listener = weak.lock()) listener->OnPublished(e);
            };
            dispatcher->RegisterEvent(self->eventKey_, self->syncCallback_, self.get());
        }
    }

    bool Published() const { return published_; }

    /// The stored arguments; clears the listener.
    EventArguments Take() {
        // Requires Published() to be true: dereferencing an empty optional is undefined. Taking
        // the arguments also resets the flag, so a second call needs another publication first.
        EventArguments result = std::move(*arguments_);
        arguments_.reset();
        published_ = false;
        return result;
    }

private:
    void OnPublished(const EventArguments& e) {
        // Copied, because the reference is only guaranteed until the callback finishes, while the
        // coroutine reads the arguments at a later check.
        arguments_ = e;
        published_ = true;
        StopListening();
    }

    void StopListening() {
        // The local strong reference keeps the dispatcher alive during the removal. Resetting the
        // member first makes a repeated call, such as the destructor's after OnPublished, return
        // early.
        std::shared_ptr<EventDispathcer> dispatcher = dispatcher_.lock();
        dispatcher_.reset();
        if (!dispatcher) return;
        // Must match the choice made in Listen, because synchronous and asynchronous registrations
        // live in separate tables.
        if (async_) {
            dispatcher->UnregisterAsyncEvent(eventKey_, asyncCallback_);
        } else {
            dispatcher->UnregisterEvent(eventKey_, syncCallback_);
        }
    }

    // Weak, so a pending wait does not prolong the dispatcher's life; if it is gone, there is
    // nothing to unregister from.
    std::weak_ptr<EventDispathcer> dispatcher_;
    std::string eventKey_;
    bool async_ = false;
    // Kept after registration because removal by key looks for the callback itself. Only the one
    // selected by async_ is set.
    SyncCallback syncCallback_;
    AsyncCallback asyncCallback_;
    bool published_ = false;
    // Holds a value exactly while published_ is true.
    std::optional<EventArguments> arguments_;
};

/// The coroutine holds the listener for the whole wait; it touches nothing else after it
/// first suspends.
Engine::Task<EventArguments> WaitForPublication(std::shared_ptr<EventDispathcer> dispatcher,
                                                std::string eventKey,
                                                Engine::PlayerLoopTiming phase, bool async) {
    auto listener = std::make_shared<OneShotListener>();
    OneShotListener::Listen(listener, dispatcher, std::move(eventKey), async);
    dispatcher.reset();  // the wait does not keep the dispatcher alive
    // The condition borrows the listener through a plain pointer, so the coroutine's own
    // shared_ptr must stay in place until the wait ends.
    OneShotListener* raw = listener.get();
    auto published = Engine::WaitUntil([raw] { return raw->Published(); }, phase);
    co_await published;
    co_return listener->Take();
}

}  // namespace

std::shared_ptr<EventDispathcer> EventManager::Find(std::string_view dispatcherName) const {
    for (const auto& d : _dispatchers) {
        if (d->Name() == dispatcherName) return d;
    }
    return nullptr;
}

std::shared_ptr<EventDispathcer> EventManager::GetDispatcher(std::string_view dispatcherName) {
    // Mapping the empty name before the lookup makes GetDispatcher("") and Default() return the
    // same object, and no dispatcher with an empty name is ever created.
    if (dispatcherName.empty()) dispatcherName = DefaultDispatcherName;
    if (auto found = Find(dispatcherName)) return found;
    auto created = std::make_shared<EventDispathcer>(std::string(dispatcherName));
    _dispatchers.push_back(created);
    return created;
}

void EventManager::DestroyDispacther(std::string_view dispatcherName) {
    for (auto it = _dispatchers.begin(); it != _dispatchers.end(); ++it) {
        if ((*it)->Name() != dispatcherName) continue;
        // Keeps the dispatcher alive past the erase. Clearing it matters because others may still
        // hold it: they are left with an empty dispatcher, while a later GetDispatcher with this
        // name creates a different one.
        std::shared_ptr<EventDispathcer> dispatcher = *it;
        dispatcher->Clear();
        _dispatchers.erase(it);
        // The erase invalidates the iterator, so the loop must not continue. One match is enough,
        // since GetDispatcher adds a name only when it is not found.
        return;
    }
}

void EventManager::RegisterEvent(std::string_view key, SyncCallback callback, const void* target,
                                 std::string_view dispatcherName) {
    GetDispatcher(dispatcherName)->RegisterEvent(key, std::move(callback), target);
}

void EventManager::RegisterEvent(const std::vector<std::string>& keys, SyncCallback callback,
                                 const void* target, std::string_view dispatcherName) {
    auto dispatcher = GetDispatcher(dispatcherName);
    // The callback is copied for each key, not moved, as every key needs its own registration. A
    // key listed twice is registered twice and then called twice per publication.
    for (const auto& key : keys) dispatcher->RegisterEvent(key, callback, target);
}

void EventManager::RegisterEvent(std::initializer_list<std::string_view> keys,
                                 SyncCallback callback, const void* target,
                                 std::string_view dispatcherName) {
    auto dispatcher = GetDispatcher(dispatcherName);
    for (auto key : keys) dispatcher->RegisterEvent(key, callback, target);
}

void EventManager::UnregisterEvent(std::string_view key, const SyncCallback& callback,
                                   std::string_view dispatcherName) {
    GetDispatcher(dispatcherName)->UnregisterEvent(key, callback);
}

void EventManager::UnregisterAllEvents(const void* target) {
    // GetDispatchers returns a copy, so the loop is unaffected if the manager's list changes
    // meanwhile. The try block sits inside the loop so that a failure in one dispatcher is logged
    // and the others are still processed.
    for (const auto& dispatcher : GetDispatchers()) {
        try {
            dispatcher->UnregisterEvent(target);
        } catch (...) {
            PDebug::LogError("{0}:{1}", dispatcher->Name(),
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

void EventManager::RegisterAsyncEvent(std::string_view key, AsyncCallback callback,
                                      const void* target, std::string_view dispatcherName) {
    GetDispatcher(dispatcherName)->RegisterAsyncEvent(key, std::move(callback), target);
}

void EventManager::RegisterAsyncEvent(const std::vector<std::string>& keys, AsyncCallback callback,
                                      const void* target, std::string_view dispatcherName) {
    auto dispatcher = GetDispatcher(dispatcherName);
    for (const auto& key : keys) dispatcher->RegisterAsyncEvent(key, callback, target);
}

void EventManager::RegisterAsyncEvent(std::initializer_list<std::string_view> keys,
                                      AsyncCallback callback, const void* target,
                                      std::string_view dispatcherName) {
    auto dispatcher = GetDispatcher(dispatcherName);
    for (auto key : keys) dispatcher->RegisterAsyncEvent(key, callback, target);
}

void EventManager::UnregisterAsyncEvent(std::string_view key, const AsyncCallback& callback,
                                        std::string_view dispatcherName) {
    GetDispatcher(dispatcherName)->UnregisterAsyncEvent(key, callback);
}

void EventManager::UnregisterAllAsyncEvents(const void* target) {
    for (const auto& dispatcher : GetDispatchers()) {
        try {
            dispatcher->UnregisterAsyncEvent(target);
        } catch (...) {
            PDebug::LogError("{0}:{1}", dispatcher->Name(),
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

// Exceptions from a dispatcher are logged inside each step, so a failed synchronous removal does
// not prevent the asynchronous one.
void EventManager::UnregisterAll(const void* target) {
    UnregisterAllEvents(target);
    UnregisterAllAsyncEvents(target);
}

void EventManager::PublishEvent(std::string_view key, const std::vector<std::any>& objects) {
    // The returned shared_ptr lives until the call ends, so a callback may destroy this dispatcher
    // by name while it is publishing.
    Default()->PublishEvent(key, objects);
}

Engine::Task<void> EventManager::PublishAsyncEvent(std::string_view key,
                                                   const std::vector<std::any>& objects) {
    return Default()->PublishAsyncEvent(key, objects);
}

void EventManager::PublishEventOn(std::string_view dispatcherName, std::string_view key,
                                  const std::vector<std::any>& objects) {
    GetDispatcher(dispatcherName)->PublishEvent(key, objects);
}

Engine::Task<void> EventManager::PublishAsyncEventOn(std::string_view dispatcherName,
                                                     std::string_view key,
                                                     const std::vector<std::any>& objects) {
    return GetDispatcher(dispatcherName)->PublishAsyncEvent(key, objects);
}

Engine::Task<EventArguments> EventManager::WaitForEventPublish(std::string_view eventKey,
                                                               Engine::PlayerLoopTiming phase,
                                                               std::string_view dispatcherName) {
    // The key is copied into a string because the coroutine can outlive the caller's view. The
    // final false selects the synchronous table, so an asynchronous publication of the same key
    // does not end this wait.
    return WaitForPublication(GetDispatcher(dispatcherName), std::string(eventKey), phase, false);
}

Engine::Task<EventArguments> EventManager::WaitForAsyncEventPublish(
    std::string_view eventKey, Engine::PlayerLoopTiming phase, std::string_view dispatcherName) {
    return WaitForPublication(GetDispatcher(dispatcherName), std::string(eventKey), phase, true);
}

}  // namespace OFramework::Event
