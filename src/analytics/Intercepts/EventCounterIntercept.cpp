/*
 * Turns matching events into persistent counts and adds a milestone name when a count is on the
 * configured list. A matching event goes from Execute to the process-wide store, which raises the
 * count in memory and writes the whole list; Result then judges the count. If the list is in
 * memory and no write is pending, this can finish without a coroutine; otherwise Count loads
 * first, or Counted waits for the write. Load has to come before Increment and Persist after it,
 * and the event is released once its write has finished.
 */
#include "analytics/Intercepts/EventCounterIntercept.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

#include "analytics/NamePattern.h"
#include "analytics/detail/Completed.h"
#include "analytics/detail/JsonText.h"
#include "common/LocalStorage.h"

namespace Tessik::App::LogEvents::Intercepts {

namespace {

using Common::ILocalStorage;
using Counters = std::vector<EventCounterDao>;

// The process's counters: read once from the storage in use, then kept here and written
// through. One instance for every counter intercept, so a replaced intercept cannot count
// from a list older than the one its predecessor wrote.
class CounterStore {
public:
    static CounterStore& Get() {
        static CounterStore store;
        return store;
    }

    // Raising the generation makes a read still under way drop its result instead of filling the
    // emptied store. lastWrite_ is left alone, so a later write still queues behind one in
    // progress.
    void Forget() {
        storage_.reset();
        counters_.reset();
        index_.clear();
        loading_.reset();
        ++generation_;
    }

    /// Completes once the counters of `storage` are in memory.
    Engine::Task<void> Load(const std::shared_ptr<ILocalStorage>& storage) {
        if (storage_ != storage) {
            Forget();
            storage_ = storage;
        }
        if (counters_) return detail::Completed();
        if (loading_) return *loading_;
        Engine::Task<void> reading = Read(storage, generation_);
        // Kept only while pending: Read clears loading_ itself, so storing a task that has already
        // finished would leave it set, and Ready would stay false.
        if (!reading.IsCompleted()) loading_ = reading;
        return reading;
    }

    /// Counts one event; no suspension between reading and writing the count.
    std::int32_t Increment(const std::string& name) {
        if (!counters_) Adopt({});
        auto it = index_.find(name);
        if (it == index_.end()) {
            counters_->push_back({name, 0});
            it = index_.emplace(name, counters_->size() - 1).first;
        }
        auto& counter = (*counters_)[it->second];
        // Wraps like the stored 32-bit count it mirrors.
        counter.Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter.Count) + 1u);
        return counter.Count;
    }

    /// Whether a count can run to its end without waiting: the list of `storage` is in memory
    /// and no earlier write is still under way.
    bool Ready(const std::shared_ptr<ILocalStorage>& storage) const {
        return storage_ == storage && counters_ && !loading_ && lastWrite_.IsCompleted();
    }

    /// Writes the whole list to `storage` and saves, after every write issued before.
    Engine::Task<void> Persist(std::shared_ptr<ILocalStorage> storage) {
        // With nothing pending, the write starts now and is remembered only if it has to wait.
        // Otherwise it is chained to the last one, and its text is built when its turn comes: if
        // counts 6 and 7 queue behind the write of 5, the write for 6 already stores 7.
        if (lastWrite_.IsCompleted()) {
            Engine::Task<void> writing = WriteListNow(storage);
            if (!writing.IsCompleted()) lastWrite_ = writing;
            return writing;
        }
        Engine::Task<void> writing = WriteAfter(lastWrite_, std::move(storage));
        lastWrite_ = writing;
        return writing;
    }

    /// The stored form: [{"name":...,"count":...},...].
    std::string ListText() const {
        // Two brackets, then 32 per entry besides the name: 20 characters of fixed text, up to 11
        // for a count such as -2147483648, and a comma. Escaped names may need more, and the
        // string then grows.
        std::size_t size = 2;
        for (const auto& counter : *counters_) size += counter.Name.size() + 32;
        std::string text;
        text.reserve(size);
        text += '[';
        for (std::size_t i = 0; i < counters_->size(); ++i) {
            if (i > 0) text += ',';
            const auto& counter = (*counters_)[i];
            if (!detail::AppendTextNumberObject(text, "name", counter.Name, "count",
                                                counter.Count)) {
                // The text built so far is dropped and the library writes the list afresh. The
                // replace handler puts U+FFFD in place of invalid UTF-8, where the default would
                // throw.
                nlohmann::ordered_json list = *counters_;
                return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            }
        }
        text += ']';
        return text;
    }

private:
    // Rebuilds the index with the list, since old positions mean nothing in the new one. A later
    // entry with a repeated name stays in the list and is written back with its count unchanged.
    void Adopt(Counters counters) {
        counters_ = std::move(counters);
        index_.clear();
        for (std::size_t i = 0; i < counters_->size(); ++i) {
            index_.emplace((*counters_)[i].Name, i);  // the first entry of a name wins
        }
    }

    static Engine::Task<void> Read(std::shared_ptr<ILocalStorage> storage,
                                   std::uint64_t generation) {
        auto& store = Get();
        std::optional<Counters> stored;
        try {
            auto reading = storage->Get<Counters>(EventCounterIntercept::EventCounterStorageKey);
            stored = co_await reading;
        } catch (...) {
            // Clearing the failed read lets the next event try again, while the rethrow fails the
            // events waiting on this one. After a Forget, loading_ may belong to a newer read and
            // is left alone.
            if (store.generation_ == generation) store.loading_.reset();
            throw;
        }
        if (store.generation_ != generation) co_return;
        store.loading_.reset();
        if (!store.counters_) store.Adopt(stored ? std::move(*stored) : Counters{});
    }

