/*
 * Turns a logged event into the name and parameter set a destination receives. LogEvent filters on
 * the original name, then tries TryLogEventApart, which reuses a cached, already renamed copy of
 * the common parameters. When an event replaces a common parameter or renamed names clash, that
 * attempt gives up before anything is delivered, and LogEvent builds the full merge instead, which
 * also reports clashes. The cache is tied to commonVersion_, so code that changes the common
 * parameters or the parameter name map must raise that number.
 */
#include "analytics/EventReporterAbstract.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "analytics/NamePattern.h"
#include "analytics/detail/Completed.h"
#include "analytics/detail/LogText.h"

namespace Tessik::App::LogEvents {

namespace {

// One flag per parameter; sets of up to 64 parameters need no allocation.
class Flags {
public:
    // An empty many_ is what tells Set and Test to use bits_, so indexes must stay below count: a
    // shift by 64 or more would be undefined.
    explicit Flags(std::size_t count) {
        if (count > 64) many_.assign(count, false);
    }
    void Set(std::size_t i) {
        if (many_.empty()) {
            bits_ |= std::uint64_t{1} << i;
        } else {
            many_[i] = true;
        }
    }
    bool Test(std::size_t i) const {
        return many_.empty() ? (bits_ >> i) & 1u : static_cast<bool>(many_[i]);
    }

private:
    std::uint64_t bits_ = 0;
    std::vector<bool> many_;
};

}  // namespace

Engine::Task<void> EventReporterAbstract::Initialize(std::vector<std::string> enabledEventNames_,
                                                     StringMap eventNameMap_,
                                                     StringMap eventParameterNameMap_) {
    detail::LogInformation(*this, [&] { return "Log event reporter " + Name() + " init start."; });
    enabledEventNames = std::move(enabledEventNames_);
    eventNameMap = std::move(eventNameMap_);
    eventParameterNameMap = std::move(eventParameterNameMap_);
    // Makes the cached common parameters stale. The counters start at 1 and 0, so the first use
    // builds the cache even without this call.
    ++commonVersion_;
    detail::LogInformation(*this,
                           [&] { return "Log event reporter " + Name() + " init finished."; });
    AfterInitialize(enabledEventNames, eventNameMap, eventParameterNameMap);
    return detail::Completed();
}

void EventReporterAbstract::ChangeEnabledEventNames(std::vector<std::string> eventNames) {
    enabledEventNames = std::move(eventNames);
}

void EventReporterAbstract::ChangeEventNameMap(StringMap eventNameMap_) {
    // No version change is needed here: the cache holds parameter names and values, which event
    // names do not affect.
    eventNameMap = std::move(eventNameMap_);
}

void EventReporterAbstract::ChangeEventParameterNameMap(StringMap eventParameterNameMap_) {
    eventParameterNameMap = std::move(eventParameterNameMap_);
    ++commonVersion_;
}

void EventReporterAbstract::AddCommonEventParameter(std::string eventParameterName,
                                                    std::string value) {
    commonEventParameters.Set(std::move(eventParameterName), std::move(value));
    ++commonVersion_;
}

// Rebuilds the cache only when the versions differ. The returned pointer refers to a member whose
// content the next rebuild replaces.
const StringMap* EventReporterAbstract::MappedCommonParameters() {
    if (mappedCommonVersion_ != commonVersion_) {
        mappedCommon_.Clear();
        mappedCommonUnique_ = true;
        commonLengths_ = 0;
        for (const auto& [key, value] : commonEventParameters) {
            // Lengths 7 and 71 share bit 7. Such an overlap costs one needless lookup later but
            // cannot hide a match.
            commonLengths_ |= std::uint64_t{1} << (key.size() % 64);
            std::string mapped = MapName(key, eventParameterNameMap);
            // The duplicate is still added without a check, which is harmless because the flag
            // keeps this set from being returned.
            if (mappedCommon_.Contains(mapped)) mappedCommonUnique_ = false;
            mappedCommon_.AddUnchecked(std::move(mapped), value);
        }
        mappedCommonVersion_ = commonVersion_;
    }
    return mappedCommonUnique_ ? &mappedCommon_ : nullptr;
}

std::string EventReporterAbstract::OutgoingName(std::string& name) const {
    std::string mapped;
    if (MapNameTo(name, eventNameMap, mapped)) return mapped;
    // This empties the caller's name, so it may be called only once delivery is certain; LogEvent
    // still needs the name after a failed attempt.
    return std::move(name);
}

std::optional<Engine::Task<void>> EventReporterAbstract::TryLogEventApart(std::string& name,
                                                                          const StringMap& own) {
    const StringMap* common = MappedCommonParameters();
    if (!common) return std::nullopt;
    // An event parameter that shares a common name must take that parameter's place in the order,
    // which only the full merge does.
    for (const auto& [key, value] : own) {
        // Names of a length no common one has are passed over without comparing.
        if ((commonLengths_ >> (key.size() % 64) & 1u) && commonEventParameters.Contains(key))
            return std::nullopt;  // replaces a common one
    }
    if (!deliversCommonApart) {
        // The outgoing set in one go: the common part ready, the event's names mapped.
        StringMap outgoing;
        outgoing.Reserve(common->size() + own.size());
        for (const auto& [key, value] : *common) outgoing.AddUnchecked(key, value);
        if (eventParameterNameMap.empty()) {
            // Names stay as they are, and none of the event's is a common one: no clash.
            for (const auto& [key, value] : own) outgoing.AddUnchecked(key, value);
        } else {
            for (const auto& [key, value] : own) {
                std::string mapped;
                if (!MapNameTo(key, eventParameterNameMap, mapped)) mapped = key;
                // The set already holds the common names and the event's earlier ones, so this
                // finds a clash with either.
                if (outgoing.Contains(mapped)) return std::nullopt;  // the merge reports it
                outgoing.AddUnchecked(std::move(mapped), value);
            }
        }
        return LogEventInternal(OutgoingName(name), std::move(outgoing));
    }
    // The version lets a reporter tell whether the common part it prepared for an earlier event is
    // still current.
    const MappedCommon apart{*common, commonVersion_};
    if (eventParameterNameMap.empty()) {
        // Names stay as they are: the event's own set goes as it is, without a copy.
        return LogEventApartInternal(OutgoingName(name), apart, own);
    }
    StringMap mappedOwn;
    mappedOwn.Reserve(own.size());
    for (const auto& [key, value] : own) {
        std::string mapped = MapName(key, eventParameterNameMap);
        // Nothing has been delivered and the name is untouched, so the full merge can start afresh
        // and report the clash.
        if (common->Contains(mapped) || mappedOwn.Contains(mapped)) return std::nullopt;
        mappedOwn.AddUnchecked(std::move(mapped), value);
    }
    return LogEventApartInternal(OutgoingName(name), apart, mappedOwn);
}

Engine::Task<void> EventReporterAbstract::LogEventApartInternal(std::string name,
                                                                const MappedCommon& common,
                                                                const StringMap& own) {
    StringMap outgoing;
    outgoing.Reserve(common.parameters.size() + own.size());
    for (const auto& [key, value] : common.parameters) outgoing.AddUnchecked(key, value);
    // Unchecked adding relies on the caller having shown that no name in own is also in common.
    for (const auto& [key, value] : own) outgoing.AddUnchecked(key, value);
    return LogEventInternal(std::move(name), std::move(outgoing));
}

Engine::Task<void> EventReporterAbstract::LogEvent(std::string name, ParameterSet eventParameters) {
    // Patterns are matched against the name as logged, before the event name map is applied.
    if (!enabledEventNames.empty() && !MatchesAnyNamePattern(enabledEventNames, name)) {
        return detail::Completed();
    }
    detail::LogInformation(EventLogger(),
                           [&] { return "Log event to: " + Name() + ", event name: " + name; });

    // The merged set (the common parameters, each replaced by the event's parameter of that
    // name, then the event's other parameters) is built with its names already mapped.
    static const StringMap kNone;
    const StringMap& own = eventParameters ? *eventParameters : kNone;
    if (auto apart = TryLogEventApart(name, own)) return std::move(*apart);
    StringMap outgoing;
    outgoing.Reserve(commonEventParameters.size() + own.size());
    Flags replacedOwn(own.size());
    // A replaced parameter keeps its common position: common {a=1, b=2} with own {b=9, c=3} gives
    // {a=1, b=9, c=3}. The flag set for b stops the second loop from adding it again.
    for (const auto& [key, value] : commonEventParameters) {
        const std::size_t at = own.IndexOf(key);
        if (at == StringMap::npos) {
            outgoing.AddUnchecked(key, value);
        } else {
            replacedOwn.Set(at);
            outgoing.AddUnchecked(key, own[at].second);
        }
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (!replacedOwn.Test(i)) outgoing.AddUnchecked(own[i].first, own[i].second);
    }

    if (!eventParameterNameMap.empty()) {
        // Merged names are unique, so only a renamed parameter can meet another of its name.
        Flags renamed(outgoing.size());
        for (std::size_t i = 0; i < outgoing.size(); ++i) {
            // Most names match no key: they cost no copy.
            std::string mapped;
            // A name mapped to itself does not count as renamed, which keeps it out of the clash
            // search.
            if (!MapNameTo(outgoing[i].first, eventParameterNameMap, mapped) ||
                mapped == outgoing[i].first)
                continue;
            outgoing.RenameAt(i, std::move(mapped));
            renamed.Set(i);
        }
        // Clashes are sought only after every rename is done. With a → b and b → c, the set {a, b}
        // becomes {b, c}; checking during the renames would see a false clash on b.
        for (std::size_t r = 0; r < outgoing.size(); ++r) {
            if (!renamed.Test(r)) continue;
            for (std::size_t i = 0; i < outgoing.size(); ++i) {
                if (i != r && outgoing[i].first == outgoing[r].first) {
                    // Report the clash where the merged order first meets it.
                    const std::size_t later = std::max(i, r);
                    // The event is not delivered at all, and the caller learns of it through the
                    // task, not through a throw.
                    return Engine::Task<void>::FromException(std::make_exception_ptr(
                        std::invalid_argument(DuplicateKeyMessage(outgoing[later].first))));
                }
            }
        }
    }
    return LogEventInternal(OutgoingName(name), std::move(outgoing));
}

std::string EventReporterAbstract::MapName(const std::string& eventName, const StringMap& nameMap) {
    std::string mapped;
    if (MapNameTo(eventName, nameMap, mapped)) return mapped;
    return eventName;
}

bool EventReporterAbstract::MapNameTo(const std::string& eventName, const StringMap& nameMap,
                                      std::string& mapped) {
    // The first matching key decides and later ones are not tried, so the order of the map matters
    // when patterns overlap.
    for (const auto& [key, value] : nameMap) {
        if (!MatchesNamePattern(key, eventName)) continue;
        // A key without a final "_" gives its value as the whole new name, keeping nothing of the
        // old one. The empty key must leave here too, since the search below would never advance
        // with it.
        if (key.empty() || key.back() != '_') {
            mapped = value;
            return true;
        }

        const std::string replacement = value + "_";
        mapped.clear();
        mapped.reserve(eventName.size() + replacement.size());
        std::size_t from = 0;
        for (std::size_t at = eventName.find(key); at != std::string::npos;
             at = eventName.find(key, from)) {
            mapped.append(eventName, from, at - from).append(replacement);
            // The search goes on behind the replaced key in the original name, so inserted text is
            // never replaced again. With 'a_' → 'x', 'a_b_a_c' is cut at 0 and 4 and becomes
            // 'x_b_x_c'.
            from = at + key.size();
        }
        mapped.append(eventName, from, std::string::npos);
        // The final "_" goes even when it came from the original name: with 'level_' → 'lv',
        // 'level_5_' first becomes 'lv_5_' and then 'lv_5'.
        if (!mapped.empty() && mapped.back() == '_') mapped.pop_back();
        return true;
    }
    return false;
}

Common::ILogger& EventReporterAbstract::EventLogger() {
    if (logger) return *logger;
    return *Logger();  // stored now, or the shared empty logger, which is never destroyed
}

void EventReporterAbstract::AfterInitialize(const std::vector<std::string>&, const StringMap&,
                                            const StringMap&) {}

}  // namespace Tessik::App::LogEvents
