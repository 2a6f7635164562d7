/*
 * Fills the settings from a JSON record, one field at a time. ReadJson runs the base class's
 * reading first, then its own fields; screen size and clear mode go through the local readers,
 * which check shape and range and write their output only on success. A bad value for either is
 * logged and leaves the member as it was, while the remaining fields are still read.
 */
#include "framework/Page/PageSettings.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "framework/PDebug.h"

namespace OFramework::Page {
namespace {

// The number of entries also bounds the numeric form in ReadClearFlags, so adding or removing a
// name shifts the accepted range, now 0 to 3.
constexpr std::array<std::pair<std::string_view, Engine::CameraClearFlags>, 4> kClearFlagNames = {{
    {"Skybox", Engine::CameraClearFlags::Skybox},
    {"SolidColor", Engine::CameraClearFlags::SolidColor},
    {"Depth", Engine::CameraClearFlags::Depth},
    {"Nothing", Engine::CameraClearFlags::Nothing},
}};

bool ReadClearFlags(const nlohmann::ordered_json& j, Engine::CameraClearFlags& out) {
    // Names must match exactly, including case: "Depth" is found, "depth" is rejected.
    if (j.is_string()) {
        const auto text = j.get<std::string>();
        for (const auto& [name, value] : kClearFlagNames) {
            if (name == text) {
                out = value;
                return true;
            }
        }
        return false;
    }
    // A fractional literal such as 2.0 is not an integer to the JSON library and is rejected,
    // while 2 passes.
    if (!j.is_number_integer()) return false;
    const auto v = j.get<long long>();
    if (v < 0 || v >= static_cast<long long>(kClearFlagNames.size())) return false;
    out = static_cast<Engine::CameraClearFlags>(v);
    return true;
}

bool ReadVector2(const nlohmann::ordered_json& j, Engine::Vector2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    const double x = j[0].get<double>();
    const double y = j[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = Engine::Vector2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

}  // namespace

PageSettings::PageSettings() : SettingsBase(TypeName) {
    SetSettingsName("页面设置");
    SetPriotyInWindow(5);
}

void PageSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    if (auto it = json.find("targetScreenSize"); it != json.end()) {
        Engine::Vector2 size;
        // Reads into a local first, so [720, 0] passes ReadVector2 but fails here without touching
        // targetScreenSize.
        if (ReadVector2(*it, size) && size.x > 0 && size.y > 0) {
            targetScreenSize = size;
        } else {
            PDebug::LogError(
                "Settings record {0}: field \"targetScreenSize\" is not a valid [width, height]; "
                "the default is kept",
                ShortName());
        }
    }
    ReadField(json, "isClearUIOnSceneUnload", isClearUIOnSceneUnload);
    ReadField(json, "orderSpace", orderSpace);
    ReadField(json, "cameraDepth", cameraDepth);
    if (auto it = json.find("cameraClearFlags"); it != json.end()) {
        if (!ReadClearFlags(*it, cameraClearFlags)) {
            PDebug::LogError(
                "Settings record {0}: field \"cameraClearFlags\" is not a valid clear mode; the "
                "default is kept",
                ShortName());
        }
    }
    ReadField(json, "isUICameraTargetLayerMask", isUICameraTargetLayerMask);
    ReadField(json, "orthographic", orthographic);
    ReadField(json, "cameraCullingMask", cameraCullingMask);
    ReadField(json, "uiLayer", uiLayer);
    ReadField(json, "viewSize", viewSize);
}

}  // namespace OFramework::Page
