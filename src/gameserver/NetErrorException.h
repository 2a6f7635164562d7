#pragma once
/// The failure of a queued game server call: the text "NetError", and, when a reply envelope
/// was decoded, the server's message and code.

#include <optional>
#include <stdexcept>
#include <string>

namespace Marrowby::Server {

class NetErrorException : public std::runtime_error {
public:
    explicit NetErrorException(const std::string& text) : std::runtime_error(text) {}
    NetErrorException(const std::string& text, std::string message, int code)
        : std::runtime_error(text), message(std::move(message)), code(code) {}

    /// The server's message; none when no reply was decoded.
    std::optional<std::string> message;
    /// The server's code; -1 when no reply was decoded.
    int code = -1;
};

}  // namespace Marrowby::Server
