/*
 * Checks an address against a short list of schemes, then hands it to the installed hook or to a
 * child process running xdg-open. Open does the work: IsAllowed decides, using SchemeOf, the
 * address is logged, and the hook, if set, takes precedence over the scheme and display checks
 * that follow. The hook is the one piece of shared state and sits behind a mutex.
 */
#include "platform/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Debug.h"

extern char** environ;

namespace Engine {

namespace {

std::mutex g_hookMutex;
UrlOpener::Hook g_hook;

// Taking an unsigned char matters: as a negative plain char, a UTF-8 byte such as 0xC3 would
// compare below 0x20 and count as a control character.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

/// The address with control characters shown as '?', for the log.
std::string Printable(std::string_view url) {
    std::string out(url.substr(0, 200));
    for (char& c : out)
        if (IsControl(static_cast<unsigned char>(c))) c = '?';
    return out;
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

/// Starts xdg-open with the address as its only argument; its output goes nowhere and a
/// detached waiter reaps it so no zombie is left behind.
bool SpawnDesktopOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    // posix_spawnp wants writable char pointers, so both strings are local copies that must
    // outlive the call.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the child was started, not that a page was shown; its exit status is discarded by
    // the waiter.
    return true;
}

}  // namespace

std::string UrlOpener::SchemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool ok =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

bool UrlOpener::IsAllowed(std::string_view url) {
    for (char c : url)
        if (IsControl(static_cast<unsigned char>(c))) return false;
    const std::string scheme = SchemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "market")
        return false;
    // Something must follow the colon: "http:" has 5 characters, not more than 4 + 1, and is
    // refused.
    return url.size() > scheme.size() + 1;
}

void UrlOpener::SetHook(Hook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool UrlOpener::HasDisplay() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        const std::string_view d(driver);
        if (d == "dummy" || d == "offscreen") return false;
    }
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

bool UrlOpener::OpenURL(std::string_view url) {
    return Open(url) != OpenResult::Refused;
}

UrlOpener::OpenResult UrlOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        Debug::LogWarning("OpenURL refused: " + Printable(url));
        return OpenResult::Refused;
    }
    const std::string address(url);
    Debug::Log("OpenURL: " + address);
    // The hook is copied under the lock and called after its release, so a hook that calls SetHook
    // does not deadlock on the non-recursive mutex.
    Hook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook) {
        hook(address);
        return OpenResult::Opened;
    }
    // No store and no way to show anything: the log line is all there is.
    if (SchemeOf(address) == "market" || !HasDisplay()) return OpenResult::NotOpened;
    if (!SpawnDesktopOpener(address)) {
        Debug::LogWarning("OpenURL: xdg-open could not be started");
        return OpenResult::NotOpened;
    }
    return OpenResult::Opened;
}

}  // namespace Engine
