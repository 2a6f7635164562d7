/*
 * Helpers behind the TemplateValue compilers: they check the shape of a JSON field value and
 * unpack it, or word the error when it does not fit. The two reference readers only split a
 * written reference into its parts; finding the object, component or asset is left to the caller
 * through its compile context. No state is kept between calls, and failure is reported by a false
 * result.
 */
#include "platform/TemplateValue.h"

#include "platform/ComponentRegistry.h"
#include "platform/JsonFields.h"
#include "platform/UI/RectTransform.h"

namespace Engine::detail {

// The article is part of each result because callers append it straight after "found ".
std::string JsonKind(const TemplateJson& json) {
    switch (json.type()) {
        case TemplateJson::value_t::null:
            return "null";
        case TemplateJson::value_t::boolean:
            return "a boolean";
        case TemplateJson::value_t::number_integer:
        case TemplateJson::value_t::number_unsigned:
        case TemplateJson::value_t::number_float:
            return "a number";
        case TemplateJson::value_t::string:
            return "a string";
        case TemplateJson::value_t::array:
            return "an array";
        case TemplateJson::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

std::string EnumNameList(const EnumNames& names) {
    std::string out;
    for (const auto& [name, value] : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

bool ReadFloat(const TemplateJson& json, float& out) {
    return JsonFields::ReadFloat(json, out) == JsonFields::JsonRead::Ok;
}

bool ReadFloats(const TemplateJson& json, size_t count, float* out) {
    // The limit of 8 keeps the loop inside the local buffer. The exact size match lets callers try
    // one length after another: for a Vector3, [1, 2] fails with count 3, then fills two floats
    // with count 2 and keeps the preset z of 0.
    if (count > 8 || !json.is_array() || json.size() != count) return false;
    float values[8];
    for (size_t i = 0; i < count; ++i)
        if (!ReadFloat(json[i], values[i])) return false;
    // Copied only once every item has read, so a failure leaves the caller's defaults untouched.
    for (size_t i = 0; i < count; ++i) out[i] = values[i];
    return true;
}

std::shared_ptr<const EnumNames> FindEnumNames(std::type_index type) {
    return ComponentRegistry::FindEnumNames(type);
}

bool ReadSceneRef(const TemplateJson& json, WrittenSceneRef& out, std::string& error) {
    if (json.is_null()) {
        out.isNull = true;
        return true;
    }
    // The key must be known to exist before it is indexed, since operator[] on a const JSON object
    // does not insert a missing one.
    if (!json.is_object() || !json.contains("ref") || !json["ref"].is_string()) {
        error = "expected a reference {\"ref\": \"path\"} or null, found " + JsonKind(json);
        return false;
    }
    // Rejecting other keys turns a misspelling such as "componet" into an error instead of a
    // silently ignored setting.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != "ref" && it.key() != "component") {
            error = "unknown key \"" + it.key() + "\" in a reference";
            return false;
        }
    }
    out.path = json["ref"].get<std::string>();
    if (auto c = json.find("component"); c != json.end()) {
        if (!c->is_string()) {
            error = "\"component\" must be a component type name";
            return false;
        }
        out.component = c->get<std::string>();
    }
    return true;
}

// Returned as a Component because the template header only forward-declares RectTransform;
// CompileSceneRef casts it back statically.
std::shared_ptr<Component> RectOf(const GameObject& object) {
    return RectTransform::Find(object);
}

// Accepts "sprite" whatever the field's type; the shared_ptr compiler decides whether it is
// allowed.
bool ReadAssetRef(const TemplateJson& json, WrittenAssetRef& out, std::string& error) {
    if (json.is_null()) {
        out.isNull = true;
        return true;
    }
    if (!json.is_object() || !json.contains("asset") || !json["asset"].is_string()) {
        error = "expected an asset {\"asset\": \"path\"} or null, found " + JsonKind(json);
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != "asset" && it.key() != "sprite") {
            error = "unknown key \"" + it.key() + "\" in an asset reference";
            return false;
        }
    }
    out.path = json["asset"].get<std::string>();
    if (auto s = json.find("sprite"); s != json.end()) {
        if (!s->is_string()) {
            error = "\"sprite\" must be a sprite name";
            return false;
        }
        out.sprite = s->get<std::string>();
    }
    return true;
}

}  // namespace Engine::detail
