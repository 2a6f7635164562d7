/*
 * Runs one job split into numbered parts, part 0 on the caller and the rest on kept threads. Run
 * posts the job under _mutex and raises _run; each Work loop compares that number with the last it
 * saw, takes its fixed part and counts _pending down. Run returns only at zero, which is why the
 * threads can use a bare pointer to the caller's job.
 */
#include "play/Sim/WorkerPool.h"

namespace Game::BVB::Sim {

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (auto& t : _threads) t.join();
}

void WorkerPool::Run(size_t parts, const std::function<void(size_t part)>& job) {
    if (parts <= 1) {
        if (parts == 1) job(0);
        return;
    }
    // Threads are only started or ended by the one caller, never while a run is out.
    while (_threads.size() < parts - 1) {
        const size_t index = _threads.size();
        _threads.emplace_back([this, index] { Work(index); });
    }
    {
        std::lock_guard lock(_mutex);
        _job = &job;
        _parts = parts;
        _pending = parts - 1;
        _failures.assign(parts, nullptr);
        ++_run;
    }
    _wake.notify_all();
    std::exception_ptr own;
    try {
        job(0);
    } catch (...) {
        // Held back, since leaving now would end the job while threads still use it.
        own = std::current_exception();
    }
    std::exception_ptr failure = own;
    {
        std::unique_lock lock(_mutex);
        _done.wait(lock, [this] { return _pending == 0; });
        _job = nullptr;
        for (size_t part = 1; part < _failures.size() && !failure; ++part)
            failure = _failures[part];
        _failures.clear();
    }
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Work(size_t index) {
    const size_t part = index + 1;
    // A new thread may wake for an earlier run, but its part is then at least the old _parts, so
    // it skips it.
    unsigned long long seen = 0;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || _run != seen; });
        if (_stop) return;
        seen = _run;
        if (part >= _parts) continue;  // a smaller run: nothing for this thread
        const auto* job = _job;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)(part);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        _failures[part] = failure;
        if (--_pending == 0) _done.notify_one();
    }
}

}  // namespace Game::BVB::Sim
