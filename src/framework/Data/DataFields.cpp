#include "framework/Data/DataFields.h"

#include "platform/JsonText.h"

#include "framework/Data/DataSettings.h"
#include "framework/PDebug.h"

namespace OFramework {

namespace {

/// Length of the well-formed UTF-8 sequence at the start of `s`, 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s) {
    auto c = static_cast<unsigned char>(s[0]);
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (length > s.size() || !IsValidUtf8(s.substr(0, length))) return 0;
    return length;
}

}  // namespace

void DataFields::AppendString(std::string& out, std::string_view s) {
    const bool valid = IsValidUtf8(s);
    out.push_back('"');
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            if (c < 0x80 || valid) {
                ++i;
                continue;
            }
            size_t length = Utf8SequenceLength(s.substr(i));
            if (length > 0) {
                i += length;
                continue;
            }
        }
        out.append(s.data() + run, i - run);
        if (!Engine::Json::AppendEscape(out, c)) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
        }
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void DataFields::RejectValue(std::string_view name, const std::string& reason) {
    if (!_rejected) return;
    ++*_rejected;
    PDebug::LogWarning("Save {0}: field \"{1}\" cannot be used: {2}", _recordName, ChildPath(name),
                       reason);
}

void DataFields::Reject(const std::string& path, const std::string& kind) {
    ++*_rejected;
    PDebug::LogWarning("Save {0}: field \"{1}\" is not a valid {2}; it keeps its value",
                       _recordName, path, kind);
}

}  // namespace OFramework
