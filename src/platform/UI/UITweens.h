#pragma once
/// Tweens of UI properties, on game time in the Update phase. Each holds its target weakly: a
/// tween whose graphic, rectangle or group is destroyed stops quietly. Kill them with
/// Tween::KillTweensOf(&component).

#include "platform/Color.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace Engine {
class RectTransform;
}

namespace Engine::UI {

class CanvasGroup;
class Graphic;
class Image;

Tween::Ptr DOAnchorPos(RectTransform& rect, Vector2 end, float duration);
Tween::Ptr DOAnchorPosX(RectTransform& rect, float endX, float duration);
Tween::Ptr DOAnchorPosY(RectTransform& rect, float endY, float duration);
Tween::Ptr DOSizeDelta(RectTransform& rect, Vector2 end, float duration);
/// The alpha of the graphic's colour.
Tween::Ptr DOFade(Graphic& graphic, float alpha, float duration);
Tween::Ptr DOFade(CanvasGroup& group, float alpha, float duration);
Tween::Ptr DOColor(Graphic& graphic, Color end, float duration);
Tween::Ptr DOFillAmount(Image& image, float end, float duration);

}  // namespace Engine::UI
