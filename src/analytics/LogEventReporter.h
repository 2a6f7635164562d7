#pragma once
/// The analytics pipeline: every event of the app passes here. A logged event runs through the
/// intercepts (ascending Order, equal orders in registration order; each sees the logged event
/// and the events earlier intercepts derived) and then goes, with every derived event, to every
/// registered reporter in registration order.
///
/// Used through static operations on one shared instance. Every operation creates the instance
/// if needed, except LogEvent: an event logged before then is only remembered. The first 101
/// events since start-up are remembered (never cleared) and replayed, without the intercepts,
/// to each reporter when it registers.
///
/// LogEvent never fails its caller: a failure of an intercept, a merge or a reporter is logged at
/// error level with its message and drops the event from that point on. Several LogEvent calls
/// may be in flight at once when intercepts or reporters suspend; each works on snapshots of the
/// intercept and reporter lists, so a registration meanwhile cannot disturb it (it takes effect
/// for later events).
///
/// Log lines (information level): "Log event: <name>", "Add event reporter, Name:<name>.",
/// "Send pending event:<event> to <reporter>". Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ILogEventIntercept.h"
#include "analytics/ILogEventReporter.h"
#include "analytics/PendingEvent.h"
#include "analytics/StringMap.h"
#include "common/TessikBase.h"
#include "platform/Task.h"

namespace Tessik::App::LogEvents {

class LogEventReporter : public Common::TessikBase {
public:
    /// At most this many events are remembered for late reporters.
    static constexpr std::size_t kMaxPendingEvents = 101;

    /// Same as Initialize(nullptr).
    static std::shared_ptr<LogEventReporter> Initialize();
    /// Creates the shared instance if needed and makes `commonEventParameter` its common
    /// parameters (held, not copied; null → a new empty map). Reporters already registered keep
    /// the pairs they were given.
    static std::shared_ptr<LogEventReporter> Initialize(
        std::shared_ptr<CommonEventParameter> commonEventParameter);

    /// Sets the pair in the pipeline's common parameters, passes it to every registered
    /// reporter, and adds it to every remembered event that does not hold the name yet.
    static void AddCommonEventParameter(const std::string& parameterName, const std::string& value);
    /// Replaces a registered intercept of the same Name; null is ignored.
    static void AddIntercept(std::shared_ptr<ILogEventIntercept> intercept);
    /// Registers a reporter (null is ignored; a second reporter of a registered Name is ignored
    /// and the lists are not applied to the first): initialises it with the list and maps (not
    /// awaited), gives it the common parameters, appends it, and replays the remembered events
    /// to it (not awaited; each replayed event that fails is logged and the rest still go).
    static void AddEventReporter(std::shared_ptr<ILogEventReporter> eventReporter,
                                 std::vector<std::string> eventNames = {},
                                 StringMap eventNameMap = {}, StringMap eventParameterNameMap = {});
    /// Forward to the first registered reporter of that Name; nothing happens without one.
    static void ChangeEnabledEventNames(const std::string& reporterName,
                                        std::vector<std::string> eventNames);
    static void ChangeEventNameMap(const std::string& reporterName, StringMap eventNameMap);
    static void ChangeEventParameterNameMap(const std::string& reporterName,
                                            StringMap eventParameterNameMap);

    /// Completes when every reporter has taken every resulting event; never fails. A null set
    /// is replaced by a new empty one (the same set is remembered and processed).
    static Engine::Task<void> LogEvent(std::string name, ParameterSet eventParameters = nullptr);

    /// The shared instance, or null before it was created. Creates nothing.
    static std::shared_ptr<LogEventReporter> Current();
    /// The remembered events, in logging order.
    static const std::vector<PendingEvent>& PendingEvents();

    /// Registered reporters and intercepts, in registration order.
    std::vector<std::shared_ptr<ILogEventReporter>> EventReporters() const;
    std::vector<std::shared_ptr<ILogEventIntercept>> Intercepts() const;
    const std::shared_ptr<CommonEventParameter>& CommonEventParameters() const {
        return commonEventParameter_;
    }

    /// Drops the shared instance and the remembered events, for tests and tools that start
    /// over within one process; the game never calls it. Events in flight finish on the old
    /// instance.
    static void ResetForTesting();

    LogEventReporter();

private:
    using ReporterList = std::vector<std::shared_ptr<ILogEventReporter>>;
    using InterceptList = std::vector<std::shared_ptr<ILogEventIntercept>>;

    static std::shared_ptr<LogEventReporter> Instance();

    /// One event on its way: where it stands in the intercepts and reporters.
    struct Run;
    /// What a Run waits for: an intercept's answer or a reporter's delivery.
    struct Wait;
    /// Takes the event as far as it goes without waiting (no coroutine, so an event whose
    /// intercepts and reporters all answer at once costs no frame); a wait is finished by
    /// Resume. Throws what an intercept or a reporter failed with.
    static std::optional<Wait> Advance(Run& run);
    static Engine::Task<void> Process(std::shared_ptr<LogEventReporter> self, std::string name,
                                      ParameterSet parameters);
    static Engine::Task<void> Resume(Run run, Wait wait);
    static Engine::Task<void> Observe(Engine::Task<void> task,
                                      std::shared_ptr<Common::ILogger> logger);
    std::shared_ptr<ILogEventReporter> FindReporter(const std::string& name) const;

    // Lists are replaced, never changed in place, so an event in flight keeps a valid snapshot.
    std::shared_ptr<const ReporterList> eventReporters_;
    std::shared_ptr<const InterceptList> intercepts_;
    std::shared_ptr<const InterceptList> interceptsByOrder_;
    std::shared_ptr<CommonEventParameter> commonEventParameter_;
};

}  // namespace Tessik::App::LogEvents
