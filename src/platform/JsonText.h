#pragma once
/// Pieces for writing JSON text by hand on hot paths, where building a JSON tree would cost more
/// than the text itself.

#include <string>

namespace Engine::Json {

/// Appends the escape sequence of one ASCII byte that a JSON string may not hold as it is (a
/// quote, a back-slash or a control character) and returns true; returns false, appending
/// nothing, for any other byte.
inline bool AppendEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return true;
        case '\\':
            out += "\\\\";
            return true;
        case '\b':
            out += "\\b";
            return true;
        case '\f':
            out += "\\f";
            return true;
        case '\n':
            out += "\\n";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\t':
            out += "\\t";
            return true;
        default:
            if (c >= 0x20) return false;
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
            return true;
    }
}

}  // namespace Engine::Json
