#pragma once
// Runs a program to its end or to a deadline, whichever comes first, with its output in files
// (so a chatty child never blocks on a full pipe). A child past the deadline is killed with its
// whole process group: a slow or stuck browser cannot hang the suite.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace CloudDevTest {

struct RunResult {
    /// False when the program could not be started at all.
    bool started = false;
    bool timedOut = false;
    /// The exit code; -1 after a signal.
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// `args[0]` is the program's path; `outputs` is a folder for the two output files.
inline RunResult RunBounded(const std::vector<std::string>& args,
                            const std::filesystem::path& outputs,
                            std::chrono::milliseconds timeout) {
    RunResult result;
    const auto outPath = outputs / "stdout.txt";
    const auto errPath = outputs / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so the deadline ends the helpers it starts too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return result;
    result.started = true;

    // Wait on a process descriptor: no polling loop, no sleep.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // No way to wait with a deadline on this kernel: treated as not startable.
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        result.started = false;
        result.err = "pidfd_open is not available";
        return result;
    }
    pollfd entry{pidfd, POLLIN, 0};
    const bool ended = poll(&entry, 1, static_cast<int>(timeout.count())) == 1;
    close(pidfd);
    if (!ended) {
        result.timedOut = true;
        kill(-pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!result.timedOut) kill(-pid, SIGKILL);  // helpers it left behind
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    return result;
}

}  // namespace CloudDevTest
