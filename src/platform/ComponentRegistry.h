#pragma once
/// The component type registry: component types by full dotted name, each with a factory and a
/// table of the fields templates may set. Registration is explicit; each layer offers a function
/// that registers its types, e.g.
///
///     class Ball : public Engine::Component {
///     public:
///         static void Reflect(Engine::TypeBuilder<Ball>& t) {
///             t.Field("_speed", &Ball::_speed).Field("_sprite", &Ball::_sprite);
///         }
///     private:
///         float _speed = 1;
///         std::shared_ptr<Engine::Sprite> _sprite;
///     };
///     Engine::ComponentRegistry::Register<Ball>("Game.BVB.Ball");  // calls Ball::Reflect
///
/// Reflect must be reachable from the registry (public, or the registry befriended). Field
/// member types: see TemplateValue.h (numbers, bool, std::string, Vector2, Vector3, Quaternion,
/// Rect, Color, enums, Ref<GameObject>, Ref<T> / shared_ptr<T> of components (a RectTransform
/// one takes the object's rectangle), shared_ptr of assets, and std::vector of any of these).
/// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Component.h"
#include "platform/TemplateValue.h"

namespace Engine {

/// Applies one compiled field value to a freshly built component.
using FieldSetter = std::function<void(Component&, const TemplateInstanceContext&)>;

/// Compiles a field's JSON value; false with a short `error` when it does not fit.
using FieldCompiler = std::function<bool(const TemplateJson& value, TemplateCompileContext& ctx,
                                         FieldSetter& out, std::string& error)>;

struct FieldInfo {
    std::string name;
    FieldCompiler compile;
};

/// One registered component type.
class ComponentType {
public:
    const std::string& name() const { return name_; }
    std::type_index cppType() const { return cppType_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;

    /// A new, unattached component of this type.
    std::shared_ptr<Component> Create() const { return create_(); }
    /// True when `c` is of this type or a type derived from it.
    bool IsInstance(const Component& c) const { return isInstance_(c); }
    /// One unattached instance kept for type tests (made on first use); null when the type
    /// cannot be constructed.
    const Component* Prototype() const;

private:
    template <class T>
    friend class TypeBuilder;
    friend class ComponentRegistry;
    ComponentType(std::string name, std::type_index type)
        : name_(std::move(name)), cppType_(type) {}
    void AddField(std::string name, FieldCompiler compile);

    std::string name_;
    std::type_index cppType_;
    std::function<std::shared_ptr<Component>()> create_;
    bool (*isInstance_)(const Component&) = nullptr;
    std::vector<FieldInfo> fields_;
    mutable bool prototypeMade_ = false;
    mutable std::shared_ptr<Component> prototype_;
};

/// Declares the fields of a component type T for templates. A later field of the same name
/// replaces an earlier one (a derived type overriding a base's).
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    /// A data member of T or of a base of T.
    template <class C, class V>
    TypeBuilder& Field(std::string name, V C::*member, TemplateFieldOptions options = {}) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the type or a base");
        return FieldAt<V>(
            std::move(name), [member](T& c) -> V& { return c.*member; }, options);
    }

