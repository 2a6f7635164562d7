// bvb-cloud-dev: the local cloud backend (see docs/CLOUD-DEV.md and --help).

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>

#include "clouddev/CommandLine.h"
#include "clouddev/Server.h"

// Runs the local backend as a foreground process: arguments and environment become settings, then
// the server runs until SIGINT or SIGTERM arrives. Exit status is 0 after help or a normal stop, 2
// for a bad command line, 1 when starting fails or throws.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto line =
        CloudDev::ParseCommandLine(args, [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            // An unset variable gives nullopt, while one set to nothing gives an empty string.
            if (!value) return std::nullopt;
            return std::string(value);
        });
    if (line.help) {
        std::cout << CloudDev::Usage();
        return 0;
    }
    if (!line.error.empty()) {
        std::cerr << "bvb-cloud-dev: " << line.error << " (see --help)\n";
        return 2;
    }

    // Termination signals are taken by sigwait below, not by whichever thread they hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before the server is created.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Static storage lets the captureless lambda below use the mutex.
    static std::mutex logMutex;
    if (!line.quiet)
        line.settings.log = [](const std::string& text) {
            std::lock_guard lock(logMutex);
            std::cerr << text << '\n';
        };

    // Copied first because the settings are moved into the server, yet the failure message needs
    // them.
    const std::string host = line.settings.host;
    const int port = line.settings.port;
    try {
        CloudDev::Server server(std::move(line.settings));
        if (!server.Start()) {
            std::cerr << "bvb-cloud-dev: cannot listen on " << host << ":" << port
                      << " (the port is in use or the address is not available)\n";
            return 1;
        }
        std::cout << server.Url() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "bvb-cloud-dev: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
