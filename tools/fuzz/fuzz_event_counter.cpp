// libFuzzer target: arbitrary bytes stored as the event counter list, then counted events.
// Whatever is stored, counting must neither crash nor fail the event, must start from the stored
// count when the list is readable, and must leave a readable list behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Intercepts/EventCounterIntercept.h"
#include "common/IocContainer.h"
#include "common/LocalStorage.h"
#include "common/MemoryLocalStorage.h"

namespace {

using Tessik::App::LogEvents::EventMap;
using Tessik::App::LogEvents::MakeParameters;
using Tessik::App::LogEvents::Intercepts::EventCounterConfiguration;
using Tessik::App::LogEvents::Intercepts::EventCounterDao;
using Tessik::App::LogEvents::Intercepts::EventCounterIntercept;

using MemoryStorage = Tessik::Common::MemoryLocalStorage;

std::string Stored(const MemoryStorage& storage, const std::string& key) {
    auto it = storage.strings().find(key);
    return it == storage.strings().end() ? std::string() : it->second;
}

std::shared_ptr<MemoryStorage> Storage() {
    static std::shared_ptr<MemoryStorage> storage = [] {
        auto s = std::make_shared<MemoryStorage>();
        using namespace Tessik::Common;
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::RegisterInstance<ILocalStorage>(s);
        return s;
    }();
    return storage;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

// The stored count of `name` when the text reads as a counter list; none otherwise.
std::optional<std::int32_t> StoredCount(const std::string& text, const std::string& name) {
    try {
        auto list = nlohmann::json::parse(text).get<std::vector<EventCounterDao>>();
        for (const auto& counter : list) {
            if (counter.Name == name) return counter.Count;
        }
        return 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto storage = Storage();
    const std::string key = EventCounterIntercept::EventCounterStorageKey;
    const std::string input(reinterpret_cast<const char*>(data), size);
    storage->Clear();
    storage->SetObjectJson(key, input).Forget();
    EventCounterIntercept::ForgetCachedCounters();

    // Only texts the storage would parse predict the count (it refuses huge or deep ones).
    std::optional<std::int32_t> before;
    if (input.size() <= Tessik::Common::ILocalStorage::kMaxObjectJsonBytes &&
        Tessik::Common::detail::JsonNestingDepth(input, 512) <= 512) {
        before = StoredCount(input, "e");
    }

    EventCounterIntercept intercept(
        std::vector<EventCounterConfiguration>{{"e", {1, 2, 3}}, {"ad_", {1}}});
    for (const char* name : {"e", "ad_show", "e"}) {
        auto task = intercept.Execute(name, MakeParameters());
        Require(task.IsCompleted() && !task.IsFaulted());
        EventMap events = task.Result();
        Require(events.size() >= 1 && events[0].first == name);
    }

    auto after = StoredCount(Stored(*storage, key), "e");
    Require(after.has_value());
    const std::int32_t start = before.value_or(0);
    Require(*after == static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 2u));
    Require(StoredCount(Stored(*storage, key), "ad_show").value_or(-1) >= 1);
    return 0;
}
