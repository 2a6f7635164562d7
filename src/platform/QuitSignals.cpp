/*
 * Turns SIGINT and SIGTERM into a task on the main thread, with a detached thread that ends the
 * process as the fallback.
 */
#include "platform/QuitSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/Runtime.h"

namespace Engine {

namespace {

std::atomic<int> g_received{0};

}  // namespace

void QuitSignals::Install(std::function<void(int)> onSignal, std::chrono::milliseconds grace) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, onSignal = std::move(onSignal), grace] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        // Stored before posting, so onSignal already sees the number through Received().
        g_received = signal;
        const bool posted = Runtime::PostToMainThread([onSignal, signal] { onSignal(signal); });
        if (posted) std::this_thread::sleep_for(grace);
        // SIGTERM is 15 and gives 143; _Exit skips destructors and atexit handlers.
        std::_Exit(128 + signal);
    }).detach();
}

int QuitSignals::Received() {
    return g_received.load();
}

}  // namespace Engine
