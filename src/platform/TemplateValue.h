#pragma once
/// How template field values (JSON) become member values of components.
///
/// A field is compiled once, when its template loads, into a TemplateBinding: either a constant
/// (numbers, strings, vectors, colours, enums, asset references; copied into every instance) or
/// a resolver that picks an object or component of the instance being built (references by
/// path). Support for a further member type is added by specialising TemplateValue<V>.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/JsonFields.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Sprite.h"

namespace Engine {

class RectTransform;
class Transform;

using TemplateJson = nlohmann::ordered_json;

/// Names of an enumeration's members with their values, for fields written by name.
using EnumNames = std::vector<std::pair<std::string, long long>>;

/// Per-field settings given at reflection time.
struct TemplateFieldOptions {
    /// Names accepted for an enum field (and for the items of a list of enums); when null, the
    /// names registered for the enum type (ComponentRegistry::RegisterEnum) apply.
    std::shared_ptr<const EnumNames> enumNames;
};

/// What a field compiler may ask while its template compiles.
class TemplateCompileContext {
public:
    virtual ~TemplateCompileContext() = default;
    /// The index of the template object at a slash path from the template root (a scene's paths
    /// start with a root object's name); -1 with `error` set when there is none.
    virtual int FindObject(std::string_view path, std::string& error) = 0;
    /// The component of the object at `path`: the first registered as `typeName` (or as a type
    /// derived from it) when `typeName` is given, else the first one `fits` accepts; `fits` must
    /// accept the one chosen. False with `error` set when there is none.
    virtual bool FindComponent(std::string_view path, const std::string* typeName,
                               bool (*fits)(const Component&), int& object, int& slot,
                               std::string& error) = 0;
    /// An asset of `type` (or one `fits` accepts) by resource path, loaded now; null with
    /// `error` set.
    virtual std::shared_ptr<Object> LoadAsset(std::string_view path, std::type_index type,
                                              bool (*fits)(const Object&), std::string& error) = 0;
    /// A sprite of the atlas at `atlasPath`; null with `error` set.
    virtual std::shared_ptr<Sprite> LoadAtlasSprite(std::string_view atlasPath,
                                                    std::string_view spriteName,
                                                    std::string& error) = 0;
};

/// The objects and components of the instance being built, as resolvers see them. Indices are
/// those of the template the field was written in; `base` places that template in the instance.
struct TemplateInstanceContext {
    const std::shared_ptr<GameObject>* objects = nullptr;
    const std::vector<std::shared_ptr<Component>>* components = nullptr;
    int base = 0;

    const std::shared_ptr<GameObject>& ObjectAt(int index) const { return objects[base + index]; }
    const std::shared_ptr<Component>& ComponentAt(int index, int slot) const {
        return components[base + index][static_cast<size_t>(slot)];
    }
};

template <class V>
struct TemplateBinding {
    std::optional<V> constant;
    std::function<V(const TemplateInstanceContext&)> resolve;

