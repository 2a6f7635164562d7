#include "platform/UI/CanvasGroup.h"

#include <algorithm>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace Engine::UI {
namespace {

/// Every group alive. Buttons ask for their groups every frame: a walk up the hierarchy that
/// compares owners with these few is far cheaper than casting every component on the way.
std::vector<CanvasGroup*>& AllGroups() {
    static auto* groups = new std::vector<CanvasGroup*>();
    return *groups;
}

/// Calls `visit` for every enabled group from `object` up, until one ignores its parents.
template <class F>
void ForEachGroup(const GameObject& object, F visit) {
    const auto& groups = AllGroups();
    if (groups.empty()) return;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        bool stop = false;
        for (const auto& c : go.components()) {
            if (c->IsDestroyed() || !c->enabled()) continue;
            // Only the groups' own components need the cast.
            const auto it = std::find(groups.begin(), groups.end(), c.get());
            if (it == groups.end()) continue;
            visit(**it);
            if ((*it)->ignoreParentGroups()) stop = true;
        }
        if (stop) return;
    }
}

}  // namespace

CanvasGroup::CanvasGroup() {
    AllGroups().push_back(this);
}

CanvasGroup::~CanvasGroup() {
    std::erase(AllGroups(), this);
}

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
