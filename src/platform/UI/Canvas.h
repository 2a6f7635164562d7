#pragma once
/// Canvases: the roots UI graphics are drawn under.
///
/// A root canvas in screen space (overlay, or through a camera) is sized to the screen: its
/// rectangle is (screen size / scaleFactor) layout units, pivot in the middle, placed so that
/// world (0, 0) — or the camera's (x, y) when it renders through one — is the screen centre.
/// World units under it are layout units. Root canvases draw in order of sortingOrder, then of
/// creation; a nested canvas with overrideSorting draws in that order too, as its own slot;
/// other nested canvases draw with their parent. A canvas whose object is inactive draws
/// nothing.

#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// How one canvas maps world points to screen pixels (bottom-left origin).
struct ScreenMapping {
    /// Pixels per world unit.
    float scale = 1;
    /// The world point shown at the screen centre.
    Vector2 origin;

    Vector2 WorldToScreen(Vector3 world) const;
    Vector3 ScreenToWorld(Vector2 screen, float z = 0) const;
    /// The mapping through a camera (null: none) at a given scale.
    static ScreenMapping For(const Camera* cam, float scale);
};

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    /// Template fields (for derived types: TypeBuilder::Base<Canvas>()).
    static void Reflect(TypeBuilder<Canvas>& t);

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode v);
    /// Held weakly: reads null once the camera is destroyed.
    Camera* worldCamera() const;
    void SetWorldCamera(Camera* cam);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int v) { sortingOrder_ = v; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }
    bool pixelPerfect() const { return pixelPerfect_; }
    void SetPixelPerfect(bool v) { pixelPerfect_ = v; }
    /// Distance from the camera kept by ScreenSpaceCamera canvases (scene data only).
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float v) { planeDistance_ = v; }

    /// From the root canvas's CanvasScaler (1 without one).
    float scaleFactor() const;
    /// No enabled canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    const Canvas* rootCanvas() const;
    /// Root canvases and nested overrideSorting canvases draw in their own slot.
    bool isSortingCanvas() const { return isRootCanvas() || overrideSorting_; }
    /// The camera that maps this canvas to the screen (null for overlay canvases).
    const Camera* renderCamera() const;
    ScreenMapping screenMapping() const;

    /// Active root canvases, sortingOrder ascending, then in creation order.
    static std::vector<Canvas*> AllRootCanvasesInDrawOrder();
    /// Root canvases and nested overrideSorting canvases, in draw order.
    static std::vector<Canvas*> AllSortingCanvasesInDrawOrder();
    /// Re-fits every root canvas to the screen and runs pending layout rebuilds. Runs by itself
    /// once per frame (end of frame) and before a draw list is built.
    static void ForceUpdateCanvases();

    /// Re-fits this root canvas's rectangle to the screen (nothing for others).
    void FitToScreen();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    bool pixelPerfect_ = false;
    float planeDistance_ = 100;
};

/// The nearest enabled canvas at or above `object`, or null.
Canvas* FindCanvasOf(const GameObject& object);

}  // namespace Engine::UI
