#pragma once
/// UrlOpener: hands an address to the system (the browser, the mail program). Only http, https,
/// mailto and market addresses without control characters are accepted; every accepted address
/// is logged. On the desktop, http/https/mailto go to `xdg-open` (started directly with an
/// argument list, never through a shell) when a display is available, else they are only
/// logged; "market:" (a store page) is only logged, as there is no store on this platform.
/// Main thread only.

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class UrlOpener {
public:
    UrlOpener() = delete;

    /// Replaces the system opener; it receives every accepted address.
    using Hook = std::function<void(const std::string& url)>;

    /// Opens `url`. False (with a warning) when it is refused.
    static bool OpenURL(std::string_view url);

    enum class OpenResult {
        /// Not an address we hand on (see IsAllowed); a warning says so.
        Refused,
        /// Given to the system's opener (or to the hook).
        Opened,
        /// Accepted, but nothing could show it: no display, no opener program, or a store
        /// address on a platform without a store. The caller may show the address instead.
        NotOpened,
    };
    /// OpenURL, telling whether anything was started.
    static OpenResult Open(std::string_view url);
    /// Whether `url` would be accepted: a scheme of http, https, mailto or market (any case),
    /// something after the ':', and no control character.
    static bool IsAllowed(std::string_view url);
    /// The scheme before the first ':', lower-cased; empty when there is no valid scheme.
    static std::string SchemeOf(std::string_view url);

    /// Sends accepted addresses to `hook` instead of the system (tests capture here, nothing is
    /// started); an empty hook restores the system opener.
    static void SetHook(Hook hook);
    /// Whether a desktop display is available ($DISPLAY or $WAYLAND_DISPLAY set, and SDL not
    /// told to run without one).
    static bool HasDisplay();
};

}  // namespace Engine
