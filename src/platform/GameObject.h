#pragma once
/// GameObject: a named node of the scene graph with a Transform and Components.
/// Objects live in a Scene (roots) or under a parent, which owns them. Destroy() is deferred to
/// the end of the frame; until then the object works normally, afterwards every Ref to it reads
/// null.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace Engine {

class Scene;

class GameObject final : public Object {
    struct Key {};

public:
    /// A new active object at the root of the active scene, or under `parent`.
    static std::shared_ptr<GameObject> Create(std::string name = "New Game Object",
                                              Transform* parent = nullptr);
    GameObject(Key, std::string name);
    ~GameObject() override;

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    Scene* scene() const { return scene_; }

    template <class T, class... Args>
    std::shared_ptr<T> AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        Attach(c);
        return c;
    }
    /// Attaches a component made elsewhere (by a type registry, a template loader).
    void Attach(const std::shared_ptr<Component>& component);

    template <class T>
    std::shared_ptr<T> GetComponent() const {
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && !t->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && !t->IsDestroyed()) out.push_back(t);
        return out;
    }
    /// Depth first, this object included; inactive objects only when asked.
    template <class T>
    std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto t = GetComponent<T>()) return t;
        for (auto& child : transform_->children())
            if (auto t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<std::shared_ptr<T>> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    /// The union of the UI walk's classification of the live components (see
    /// Component::uiRoles), remembered until a component is attached or destroyed: a walk asks
    /// it of every node to pass over what the node does not have.
    unsigned char uiRoles(unsigned char (*classify)(const Component&)) const;

    std::shared_ptr<GameObject> self() {
        return std::static_pointer_cast<GameObject>(shared_from_this());
    }

private:
    friend class Transform;
    friend class SceneManager;
    friend class Component;
    friend void Destroy(const std::shared_ptr<Object>&);
    friend void DontDestroyOnLoad(GameObject&);

    template <class T>
    void CollectInChildren(std::vector<std::shared_ptr<T>>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : GetComponents<T>()) out.push_back(c);
        for (auto& child : transform_->children())
            child->CollectInChildren<T>(out, includeInactive);
    }
    void UpdateActiveInHierarchy();
    void SetScene(Scene* s);

    std::unique_ptr<Transform> transform_;
    std::vector<std::shared_ptr<Component>> components_;
    mutable short uiRoles_ = -1;  ///< -1: to be worked out again
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    Scene* scene_ = nullptr;
};

template <class T>
std::shared_ptr<T> Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

/// Destroys an object (with its children and components) or one component at the end of the
/// frame. Destroying what is already destroyed does nothing.
void Destroy(const std::shared_ptr<Object>& object);
template <class T>
void Destroy(const Ref<T>& ref) {
    if (auto p = ref.Get()) Destroy(std::static_pointer_cast<Object>(p));
}

/// Moves a root object into the scene that survives scene loads.
void DontDestroyOnLoad(GameObject& object);

}  // namespace Engine
