#include "cloud/detail/CloudJson.h"

#include <chrono>

#include "platform/Runtime.h"
#include "platform/TimeUtil.h"

namespace Tessik::App::Cloud::detail {

namespace {

std::int64_t ToMilliseconds(Engine::UtcTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendJsonStringContent(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.reserve(start + text.size());
    // Runs of characters that stand for themselves go in one append.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') continue;
        if (byte >= 0x80) {
            // Other scripts, and the replacement of bytes that are not UTF-8, are Dump's.
            out.resize(start);
            const std::string quoted = Dump(nlohmann::json(std::string(text)));
            out.append(quoted, 1, quoted.size() - 2);
            return;
        }
        out.append(text.data() + from, i - from);
        from = i + 1;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append(text.data() + from, text.size() - from);
}

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    AppendJsonStringContent(out, text);
    out.push_back('"');
}

std::int64_t UtcNowMilliseconds() {
    if (auto* rt = Engine::Runtime::TryCurrent()) return ToMilliseconds(rt->clock().UtcNow());
    return ToMilliseconds(std::chrono::system_clock::now());
}

std::int64_t LocalNowMilliseconds() {
    if (auto* rt = Engine::Runtime::TryCurrent()) {
        auto now = rt->clock().UtcNow();
        return ToMilliseconds(now) + rt->clock().LocalOffsetSeconds(now) * 1000;
    }
    auto now = std::chrono::system_clock::now();
    return ToMilliseconds(now) + Engine::TimeUtil::LocalOffsetSeconds(now) * 1000;
}

}  // namespace Tessik::App::Cloud::detail
