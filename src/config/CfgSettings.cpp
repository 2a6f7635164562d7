/*
 * Loads the configuration settings record from JSON: the base class reads its part first, then
 * four path strings are read under names spelled exactly like the fields.
 */
#include "config/CfgSettings.h"

namespace OFramework::Cfg {

CfgSettings::CfgSettings() : SettingsBase(TypeName) {
    // "Game configuration path settings".
    SetSettingsName("游戏配置路径设置");
    SetPriotyInWindow(2);
}

void CfgSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "cfgAssetDir", cfgAssetDir);
    ReadField(json, "cfgCodeNamespace", cfgCodeNamespace);
    ReadField(json, "cfgAssetsLoadPath", cfgAssetsLoadPath);
    ReadField(json, "localFontsLoadPath", localFontsLoadPath);
}

}  // namespace OFramework::Cfg
