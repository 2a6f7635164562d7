#pragma once
/// Alpha, interactivity and raycast blocking for a whole subtree. Groups combine up the
/// hierarchy (alphas multiply, flags AND) until a group with ignoreParentGroups; only enabled
/// groups on active objects count.

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"

namespace Engine::UI {

class CanvasGroup : public Component {
public:
    CanvasGroup();
    ~CanvasGroup() override;
    CanvasGroup(const CanvasGroup&) = delete;
    CanvasGroup& operator=(const CanvasGroup&) = delete;
    /// Template fields (for derived types: TypeBuilder::Base<CanvasGroup>()).
    static void Reflect(TypeBuilder<CanvasGroup>& t);

    float alpha() const { return alpha_; }
    /// Clamped to [0, 1].
    void SetAlpha(float v);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

    static bool IsInteractableInHierarchy(const GameObject& object);
    static bool BlocksRaycastsInHierarchy(const GameObject& object);
    static float AlphaInHierarchy(const GameObject& object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Engine::UI
