/*
 * Writes small JSON texts straight into the caller's string and gives up at the first non-ASCII
 * byte. Nothing is rolled back on failure, so a caller must drop the partial text before it falls
 * back.
 */
#include "analytics/detail/JsonText.h"

#include <charconv>

#include "platform/JsonText.h"

namespace Tessik::App::LogEvents::detail {

bool AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // Runs of characters that stand for themselves go in one append.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
        if (c >= 0x80) return false;
        // For a"b the quote at index 1 flushes a, its escape follows and run becomes 2; the append
        // after the loop adds b.
        out.append(text, run, i - run);
        Engine::Json::AppendEscape(out, c);
        run = i + 1;
    }
    out.append(text, run, std::string_view::npos);
    out += '"';
    return true;
}

bool AppendTextNumberObject(std::string& out, std::string_view key1, std::string_view text,
                            std::string_view key2, std::int64_t number) {
    out += '{';
    if (!AppendJsonString(out, key1)) return false;
    out += ':';
    if (!AppendJsonString(out, text)) return false;
    out += ',';
    if (!AppendJsonString(out, key2)) return false;
    out += ':';
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
    out += '}';
    return true;
}

}  // namespace Tessik::App::LogEvents::detail
