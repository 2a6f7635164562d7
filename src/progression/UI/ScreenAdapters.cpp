/*
 * Applies one layout adjustment per component in Start, from the sizes PageCanvasMetrics reports,
 * and leaves the element alone when a size it needs is unavailable. Since the work is done once,
 * later changes of screen size aren't followed.
 */
#include "progression/UI/ScreenAdapters.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/UI/RectTransform.h"
#include "progression/UI/PageCanvasMetrics.h"

namespace Marrowby::UI {

using Engine::Vector2;

void UIScreenAdapter::Reflect(Engine::TypeBuilder<UIScreenAdapter>& t) {
    t.Field("top", &UIScreenAdapter::top)
        .Field("bottom", &UIScreenAdapter::bottom)
        .Field("topOffeset", &UIScreenAdapter::topOffeset)
        .Field("buttomOffeset", &UIScreenAdapter::buttomOffeset);
}

void UIScreenAdapter::Start() {
    Vector2 canvas;
    if (!DefaultPageCanvasSize(canvas) || !(canvas.x > 0)) return;
    // A 1080 by 2400 canvas has ratio 2.22 and is adjusted; 1080 by 1920 has 1.78 and is not.
    if (canvas.y / canvas.x < kTallAspect) return;
    auto rect = Engine::RectTransform::Find(gameObject());
    if (!rect) return;
    // Offsets add to the current edges: the defaults lower the top by 44 and raise the bottom by
    // 34.
    if (top) {
        const Vector2 max = rect->offsetMax();
        rect->SetOffsetMax(Vector2(max.x, max.y + topOffeset));
    }
    if (bottom) {
        const Vector2 min = rect->offsetMin();
        rect->SetOffsetMin(Vector2(min.x, min.y + buttomOffeset));
    }
}

void ScaleWithScreen::Start() {
    Vector2 canvas, reference;
    if (!DefaultPageCanvasSize(canvas) || !PageReferenceSize(reference)) return;
    // The larger ratio makes an element of reference size cover the canvas on both axes: 1080 by
    // 2400 against 1080 by 1920 gives max(1, 1.25) = 1.25.
    const float scale = std::max(canvas.x / reference.x, canvas.y / reference.y);
    transform().SetLocalScale(Engine::Vector3(scale, scale, scale));
}

void AnchorPosChangeWithScreen::Start() {
    Vector2 canvas, reference;
    if (!DefaultPageCanvasSize(canvas) || !PageReferenceSize(reference)) return;
    auto rect = Engine::RectTransform::Find(gameObject());
    if (!rect) return;
    const Vector2 p = rect->anchoredPosition();
    // Each axis uses its own ratio: with those same sizes, (100, 200) moves to (100, 250).
    rect->SetAnchoredPosition(Vector2(p.x * canvas.x / reference.x, p.y * canvas.y / reference.y));
}

}  // namespace Marrowby::UI
