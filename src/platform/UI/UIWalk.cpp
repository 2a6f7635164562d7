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

// Rectangles that do not meet give zero size, not a negative one: x ranges 0..10 and 20..30 give
// x0 = 20, x1 = 10 and width max(0, -10) = 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Canvas* LiveCanvas(const GameObject& go, unsigned char roles) {
    if (!(roles & kCanvas)) return nullptr;
    for (const auto& c : go.components())
        if ((RolesOf(*c) & kCanvas) && !c->IsDestroyed() && c->enabled())
            return static_cast<Canvas*>(c.get());
    return nullptr;
}

// Passed by value down the tree, so what one branch adds never reaches its siblings.
struct State {
    GraphicRaycaster* raycaster = nullptr;
    float alpha = 1;
    bool blocks = true;
    bool clipped = false;
    Rect clip;
};

/// What the node itself adds: its groups, masks and raycaster.
void Apply(const GameObject& go, unsigned char nodeRoles, State& s) {
    if (!(nodeRoles & (kGroup | kMask | kRaycaster))) return;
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
            if (LiveCanvas(go, nodeRoles)) s.raycaster = static_cast<GraphicRaycaster*>(c.get());
        }
    }
}

/// Adds what the objects from the root down to `t` contribute, the root first: the state a
/// slot's object inherits from above.
void ApplyFromRoot(const Transform* t, State& s) {
    if (!t) return;
    ApplyFromRoot(t->parent(), s);
    const GameObject& go = t->gameObject();
    Apply(go, RolesOf(go), s);
}

/// One object on the way down. Its owner is its parent's list (or the slot's root), which only
/// a visit can change: the objects on the way are taken hold of, all at once, just before a
/// visit runs, instead of one reference count per node walked.
struct Step {
    GameObject& object;
    const std::shared_ptr<GameObject>* owner;
    Step* up;
    std::shared_ptr<GameObject> held;

    /// Holds this object and everything above it (held ones are contiguous from the top).
    void HoldPath() {
        for (Step* s = this; s && !s->held; s = s->up) s->held = *s->owner;
    }
};

struct Walker {
    const std::function<void(const WalkItem&)>& visit;
    Canvas* slot = nullptr;
    ScreenMapping mapping;
    int depth = 0;

    void Visit(Step& step, State s, bool isSlotRoot) {
        GameObject& go = step.object;
        if (!go.activeInHierarchy()) return;
        const unsigned char roles = RolesOf(go);
        if (!isSlotRoot) {
            // A nested canvas that sorts itself draws in its own slot.
            if (auto* c = LiveCanvas(go, roles); c && c->overrideSorting()) return;
        }
        Apply(go, roles, s);
        if (auto* rt = FirstWithRole<RectTransform>(go, kRect)) rt->ForceUpdateRectTransforms();
        if (roles & kGraphic) {
            // By index: a visit may attach components to the object.
            const auto& components = go.components();
            for (size_t i = 0; i < components.size(); ++i) {
                Component* c = components[i].get();
                if (!(RolesOf(*c) & kGraphic)) continue;
                auto* g = static_cast<Graphic*>(c);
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
                step.HoldPath();
                visit(item);
            }
        }
        // By index, re-reading the list: a visit may have changed it (and then holds the path).
        const auto& children = go.transform().children();
        for (size_t i = 0; i < children.size(); ++i) {
            Step child{*children[i], &children[i], &step, nullptr};
            Visit(child, s, false);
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
        State above;
        ApplyFromRoot(keep->transform().parent(), above);
        Step root{*keep, &keep, nullptr, keep};
        w.Visit(root, above, true);
    }
}

}  // namespace Engine::UI::detail