    bool IsConstant() const { return constant.has_value(); }
    V Get(const TemplateInstanceContext& ctx) const { return constant ? *constant : resolve(ctx); }
};

/// Specialise for a member type V:
///   static bool Compile(const TemplateJson& json, TemplateCompileContext& ctx,
///                       const TemplateFieldOptions& options, TemplateBinding<V>& out,
///                       std::string& error);
/// returning false with a short `error` ("expected a number") when the value does not fit.
template <class V, class Enable = void>
struct TemplateValue;

namespace detail {

std::string JsonKind(const TemplateJson& json);
std::string EnumNameList(const EnumNames& names);
bool ReadFloat(const TemplateJson& json, float& out);
/// Fills `count` floats from an array of exactly `count` numbers.
bool ReadFloats(const TemplateJson& json, size_t count, float* out);
/// The registered names of an enum type, or null.
std::shared_ptr<const EnumNames> FindEnumNames(std::type_index type);

template <class T>
inline constexpr bool kIsSceneType =
    std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>;

template <class T>
bool FitsComponent(const Component& c) {
    if constexpr (std::is_same_v<T, Component>) {
        return true;
    } else {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
}

template <class T>
bool FitsObject(const Object& o) {
    if constexpr (std::is_same_v<T, Object>) {
        return true;
    } else {
        return dynamic_cast<const T*>(&o) != nullptr;
    }
}

inline bool Expect(const TemplateJson& json, std::string& error, std::string_view what) {
    error = "expected " + std::string(what) + ", found " + JsonKind(json);
    return false;
}

/// True when a number read; else the template's error text for `outcome`.
inline bool Fits(JsonFields::JsonRead outcome, const TemplateJson& json, std::string& error,
                 std::string_view what) {
    if (outcome == JsonFields::JsonRead::Ok) return true;
    if (outcome == JsonFields::JsonRead::OutOfRange) {
        error = "the number " + json.dump() + " is out of range";
        return false;
    }
    return Expect(json, error, what);
}

/// {"ref": path} or {"ref": path, "component": name}; null means "no reference".
struct WrittenSceneRef {
    bool isNull = false;
    std::string path;
    std::optional<std::string> component;
};
bool ReadSceneRef(const TemplateJson& json, WrittenSceneRef& out, std::string& error);

/// The rectangle the object has once its instance is built, or null.
std::shared_ptr<Component> RectOf(const GameObject& object);

/// {"asset": path} or {"asset": path, "sprite": name}; null means "no asset".
struct WrittenAssetRef {
    bool isNull = false;
    std::string path;
    std::optional<std::string> sprite;
};
bool ReadAssetRef(const TemplateJson& json, WrittenAssetRef& out, std::string& error);

/// Compiles a reference to a scene object or component into a resolver of shared_ptr<T>.
template <class T>
bool CompileSceneRef(const TemplateJson& json, TemplateCompileContext& ctx,
                     std::optional<std::shared_ptr<T>>& constant,
                     std::function<std::shared_ptr<T>(const TemplateInstanceContext&)>& resolve,
                     std::string& error) {
    WrittenSceneRef written;
    if (!ReadSceneRef(json, written, error)) return false;
    if (written.isNull) {
        constant = std::shared_ptr<T>();
        return true;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
        if (written.component) {
            error = "a reference to an object takes no \"component\"";
            return false;
        }
        int index = ctx.FindObject(written.path, error);
        if (index < 0) return false;
        resolve = [index](const TemplateInstanceContext& c) { return c.ObjectAt(index); };
    } else if constexpr (std::is_same_v<T, RectTransform>) {
        // A rectangle comes from the object's "rect" key, not from its component list, so it
        // is looked up on the built object; an object without one reads as null.
        if (written.component) {
            error = "a reference to a rectangle takes no \"component\"";
            return false;
        }
        int index = ctx.FindObject(written.path, error);
        if (index < 0) return false;
        resolve = [index](const TemplateInstanceContext& c) {
            return std::static_pointer_cast<T>(RectOf(*c.ObjectAt(index)));
        };
    } else {
        int object = -1, slot = -1;
        const std::string* name = written.component ? &*written.component : nullptr;
        if (!ctx.FindComponent(written.path, name, &FitsComponent<T>, object, slot, error))
            return false;
        resolve = [object, slot](const TemplateInstanceContext& c) {
            return std::dynamic_pointer_cast<T>(c.ComponentAt(object, slot));
        };
    }
    return true;
}

}  // namespace detail

// ------------------------------------------------------------------ plain values

template <>
struct TemplateValue<bool> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<bool>& out, std::string& error) {
        if (!j.is_boolean()) return detail::Expect(j, error, "true or false");
        out.constant = j.get<bool>();
        return true;
    }
};

