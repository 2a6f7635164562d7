#include "common/TimesTaskManager.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "common/TessikBase.h"
#include "platform/Cancellation.h"
#include "platform/Debug.h"

namespace Tessik::Common {

namespace {

struct ManagerState {
    std::mutex queueLock;  // guards the queues, the removal marks and the flags below
    std::deque<std::shared_ptr<TimesTaskAbstract>> taskQueue;   // waiting for the next visit
    std::deque<std::shared_ptr<TimesTaskAbstract>> taskQueue1;  // visited in this tick
    std::vector<Engine::Guid> removeTaskIds;
    bool isInTick = false;
    unsigned generation = 0;  // bumped by Reset, so a tick from before it leaves things alone

    std::mutex loggerLock;
    std::shared_ptr<ILogger> logger;
};

ManagerState& State() {
    // Never destroyed: jobs may be added or removed while other statics are torn down.
    static auto* state = new ManagerState;
    return *state;
}

// Under queueLock.
bool TakeRemovalMark(ManagerState& s, const Engine::Guid& id) {
    auto it = std::find(s.removeTaskIds.begin(), s.removeTaskIds.end(), id);
    if (it == s.removeTaskIds.end()) return false;
    s.removeTaskIds.erase(it);
    return true;
}

// Ends a tick: visited jobs that are not finished go back to the queue. Also runs when the
// tick's coroutine is destroyed mid-wait (engine tear-down), so the service stays usable.
struct TickEnd {
    unsigned generation;
    ~TickEnd() {
        auto& s = State();
        std::lock_guard lock(s.queueLock);
        if (s.generation != generation) return;
        while (!s.taskQueue1.empty()) {
            auto job = std::move(s.taskQueue1.front());
            s.taskQueue1.pop_front();
            if (job->IsFinished()) {
                TakeRemovalMark(s, job->Id());  // nothing left to remove
            } else {
                s.taskQueue.push_back(std::move(job));
            }
        }
        s.isInTick = false;
    }
};

}  // namespace

void TimesTaskManager::FailNullFunc() {
    Logger()->LogError(kTimesTaskNullFuncMessage);
    throw std::invalid_argument(kTimesTaskNullFuncMessage);
}

Engine::Guid TimesTaskManager::Enqueue(std::shared_ptr<TimesTaskAbstract> task) {
    if (!task) throw std::invalid_argument("The parameter task cannot be null.");
    auto& s = State();
    Engine::Guid id = task->Id();
    std::lock_guard lock(s.queueLock);
    s.taskQueue.push_back(std::move(task));
    return id;
}

void TimesTaskManager::Remove(const Engine::Guid& taskId) {
    Logger()->LogDebug("Remove task, id:{0}", taskId.ToString());
    auto& s = State();
    std::lock_guard lock(s.queueLock);
    if (std::find(s.removeTaskIds.begin(), s.removeTaskIds.end(), taskId) == s.removeTaskIds.end())
        s.removeTaskIds.push_back(taskId);
}

Engine::Task<void> TimesTaskManager::Tick() {
    auto& s = State();
    unsigned generation;
    {
        std::lock_guard lock(s.queueLock);
        if (s.isInTick) co_return;
        s.isInTick = true;
        generation = s.generation;
    }
    TickEnd end{generation};
    while (true) {
        std::shared_ptr<TimesTaskAbstract> job;
        {
            std::lock_guard lock(s.queueLock);
            if (s.generation != generation || s.taskQueue.empty()) break;
            job = std::move(s.taskQueue.front());
            s.taskQueue.pop_front();
            if (TakeRemovalMark(s, job->Id())) continue;  // dropped for good
            s.taskQueue1.push_back(job);
        }
        try {
            auto run = job->Execute();
            co_await run;
        } catch (const Engine::OperationCanceledException&) {
        } catch (...) {
            Logger()->LogError("Times task failed, id:{0}, error:{1}", job->Id().ToString(),
                               Engine::ExceptionText(std::current_exception()));
        }
    }
}

bool TimesTaskManager::HasDueWork() {
    auto& s = State();
    const auto now = TimesTaskAbstract::Now();
    std::lock_guard lock(s.queueLock);
    if (!s.removeTaskIds.empty()) return true;
    return std::any_of(s.taskQueue.begin(), s.taskQueue.end(), [&](const auto& job) {
        return !job->IsFinished() && !job->IsPausing() && now >= job->NextTime();
    });
}

size_t TimesTaskManager::TaskCount() {
    auto& s = State();
    std::lock_guard lock(s.queueLock);
    return s.taskQueue.size() + s.taskQueue1.size();
}

std::shared_ptr<ILogger> TimesTaskManager::Logger() {
    auto& s = State();
    std::lock_guard lock(s.loggerLock);
    return detail::LoggerOf(s.logger, "TimesTaskManager");
}

void TimesTaskManager::Reset() {
    auto& s = State();
    {
        std::lock_guard lock(s.queueLock);
        s.taskQueue.clear();
        s.taskQueue1.clear();
        s.removeTaskIds.clear();
        s.isInTick = false;
        ++s.generation;
    }
    std::lock_guard lock(s.loggerLock);
    s.logger.reset();
}

}  // namespace Tessik::Common
