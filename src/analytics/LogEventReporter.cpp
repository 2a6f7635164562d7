/*
 * Carries logged events through the intercepts and then to the registered reporters, around one
 * shared instance and a separate list of early events. LogEvent remembers the event and passes it
 * to Process, which runs Advance over the path; an unfinished task moves the state into Resume,
 * which awaits it and calls Advance again. Reporter and intercept lists are replaced as a whole
 * instead of edited, so an event under way keeps the list it took. A reporter registered late is
 * caught up from the remembered events. Failures of intercepts and deliveries are logged instead
 * of reaching whoever logged the event.
 */
#include "analytics/LogEventReporter.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "analytics/detail/Completed.h"
#include "analytics/detail/LogText.h"
#include "analytics/detail/TaskValue.h"

namespace Tessik::App::LogEvents {

namespace {

std::shared_ptr<LogEventReporter>& SharedInstance() {
    static std::shared_ptr<LogEventReporter> instance;
    return instance;
}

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

// Null gives an empty set. The new set reaches reporters registered from now on; those already
// listed keep the parameters they were given.
std::shared_ptr<LogEventReporter> LogEventReporter::Initialize(
    std::shared_ptr<CommonEventParameter> commonEventParameter) {
    auto self = Instance();
    self->commonEventParameter_ = commonEventParameter ? std::move(commonEventParameter)
                                                       : std::make_shared<CommonEventParameter>();
    return self;
}

void LogEventReporter::AddCommonEventParameter(const std::string& parameterName,
                                               const std::string& value) {
    auto self = Instance();
    self->commonEventParameter_->Set(parameterName, value);
    auto reporters = self->eventReporters_;
    for (const auto& reporter : *reporters) reporter->AddCommonEventParameter(parameterName, value);
    // Remembered events get the parameter too, so a reporter that receives them by replay later
    // sees it. Their sets are shared with events still in flight.
    for (auto& pending : PendingList()) pending.EventParameters->TryAdd(parameterName, value);
}

void LogEventReporter::AddIntercept(std::shared_ptr<ILogEventIntercept> intercept) {
    if (!intercept) return;
    auto self = Instance();
    const std::string name = intercept->Name();
    auto list = std::make_shared<InterceptList>();
    list->reserve(self->intercepts_->size() + 1);
    for (const auto& existing : *self->intercepts_) {
        if (existing->Name() != name) list->push_back(existing);
    }
    list->push_back(std::move(intercept));

    // A stable sort keeps registration order among equal Order values: 100, 50, 100 runs as 50,
    // first 100, second 100. With A/B duplication at 50 and counting at 100, the duplicates are
    // counted as well if a pattern matches them.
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
    if (self->FindReporter(reporterName)) return;

    auto logger = self->Logger();
    // Initialize is started but not awaited, so parameters and replayed events may reach the
    // reporter before it has finished. If its task fails, Observe logs that and the reporter stays
    // registered.
    Observe(eventReporter->Initialize(std::move(eventNames), std::move(eventNameMap),
                                      std::move(eventParameterNameMap)),
            logger)
        .Forget();
    const CommonEventParameter common = *self->commonEventParameter_;
    for (const auto& [name, value] : common) eventReporter->AddCommonEventParameter(name, value);

    // Listed before the replay, so an event logged during it reaches the reporter the normal way:
    // with 3 remembered events and one logged meanwhile, the loop stops at 3 and the fourth comes
    // through Process.
    auto list = std::make_shared<ReporterList>(*self->eventReporters_);
    list->push_back(eventReporter);
    self->eventReporters_ = std::move(list);

    // By index over the events remembered so far: a reporter that logs while taking one adds
    // to the list, and those events are not replayed to it.
    const auto& pending = PendingList();
    const std::size_t count = pending.size();
    for (std::size_t i = 0; i < count && i < pending.size(); ++i) {
        // Copied out, because a reporter that logs during the call can grow the list and move its
        // entries. The event is handed over as logged, without passing the intercepts.
        std::string eventName = pending[i].EventName;
        ParameterSet parameters = pending[i].EventParameters;
        detail::LogInformation(
            *logger, [&] { return "Send pending event:" + eventName + " to " + reporterName; });
        try {
            Observe(eventReporter->LogEvent(std::move(eventName), std::move(parameters)), logger)
                .Forget();
        } catch (...) {
            detail::LogFailure(*logger, std::current_exception());
        }
    }
}

// An unknown name changes nothing, though Instance creates the shared instance if there is none.
void LogEventReporter::ChangeEnabledEventNames(const std::string& reporterName,
                                               std::vector<std::string> eventNames) {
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
    // AddCommonEventParameter dereferences the remembered sets, so none may be null.
    if (!eventParameters) eventParameters = std::make_shared<StringMap>();
    auto& pending = PendingList();
    // A replay does not drain this list: each reporter registered later gets the same first
    // events, at most kMaxPendingEvents of them.
    if (pending.size() < kMaxPendingEvents) pending.push_back({name, eventParameters});

    auto self = SharedInstance();
    if (!self) return detail::Completed();
    return Process(std::move(self), std::move(name), std::move(eventParameters));
}

// Where one event stands on its way. It holds positions instead of iterators, so it can be moved
// into Resume's frame and go on there.
struct LogEventReporter::Run {
    std::shared_ptr<LogEventReporter> self;
    std::shared_ptr<Common::ILogger> logger;
    std::shared_ptr<const InterceptList> intercepts;
    /// Taken once the intercepts are through, so a reporter registered meanwhile gets it.
    std::shared_ptr<const ReporterList> reporters;
    EventMap events;
    std::size_t intercept = 0;
    std::size_t reporter = 0;
    /// The next entry of `events` for the current intercept or reporter.
    std::size_t entry = 0;
    /// The entries the current intercept sees: what earlier intercepts made, not what it adds
    /// in this pass (entries are only ever appended).
    std::size_t seen = 0;
};

struct LogEventReporter::Wait {
    std::optional<Engine::Task<EventMap>> answer;
    Engine::Task<void> delivery;
};

std::optional<LogEventReporter::Wait> LogEventReporter::Advance(Run& run) {
    const InterceptList& intercepts = *run.intercepts;
    for (; run.intercept < intercepts.size(); ++run.intercept, run.entry = 0) {
        // Fixed at the start of a pass and kept on re-entry: with 2 entries, an intercept that
        // waits on the first may bring the list to 3, yet it still sees 2, while the next
        // intercept starts with 3.
        if (run.entry == 0) run.seen = run.events.size();
        while (run.entry < run.seen) {
            // The position moves on before the call, so a resumed run does not hand the same entry
            // over twice.
            const auto& [name, parameters] = run.events[run.entry++];
            auto answer = intercepts[run.intercept]->Execute(name, parameters);
            if (!answer.IsCompleted()) return Wait{std::move(answer), {}};
            run.events.Merge(detail::TakeCompletedValue(answer));
        }
    }
    if (!run.reporters) run.reporters = run.self->eventReporters_;
    const ReporterList& reporters = *run.reporters;
    // One reporter gets all entries before the next one starts. A failed delivery ends the run, so
    // later entries and reporters are passed over.
    for (; run.reporter < reporters.size(); ++run.reporter, run.entry = 0) {
        while (run.entry < run.events.size()) {
            const auto& [name, parameters] = run.events[run.entry++];
            auto delivery = reporters[run.reporter]->LogEvent(name, parameters);
            if (!delivery.IsCompleted()) return Wait{std::nullopt, std::move(delivery)};
            delivery.Result();  // rethrows a failed delivery
        }
    }
    return std::nullopt;
}

Engine::Task<void> LogEventReporter::Process(std::shared_ptr<LogEventReporter> self,
                                             std::string name, ParameterSet parameters) {
    Run run;
    run.logger = self->Logger();
    run.intercepts = self->interceptsByOrder_;
    run.self = std::move(self);
    try {
        detail::LogInformation(*run.logger, [&] { return "Log event: " + name; });
        run.events.Add(std::move(name), std::move(parameters));
        auto wait = Advance(run);
        if (!wait) return detail::Completed();
        return Resume(std::move(run), std::move(*wait));
    } catch (...) {
        detail::LogFailure(*run.logger, std::current_exception());
    }
    return detail::Completed();
}

// The parameters are values, so the frame owns them while it is suspended. An intercept's answer
// is merged before Advance goes on, because later intercepts and the reporters read the merged
// list.
Engine::Task<void> LogEventReporter::Resume(Run run, Wait wait) {
    try {
        for (;;) {
            if (wait.answer) {
                auto answer = std::move(*wait.answer);
                EventMap result = co_await answer;
                run.events.Merge(std::move(result));
            } else {
                auto delivery = std::move(wait.delivery);
                co_await delivery;
            }
            auto next = Advance(run);
            if (!next) co_return;
            wait = std::move(*next);
        }
    } catch (...) {
        detail::LogFailure(*run.logger, std::current_exception());
    }
}

// Turns a task nobody awaits into one that logs its failure and completes normally, so the caller
// may Forget it. Holding the logger by shared pointer keeps it alive until then.
Engine::Task<void> LogEventReporter::Observe(Engine::Task<void> task,
                                             std::shared_ptr<Common::ILogger> logger) {
    try {
        co_await task;
    } catch (...) {
        detail::LogFailure(*logger, std::current_exception());
    }
}

}  // namespace Tessik::App::LogEvents
