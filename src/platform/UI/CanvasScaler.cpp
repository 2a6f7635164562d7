/*
 * Turns the scaling mode and screen size into one factor, which Canvas divides the screen by to
 * size its root rectangle. Each mode proposes a factor, and a final check replaces an unusable one
 * with 1.
 */
#include "platform/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/UI/Screen.h"

namespace Engine::UI {

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
    float factor = 1;
    switch (uiScaleMode_) {
        case ScaleMode::ConstantPixelSize:
            factor = scaleFactor_;
            break;
        case ScaleMode::ConstantPhysicalSize:
            factor = Screen::dpi() / Screen::kDefaultDpi;
            break;
        case ScaleMode::ScaleWithScreenSize: {
            // Written as a negated test so that NaN is caught too; the factor then stays 1.
            if (!(referenceResolution_.x > 0) || !(referenceResolution_.y > 0)) break;
            const float w = static_cast<float>(screenWidth) / referenceResolution_.x;
            const float h = static_cast<float>(screenHeight) / referenceResolution_.y;
            switch (screenMatchMode_) {
                case ScreenMatchMode::Expand:
                    factor = std::min(w, h);
                    break;
                case ScreenMatchMode::Shrink:
                    factor = std::max(w, h);
                    break;
                case ScreenMatchMode::MatchWidthOrHeight: {
                    const float t = std::clamp(matchWidthOrHeight_, 0.0f, 1.0f);
                    // Blending logarithms balances doubling against halving: w 2 and h 0.5 at t
                    // 0.5 give 1, where a plain average gives 1.25.
                    factor = std::exp2(std::log2(w) + (std::log2(h) - std::log2(w)) * t);
                    break;
                }
            }
            break;
        }
    }
    // A zero or broken factor would divide the canvas into infinities.
    if (!(factor > 1e-4f) || !std::isfinite(factor)) factor = 1;
    return factor;
}

}  // namespace Engine::UI
