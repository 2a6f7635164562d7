/*
 * Works out the combined effect of the canvas groups on an object and its ancestors. The three
 * hierarchy queries share one upward walk and start from a neutral value, so an object with no
 * enabled group is interactable, blocks raycasts and has alpha 1.
 */
#include "platform/UI/CanvasGroup.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace Engine::UI {
namespace {

/// Calls `visit` for every enabled group from `object` up, until one ignores its parents.
template <class F>
void ForEachGroup(const GameObject& object, F visit) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject().components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || g->IsDestroyed() || !g->enabled()) continue;
            visit(*g);
            // Only marks the stop: other groups on this same object are still visited before the
            // walk ends.
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) return;
    }
}

}  // namespace

void CanvasGroup::SetAlpha(float v) {
    alpha_ = std::clamp(v, 0.0f, 1.0f);
}

bool CanvasGroup::IsInteractableInHierarchy(const GameObject& object) {
    bool result = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { result = result && g.interactable(); });
    return result;
}

bool CanvasGroup::BlocksRaycastsInHierarchy(const GameObject& object) {
    bool result = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { result = result && g.blocksRaycasts(); });
    return result;
}

float CanvasGroup::AlphaInHierarchy(const GameObject& object) {
    float result = 1;
    // An alpha of 0.5 under a parent of 0.5 gives 0.25.
    ForEachGroup(object, [&](const CanvasGroup& g) { result *= g.alpha(); });
    return result;
}

}  // namespace Engine::UI
