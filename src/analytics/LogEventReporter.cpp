/*
 * Passes logged events through the intercepts and on to the registered reporters, around one
 * shared instance made on demand. LogEvent remembers an event while there is room, then Process
 * runs the intercepts and delivers what they made; without an instance the event is only
 * remembered. AddEventReporter replays the remembered events to the newcomer. The reporter and
 * intercept lists are replaced, never edited, so a suspended Process keeps the list it took. This
 * shared state has no lock, so calls belong on one thread.
 */
#include "analytics/LogEventReporter.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "analytics/detail/Completed.h"
#include "analytics/detail/LogText.h"

namespace Tessik::App::LogEvents {

namespace {

std::shared_ptr<LogEventReporter>& SharedInstance() {
    static std::shared_ptr<LogEventReporter> instance;
    return instance;
}

// Kept apart from the instance, so events logged before one exists are not lost. Delivery does not
// remove entries; a reporter added later gets them too.
std::vector<PendingEvent>& PendingList() {
    static std::vector<PendingEvent> pending;
    return pending;
}

}  // namespace

LogEventReporter::LogEventReporter()
    : eventReporters_(std::make_shared<ReporterList>()),
      intercepts_(std::make_shared<InterceptList>()),
      interceptsByOrder_(std::make_shared<InterceptList>()),
      commonEventParameter_(std::make_shared<CommonEventParameter>()) {}

std::shared_ptr<LogEventReporter> LogEventReporter::Instance() {
    auto& instance = SharedInstance();
    if (!instance) instance = std::make_shared<LogEventReporter>();
    return instance;
}

// Unlike Instance, creates nothing and gives null when there is no instance yet.
std::shared_ptr<LogEventReporter> LogEventReporter::Current() {
    return SharedInstance();
}

const std::vector<PendingEvent>& LogEventReporter::PendingEvents() {
    return PendingList();
}

void LogEventReporter::ResetForTesting() {
    SharedInstance().reset();
    PendingList().clear();
}

std::shared_ptr<LogEventReporter> LogEventReporter::Initialize() {
    return Initialize(nullptr);
}

std::shared_ptr<LogEventReporter> LogEventReporter::Initialize(
    std::shared_ptr<CommonEventParameter> commonEventParameter) {
    auto self = Instance();
    // Shares the caller's object instead of copying it, so pairs added later appear there too.
    // Reporters already registered keep the pairs they were given.
    self->commonEventParameter_ = commonEventParameter ? std::move(commonEventParameter)
                                                       : std::make_shared<CommonEventParameter>();
    return self;
}

void LogEventReporter::AddCommonEventParameter(const std::string& parameterName,
                                               const std::string& value) {
    auto self = Instance();
    self->commonEventParameter_->Set(parameterName, value);
    // Holds the current list, so a reporter registered during the loop does not disturb it.
    auto reporters = self->eventReporters_;
    for (const auto& reporter : *reporters) reporter->AddCommonEventParameter(parameterName, value);
    // Fills in only what an event lacks: one remembered with level 3 keeps it when level 5 is
    // added.
    for (auto& pending : PendingList()) pending.EventParameters->TryAdd(parameterName, value);
}

void LogEventReporter::AddIntercept(std::shared_ptr<ILogEventIntercept> intercept) {
    if (!intercept) return;
    auto self = Instance();
    const std::string name = intercept->Name();
    auto list = std::make_shared<InterceptList>();
    list->reserve(self->intercepts_->size() + 1);
    // Leaves out the namesake, so the new intercept takes its place but goes to the end of the
    // list. Re-adding the first of two intercepts of equal order therefore makes it run second.
    for (const auto& existing : *self->intercepts_) {
        if (existing->Name() != name) list->push_back(existing);
    }
    list->push_back(std::move(intercept));

    auto byOrder = std::make_shared<InterceptList>(*list);
    std::stable_sort(byOrder->begin(), byOrder->end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    self->intercepts_ = std::move(list);
    self->interceptsByOrder_ = std::move(byOrder);
}

void LogEventReporter::AddEventReporter(std::shared_ptr<ILogEventReporter> eventReporter,
                                        std::vector<std::string> eventNames, StringMap eventNameMap,
                                        StringMap eventParameterNameMap) {
    if (!eventReporter) return;
    auto self = Instance();
    const std::string reporterName = eventReporter->Name();
    detail::LogInformation(*self, [&] { return "Add event reporter, Name:" + reporterName + "."; });
    // A taken name keeps its first reporter and settings, whereas a new intercept replaces its
    // namesake.
    if (self->FindReporter(reporterName)) return;

    auto logger = self->Logger();
    // Registration does not wait for the task, whose failure Observe logs. A throw from Initialize
    // itself leaves this method before the reporter is listed.
    Observe(eventReporter->Initialize(std::move(eventNames), std::move(eventNameMap),
                                      std::move(eventParameterNameMap)),
            logger)
        .Forget();
    // Walks a copy, so a reporter that adds a common parameter meanwhile does not change the map
    // under the loop.
    const CommonEventParameter common = *self->commonEventParameter_;
    for (const auto& [name, value] : common) eventReporter->AddCommonEventParameter(name, value);

    auto list = std::make_shared<ReporterList>(*self->eventReporters_);
    list->push_back(eventReporter);
    // Listed before the replay, so events logged during it reach this reporter through Process.
    self->eventReporters_ = std::move(list);

    // By index over the events remembered so far: a reporter that logs while taking one adds
    // to the list, and those events are not replayed to it.
    const auto& pending = PendingList();
    const std::size_t count = pending.size();
    // The second bound covers a list that is cleared during the replay.
    for (std::size_t i = 0; i < count && i < pending.size(); ++i) {
        // Copied out of the entry, because a reporter that logs can make the list grow and move
        // its entries.
        std::string eventName = pending[i].EventName;
        ParameterSet parameters = pending[i].EventParameters;
        detail::LogInformation(
            *logger, [&] { return "Send pending event:" + eventName + " to " + reporterName; });
        try {
            // Goes straight to the reporter, without the intercepts, so a replayed event gains no
            // group copies or milestones. Observe logs a failure in the task and the catch logs a
            // direct throw; either way the replay goes on.
            Observe(eventReporter->LogEvent(std::move(eventName), std::move(parameters)), logger)
                .Forget();
        } catch (...) {
            detail::LogFailure(*logger, std::current_exception());
        }
    }
}

void LogEventReporter::ChangeEnabledEventNames(const std::string& reporterName,
                                               std::vector<std::string> eventNames) {
    // An unknown reporter name is ignored.
    if (auto reporter = Instance()->FindReporter(reporterName)) {
        reporter->ChangeEnabledEventNames(std::move(eventNames));
    }
}

void LogEventReporter::ChangeEventNameMap(const std::string& reporterName, StringMap eventNameMap) {
    if (auto reporter = Instance()->FindReporter(reporterName)) {
        reporter->ChangeEventNameMap(std::move(eventNameMap));
    }
}

void LogEventReporter::ChangeEventParameterNameMap(const std::string& reporterName,
                                                   StringMap eventParameterNameMap) {
    if (auto reporter = Instance()->FindReporter(reporterName)) {
        reporter->ChangeEventParameterNameMap(std::move(eventParameterNameMap));
    }
}

std::vector<std::shared_ptr<ILogEventReporter>> LogEventReporter::EventReporters() const {
    return *eventReporters_;
}

// In registration order, which can differ from the order they run in.
std::vector<std::shared_ptr<ILogEventIntercept>> LogEventReporter::Intercepts() const {
    return *intercepts_;
}

std::shared_ptr<ILogEventReporter> LogEventReporter::FindReporter(const std::string& name) const {
    for (const auto& reporter : *eventReporters_) {
        if (reporter->Name() == name) return reporter;
    }
    return nullptr;
}

Engine::Task<void> LogEventReporter::LogEvent(std::string name, ParameterSet eventParameters) {
    // Gives later steps a set they can add to even when the caller passed none.
    if (!eventParameters) eventParameters = std::make_shared<StringMap>();
    auto& pending = PendingList();
    // Once the list is full, the earliest events are kept and this one is only processed. The
    // entry shares its set with Process, so parameters added there in place show up in a later
    // replay.
    if (pending.size() < kMaxPendingEvents) pending.push_back({name, eventParameters});

    auto self = SharedInstance();
    if (!self) return detail::Completed();
    return Process(std::move(self), std::move(name), std::move(eventParameters));
}

// Owning self keeps the instance alive across suspensions even if the shared pointer is reset.
Engine::Task<void> LogEventReporter::Process(std::shared_ptr<LogEventReporter> self,
                                             std::string name, ParameterSet parameters) {
    auto logger = self->Logger();
    try {
        detail::LogInformation(*logger, [&] { return "Log event: " + name; });

        EventMap events(name, parameters);
        const auto intercepts = self->interceptsByOrder_;
        // Each intercept runs over everything made so far: once an order 50 step has turned 'buy'
        // into 'buy' and 'buy_test_b', an order 100 step sees both.
        for (const auto& intercept : *intercepts) {
            // The intercept sees what earlier intercepts made, not what it adds in this pass:
            // entries are only ever appended, so the first `count` are this pass's snapshot.
            const std::size_t count = events.size();
            for (std::size_t i = 0; i < count; ++i) {
                auto execute = intercept->Execute(events[i].first, events[i].second);
                EventMap result = co_await execute;
                for (const auto& [resultName, resultParameters] : result) {
                    // Intercepts normally answer with the given name as well, so a known name is
                    // expected here and is merged instead of added.
                    const ParameterSet* present = events.Find(resultName);
                    if (present == nullptr) {
                        events.Add(resultName, resultParameters);
                        continue;
                    }
                    // Values already present win; the same set needs no merge.
                    if (!resultParameters || !*present || *present == resultParameters) continue;
                    for (const auto& [key, value] : *resultParameters) {
                        (*present)->TryAdd(key, value);
                    }
                }
            }
        }

        const auto reporters = self->eventReporters_;
        // One reporter gets all the events before the next one starts. Each delivery is awaited,
        // so a failure also skips those still to come.
        for (const auto& reporter : *reporters) {
            for (const auto& [eventName, eventParameters] : events) {
                auto delivery = reporter->LogEvent(eventName, eventParameters);
                co_await delivery;
            }
        }
    } catch (...) {
        // The failure is logged and goes no further, so the caller's task still completes
        // normally.
        detail::LogFailure(*logger, std::current_exception());
    }
}

// Wraps a task nobody awaits so that its failure reaches the log. Both arguments are taken by
// value to live as long as the coroutine.
Engine::Task<void> LogEventReporter::Observe(Engine::Task<void> task,
                                             std::shared_ptr<Common::ILogger> logger) {
    try {
        co_await task;
    } catch (...) {
        detail::LogFailure(*logger, std::current_exception());
    }
}

}  // namespace Tessik::App::LogEvents
