/*
 * Answers game server calls under one URL prefix with JSON envelopes. Each request a registered
 * handler receives goes through Serve, which has Answer choose the reply, then writes the envelope
 * and an optional log line. Answer tests for a salt first, then has Check verify a POST's
 * signature before its body is parsed. The settings are shared by the handlers and stay unchanged
 * after construction, so requests need no lock here.
 */
#include "clouddev/GameServerRoutes.h"

#include <openssl/crypto.h>

#include <charconv>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Crypto.h"

namespace CloudDev {

namespace {

using nlohmann::json;

// Bounds the value so that the skew subtraction in Check cannot overflow. 1700000000 (10 digits)
// fits, while the same moment in milliseconds has 13 digits and is refused.
constexpr std::size_t kMaxTimestampDigits = 12;

}  // namespace

GameServerRoutes::GameServerRoutes(GameServerSettings settings) : settings_(std::move(settings)) {}

void GameServerRoutes::Register(httplib::Server& http, GameServerSettings settings) {
    auto routes = std::make_shared<const GameServerRoutes>(std::move(settings));
    // Both handlers copy the shared pointer, so the routes outlive this call. The clock and log
    // callbacks run on the server's worker threads and must tolerate concurrent calls.
    auto handler = [routes](const httplib::Request& request, httplib::Response& response) {
        routes->Serve(request, response);
    };
    const std::string pattern = std::string(kPrefix) + "(.*)";
    http.Get(pattern, handler);
    http.Post(pattern, handler);
}

std::string GameServerRoutes::SignToken(std::string_view body, std::string_view salt,
                                        std::string_view timestamp) {
    std::string text;
    text.reserve(body.size() + salt.size() + timestamp.size());
    text.append(body).append(salt).append(timestamp);
    return Engine::Crypto::ToHex(Engine::Crypto::Md5(text));
}

std::int64_t GameServerRoutes::NowSeconds() const {
    if (settings_.clock) return settings_.clock() / 1000;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The checks run from cheap to costly, and the hash is computed last.
std::string GameServerRoutes::Check(const httplib::Request& request) const {
    if (!request.has_header("Sign-Timestamp")) return "The request has no Sign-Timestamp";
    if (!request.has_header("Sign-Token")) return "The request has no Sign-Token";
    const std::string timestamp = request.get_header_value("Sign-Timestamp");
    std::int64_t seconds = 0;
    const auto [end, ec] =
        std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), seconds);
    // The end test refuses trailing text such as "12x", which from_chars would otherwise accept as
    // 12.
    if (timestamp.empty() || timestamp.size() > kMaxTimestampDigits || ec != std::errc() ||
        end != timestamp.data() + timestamp.size() || seconds < 0)
        return "Sign-Timestamp is not a number of seconds";
    // The limit is inclusive: with a window of 300, a skew of 300 or -300 passes and 301 is
    // refused.
    const std::int64_t skew = seconds - NowSeconds();
    if (skew > settings_.windowSeconds || skew < -settings_.windowSeconds)
        return "Sign-Timestamp is " + std::to_string(skew) + " s away from the server's clock";
    const std::string token = request.get_header_value("Sign-Token");
    // Signs the header's text as received, not the parsed number, so leading zeros count.
    const std::string expected = SignToken(request.body, settings_.tokenSalt, timestamp);
    // The sizes must match first, because CRYPTO_memcmp reads expected.size() bytes from both; its
    // running time does not reveal where they differ.
    if (token.size() != expected.size() ||
        CRYPTO_memcmp(token.data(), expected.data(), expected.size()) != 0)
        return "Sign-Token does not match the body";
    return {};
}

GameServerRoutes::Reply GameServerRoutes::Answer(const httplib::Request& request) const {
    if (settings_.tokenSalt.empty())
        return {503, 503, "The game server has no token salt (--server-salt)", nullptr};
    const std::string api = request.path.substr(std::string_view(kPrefix).size());
    const bool post = request.method == "POST";
    if (post) {
        if (auto refused = Check(request); !refused.empty()) return {401, 401, refused, nullptr};
    }
    // Stands before the GET refusal and the parsing, so time works for both methods and ignores
    // the body.
    if (api == "time") {
        const json time = {{"CurrentTime", NowSeconds()}};
        return {200, 0, "", time, time};
    }
    if (!post) return {404, 404, "No such call: GET " + api, nullptr};
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::exception&) {
        // HTTP status and envelope code are separate: here the transport succeeds with 200 while
        // the envelope reports 400.
        return {200, 400, "The body is not JSON", nullptr};
    }
    if (!body.is_object()) return {200, 400, "The body is not a JSON object", nullptr};
    if (api == "echo") return {200, 0, "", body};
    if (api == "fail") {
        std::string message = "Injected failure";
        if (auto it = body.find("message"); it != body.end() && it->is_string())
            message = it->get<std::string>();
        return {200, 500, message, nullptr};
    }
    return {404, 404, "No such call: POST " + api, nullptr};
}

void GameServerRoutes::Serve(const httplib::Request& request, httplib::Response& response) const {
    const Reply reply = Answer(request);
    // Starts from the extra members, so the envelope's own keys win if names collide.
    json body = reply.extra;
    body["code"] = reply.code;
    body["message"] = reply.message;
    body["data"] = reply.data;
    response.status = reply.status;
    // The message can echo a decoded path with invalid UTF-8; the replace handler substitutes
    // those bytes where the default would throw.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                         "application/json");
    if (settings_.log) {
        std::string line = request.method + " " + request.path + " " +
                           std::to_string(reply.status) + " code " + std::to_string(reply.code);
        if (!reply.message.empty()) line += " " + reply.message;
        settings_.log(line);
    }
}

}  // namespace CloudDev
