#pragma once
/// EventDispathcer: a named Event Queue / Observer hub. Callbacks register per string key,
/// optionally with a target whose registrations can later be dropped in one call.
///
/// Publication is synchronous and re-entrant: it walks a snapshot of the key's list, so
/// callbacks may publish, register and unregister while it runs; such changes take effect at
/// the next publication of the key. A callback that throws is logged at error level and its
/// registration removed; the exception never reaches the publisher. Main thread only.

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/Event/EventInfo.h"
#include "platform/Task.h"

namespace OFramework::Event {

class EventDispathcer : public std::enable_shared_from_this<EventDispathcer> {
public:
    explicit EventDispathcer(std::string name) : name_(std::move(name)) {}
    EventDispathcer(const EventDispathcer&) = delete;
    EventDispathcer& operator=(const EventDispathcer&) = delete;

    const std::string& Name() const { return name_; }

    /// Appends a registration; the same callback may be registered more than once.
    void RegisterEvent(std::string_view eventKey, SyncCallback callback,
                       const void* target = nullptr);
    void RegisterAsyncEvent(std::string_view eventKey, AsyncCallback callback,
                            const void* target = nullptr);

    /// Removes the first registration of `callback` for `eventKey`, if any.
    void UnregisterEvent(std::string_view eventKey, const SyncCallback& callback);
    void UnregisterAsyncEvent(std::string_view eventKey, const AsyncCallback& callback);

    /// Removes every registration made with `target`, for every key; nothing for a null target.
    void UnregisterEvent(const void* target);
    void UnregisterAsyncEvent(const void* target);

    /// Calls every synchronous callback of `eventKey`, in registration order.
    void PublishEvent(std::string_view eventKey, const std::vector<std::any>& objects = {});

    /// Calls every asynchronous callback of `eventKey` in order and returns a task that
    /// completes when all their tasks have; it fails with the first failure among them, in
    /// registration order. Completed at once when nobody listens.
    Engine::Task<void> PublishAsyncEvent(std::string_view eventKey,
                                         const std::vector<std::any>& objects = {});

    /// Drops both tables.
    void Clear();

    /// The registrations of a key, or null if the key was never registered.
    const EventInfoList* FindEvents(std::string_view eventKey) const;
    const EventInfoList* FindAsyncEvents(std::string_view eventKey) const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Table = std::unordered_map<std::string, EventInfoList, KeyHash, std::equal_to<>>;

    static EventInfoList& ListFor(Table& table, std::string_view eventKey);
    static void RemoveThrower(Table& table, std::string_view eventKey, const EventInfo* entry);

    std::string name_;
    Table _eventDics;
    Table _asyncEventDics;
};

}  // namespace OFramework::Event
