#pragma once
/// EventInfo: one registration of a callback for an event key; EventInfoList: the
/// registrations of one key, in registration order.
///
/// The list is copy-on-write (Double Buffer): a publication takes a snapshot in O(1) and walks
/// it while callbacks register and unregister freely; a change made while a snapshot is alive
/// copies the list first, so the snapshot never moves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Event/EventArguments.h"
#include "platform/Delegate.h"
#include "platform/Task.h"

namespace OFramework::Event {

/// A synchronous event callback.
using SyncCallback = Engine::Delegate<void(const EventArguments&)>;
/// An asynchronous event callback. Its arguments stay valid until the returned task completes,
/// so a coroutine may keep the reference across suspensions.
using AsyncCallback = Engine::Delegate<Engine::Task<void>(const EventArguments&)>;

struct EventInfo {
    /// The identity (address) of the registration's target; 0 without a target.
    std::uintptr_t targetHash = 0;
    /// Set for synchronous registrations.
    SyncCallback OnSyncEvent;
    /// Set for asynchronous registrations.
    AsyncCallback OnAsyncEvent;
    std::string eventKey;

    static std::uintptr_t HashOf(const void* target) {
        return reinterpret_cast<std::uintptr_t>(target);
    }
};

class EventInfoList {
public:
    using Entry = std::shared_ptr<const EventInfo>;
    using Entries = std::vector<Entry>;
    /// A frozen view of the list; later changes to the list do not show in it.
    using Snapshot = std::shared_ptr<const Entries>;

    EventInfoList() : entries_(std::make_shared<Entries>()) {}

    int Count() const { return static_cast<int>(entries_->size()); }
    const EventInfo& operator[](int index) const {
        return *(*entries_)[static_cast<size_t>(index)];
    }

    Snapshot GetSnapshot() const { return entries_; }

    void Add(EventInfo info) {
        Edit().push_back(std::make_shared<const EventInfo>(std::move(info)));
    }

    /// Removes the first entry matching `pred`; returns whether there was one.
    template <class Pred>
    bool RemoveFirst(Pred pred) {
        auto& now = *entries_;
        for (size_t k = 0; k < now.size(); ++k) {
            if (pred(*now[k])) {
                auto& edit = Edit();
                edit.erase(edit.begin() + static_cast<std::ptrdiff_t>(k));
                return true;
            }
        }
        return false;
    }

    /// Removes every entry matching `pred`, keeping the order of the rest; returns how many.
    template <class Pred>
    int RemoveAll(Pred pred) {
        bool any = false;
        for (const auto& e : *entries_) any = any || pred(*e);
        if (!any) return 0;
        return static_cast<int>(std::erase_if(Edit(), [&](const Entry& e) { return pred(*e); }));
    }

    /// Removes this very registration, if it is still in the list.
    bool Remove(const EventInfo* registration) {
        return RemoveFirst([registration](const EventInfo& e) { return &e == registration; });
    }

    void Clear() { entries_ = std::make_shared<Entries>(); }

private:
    /// The list, made private first if a snapshot shares it.
    Entries& Edit() {
        if (entries_.use_count() > 1) entries_ = std::make_shared<Entries>(*entries_);
        return *entries_;
    }

    std::shared_ptr<Entries> entries_;
};

}  // namespace OFramework::Event