template <class V>
struct TemplateValue<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<V>& out, std::string& error) {
        // Designers write 3.0 for 3; a fraction is a mistake.
        V value{};
        if (!detail::Fits(JsonFields::ReadInteger(j, value, JsonFields::WholeFloats::Accepted), j,
                          error, "an integer"))
            return false;
        out.constant = value;
        return true;
    }
};

template <class V>
struct TemplateValue<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<V>& out, std::string& error) {
        V value{};
        if (!detail::Fits(JsonFields::ReadFloat(j, value), j, error, "a number")) return false;
        out.constant = value;
        return true;
    }
};

template <>
struct TemplateValue<std::string> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<std::string>& out, std::string& error) {
        if (!j.is_string()) {
            error = "expected a string, found " + detail::JsonKind(j);
            return false;
        }
        out.constant = j.get<std::string>();
        return true;
    }
};

template <>
struct TemplateValue<Vector2> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<Vector2>& out, std::string& error) {
        float v[2];
        if (!detail::ReadFloats(j, 2, v)) {
            error = "expected [x, y]";
            return false;
        }
        out.constant = Vector2(v[0], v[1]);
        return true;
    }
};

template <>
struct TemplateValue<Vector3> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<Vector3>& out, std::string& error) {
        float v[3] = {0, 0, 0};
        if (!detail::ReadFloats(j, 3, v) && !detail::ReadFloats(j, 2, v)) {
            error = "expected [x, y, z] or [x, y]";
            return false;
        }
        out.constant = Vector3(v[0], v[1], v[2]);
        return true;
    }
};

/// Euler angles in degrees, [x, y, z].
template <>
struct TemplateValue<Quaternion> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<Quaternion>& out, std::string& error) {
        float v[3];
        if (!detail::ReadFloats(j, 3, v)) {
            error = "expected Euler angles [x, y, z]";
            return false;
        }
        out.constant = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
};

template <>
struct TemplateValue<Rect> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<Rect>& out, std::string& error) {
        float v[4];
        if (!detail::ReadFloats(j, 4, v)) {
            error = "expected [x, y, width, height]";
            return false;
        }
        out.constant = Rect(v[0], v[1], v[2], v[3]);
        return true;
    }
};

/// [r, g, b], [r, g, b, a] (0 to 1) or "#RRGGBB" / "#RRGGBBAA".
template <>
struct TemplateValue<Color> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<Color>& out, std::string& error) {
        if (j.is_string()) {
            if (auto c = Color::FromHtml(j.get<std::string>())) {
                out.constant = *c;
                return true;
            }
        } else {
            float v[4] = {0, 0, 0, 1};
            if (detail::ReadFloats(j, 4, v) || detail::ReadFloats(j, 3, v)) {
                out.constant = Color(v[0], v[1], v[2], v[3]);
                return true;
            }
        }
        error = "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"";
        return false;
    }
};

/// By number (any value of the underlying type) or by member name.
template <class V>
struct TemplateValue<V, std::enable_if_t<std::is_enum_v<V>>> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&,
                        const TemplateFieldOptions& options, TemplateBinding<V>& out,
                        std::string& error) {
        using U = std::underlying_type_t<V>;
        if (j.is_string()) {
            auto names = options.enumNames ? options.enumNames
                                           : detail::FindEnumNames(std::type_index(typeid(V)));
            const std::string text = j.get<std::string>();
            if (!names) {
                error = "this enum field takes numbers only, found \"" + text + "\"";
                return false;
            }
            for (const auto& [name, value] : *names) {
                if (name == text) {
                    out.constant = static_cast<V>(static_cast<U>(value));
                    return true;
                }
            }
            error = "unknown name \"" + text + "\" (known: " + detail::EnumNameList(*names) + ")";
            return false;
        }
        V value{};
        if (!detail::Fits(JsonFields::ReadEnum(j, value, JsonFields::WholeFloats::Accepted), j,
                          error, "a member name or number"))
            return false;
        out.constant = value;
        return true;
    }
};

// ------------------------------------------------------------------ references

