#pragma once
/// A few threads kept for work shared out in parts (an Object Pool of threads), so that a caller
/// that splits its work many times a second does not start and end threads each time.
///
/// Run(parts, job) calls job(0) on the calling thread and job(1) .. job(parts − 1) on the pool's
/// threads, and returns once every part has finished; a thread is started the first time a part
/// needs it and then waits on a condition variable between runs. A part that throws does not
/// stop the others: after all have finished, the failure of the lowest part is rethrown to the
/// caller. One caller at a time, and a job must not call Run of its own pool. The destructor
/// wakes and joins every thread: none outlives the pool.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Game::BVB::Sim {

class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Run(size_t parts, const std::function<void(size_t part)>& job);
    /// Threads started so far.
    size_t Threads() const { return _threads.size(); }

private:
    /// The loop of the thread that runs part `index` + 1 of each run.
    void Work(size_t index);

    std::mutex _mutex;
    std::condition_variable _wake;  ///< a run was posted, or the pool ends
    std::condition_variable _done;  ///< the last part of a run finished
    const std::function<void(size_t)>* _job = nullptr;
    size_t _parts = 0;
    size_t _pending = 0;  ///< parts of the current run still on the threads
    unsigned long long _run = 0;
    bool _stop = false;
    std::vector<std::exception_ptr> _failures;  ///< by part, for the current run
    std::vector<std::thread> _threads;
};

}  // namespace Game::BVB::Sim
