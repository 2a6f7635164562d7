/*
 * Loads the save-data settings and decides whether they can be used. Load fetches the record, lets
 * a non-empty environment variable replace the shipped key, then tests the result through
 * IsUsable, which falls back on IsKeyValid and the UTF-8 decoder below when encryption is on.
 */
#include "framework/Data/DataSettings.h"

#include <cstdlib>

#include "framework/Orrin.h"
#include "framework/PDebug.h"

namespace OFramework {

DataSettings::DataSettings() : SettingsBase(TypeName) {
    SetSettingsName("存档设置");
    SetPriotyInWindow(1);
}

void DataSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "dataRootPath", dataRootPath);
    ReadField(json, "isAesCrypted", isAesCrypted);
    ReadField(json, "aesCryptKey", aesCryptKey);
}

bool DataSettings::IsKeyValid() const {
    // The size counts bytes, not characters: five three-byte characters and one ASCII letter make
    // 16.
    return aesCryptKey.size() == KeyLength && IsValidUtf8(aesCryptKey);
}

std::shared_ptr<DataSettings> DataSettings::Load() {
    auto settings = Orrin::GetSettings<DataSettings>();
    if (!settings) {
        PDebug::LogError("{0} is missing: saved records cannot be loaded or saved",
                         SettingsBase::ResourcePath(TypeName));
        return nullptr;
    }
    const char* fromEnvironment = std::getenv(KeyEnvironmentVariable);
    // Runs before the check below, so an environment key of the wrong length displaces even a
    // valid shipped key.
    if (fromEnvironment && *fromEnvironment) settings->aesCryptKey = fromEnvironment;
    // The record is returned even when this logs, so a non-null result does not mean IsUsable
    // holds.
    if (!settings->IsUsable()) {
        PDebug::LogError(
            "DataSettings: the save key is not {0} bytes of UTF-8 text; saved records cannot be "
            "loaded or saved",
            static_cast<int>(KeyLength));
    }
    return settings;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned code;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (d & 0x3Fu);
        }
        // Checks the decoded value: E0 80 80 gives 0 (overlong), ED A0 80 gives D800 (surrogate),
        // F4 90 80 80 gives 110000 (too large).
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace OFramework