/// A weak reference to an object of the same template, or to one of its components:
/// {"ref": "Content/Top/CashText"} or {"ref": "...", "component": "Engine.UI.Text"}; null for none.
/// A RectTransform field takes the referenced object's rectangle (null when it has none).
template <class T>
struct TemplateValue<Ref<T>> {
    static_assert(!std::is_same_v<T, Transform>,
                  "a transform is reached through its object: use Ref<GameObject> and "
                  "transform(), or Ref<RectTransform> for a UI rectangle");
    static_assert(std::is_same_v<T, Transform> || detail::kIsSceneType<T>,
                  "Ref<T> fields refer to scene objects or components; hold assets by shared_ptr");
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions&, TemplateBinding<Ref<T>>& out,
                        std::string& error) {
        std::optional<std::shared_ptr<T>> constant;
        std::function<std::shared_ptr<T>(const TemplateInstanceContext&)> resolve;
        if (!detail::CompileSceneRef<T>(j, ctx, constant, resolve, error)) return false;
        if (constant) {
            out.constant = Ref<T>(*constant);
        } else {
            out.resolve = [r = std::move(resolve)](const TemplateInstanceContext& c) {
                return Ref<T>(r(c));
            };
        }
        return true;
    }
};

/// Scene objects and components as for Ref<T>; any other Object type is an asset by resource
/// path: {"asset": "Common/Sprites/coin"}, or a sprite of an atlas:
/// {"asset": "BVB/Atlas/Blocks", "sprite": "square"}; null for none.
template <class T>
struct TemplateValue<std::shared_ptr<T>> {
    static_assert(std::is_base_of_v<Object, T>, "shared_ptr fields hold engine objects");
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions&, TemplateBinding<std::shared_ptr<T>>& out,
                        std::string& error) {
        if constexpr (detail::kIsSceneType<T>) {
            return detail::CompileSceneRef<T>(j, ctx, out.constant, out.resolve, error);
        } else {
            detail::WrittenAssetRef written;
            if (!detail::ReadAssetRef(j, written, error)) return false;
            if (written.isNull) {
                out.constant = std::shared_ptr<T>();
                return true;
            }
            std::shared_ptr<Object> asset;
            if (written.sprite) {
                if constexpr (std::is_base_of_v<T, Sprite>) {
                    asset = ctx.LoadAtlasSprite(written.path, *written.sprite, error);
                } else {
                    error = "only sprite fields take a \"sprite\" of an atlas";
                    return false;
                }
            } else {
                asset = ctx.LoadAsset(written.path, std::type_index(typeid(T)),
                                      &detail::FitsObject<T>, error);
            }
            if (!asset) return false;
            auto typed = std::dynamic_pointer_cast<T>(asset);
            if (!typed) {
                error = "asset \"" + written.path + "\" is not of the field's type";
                return false;
            }
            out.constant = std::move(typed);
            return true;
        }
    }
};

/// A JSON array of the item type; constant when every item is.
template <class V>
struct TemplateValue<std::vector<V>> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions& options, TemplateBinding<std::vector<V>>& out,
                        std::string& error) {
        if (!j.is_array()) {
            error = "expected an array, found " + detail::JsonKind(j);
            return false;
        }
        std::vector<TemplateBinding<V>> items(j.size());
        bool allConstant = true;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!TemplateValue<V>::Compile(j[i], ctx, options, items[i], error)) {
                error = "item " + std::to_string(i) + ": " + error;
                return false;
            }
            allConstant = allConstant && items[i].IsConstant();
        }
        if (allConstant) {
            std::vector<V> values;
            values.reserve(items.size());
            for (auto& b : items) values.push_back(std::move(*b.constant));
            out.constant = std::move(values);
        } else {
            out.resolve = [list = std::move(items)](const TemplateInstanceContext& c) {
                std::vector<V> values;
                values.reserve(list.size());
                for (const auto& b : list) values.push_back(b.Get(c));
                return values;
            };
        }
        return true;
    }
};

}  // namespace Engine
