/*
 * Reads a settings record from JSON and logs what it cannot use. FromJson checks the root, then
 * runs the virtual ReadJson inside a catch-all, so a throwing override gives false instead of an
 * exception. A field of the wrong type only goes through ReportBadField, and reading carries on
 * with the next.
 */
#include "framework/SettingsBase.h"

#include <exception>

#include "framework/PDebug.h"

namespace OFramework {

SettingsBase::SettingsBase(std::string_view typeName)
    : _typeName(typeName), _settingsName(ShortTypeName(typeName)) {}

std::string SettingsBase::ResourcePath(std::string_view typeName) {
    // "OFramework.Page.PageSettings" gives "Orrin/Settings/PageSettings"; the namespace part is
    // dropped, so two records must not share a short name.
    return std::string(ResourceFolder) + std::string(ShortTypeName(typeName));
}

bool SettingsBase::FromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        PDebug::LogError("Settings record {0} is not a JSON object", ShortName());
        return false;
    }
    try {
        ReadJson(json);
        return true;
    } catch (...) {
        PDebug::LogError("Settings record {0} could not be read: {1}", ShortName(),
                         Engine::ExceptionText(std::current_exception()));
        return false;
    }
}

void SettingsBase::ReadJson(const nlohmann::ordered_json& json) {
    ReadField(json, "SettingsName", _settingsName);
    ReadField(json, "PriotyInWindow", _priotyInWindow);
}

void SettingsBase::ReportBadField(std::string_view key, const std::string& kind) const {
    PDebug::LogError("Settings record {0}: field \"{1}\" is not a valid {2}; the default is kept",
                     ShortName(), key, kind);
}

}  // namespace OFramework
