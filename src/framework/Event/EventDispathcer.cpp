/*
 * Registrations live in two separate tables, one for synchronous and one for asynchronous
 * callbacks, each mapping a key to a list. Publishing looks up the list, takes a snapshot and
 * calls its callbacks one by one, each with its own copy of the arguments. If a call throws, the
 * exception is logged, that registration is taken out and the walk goes on. The asynchronous form
 * also gathers the returned tasks into one.
 */
#include "framework/Event/EventDispathcer.h"

#include <exception>
#include <utility>

#include "platform/Debug.h"

namespace OFramework::Event {
namespace {

/// Keeps an asynchronous callback's arguments alive until its task completes.
Engine::Task<void> CallAsync(const AsyncCallback& callback,
                             std::shared_ptr<const EventArguments> arguments) {
    Engine::Task<void> task = callback(*arguments);
    // The lambda is empty because only its capture matters: it owns a share of the arguments, so a
    // suspended callback can still read them after this function has returned.
    if (!task.IsCompleted()) task.OnCompleted([arguments] {});
    return task;
}

}  // namespace

// Only a miss builds a std::string, since the table can be searched by view. The returned
// reference survives later insertions, as unordered_map does not move its elements, but not
// Clear().
EventInfoList& EventDispathcer::ListFor(Table& table, std::string_view eventKey) {
    auto it = table.find(eventKey);
    if (it == table.end()) it = table.emplace(std::string(eventKey), EventInfoList()).first;
    return it->second;
}

// Matches the entry's address instead of comparing callbacks, so when one callback is registered
// twice, only the registration that threw goes. The publisher's snapshot still owns the entry, so
// a newer registration cannot have reused its address.
void EventDispathcer::RemoveThrower(Table& table, std::string_view eventKey,
                                    const EventInfo* entry) {
    // Looked up again: the callback may have cleared the table meanwhile.
    auto it = table.find(eventKey);
    if (it != table.end()) it->second.Remove(entry);
}

void EventDispathcer::RegisterEvent(std::string_view eventKey, SyncCallback callback,
                                    const void* target) {
    EventInfo info;
    info.targetHash = EventInfo::HashOf(target);
    info.OnSyncEvent = std::move(callback);
    info.eventKey = std::string(eventKey);
    ListFor(_eventDics, eventKey).Add(std::move(info));
}

void EventDispathcer::RegisterAsyncEvent(std::string_view eventKey, AsyncCallback callback,
                                         const void* target) {
    EventInfo info;
    info.targetHash = EventInfo::HashOf(target);
    info.OnAsyncEvent = std::move(callback);
    info.eventKey = std::string(eventKey);
    ListFor(_asyncEventDics, eventKey).Add(std::move(info));
}

void EventDispathcer::UnregisterEvent(std::string_view eventKey, const SyncCallback& callback) {
    auto it = _eventDics.find(eventKey);
    if (it == _eventDics.end()) return;
    it->second.RemoveFirst([&](const EventInfo& e) { return e.OnSyncEvent == callback; });
}

void EventDispathcer::UnregisterAsyncEvent(std::string_view eventKey,
                                           const AsyncCallback& callback) {
    auto it = _asyncEventDics.find(eventKey);
    if (it == _asyncEventDics.end()) return;
    it->second.RemoveFirst([&](const EventInfo& e) { return e.OnAsyncEvent == callback; });
}

void EventDispathcer::UnregisterEvent(const void* target) {
    // A targetHash of 0 marks a registration without a target, so letting null through would
    // remove all of those.
    if (!target) return;
    const std::uintptr_t hash = EventInfo::HashOf(target);
    for (auto& [key, list] : _eventDics) {
        list.RemoveAll([hash](const EventInfo& e) { return e.targetHash == hash; });
    }
}

void EventDispathcer::UnregisterAsyncEvent(const void* target) {
    if (!target) return;
    const std::uintptr_t hash = EventInfo::HashOf(target);
    for (auto& [key, list] : _asyncEventDics) {
        list.RemoveAll([hash](const EventInfo& e) { return e.targetHash == hash; });
    }
}

void EventDispathcer::PublishEvent(std::string_view eventKey,
                                   const std::vector<std::any>& objects) {
    auto it = _eventDics.find(eventKey);
    if (it == _eventDics.end()) return;
    // A callback may destroy this dispatcher (DestroyDispacther); stay alive until done.
    std::shared_ptr<EventDispathcer> keepAlive = weak_from_this().lock();
    const std::string key(eventKey);  // the caller's view may not outlive the callbacks
    // The loop relies on this snapshot and not on `it`, which a callback can invalidate by
    // clearing the table. With A, B and C registered, if A unregisters B, B is still called this
    // time.
    const EventInfoList::Snapshot snapshot = it->second.GetSnapshot();
    for (const EventInfoList::Entry& entry : *snapshot) {
        if (!entry->OnSyncEvent) continue;
        try {
            entry->OnSyncEvent(EventArguments(name_, key, objects));
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
            RemoveThrower(_eventDics, key, entry.get());
        }
    }
}

Engine::Task<void> EventDispathcer::PublishAsyncEvent(std::string_view eventKey,
                                                      const std::vector<std::any>& objects) {
    auto it = _asyncEventDics.find(eventKey);
    if (it == _asyncEventDics.end()) return Engine::Task<void>::CompletedTask();
    // Covers the calls below only; the returned task does not hold the dispatcher. If no
    // shared_ptr owns the dispatcher, this is null and nothing is thrown.
    std::shared_ptr<EventDispathcer> keepAlive = weak_from_this().lock();
    const std::string key(eventKey);
    const EventInfoList::Snapshot snapshot = it->second.GetSnapshot();
    std::vector<Engine::Task<void>> tasks;
    tasks.reserve(snapshot->size());
    for (const EventInfoList::Entry& entry : *snapshot) {
        if (!entry->OnAsyncEvent) continue;
        try {
            auto arguments = std::make_shared<const EventArguments>(name_, key, objects);
            // Only an exception from the call itself reaches the catch. A callback whose task
            // fails stays registered, and its failure reaches the publisher through WhenAll.
            tasks.push_back(CallAsync(entry->OnAsyncEvent, std::move(arguments)));
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
            RemoveThrower(_asyncEventDics, key, entry.get());
        }
    }
    return Engine::WhenAll(std::move(tasks));
}

void EventDispathcer::Clear() {
    _eventDics.clear();
    _asyncEventDics.clear();
}

// A list stays in the table after its last callback is removed, so a non-null result can have a
// Count() of 0. The pointer is good until Clear() or the dispatcher's destruction.
const EventInfoList* EventDispathcer::FindEvents(std::string_view eventKey) const {
    auto it = _eventDics.find(eventKey);
    return it == _eventDics.end() ? nullptr : &it->second;
}

const EventInfoList* EventDispathcer::FindAsyncEvents(std::string_view eventKey) const {
    auto it = _asyncEventDics.find(eventKey);
    return it == _asyncEventDics.end() ? nullptr : &it->second;
}

}  // namespace OFramework::Event
