/*
 * Starts a program as a child process, hands its standard output to a callback line by line while
 * it runs, and collects its exit status. RunChild blocks its caller until the output ends and the
 * child has been waited for. The small helpers around it find the running executable, parse
 * bounded numbers and report a bad command line.
 */
#include "play/Sim/ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace Game::BVB::Sim {

std::filesystem::path SelfExecutable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("bvb") : self;
}

int RunChild(const std::filesystem::path& exe, const std::vector<std::string>& args,
             const std::function<void(std::string_view line)>& onLine,
             const std::filesystem::path& errorFile, std::string& error) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of spawned programs; the copy that adddup2 puts on
    // standard output does not carry the flag, so the child keeps just that one.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string errPath = errorFile.empty() ? "/dev/null" : errorFile.string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argvText{exe.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of argvText, which must not change or grow until the
    // spawn is done.
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, argvText.front().c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before the loop below: while it stays open, read
    // would never report the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns its error number instead of setting errno, so strerror gets that value.
    if (spawned != 0) {
        ::close(out[0]);
        error = "cannot start " + exe.string() + ": " + std::strerror(spawned);
        return -1;
    }
    std::string pending;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        // A read can end in the middle of a line. From "ab\ncd" the callback gets "ab", and "cd"
        // stays in pending for the next read to complete. The view points into pending, so it
        // holds only during the call.
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            if (onLine) onLine(std::string_view(pending).substr(start, nl - start));
        pending.erase(0, start);
    }
    // A last line without a newline is still delivered.
    if (!pending.empty() && onLine) onLine(pending);
    ::close(out[0]);
    int status = 0;
    // Waiting also reaps the child, which would otherwise stay behind as a zombie; a wait
    // interrupted by a signal is repeated.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            error = std::string("cannot wait for the child: ") + std::strerror(errno);
            return -1;
        }
    if (!WIFEXITED(status)) {
        error = exe.filename().string() + " ended by signal " +
                std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
    return WEXITSTATUS(status);
}

// The end pointer must reach the end of the text, so "12x" fails, and errno catches values too
// large for long long. On failure `out` is left untouched.
bool ParseWholeNumber(std::string_view text, long long min, long long max, long long& out) {
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || s.empty() || end != s.c_str() + s.size() || v < min || v > max) return false;
    out = v;
    return true;
}

int CommandLineError(std::string_view command, const std::string& message) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "bvb %.*s: %s\nsee bvb --help\n", static_cast<int>(command.size()),
                 command.data(), message.c_str());
    return 2;
}

}  // namespace Game::BVB::Sim
