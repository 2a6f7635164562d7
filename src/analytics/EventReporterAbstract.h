#pragma once
/// The base of every reporter. It implements the reporter contract once: filtering by the
/// enabled name patterns, merging the reporter's common parameters under the event's own, and
/// renaming the event and its parameters through the rename maps; a reporter supplies its Name
/// and LogEventInternal, and may start its machinery in AfterInitialize.
///
/// Log lines (information level): "Log event reporter <Name> init start." / "... init
/// finished." and "Log event to: <Name>, event name: <name>". Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ILogEventReporter.h"
#include "analytics/PendingEvent.h"
#include "analytics/StringMap.h"
#include "common/TessikBase.h"
#include "platform/Task.h"

namespace Tessik::App::LogEvents {

class EventReporterAbstract : public Common::TessikBase, public ILogEventReporter {
public:
    /// Stores the list and both maps, then calls AfterInitialize with them; the task is
    /// complete on return (a throwing AfterInitialize throws from here).
    Engine::Task<void> Initialize(std::vector<std::string> enabledEventNames,
                                  StringMap eventNameMap, StringMap eventParameterNameMap) final;
    void ChangeEnabledEventNames(std::vector<std::string> eventNames) final;
    void ChangeEventNameMap(StringMap eventNameMap) final;
    void ChangeEventParameterNameMap(StringMap eventParameterNameMap) final;
    /// Sets or replaces the pair in this reporter's own common parameters.
    void AddCommonEventParameter(std::string eventParameterName, std::string value) final;
    /// An event no enabled pattern matches completes at once, undelivered. Otherwise the
    /// outgoing set is built (common parameters, then the event's, each replacing a common one
    /// of its name; then parameter names mapped) and LogEventInternal's task is returned. Two
    /// parameters mapped to the same outgoing name give a failed task.
    Engine::Task<void> LogEvent(std::string name, ParameterSet eventParameters) final;

    /// The name `eventName` leaves the app under: the value of the first key (in map order)
    /// that matches it as a pattern; a key ending in "_" instead replaces each occurrence of
    /// itself inside the name by value + "_", dropping a final "_" ('level_' → 'lv' maps
    /// 'level_5' to 'lv_5' and 'level_' to 'lv', and leaves 'level' as it is). Unmatched names,
    /// and every name under an empty map, stay as they are.
    static std::string MapName(const std::string& eventName, const StringMap& nameMap);
    /// MapName into `mapped`; false, leaving `mapped` alone, when no key matches.
    static bool MapNameTo(const std::string& eventName, const StringMap& nameMap,
                          std::string& mapped);

    const std::vector<std::string>& EnabledEventNames() const { return enabledEventNames; }
    const CommonEventParameter& CommonEventParameters() const { return commonEventParameters; }
    const StringMap& EventNameMap() const { return eventNameMap; }
    const StringMap& EventParameterNameMap() const { return eventParameterNameMap; }

protected:
    /// Does nothing by default.
    virtual void AfterInitialize(const std::vector<std::string>& enabledEventNames,
                                 const StringMap& eventNameMap,
                                 const StringMap& eventParameterNameMap);
    /// Delivers one filtered, merged and renamed event to the destination.
    virtual Engine::Task<void> LogEventInternal(std::string name, StringMap eventParameters) = 0;

    /// The common parameters as every event carries them (names mapped), and a number that
    /// changes whenever they or the parameter name map change.
    struct MappedCommon {
        const StringMap& parameters;
        std::uint64_t version;
    };
    /// For a reporter that set deliversCommonApart: an event whose outgoing set is exactly
    /// `common` followed by `own` (names mapped, none of them meeting another), so it can keep
    /// its own ready form of the common part. Events whose parameters replace a common one, or
    /// whose mapped names clash, still go to LogEventInternal. Both sets live only during the
    /// call (`own` may be the logged set itself): a reporter that keeps them copies them. By
    /// default merges and calls LogEventInternal.
    virtual Engine::Task<void> LogEventApartInternal(std::string name, const MappedCommon& common,
                                                     const StringMap& own);
    /// Set by a reporter that wants the common part apart (above).
    bool deliversCommonApart = false;

    /// Logger() without a reference taken: for the checks made on every event.
    Common::ILogger& EventLogger();

    /// Empty: every event is enabled.
    std::vector<std::string> enabledEventNames;
    CommonEventParameter commonEventParameters;
    StringMap eventNameMap;
    StringMap eventParameterNameMap;

private:
    /// The mapped common parameters, rebuilt on first use after a change; null when two of
    /// them map to one name.
    const StringMap* MappedCommonParameters();
    /// The delivery of an event that replaces no common parameter and whose mapped names do
    /// not clash: the mapped common parameters are reused as they are, to LogEventApartInternal
    /// when deliversCommonApart is set, else merged here. None when the event must take the
    /// merge.
    std::optional<Engine::Task<void>> TryLogEventApart(std::string& name, const StringMap& own);
    /// The event name as it leaves: mapped, or `name` itself, moved out.
    std::string OutgoingName(std::string& name) const;

    StringMap mappedCommon_;
    std::uint64_t commonVersion_ = 1;
    std::uint64_t mappedCommonVersion_ = 0;
    /// Bit n set: some common parameter's name is n (modulo 64) characters long.
    std::uint64_t commonLengths_ = 0;
    bool mappedCommonUnique_ = true;
};

}  // namespace Tessik::App::LogEvents
