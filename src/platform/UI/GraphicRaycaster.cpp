#include "platform/UI/GraphicRaycaster.h"

#include <algorithm>

#include "platform/UI/Canvas.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/UIRegistry.h"
#include "platform/UI/UIWalk.h"

namespace Engine::UI {
namespace {

detail::LiveList<GraphicRaycaster>& Raycasters() {
    static detail::LiveList<GraphicRaycaster> list;
    return list;
}

/// Hits of the raycasters `accept` takes, topmost first.
template <class Accept>
void Collect(Vector2 screen, std::vector<RaycastResult>& out, const Accept& accept) {
    Canvas::ForceUpdateCanvases();
    std::vector<RaycastResult> hits;
    detail::WalkGraphics([&](const detail::WalkItem& item) {
        if (!item.raycaster || !accept(item.raycaster) || !item.blocksRaycasts) return;
        Graphic& g = *item.graphic;
        if (!g.raycastTarget()) return;
        const Camera* cam = item.raycaster->eventCamera();
        if (!g.Raycast(screen, cam)) return;
        RaycastResult r;
        r.gameObject = Ref<GameObject>(g.gameObjectPtr());
        r.graphic = &g;
        r.sortingOrder = item.slot->sortingOrder();
        r.depth = item.depth;
        RectTransformUtility::ScreenPointToWorldPointInRectangle(g.rectTransform(), screen, cam,
                                                                 r.worldPosition);
        r.screenPosition = screen;
        r.camera = cam;
        hits.push_back(std::move(r));
    });
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    for (auto& h : hits) out.push_back(std::move(h));
}

}  // namespace

void GraphicRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
    if (!isActiveAndEnabled()) return;
    Collect(screen, out, [this](const GraphicRaycaster* r) { return r == this; });
}

void GraphicRaycaster::RaycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
    const auto live = Raycasters().Live();
    if (live.empty()) return;
    Collect(screen, out, [&live](const GraphicRaycaster* r) {
        return std::find(live.begin(), live.end(), r) != live.end();
    });
}

const Camera* GraphicRaycaster::eventCamera() const {
    if (!attached()) return nullptr;
    const Canvas* canvas = FindCanvasOf(gameObject());
    return canvas ? canvas->renderCamera() : nullptr;
}

void GraphicRaycaster::OnEnable() {
    Raycasters().Add(*this);
}

void GraphicRaycaster::OnDisable() {
    Raycasters().Remove(*this);
}

}  // namespace Engine::UI
