#pragma once
/// OrrinSettings: the framework's main settings record ("Orrin/Settings/OrrinSettings"): which
/// managers Orrin::Initialize() creates, by full dotted type name.

#include <string>
#include <string_view>
#include <vector>

#include "framework/SettingsBase.h"

namespace OFramework {

class OrrinSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "OFramework.OrrinSettings";

    OrrinSettings();

    /// The resource manager, created and initialised after all other managers.
    std::string resManager = "Orrin.Res.ResManager";
    /// The other managers, in creation order.
    std::vector<std::string> otherManagers;

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

}  // namespace OFramework