    /// A data member of a member struct of T (a part's scene wiring, kept together).
    template <class C, class S, class V>
    TypeBuilder& Field(std::string name, S C::*outer, V S::*inner,
                       TemplateFieldOptions options = {}) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the type or a base");
        return FieldAt<V>(
            std::move(name), [outer, inner](T& c) -> V& { return (c.*outer).*inner; }, options);
    }

    /// A field stored where `at` points in the component.
    template <class V, class At>
    TypeBuilder& FieldAt(std::string name, At at, TemplateFieldOptions options) {
        type_.AddField(std::move(name),
                       [at, options](const TemplateJson& json, TemplateCompileContext& ctx,
                                     FieldSetter& out, std::string& error) {
                           TemplateBinding<V> binding;
                           if (!TemplateValue<V>::Compile(json, ctx, options, binding, error))
                               return false;
                           if (binding.constant) {
                               out = [at, value = std::move(*binding.constant)](
                                         Component& c, const TemplateInstanceContext&) {
                                   at(static_cast<T&>(c)) = value;
                               };
                           } else {
                               out = [at, resolve = std::move(binding.resolve)](
                                         Component& c, const TemplateInstanceContext& ic) {
                                   at(static_cast<T&>(c)) = resolve(ic);
                               };
                           }
                           return true;
                       });
        return *this;
    }

    /// An enum member (or list of enums) that also accepts these member names.
    template <class C, class V>
    TypeBuilder& Field(std::string name, V C::*member, EnumNames names) {
        TemplateFieldOptions options;
        options.enumNames = std::make_shared<const EnumNames>(std::move(names));
        return Field(std::move(name), member, std::move(options));
    }

    /// A value handed to a setter (a property) instead of written to a member.
    template <class V>
    TypeBuilder& Property(std::string name, std::function<void(T&, V)> set,
                          TemplateFieldOptions options = {}) {
        type_.AddField(std::move(name), [set = std::move(set), options](
                                            const TemplateJson& json, TemplateCompileContext& ctx,
                                            FieldSetter& out, std::string& error) {
            TemplateBinding<V> binding;
            if (!TemplateValue<V>::Compile(json, ctx, options, binding, error)) return false;
            out = [set, binding = std::move(binding)](Component& c,
                                                      const TemplateInstanceContext& ic) {
                set(static_cast<T&>(c), binding.Get(ic));
            };
            return true;
        });
        return *this;
    }

    /// Adds the fields B::Reflect declares for a base class B.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<Component, B>);
        TypeBuilder<B> base(type_);
        B::Reflect(base);
        return *this;
    }

private:
    ComponentType& type_;
};

class ComponentRegistry {
public:
    /// Registers T under `fullName` (replacing what was registered under it), with the fields
    /// T::Reflect(TypeBuilder<T>&) declares when T has one.
    template <class T>
    static void Register(std::string fullName) {
        Register<T>(std::move(fullName), [](TypeBuilder<T>& builder) {
            if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) T::Reflect(builder);
        });
    }
    /// Registers T with the fields `reflect` declares.
    template <class T>
    static void Register(std::string fullName,
                         const std::function<void(TypeBuilder<T>&)>& reflect) {
        static_assert(std::is_base_of_v<Component, T>, "only components are registered");
        static_assert(std::is_default_constructible_v<T>,
                      "a component type needs a default constructor");
        auto type = std::shared_ptr<ComponentType>(
            new ComponentType(std::move(fullName), std::type_index(typeid(T))));
        type->create_ = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        type->isInstance_ = &detail::FitsComponent<T>;
        TypeBuilder<T> builder(*type);
        if (reflect) reflect(builder);
        Add(std::move(type));
    }

    /// The type registered under `fullName`, or null.
    static std::shared_ptr<const ComponentType> Find(std::string_view fullName);
    /// The type registered for exactly this C++ type (the latest name), or null.
    static std::shared_ptr<const ComponentType> Find(std::type_index type);
    template <class T>
    static std::shared_ptr<const ComponentType> Find() {
        return Find(std::type_index(typeid(T)));
    }
    /// A new component of the named type, or null when the name is unknown.
    static std::shared_ptr<Component> Create(std::string_view fullName);
    /// The registered name of the component's own type, or "".
    static std::string NameOf(const Component& component);
    static std::vector<std::string> Names();
    /// Forgets a registration; templates already compiled keep their types.
    static bool Unregister(std::string_view fullName);

    /// Member names accepted for every field of enum type E.
    template <class E>
    static void RegisterEnum(EnumNames names) {
        static_assert(std::is_enum_v<E>);
        RegisterEnumNames(std::type_index(typeid(E)), std::move(names));
    }
    static void RegisterEnumNames(std::type_index type, EnumNames names);
    static std::shared_ptr<const EnumNames> FindEnumNames(std::type_index type);

private:
    static void Add(std::shared_ptr<ComponentType> type);
};

}  // namespace Engine
