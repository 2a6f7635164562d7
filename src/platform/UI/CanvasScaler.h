#pragma once
/// Chooses the scale factor of the canvas on the same object.

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"

namespace Engine::UI {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    CanvasScaler() = default;
    /// Template fields (for derived types: TypeBuilder::Base<CanvasScaler>()).
    static void Reflect(TypeBuilder<CanvasScaler>& t);

    ScaleMode uiScaleMode() const { return uiScaleMode_; }
    void SetUiScaleMode(ScaleMode v) { uiScaleMode_ = v; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 v) { referenceResolution_ = v; }
    ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
    void SetScreenMatchMode(ScreenMatchMode v) { screenMatchMode_ = v; }
    /// 0 matches the width, 1 the height (MatchWidthOrHeight only).
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float v) { matchWidthOrHeight_ = v; }
    /// The factor of ConstantPixelSize.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float v) { scaleFactor_ = v; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    /// The factor for a screen of that size. Expand: min(w / refW, h / refH); Shrink: the max;
    /// MatchWidthOrHeight: the logarithmic blend; ConstantPhysicalSize: dpi / 96. Always > 0.
    float ComputeScaleFactor(int screenWidth, int screenHeight) const;

private:
    ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
    Vector2 referenceResolution_{800, 600};
    ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
};

}  // namespace Engine::UI