    // A storage that answers at once (the preference store, memory) is written without a
    // coroutine; one that makes the write wait saves once it is done.
    Engine::Task<void> WriteListNow(const std::shared_ptr<ILocalStorage>& storage) {
        // The store may have moved to another storage or been emptied while this write was queued.
        // Writing then would put one storage's counters into another, so the write ends as done.
        if (storage_ != storage || !counters_) return detail::Completed();
        Engine::Task<void> set =
            storage->SetObjectJson(EventCounterIntercept::EventCounterStorageKey, ListText());
        if (!set.IsCompleted()) return SaveAfter(std::move(set), storage);
        if (set.IsFaulted() || set.IsCanceled()) return set;
        return storage->Save();
    }

    static Engine::Task<void> SaveAfter(Engine::Task<void> set,
                                        std::shared_ptr<ILocalStorage> storage) {
        co_await set;
        auto save = storage->Save();
        co_await save;
    }

    static Engine::Task<void> WriteAfter(Engine::Task<void> previous,
                                         std::shared_ptr<ILocalStorage> storage) {
        try {
            co_await previous;
        } catch (...) {
            // That write's event has dropped; this one writes the whole list anyway.
        }
        auto writing = Get().WriteListNow(storage);
        co_await writing;
    }

    std::shared_ptr<ILocalStorage> storage_;
    std::optional<Counters> counters_;
    std::unordered_map<std::string, std::size_t> index_;
    std::optional<Engine::Task<void>> loading_;
    Engine::Task<void> lastWrite_;
    std::uint64_t generation_ = 0;
};

}  // namespace

EventCounterIntercept::EventCounterIntercept(
    std::vector<EventCounterConfiguration> configurations) {
    auto settings = std::make_shared<Settings>();
    settings->configurations = std::move(configurations);
    for (const auto& configuration : settings->configurations) {
        detail::AddDigitWidth(settings->maxDigits, configuration.Name, configuration.CountList);
    }
    for (const auto& [name, width] : settings->maxDigits) {
        Logger()->LogDebug("event name:{0}, max length:{1}", name, width);
    }
    // From here the settings are read-only and shared, so a coroutine holding the pointer can
    // finish with them after the intercept has been replaced.
    settings_ = std::move(settings);
}

int EventCounterIntercept::MaxDigits(std::string_view name) const {
    return detail::DigitWidthOf(settings_->maxDigits, name);
}

void EventCounterIntercept::ForgetCachedCounters() {
    CounterStore::Get().Forget();
}

Engine::Task<EventMap> EventCounterIntercept::Execute(std::string eventName,
                                                      ParameterSet parameters) {
    const auto& configurations = settings_->configurations;
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        if (!MatchesNamePattern(configurations[i].Name, eventName)) continue;
        auto storage = LocalStorage();
        auto& store = CounterStore::Get();
        if (!store.Ready(storage)) {
            return Count(std::move(storage), settings_, i, std::move(eventName),
                         std::move(parameters));
        }
        // The usual case: counted, written and checked before returning, no coroutine.
        const std::int32_t count = store.Increment(eventName);
        // The count is carried along as a value, because other events may raise the stored one
        // while this write waits. If the write fails, the event fails, but the raised count stays
        // in memory and the next event goes on from it.
        Engine::Task<void> persist = store.Persist(storage);
        if (!persist.IsCompleted()) {
            return Counted(std::move(persist), settings_, i, count, std::move(eventName),
                           std::move(parameters));
        }
        if (auto error = persist.Exception()) return Engine::Task<EventMap>::FromException(error);
        return Engine::Task<EventMap>::FromResult(
            Result(*settings_, i, count, std::move(eventName), std::move(parameters)));
    }
    return Engine::Task<EventMap>::FromResult(
        EventMap(std::move(eventName), std::move(parameters)));
}

// Three 'a' events arriving while a list with 'a' at 4 is being read wait on the same task and
// then take 5, 6 and 7 in the order they resume.
Engine::Task<EventMap> EventCounterIntercept::Count(std::shared_ptr<Common::ILocalStorage> storage,
                                                    std::shared_ptr<const Settings> settings,
                                                    std::size_t configuration,
                                                    std::string eventName,
                                                    ParameterSet parameters) {
    auto& store = CounterStore::Get();
    auto load = store.Load(storage);
    co_await load;
    const std::int32_t count = store.Increment(eventName);
    auto persist = store.Persist(storage);
    co_await persist;
    co_return Result(*settings, configuration, count, std::move(eventName), std::move(parameters));
}

Engine::Task<EventMap> EventCounterIntercept::Counted(Engine::Task<void> persist,
                                                      std::shared_ptr<const Settings> settings,
                                                      std::size_t configuration, std::int32_t count,
                                                      std::string eventName,
                                                      ParameterSet parameters) {
    co_await persist;
    co_return Result(*settings, configuration, count, std::move(eventName), std::move(parameters));
}

EventMap EventCounterIntercept::Result(const Settings& settings, std::size_t configuration,
                                       std::int32_t count, std::string eventName,
                                       ParameterSet parameters) {
    const auto& config = settings.configurations[configuration];
    if (std::find(config.CountList.begin(), config.CountList.end(), count) ==
        config.CountList.end())
        return EventMap(std::move(eventName), std::move(parameters));
    EventMap result(eventName, parameters);
    // The width is looked up under the pattern, not the event name: for a single configuration
    // 'boss' with [3, 100] it is 3, so count 3 adds 'boss_003', while count 4 has already returned
    // without a milestone.
    const int width = detail::DigitWidthOf(settings.maxDigits, config.Name);
    result.Add(eventName + "_" + detail::PadNumber(count, width), std::move(parameters));
    return result;
}

}  // namespace Tessik::App::LogEvents::Intercepts
