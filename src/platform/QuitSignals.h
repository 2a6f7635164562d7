#pragma once
/// SIGINT and SIGTERM as an orderly end of the program instead of an abrupt one.
///
/// Install() blocks both signals in the calling thread, and so in every thread started after
/// it (call it first thing in main), and starts a thread that waits for them. When one
/// arrives, `onSignal(signal number)` is posted to the running engine and runs on the main
/// thread at the start of its next frame, where the program writes what it must and ends.
/// When no engine runs, or the program has not ended `grace` after the signal, the waiting
/// thread ends the process with the status 128 + the signal number.

#include <chrono>
#include <functional>

namespace Engine {

class QuitSignals {
public:
    static void Install(std::function<void(int)> onSignal,
                        std::chrono::milliseconds grace = std::chrono::seconds(5));
    /// The signal received, or 0.
    static int Received();
};

}  // namespace Engine
