/*
 * Finds the graphics under screen points, topmost first. Raycasters enter a shared live list while
 * enabled; a query updates the canvases, walks the graphics once and keeps the targets whose
 * raycaster it accepts. Collect tests its single point during the walk and sorts full results,
 * while RaycastTopmostAll sorts the candidates first and then tries many points against that one
 * list.
 */
#include "platform/UI/GraphicRaycaster.h"

#include <algorithm>

#include "platform/UI/Canvas.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/UIRegistry.h"
#include "platform/UI/UIWalk.h"

namespace Engine::UI {
namespace {

// The list is a function-local static, so it is constructed on first use and does not depend on
// static initialisation order.
detail::LiveList<GraphicRaycaster>& Raycasters() {
    static detail::LiveList<GraphicRaycaster> list;
    return list;
}

/// Calls `hit(graphic, item, camera)` for every graphic of the walk that the raycasters
/// `accept` takes may hit: under a raycaster, not behind a group that stops raycasts, a target.
template <class Accept, class Hit>
void WalkTargets(const Accept& accept, const Hit& hit) {
    // Must precede the walk, so that rectangles are tested after pending canvas updates.
    Canvas::ForceUpdateCanvases();
    detail::WalkGraphics([&](const detail::WalkItem& item) {
        if (!item.raycaster || !accept(item.raycaster) || !item.blocksRaycasts) return;
        Graphic& g = *item.graphic;
        if (!g.raycastTarget()) return;
        hit(g, item, item.raycaster->eventCamera());
    });
}

/// Hits of the raycasters `accept` takes, topmost first.
template <class Accept>
void Collect(Vector2 screen, std::vector<RaycastResult>& out, const Accept& accept) {
    // Hits are sorted in a local list and then appended, so entries already in `out` keep their
    // place and are not merged into the order.
    std::vector<RaycastResult> hits;
    WalkTargets(accept, [&](Graphic& g, const detail::WalkItem& item, const Camera* cam) {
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
    // Canvas order outranks depth: hits with (sortingOrder, depth) of (0, 9), (1, 2) and (1, 5)
    // come out as (1, 5), (1, 2), (0, 9).
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    for (auto& h : hits) out.push_back(std::move(h));
}

/// Whether a raycaster is among the live ones.
struct InLive {
    // Held by reference, so the vector must outlive the walk; both users keep it in a local
    // variable.
    const std::vector<GraphicRaycaster*>& live;
    bool operator()(const GraphicRaycaster* r) const {
        return std::find(live.begin(), live.end(), r) != live.end();
    }
};

}  // namespace

void GraphicRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
    if (!isActiveAndEnabled()) return;
    Collect(screen, out, [this](const GraphicRaycaster* r) { return r == this; });
}

void GraphicRaycaster::RaycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
    const auto live = Raycasters().Live();
    if (live.empty()) return;
    Collect(screen, out, InLive{live});
}

void GraphicRaycaster::RaycastTopmostAll(std::span<const Vector2> screens,
                                         std::span<Graphic*> topmost,
                                         const std::function<bool(size_t, Graphic*)>& until) {
    // Clears the whole span first, so slots past `n` and points skipped by an early return read as
    // null.
    std::fill(topmost.begin(), topmost.end(), nullptr);
    const size_t n = std::min(screens.size(), topmost.size());
    const auto live = Raycasters().Live();
    if (live.empty() || n == 0) return;
    // The walk only gathers what may be hit; each point then tries them topmost first (as
    // RaycastAll sorts its hits) and stops at its first hit, usually near the top.
    struct Target {
        Graphic* graphic;
        const Camera* camera;
        int sortingOrder;
        int depth;
    };
    std::vector<Target> targets;
    WalkTargets(InLive{live}, [&](Graphic& g, const detail::WalkItem& item, const Camera* cam) {
        targets.push_back({&g, cam, item.slot->sortingOrder(), item.depth});
    });
    // Has to match the comparison in Collect, or the graphic found here could differ from the
    // first one RaycastAll lists.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    for (size_t i = 0; i < n; ++i) {
        for (const Target& t : targets)
            if (t.graphic->Raycast(screens[i], t.camera)) {
                topmost[i] = t.graphic;
                break;
            }
        // Asked for misses too, with null. `targets` holds raw pointers, so a callback that
        // returns false must leave those graphics alive.
        if (until && until(i, topmost[i])) return;
    }
}

// Null has three sources: a detached raycaster, no canvas found, or a canvas without a render
// camera.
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
