#pragma once
/// PageSettings: the page manager's settings record ("Orrin/Settings/PageSettings"): canvas
/// reference size and layering, scene-change behaviour, and the UI camera.

#include <string_view>

#include "framework/SettingsBase.h"
#include "platform/Math.h"
#include "platform/UI/Camera.h"

namespace OFramework::Page {

class PageSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "OFramework.Page.PageSettings";

    PageSettings();

    /// Reference resolution of every page canvas ("targetScreenSize": [w, h]).
    Engine::Vector2 targetScreenSize{720, 1280};
    /// Close pages when a scene is unloaded.
    bool isClearUIOnSceneUnload = true;
    /// Sorting-order step between layers.
    int orderSpace = 200;
    /// Draw order of the UI camera among cameras.
    int cameraDepth = 1;
    /// What the UI camera clears before drawing; in JSON a member name ("Depth") or its number.
    Engine::CameraClearFlags cameraClearFlags = Engine::CameraClearFlags::Depth;
    /// Put all UI on the render layer `uiLayer` and let the UI camera draw `cameraCullingMask`.
    bool isUICameraTargetLayerMask = false;
    /// UI camera projection.
    bool orthographic = false;
    /// Layers the UI camera draws (only with isUICameraTargetLayerMask); layer 5 by default.
    int cameraCullingMask = 1 << 5;
    /// Render layer of canvases and pages (only with isUICameraTargetLayerMask).
    int uiLayer = 5;
    /// Orthographic half-height of the UI camera (only when orthographic).
    float viewSize = 6.4f;

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

}  // namespace OFramework::Page
