/*
 * Names the settings and reads the manager type names from JSON, after the base class has read its
 * own fields.
 */
#include "framework/OrrinSettings.h"

namespace OFramework {

OrrinSettings::OrrinSettings() : SettingsBase(TypeName) {
    SetSettingsName("主要设置");
    SetPriotyInWindow(-1);
}

void OrrinSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "resManager", resManager);
    ReadField(json, "otherManagers", otherManagers);
}

}  // namespace OFramework
