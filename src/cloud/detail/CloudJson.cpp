#include "cloud/detail/CloudJson.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/Runtime.h"
#include "platform/TimeUtil.h"

namespace Tessik::App::Cloud::detail {

namespace {

std::int64_t ToMilliseconds(Engine::UtcTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string Dump(const nlohmann::ordered_json& j) {
    // An indent of -1 puts everything on one line, and false leaves valid non-ASCII text
    // unescaped.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

/// The bytes each character takes inside a JSON string: 1 as itself, 2 for a short escape, 6
/// for \u00XX, 0 for a byte of another script (left to Dump).
constexpr std::array<std::uint8_t, 256> kEscapedWidth = [] {
    std::array<std::uint8_t, 256> width{};
    for (int c = 0; c < 0x20; ++c) width[c] = 6;
    for (int c = 0x20; c < 0x80; ++c) width[c] = 1;
    for (unsigned char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) width[c] = 2;
    return width;
}();

char ShortEscape(unsigned char c) {
    switch (c) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return static_cast<char>(c);  // '"' and '\\'
    }
}

}  // namespace

void AppendJsonStringContent(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char c : text) {
        const std::uint8_t width = kEscapedWidth[static_cast<unsigned char>(c)];
        if (width == 0) {
            // Other scripts, and the replacement of bytes that are not UTF-8, are Dump's.
            const std::string quoted = Dump(nlohmann::json(std::string(text)));
            out.append(quoted, 1, quoted.size() - 2);
            return;
        }
        length += width;
    }
    if (length == text.size()) {
        out.append(text);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + length);
    char* p = out.data() + start;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (kEscapedWidth[byte]) {
            case 1:
                *p++ = c;
                break;
            case 2:
                *p++ = '\\';
                *p++ = ShortEscape(byte);
                break;
            default:
                *p++ = '\\';
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = kHex[byte >> 4];
                *p++ = kHex[byte & 0xF];
        }
    }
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
    return NowMilliseconds().local;
}

NowReading NowMilliseconds() {
    if (auto* rt = Engine::Runtime::TryCurrent()) {
        const auto now = rt->clock().UtcNow();
        const std::int64_t utc = ToMilliseconds(now);
        return {utc, utc + rt->clock().LocalOffsetSeconds(now) * 1000};
    }
    const auto now = std::chrono::system_clock::now();
    const std::int64_t utc = ToMilliseconds(now);
    return {utc, utc + Engine::TimeUtil::LocalOffsetSeconds(now) * 1000};
}

}  // namespace Tessik::App::Cloud::detail
