#include "analytics/detail/JsonText.h"

#include <charconv>

namespace Tessik::App::LogEvents::detail {

bool AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) return false;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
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
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
    out += '}';
    return true;
}

}  // namespace Tessik::App::LogEvents::detail
