#pragma once
/// Cameras of the 2-D renderer. A camera maps world to screen as a screen-space canvas does:
/// world (camera.x, camera.y) at the screen centre, pixelsPerUnit() pixels per world unit,
/// whatever its projection fields say (they are kept for scene data).

#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"

namespace Engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    Camera() = default;
    /// Template fields (for derived types: TypeBuilder::Base<Camera>()).
    static void Reflect(TypeBuilder<Camera>& t);

    float depth() const { return depth_; }
    void SetDepth(float v) { depth_ = v; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags v) { clearFlags_ = v; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color v) { backgroundColor_ = v; }
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool v) { orthographic_ = v; }
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float v) { orthographicSize_ = v; }
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float v) { fieldOfView_ = v; }
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int v) { cullingMask_ = v; }

    /// Screen pixels (x, y; z = distance in front of the camera) to a world point.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// World point to screen pixels; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// Screen pixels per world unit: the scale factor of the first (in draw order) root canvas
    /// that renders through this camera, else 1.
    float pixelsPerUnit() const;

    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    /// Enabled cameras, lowest depth first.
    static std::vector<Camera*> allCameras();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float depth_ = 0;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    Color backgroundColor_{0.19215687f, 0.3019608f, 0.4745098f, 0};
    bool orthographic_ = false;
    float orthographicSize_ = 5;
    float fieldOfView_ = 60;
    int cullingMask_ = -1;
};

/// Marks the object that hears sounds; no behaviour of its own.
class AudioListener : public Component {
public:
    AudioListener() = default;
};

}  // namespace Engine
