#pragma once
/// ResSettings: the resource managers' settings record ("Orrin/Settings/ResSettings").

#include <string>
#include <string_view>

#include "framework/SettingsBase.h"

namespace OFramework::Res {

class ResSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "OFramework.Res.ResSettings";

    ResSettings();

    /// Folder of the remote-resource cache below the application's persistent data folder.
    std::string netResCachePath = "NetResources";

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

}  // namespace OFramework::Res
