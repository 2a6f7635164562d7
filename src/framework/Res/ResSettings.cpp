/*
 * Gives the record its display name and reads the cache folder after the base fields, keeping
 * defaults for absent keys.
 */
#include "framework/Res/ResSettings.h"

namespace OFramework::Res {

ResSettings::ResSettings() : SettingsBase(TypeName) {
    SetSettingsName("资源管理器设置");
}

void ResSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "netResCachePath", netResCachePath);
}

}  // namespace OFramework::Res
