#pragma once
/// CfgSettings: the configuration manager's settings record ("Orrin/Settings/CfgSettings").

#include <string>
#include <string_view>

#include "framework/SettingsBase.h"

namespace OFramework::Cfg {

class CfgSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "OFramework.Cfg.CfgSettings";

    CfgSettings();

    /// Project folder the import tool writes table assets to; not read at run time.
    std::string cfgAssetDir = "Resources/Orrin/Cfgs";
    /// Namespace of the table classes; not read at run time.
    std::string cfgCodeNamespace = "Game.Cfg";
    /// Resource path prefix of every table asset.
    std::string cfgAssetsLoadPath = "Orrin/Cfgs";
    /// Folder of the per-language font folders.
    std::string localFontsLoadPath = "Orrin/Fonts";

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

}  // namespace OFramework::Cfg
