#include "platform/UI/UIWalk.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/RectMask2D.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UIRoles.h"

namespace Engine::UI::detail {
namespace {

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Canvas* LiveCanvas(const GameObject& go) {
    if (!(RolesOf(go) & kCanvas)) return nullptr;
    for (const auto& c : go.components())
        if ((RolesOf(*c) & kCanvas) && !c->IsDestroyed() && c->enabled())
            return static_cast<Canvas*>(c.get());
    return nullptr;
}

struct State {
    GraphicRaycaster* raycaster = nullptr;
    float alpha = 1;
    bool blocks = true;
    bool clipped = false;
    Rect clip;
};

/// What the node itself adds: its groups, masks and raycaster.
void Apply(const GameObject& go, State& s) {
    if (!(RolesOf(go) & (kGroup | kMask | kRaycaster))) return;
    for (const auto& c : go.components()) {
        const unsigned char roles = RolesOf(*c);
        if (!(roles & (kGroup | kMask | kRaycaster)) || c->IsDestroyed() || !c->enabled()) continue;
        if (roles & kGroup) {
            auto* g = static_cast<CanvasGroup*>(c.get());
            s.alpha = g->ignoreParentGroups() ? g->alpha() : s.alpha * g->alpha();
            s.blocks =
                g->ignoreParentGroups() ? g->blocksRaycasts() : (s.blocks && g->blocksRaycasts());
        } else if (roles & kMask) {
            auto* m = static_cast<RectMask2D*>(c.get());
            const Rect r = m->screenRect();
            s.clip = s.clipped ? Intersect(s.clip, r) : r;
            s.clipped = true;
        } else {
            if (LiveCanvas(go)) s.raycaster = static_cast<GraphicRaycaster*>(c.get());
        }
    }
}

/// The state inherited from above a slot's object.
State StateAbove(const GameObject& slotObject) {
    std::vector<const GameObject*> chain;
    for (const Transform* t = slotObject.transform().parent(); t; t = t->parent())
        chain.push_back(&t->gameObject());
    State s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Apply(**it, s);
    return s;
}

struct Walker {
    const std::function<void(const WalkItem&)>& visit;
    Canvas* slot = nullptr;
    ScreenMapping mapping;
    int depth = 0;

    void Visit(GameObject& go, State s, bool isSlotRoot) {
        if (!go.activeInHierarchy()) return;
        if (!isSlotRoot) {
            // A nested canvas that sorts itself draws in its own slot.
            if (auto* c = LiveCanvas(go); c && c->overrideSorting()) return;
        }
        Apply(go, s);
        if (auto* rt = FirstWithRole<RectTransform>(go, kRect)) rt->ForceUpdateRectTransforms();
        const bool hasGraphics = RolesOf(go) & kGraphic;
        for (const auto& c : go.components()) {
            if (!hasGraphics) break;
            if (!(RolesOf(*c) & kGraphic)) continue;
            auto* g = static_cast<Graphic*>(c.get());
            if (g->IsDestroyed() || !g->isActiveAndEnabled()) continue;
            WalkItem item;
            item.graphic = g;
            item.slot = slot;
            item.raycaster = s.raycaster;
            item.alpha = s.alpha;
            item.blocksRaycasts = s.blocks;
            item.clipped = s.clipped;
            item.clip = s.clip;
            item.mapping = mapping;
            item.depth = depth++;
            visit(item);
        }
        // By index, holding each child: no copy of the list per node, and a visit that changed
        // the hierarchy could not leave the loop on freed memory.
        const auto& children = go.transform().children();
        for (size_t i = 0; i < children.size(); ++i) {
            const std::shared_ptr<GameObject> child = children[i];
            Visit(*child, s, false);
        }
    }
};

}  // namespace

void WalkGraphics(const std::function<void(const WalkItem&)>& visit) {
    Walker w{visit, nullptr, {}, 0};
    for (Canvas* slot : Canvas::AllSortingCanvasesInDrawOrder()) {
        auto keep = slot->gameObjectPtr();
        if (!keep) continue;
        w.slot = slot;
        w.mapping = slot->screenMapping();
        w.Visit(*keep, StateAbove(*keep), true);
    }
}

}  // namespace Engine::UI::detail
