#pragma once
/// EventManager: the framework's event bus, a set of named dispatchers created on demand.
/// Game code uses the default dispatcher, "Default"; an empty dispatcher name means it.
///
/// Targets are identities: pass the owner's address (usually `this`) when registering and the
/// same address to UnregisterAll when the owner goes away. Main thread only.

#include <any>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Event/EventArguments.h"
#include "framework/Event/EventDispathcer.h"
#include "framework/Event/EventInfo.h"
#include "framework/ManagerBase.h"
#include "platform/PlayerLoop.h"
#include "platform/Task.h"

namespace OFramework::Event {

class EventManager : public OFramework::ManagerBase<EventManager> {
public:
    static constexpr std::string_view TypeName = "OFramework.Event.EventManager";
    static constexpr std::string_view DefaultDispatcherName = "Default";

    EventManager() = default;

    void Initialize() override {}

    /// The dispatcher named "Default", created if missing.
    std::shared_ptr<EventDispathcer> Default() { return GetDispatcher(DefaultDispatcherName); }
    /// The named dispatcher ("" means "Default"), created if missing.
    std::shared_ptr<EventDispathcer> GetDispatcher(std::string_view dispatcherName = "");
    /// Every dispatcher, in creation order.
    std::vector<std::shared_ptr<EventDispathcer>> GetDispatchers() const { return _dispatchers; }
    /// Drops the dispatcher's registrations and forgets it; nothing if there is none by that name.
    void DestroyDispacther(std::string_view dispatcherName);

    void RegisterEvent(std::string_view key, SyncCallback callback, const void* target = nullptr,
                       std::string_view dispatcherName = "");
    /// Registers `callback` for each key, in order.
    void RegisterEvent(const std::vector<std::string>& keys, SyncCallback callback,
                       const void* target = nullptr, std::string_view dispatcherName = "");
    void RegisterEvent(std::initializer_list<std::string_view> keys, SyncCallback callback,
                       const void* target = nullptr, std::string_view dispatcherName = "");
    /// Removes one registration of `callback` for `key`.
    void UnregisterEvent(std::string_view key, const SyncCallback& callback,
                         std::string_view dispatcherName = "");
    /// Removes the synchronous registrations made with `target`, on every dispatcher.
    void UnregisterAllEvents(const void* target);

    void RegisterAsyncEvent(std::string_view key, AsyncCallback callback,
                            const void* target = nullptr, std::string_view dispatcherName = "");
    void RegisterAsyncEvent(const std::vector<std::string>& keys, AsyncCallback callback,
                            const void* target = nullptr, std::string_view dispatcherName = "");
    void RegisterAsyncEvent(std::initializer_list<std::string_view> keys, AsyncCallback callback,
                            const void* target = nullptr, std::string_view dispatcherName = "");
    void UnregisterAsyncEvent(std::string_view key, const AsyncCallback& callback,
                              std::string_view dispatcherName = "");
    void UnregisterAllAsyncEvents(const void* target);

    /// UnregisterAllEvents(target), then UnregisterAllAsyncEvents(target).
    void UnregisterAll(const void* target);

    /// Publishes on the default dispatcher.
    void PublishEvent(std::string_view key, const std::vector<std::any>& objects = {});
    /// Publishes asynchronously on the default dispatcher; see EventDispathcer.
    Engine::Task<void> PublishAsyncEvent(std::string_view key,
                                         const std::vector<std::any>& objects = {});
    void PublishEventOn(std::string_view dispatcherName, std::string_view key,
                        const std::vector<std::any>& objects = {});
    Engine::Task<void> PublishAsyncEventOn(std::string_view dispatcherName, std::string_view key,
                                           const std::vector<std::any>& objects = {});

    /// Completes with the arguments of the next synchronous publication of `eventKey` on the
    /// named dispatcher, noticed at the first check of `phase` after it. The one-shot listener
    /// is registered at once and unregisters itself when it fires; it does not need this
    /// manager to outlive the wait. Needs a running Engine::Runtime.
    Engine::Task<EventArguments> WaitForEventPublish(
        std::string_view eventKey,
        Engine::PlayerLoopTiming phase = Engine::PlayerLoopTiming::Update,
        std::string_view dispatcherName = "");
    /// The same for the next asynchronous publication.
    Engine::Task<EventArguments> WaitForAsyncEventPublish(
        std::string_view eventKey,
        Engine::PlayerLoopTiming phase = Engine::PlayerLoopTiming::Update,
        std::string_view dispatcherName = "");

private:
    std::shared_ptr<EventDispathcer> Find(std::string_view dispatcherName) const;

    /// Insertion-ordered; there are only ever a handful.
    std::vector<std::shared_ptr<EventDispathcer>> _dispatchers;
};

}  // namespace OFramework::Event
