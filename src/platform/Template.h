#pragma once
/// Templates (prefabs): designer-editable JSON trees of objects with their components and
/// field values (format in docs/ASSETS.md). A template is compiled once, when it loads, into a
/// flat list of objects with pre-resolved field setters; nested template instances are expanded
/// in place. Instantiate builds the whole tree and wires every field before any Awake or
/// OnEnable runs, then activates the instance per its "active" flags (parents before children,
/// in tree order).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/TemplateValue.h"

namespace Engine {

class GameObject;
class Scene;
class Transform;

struct TemplateComponent {
    std::shared_ptr<const ComponentType> type;
    bool enabled = true;
    /// The "fields" object as written (null when there is none).
    TemplateJson fields;
    /// Compiled from `fields`, applied in the written order.
    std::shared_ptr<const std::vector<FieldSetter>> setters;
    /// Where the template that wrote this component starts in the flat object list.
    int refBase = 0;
};

/// Runs on each new object of a template, before its components are attached.
using TemplateObjectAction = std::function<void(GameObject&)>;

struct TemplateObject {
    std::string name;
    bool active = true;
    std::string tag = "Untagged";
    int layer = 0;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};
    /// Index of the parent in the flat list; -1 for a root.
    int parent = -1;
    std::vector<TemplateComponent> components;
    /// The raw "rect" of a UI rectangle (null when there is none), for the UI toolkit.
    TemplateJson rect;
    std::vector<TemplateObjectAction> actions;
};

/// A compiled template: objects in tree order (each parent before its children, siblings in
/// order); a prefab has one root, a scene any number.
struct TemplateTree {
    std::vector<TemplateObject> objects;
    std::vector<int> roots;
};

/// Process-wide template settings and extension points. Main thread only.
class Templates {
public:
    /// Compiles the value of an extra object key ("rect" is the one the UI toolkit adds) into an
    /// action run on every new object carrying it; return an empty action to do nothing, or set
    /// `error` to fail the template.
    using KeyCompiler =
        std::function<TemplateObjectAction(const TemplateJson& value, std::string& error)>;
    static void RegisterObjectKey(std::string key, KeyCompiler compiler);
    static void UnregisterObjectKey(std::string_view key);

    /// Layer names templates may use for "layer". Built in: "Default" 0, "TransparentFX" 1,
    /// "Ignore Raycast" 2, "Water" 4, "UI" 5.
    static void SetLayerName(int layer, std::string name);
    /// The layer of that name, or -1.
    static int LayerFromName(std::string_view name);

    /// Largest number of objects one template may expand to (nested templates included).
    static constexpr size_t kMaxObjects = 100000;
    /// Deepest nesting of objects (and of nested templates) in one file.
    static constexpr int kMaxDepth = 64;
};

class Prefab final : public Object {
public:
    /// Compiles template JSON text; `path` is its resource path (for messages and the default
    /// root name); nested templates and assets load through Assets. Not cached: Assets::Load is
    /// the cached way. Null with `error` set (naming the object, component and field at fault).
    static std::shared_ptr<Prefab> Parse(std::string_view text, std::string path,
                                         std::string& error);

    const std::string& path() const { return path_; }
    const TemplateTree& tree() const { return tree_; }
    const TemplateObject& root() const { return tree_.objects.front(); }
    int objectCount() const { return static_cast<int>(tree_.objects.size()); }

    /// The first root component that is a T, or null (without instantiating).
    template <class T>
    const TemplateComponent* FindRootComponent() const {
        for (const auto& c : root().components) {
            const Component* proto = c.type->Prototype();
            if (proto && dynamic_cast<const T*>(proto)) return &c;
        }
        return nullptr;
    }

    /// A new instance under `parent` (null: a root of the active scene) with the template's
    /// local placement. With `activate` false the root stays inactive (nothing awakes) for the
    /// caller to activate. Null, logged, on failure; nothing is left active in the scene then.
    std::shared_ptr<GameObject> Instantiate(Transform* parent = nullptr,
                                            bool activate = true) const;

    Prefab(std::string path, TemplateTree tree);

private:
    std::string path_;
    TemplateTree tree_;
};

/// A compiled scene file: {"roots": [object, ...]}.
class SceneAsset final : public Object {
public:
    static std::shared_ptr<SceneAsset> Parse(std::string_view text, std::string path,
                                             std::string& error);

    const std::string& path() const { return path_; }
    const TemplateTree& tree() const { return tree_; }

    /// Builds the roots in the active scene (every field wired first), activating them per
    /// their flags when `activate` is set. False, logged, on failure.
    bool Build(bool activate, std::vector<std::shared_ptr<GameObject>>* roots = nullptr) const;

    SceneAsset(std::string path, TemplateTree tree);

private:
    std::string path_;
    TemplateTree tree_;
};

namespace detail {
/// Builds every root of `tree` under `parent`; see Prefab::Instantiate.
bool BuildTemplate(const TemplateTree& tree, Transform* parent, bool activate,
                   std::vector<std::shared_ptr<GameObject>>& roots, std::string& error);
}  // namespace detail

}  // namespace Engine
