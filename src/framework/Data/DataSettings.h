#pragma once
/// DataSettings: where saved records live and how they are encrypted
/// ("Orrin/Settings/DataSettings").
///
/// The AES key is a shipped setting; the environment variable BVB_SAVE_KEY, when set and not
/// empty, replaces it. The key is never written to the log.

#include <memory>
#include <string>
#include <string_view>

#include "framework/SettingsBase.h"

namespace OFramework {

class DataSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "OFramework.DataSettings";
    /// Replaces the shipped aesCryptKey when set and not empty.
    static constexpr const char* KeyEnvironmentVariable = "BVB_SAVE_KEY";
    static constexpr size_t KeyLength = 16;

    DataSettings();

    /// Folder of the save files below the persistent data folder.
    std::string dataRootPath = "GameSaveData";
    /// Encrypt save files.
    bool isAesCrypted = true;
    /// AES-128 key text; its UTF-8 bytes are the key.
    std::string aesCryptKey;

    /// True when aesCryptKey is exactly KeyLength bytes of valid UTF-8.
    bool IsKeyValid() const;
    /// True when records can be loaded and saved with these settings: encryption is off, or the
    /// key is valid.
    bool IsUsable() const { return !isAesCrypted || IsKeyValid(); }

    /// The shipped record with the environment's key applied; null when the asset is missing or
    /// unreadable. Logs an error (without the key) when encryption is on and the key is invalid.
    static std::shared_ptr<DataSettings> Load();

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace OFramework
