/*
 * Turns JSON descriptions of game objects into flat trees and builds live objects from them.
 * Parsing walks the document first, storing objects by index with parents ahead of their children;
 * component fields are compiled after that, since they may refer to objects later in the file.
 * Nested templates are loaded as compiled prefabs and copied in with their indices shifted.
 * Building also takes two steps, creating objects and components before running the field setters,
 * and then switches the roots on if asked. Custom object keys and layer names must be registered
 * before parsing.
 */
#include "platform/Template.h"

#include <map>
#include <set>

#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"

namespace Engine {
namespace {

// Both maps compare with std::less<>, so a string_view can be looked up without first building a
// std::string.
struct Settings {
    std::map<std::string, Templates::KeyCompiler, std::less<>> keys;
    // A number without a name here, such as 3, can still be used in a template, because ReadCommon
    // also takes integers from 0 to 31.
    std::map<std::string, int, std::less<>> layers{
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
};

// Allocated on first use and never deleted, so the tables remain usable while other static objects
// are being destroyed at exit.
Settings& TheSettings() {
    static auto* s = new Settings();
    return *s;
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// "UI/Button" gives "Button"; a path without a slash comes back whole, and one that ends in a
// slash gives an empty string.
std::string LastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Tries three numbers, then two, in which case z comes from defaultZ: [2, 3] becomes (2, 3, 0) for
// a position but (2, 3, 1) for a scale. On failure out keeps its old value.
bool ReadVector(const TemplateJson& j, Vector3& out, float defaultZ) {
    float v[3] = {0, 0, defaultZ};
    if (!detail::ReadFloats(j, 3, v) && !detail::ReadFloats(j, 2, v)) return false;
    out = Vector3(v[0], v[1], v[2]);
    return true;
}

// Compiles one template file (a prefab's root object, or a scene's roots) into a flat tree.
class Compiler final : public TemplateCompileContext {
public:
    Compiler(std::string path, bool scene) : path_(std::move(path)), scene_(scene) {}

    // Stops at the first problem and describes it in error; out is written only on success. The
    // parsed document must outlive the call, because pending components point into it. The
    // finished tree is moved out at the end, so use a new Compiler for each file.
    bool Compile(const TemplateJson& doc, TemplateTree& out, std::string& error) {
        if (scene_) {
            if (!doc.is_object())
                return Fail(error, "a scene file is an object {\"roots\": [...]}");
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "roots") return Fail(error, "unknown key " + Quote(it.key()));
            auto roots = doc.find("roots");
            if (roots == doc.end() || !roots->is_array())
                return Fail(error, "\"roots\" must be an array of objects");
            for (size_t i = 0; i < roots->size(); ++i)
                if (!ParseObject((*roots)[i], -1, "", 1, error)) return false;
        } else {
            if (!ParseObject(doc, -1, "", 1, error)) return false;
        }
        // Has to come after the whole parse and before CompileFields: the field compilers resolve
        // paths through FindObject, which walks these lists.
        BuildChildLists();
        if (!CompileFields(error)) return false;
        // Setters go into a shared, constant vector, so copying a component into another template
        // shares them instead of compiling them again. Components copied from a nested template
        // aren't in compiled_ and keep the setters they came with.
        for (auto& [object, slot, setters] : compiled_)
            tree_.objects[static_cast<size_t>(object)]
                .components[static_cast<size_t>(slot)]
                .setters = std::make_shared<const std::vector<FieldSetter>>(std::move(setters));
        for (size_t i = 0; i < tree_.objects.size(); ++i)
            if (tree_.objects[i].parent < 0) tree_.roots.push_back(static_cast<int>(i));
        out = std::move(tree_);
        return true;
    }

    // ---- TemplateCompileContext

    int FindObject(std::string_view path, std::string& error) override {
        // Returns an index into tree_.objects, or -1 with error set. In a prefab the path starts
        // below the root and leaves out its name: "Arm/Hand" looks for Arm among the children of
        // object 0, then for Hand under Arm. In a scene the first segment names a root.
        int current = -1;  // the virtual parent of the roots
        std::string_view rest = path;
        if (!scene_) {
            current = 0;
            // An empty path means the prefab's own root. A scene may have many roots, so there it
            // is an error.
            if (rest.empty()) return 0;
        } else if (rest.empty()) {
            error = "empty reference path";
            return -1;
        }
        while (true) {
            size_t slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            // Catches a leading, doubled or trailing slash: "Arm/" finds Arm, then meets an empty
            // segment and fails.
            if (part.empty()) {
                error = "bad reference path " + Quote(path);
                return -1;
            }
            const auto& kids = current < 0 ? rootList_ : children_[static_cast<size_t>(current)];
            int next = -1;
            // Siblings may share a name; the lists are in index order, so the one that comes first
            // in the file wins.
            for (int k : kids) {
                if (tree_.objects[static_cast<size_t>(k)].name == part) {
                    next = k;
                    break;
                }
            }
            if (next < 0) {
                error = "no object at " + Quote(path);
                return -1;
            }
            current = next;
            if (slash == std::string_view::npos) return current;
            rest = rest.substr(slash + 1);
        }
    }

    // With a type name, looks for the first component of that type or of one derived from it;
    // without one, takes the first component that fits the field. Types are judged by their
    // prototypes, as no instance exists at compile time. object is assigned even when the call
    // fails, slot only when it succeeds.
    bool FindComponent(std::string_view path, const std::string* typeName,
                       bool (*fits)(const Component&), int& object, int& slot,
                       std::string& error) override {
        object = FindObject(path, error);
        if (object < 0) return false;
        std::shared_ptr<const ComponentType> wanted;
        if (typeName) {
            wanted = ComponentRegistry::Find(*typeName);
            if (!wanted) {
                error = "unknown component type " + Quote(*typeName);
                return false;
            }
        }
        const auto& comps = tree_.objects[static_cast<size_t>(object)].components;
        for (size_t i = 0; i < comps.size(); ++i) {
            const Component* proto = comps[i].type->Prototype();
            if (wanted) {
                bool named = comps[i].type == wanted || (proto && wanted->IsInstance(*proto));
                if (!named) continue;
                // The first component that matches the name decides. If it doesn't fit the field
                // the search ends with an error, even if a later one would fit.
                if (!proto || !fits(*proto)) {
                    error = "component " + Quote(*typeName) + " of " + Quote(path) +
                            " does not fit the field";
                    return false;
                }
            } else if (!proto || !fits(*proto)) {
                continue;
            }
            slot = static_cast<int>(i);
            return true;
        }
        error = typeName ? "object " + Quote(path) + " has no component " + Quote(*typeName)
                         : "object " + Quote(path) + " has no component of the field's type";
        return false;
    }

    std::shared_ptr<Object> LoadAsset(std::string_view path, std::type_index type,
                                      bool (*fits)(const Object&), std::string& error) override {
        return Assets::LoadDependency(path, type, error, fits);
    }

    // A sprite is reached in two steps, first the atlas as a dependency and then the name within
    // it. A null result from the second step gets its own message, so the error tells a missing
    // sprite from an atlas that failed to load.
    std::shared_ptr<Sprite> LoadAtlasSprite(std::string_view atlasPath, std::string_view name,
                                            std::string& error) override {
        auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(
            Assets::LoadDependency(atlasPath, std::type_index(typeid(SpriteAtlas)), error));
        if (!atlas) return nullptr;
        auto sprite = atlas->GetSprite(name);
        if (!sprite) error = "atlas " + Quote(atlasPath) + " has no sprite " + Quote(name);
        return sprite;
    }

private:
    // A component whose fields wait until the whole tree is known. object and slot are indices
    // rather than pointers because tree_.objects reallocates as it grows. fields points into the
    // caller's JSON document and is null when the key is absent; where is the prefix for error
    // messages.
    struct PendingComponent {
        int object;
        int slot;
        const TemplateJson* fields;
        std::string where;
    };
    // Setters are gathered here and moved into the tree once every field has compiled, so the tree
    // stays unchanged while field compilers look things up in it.
    struct Compiled {
        int object;
        int slot;
        std::vector<FieldSetter> setters;
    };

    // Returns false so that a caller can record the message and leave in one statement.
    static bool Fail(std::string& error, std::string message) {
        error = std::move(message);
        return false;
    }

    std::string Where(const std::string& objectPath) const { return "object " + Quote(objectPath); }

    // Changes only the settings whose keys are present. ParseObject relies on this to keep
    // defaults, and ParseNested to keep what the nested root already had.
    bool ReadCommon(const TemplateJson& j, TemplateObject& o, const std::string& where,
                    std::string& error) {
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) return Fail(error, where + ": \"name\" must be a string");
            o.name = it->get<std::string>();
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) return Fail(error, where + ": \"active\" must be true or false");
            o.active = it->get<bool>();
        }
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) return Fail(error, where + ": \"tag\" must be a string");
            o.tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (it->is_string()) {
                // The name becomes a number here, at compile time, so renaming a layer later
                // doesn't affect templates that are already compiled.
                int layer = Templates::LayerFromName(it->get<std::string>());
                if (layer < 0)
                    return Fail(error, where + ": unknown layer " + Quote(it->get<std::string>()));
                o.layer = layer;
            } else if (it->is_number_integer() && it->get<long long>() >= 0 &&
                       it->get<long long>() <= 31) {
                o.layer = it->get<int>();
            } else {
                return Fail(error, where + ": \"layer\" must be a layer name or 0 to 31");
            }
        }
        if (auto it = j.find("transform"); it != j.end()) {
            if (!ReadTransform(*it, o, where, error)) return false;
        }
        return true;
    }

    // Each key is applied by itself, so an override that gives only "position" leaves the nested
    // root's rotation and scale alone.
    bool ReadTransform(const TemplateJson& t, TemplateObject& o, const std::string& where,
                       std::string& error) {
        if (!t.is_object()) return Fail(error, where + ": \"transform\" must be an object");
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            const TemplateJson& v = it.value();
            if (key == "position") {
                if (!ReadVector(v, o.localPosition, 0))
                    return Fail(error, where + ": \"position\" must be [x, y, z] or [x, y]");
            } else if (key == "rotation") {
                float z = 0;
                Vector3 e;
                // A single number is a turn about z, the usual case in 2D: 90 means the same as
                // [0, 0, 90].
                if (detail::ReadFloat(v, z)) {
                    e = Vector3(0, 0, z);
                } else if (!ReadVector(v, e, 0)) {
                    return Fail(error, where + ": \"rotation\" must be Euler degrees [x, y, z]");
                }
                o.localRotation = Quaternion::Euler(e);
            } else if (key == "scale") {
                float s = 1;
                // A single number scales all three axes, so 2 gives (2, 2, 2), whereas [2, 2]
                // leaves z at 1.
                if (detail::ReadFloat(v, s)) {
                    o.localScale = Vector3(s, s, s);
                } else if (!ReadVector(v, o.localScale, 1)) {
                    return Fail(error, where + ": \"scale\" must be [x, y, z], [x, y] or a number");
                }
            } else {
                return Fail(error, where + ": unknown transform key " + Quote(key));
            }
        }
        return true;
    }

    bool CheckSize(std::string& error) {
        if (tree_.objects.size() > Templates::kMaxObjects)
            return Fail(error, "more than " + std::to_string(Templates::kMaxObjects) + " objects");
        return true;
    }

    // Adds one object and, by recursion, its children. Roots have parent -1 and depth 1. An object
    // is stored before its children are parsed, so a parent's index is lower than theirs;
    // BuildTemplate depends on that order.
    bool ParseObject(const TemplateJson& j, int parent, const std::string& parentPath, int depth,
                     std::string& error) {
        if (depth > Templates::kMaxDepth)
            return Fail(error,
                        "objects nested deeper than " + std::to_string(Templates::kMaxDepth));
        if (!j.is_object())
            return Fail(error, (parentPath.empty() ? std::string("an object")
                                                   : Where(parentPath) + ": a child") +
                                   " must be a JSON object, found " + detail::JsonKind(j));
        // An object with "prefab" follows different rules and accepts only overrides, so it is
        // handed over before the ordinary key checks.
        if (j.contains("prefab")) return ParseNested(j, parent, parentPath, error);

        TemplateObject o;
        o.parent = parent;
        // An unnamed prefab root is named after its file, so "UI/Button" gives "Button". Children
        // and scene roots fall back to "GameObject".
        o.name = parent < 0 && !scene_ ? LastSegment(path_) : "GameObject";
        // The path used in error messages is worked out before ReadCommon runs, so that its errors
        // can already name the object. A "name" that isn't a string is passed over here and
        // reported by ReadCommon.
        std::string provisional = parentPath.empty() ? o.name : parentPath + "/" + o.name;
        if (auto it = j.find("name"); it != j.end() && it->is_string())
            provisional = parentPath.empty() ? it->get<std::string>()
                                             : parentPath + "/" + it->get<std::string>();
        const std::string where = Where(provisional);

        auto& keys = TheSettings().keys;
        // Unknown keys are rejected before any registered key compiler runs, so a misspelled key
        // is reported rather than silently ignored.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            static const std::set<std::string, std::less<>> known = {
                "name", "active", "tag", "layer", "transform", "rect", "components", "children"};
            if (known.count(key)) continue;
            if (keys.find(key) != keys.end()) continue;
            return Fail(error, where + ": unknown key " + Quote(key));
        }
        if (!ReadCommon(j, o, where, error)) return false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto compiler = keys.find(it.key());
            // The raw "rect" value is kept in the tree whether or not a compiler is registered for
            // that key; if one is, it runs as well.
            if (it.key() == "rect") o.rect = it.value();
            if (compiler == keys.end()) continue;
            std::string keyError;
            TemplateObjectAction action;
            // A compiler can fail by filling keyError or by throwing; both end up as the same kind
            // of message. One that reports no error may also return an empty action, which is then
            // not stored.
            try {
                action = compiler->second(it.value(), keyError);
            } catch (const std::exception& e) {
                keyError = e.what();
            }
            if (!keyError.empty())
                return Fail(error, where + ": " + Quote(it.key()) + ": " + keyError);
            if (action) o.actions.push_back(std::move(action));
        }

        // The index this object will get when it is pushed below. Nothing else may be added to the
        // tree in between, as the pending components and the children use this number.
        const int index = static_cast<int>(tree_.objects.size());
        std::vector<const TemplateJson*> componentJson;
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return Fail(error, where + ": \"components\" must be an array");
            for (size_t i = 0; i < it->size(); ++i) {
                const TemplateJson& c = (*it)[i];
                const std::string at = where + ", component " + std::to_string(i);
                if (!c.is_object()) return Fail(error, at + ": must be an object");
                for (auto k = c.begin(); k != c.end(); ++k)
                    if (k.key() != "type" && k.key() != "enabled" && k.key() != "fields")
                        return Fail(error, at + ": unknown key " + Quote(k.key()));
                auto type = c.find("type");
                if (type == c.end() || !type->is_string())
                    return Fail(error, at + ": \"type\" must be a component type name");
                TemplateComponent tc;
                tc.type = ComponentRegistry::Find(type->get<std::string>());
                if (!tc.type)
                    return Fail(error, where + ": unknown component type " +
                                           Quote(type->get<std::string>()));
                if (auto en = c.find("enabled"); en != c.end()) {
                    if (!en->is_boolean())
                        return Fail(error, at + ": \"enabled\" must be true or false");
                    tc.enabled = en->get<bool>();
                }
                const TemplateJson* fields = nullptr;
                if (auto f = c.find("fields"); f != c.end()) {
                    if (!f->is_object() && !f->is_null())
                        return Fail(error, at + ": \"fields\" must be an object");
                    tc.fields = *f;
                    // Points at the value in the document, not at the copy in tc, which moves
                    // along with its object.
                    fields = &*f;
                }
                // Uses the size before the push as the slot, so it must stay ahead of the
                // push_back that follows: the first component gets slot 0.
                pending_.push_back({index, static_cast<int>(o.components.size()), fields,
                                    where + ", component " + Quote(tc.type->name())});
                o.components.push_back(std::move(tc));
            }
        }
        const std::string myPath = provisional;
        tree_.objects.push_back(std::move(o));
        // Checked after the push, so a tree of exactly kMaxObjects objects is still accepted.
        if (!CheckSize(error)) return false;

        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) return Fail(error, where + ": \"children\" must be an array");
            for (size_t i = 0; i < it->size(); ++i)
                if (!ParseObject((*it)[i], index, myPath, depth + 1, error)) return false;
        }
        return true;
    }

    // {"prefab": "Other/Template", overrides}: the other template's objects, expanded here.
    bool ParseNested(const TemplateJson& j, int parent, const std::string& parentPath,
                     std::string& error) {
        const auto& p = j["prefab"];
        const std::string at = parentPath.empty() ? std::string("nested template")
                                                  : Where(parentPath) + ": nested template";
        if (!p.is_string()) return Fail(error, at + ": \"prefab\" must be a template path");
        const std::string nestedPath = p.get<std::string>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const std::set<std::string, std::less<>> allowed = {
                "prefab", "name", "active", "tag", "layer", "transform"};
            if (!allowed.count(it.key()))
                return Fail(error, at + " " + Quote(nestedPath) + ": unknown key " +
                                       Quote(it.key()) +
                                       " (a nested template takes only overrides)");
        }
        std::string nestedError;
        auto nested = std::dynamic_pointer_cast<Prefab>(
            Assets::LoadDependency(nestedPath, std::type_index(typeid(Prefab)), nestedError));
        if (!nested) return Fail(error, at + " " + Quote(nestedPath) + ": " + nestedError);
        const auto& src = nested->tree().objects;
        // Checked before copying, so a large nested template is refused without first being
        // duplicated.
        if (tree_.objects.size() + src.size() > Templates::kMaxObjects)
            return Fail(error, "more than " + std::to_string(Templates::kMaxObjects) + " objects");
        // Position of the nested root in this tree. With offset 3 and parent 1, nested parents -1,
        // 0 and 1 become 1, 3 and 4.
        const int offset = static_cast<int>(tree_.objects.size());
        for (const TemplateObject& s : src) {
            TemplateObject copy = s;
            copy.parent = s.parent < 0 ? parent : s.parent + offset;
            // Setters hold object indices of the template they were compiled in, and refBase tells
            // where that template's block starts. Adding rather than assigning makes deeper
            // nesting work: a component already at base 2 in the nested prefab, copied in at
            // offset 3, ends at 5.
            for (auto& c : copy.components) c.refBase += offset;
            tree_.objects.push_back(std::move(copy));
        }
        // The reference stays valid because nothing is added to tree_.objects after this point in
        // the call.
        TemplateObject& root = tree_.objects[static_cast<size_t>(offset)];
        std::string name = root.name;
        if (auto it = j.find("name"); it != j.end() && it->is_string())
            name = it->get<std::string>();
        const std::string where = Where(parentPath.empty() ? name : parentPath + "/" + name);
        // Only the overrides given replace the nested root's own settings.
        return ReadCommon(j, root, where, error);
    }

    // Derives the child lists from the parent indices, which covers nested copies as well as
    // objects written in this file. Going by ascending index keeps siblings in file order.
    void BuildChildLists() {
        children_.assign(tree_.objects.size(), {});
        rootList_.clear();
        for (size_t i = 0; i < tree_.objects.size(); ++i) {
            int p = tree_.objects[i].parent;
            if (p < 0) {
                rootList_.push_back(static_cast<int>(i));
            } else {
                children_[static_cast<size_t>(p)].push_back(static_cast<int>(i));
            }
        }
    }

    // Turns each field value into a setter that BuildTemplate can run again for every instance.
    // The field compilers get this object as their context and may call FindObject or
    // FindComponent, so the tree and child lists must be complete by now.
    bool CompileFields(std::string& error) {
        for (const PendingComponent& pc : pending_) {
            Compiled compiled{pc.object, pc.slot, {}};
            const auto& type = tree_.objects[static_cast<size_t>(pc.object)]
                                   .components[static_cast<size_t>(pc.slot)]
                                   .type;
            // Missing and null "fields" both count as no fields; the component then gets an empty
            // setter list.
            if (pc.fields && pc.fields->is_object()) {
                for (auto it = pc.fields->begin(); it != pc.fields->end(); ++it) {
                    const FieldInfo* field = type->FindField(it.key());
                    if (!field) return Fail(error, pc.where + ": unknown field " + Quote(it.key()));
                    FieldSetter setter;
                    std::string fieldError;
                    bool ok = false;
                    try {
                        ok = field->compile(it.value(), *this, setter, fieldError);
                    } catch (const std::exception& e) {
                        fieldError = e.what();
                    }
                    // A compiler that reports success but leaves the setter empty is treated as a
                    // failure, as BuildTemplate calls setters without checking them.
                    if (!ok || !setter)
                        return Fail(error, pc.where + ", field " + Quote(it.key()) + ": " +
                                               (fieldError.empty() ? "bad value" : fieldError));
                    compiled.setters.push_back(std::move(setter));
                }
            }
            compiled_.push_back(std::move(compiled));
        }
        return true;
    }

    std::string path_;
    bool scene_;
    TemplateTree tree_;
    std::vector<PendingComponent> pending_;
    std::vector<Compiled> compiled_;
    std::vector<std::vector<int>> children_;
    std::vector<int> rootList_;
};

// The JSON parser throws on malformed text; the exception is turned into an error string here so
// that both Parse functions can simply return null.
bool ParseDocument(std::string_view text, TemplateJson& doc, std::string& error) {
    try {
        doc = TemplateJson::parse(text);
        return true;
    } catch (const std::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        return false;
    }
}

}  // namespace

// ------------------------------------------------------------------ Templates

void Templates::RegisterObjectKey(std::string key, KeyCompiler compiler) {
    TheSettings().keys[std::move(key)] = std::move(compiler);
}

// Looks the entry up first and erases by iterator, since the lookup accepts a string_view. An
// unknown key is ignored.
void Templates::UnregisterObjectKey(std::string_view key) {
    auto& keys = TheSettings().keys;
    if (auto it = keys.find(key); it != keys.end()) keys.erase(it);
}

// Keeps one name per layer and one layer per name. SetLayerName(5, "HUD") drops "UI", and
// SetLayerName(6, "Water") moves "Water" away from 4, which is then left without a name.
void Templates::SetLayerName(int layer, std::string name) {
    auto& layers = TheSettings().layers;
    std::erase_if(layers, [&](const auto& entry) { return entry.second == layer; });
    layers[std::move(name)] = layer;
}

// Returns -1 for an unknown name, which ReadCommon reports as an error.
int Templates::LayerFromName(std::string_view name) {
    auto& layers = TheSettings().layers;
    auto it = layers.find(name);
    return it == layers.end() ? -1 : it->second;
}

// ------------------------------------------------------------------ building

bool detail::BuildTemplate(const TemplateTree& tree, Transform* parent, bool activate,
                           std::vector<std::shared_ptr<GameObject>>& roots, std::string& error) {
    // Appends the new roots to roots, which may already hold entries. On an exception it destroys
    // only the roots it added, shrinks the list to its old size and returns false with error set.
    // With activate false the roots stay inactive whatever the template says, and switching them
    // on is left to the caller.
    const size_t n = tree.objects.size();
    std::vector<std::shared_ptr<GameObject>> objects(n);
    std::vector<std::vector<std::shared_ptr<Component>>> components(n);
    const size_t firstRoot = roots.size();
    try {
        for (size_t i = 0; i < n; ++i) {
            const TemplateObject& o = tree.objects[i];
            // The parent already exists here, because a tree stores parents at lower indices than
            // their children.
            Transform* under =
                o.parent < 0 ? parent : &objects[static_cast<size_t>(o.parent)]->transform();
            auto go = GameObject::Create(o.name, under);
            objects[i] = go;
            if (o.parent < 0) {
                // Inactive while it is built: nothing awakes before every field is wired.
                go->SetActive(false);
                roots.push_back(go);
            } else {
                // Children can take their own state at once, since they sit below a root that is
                // still inactive.
                go->SetActive(o.active);
            }
            go->SetTag(o.tag);
            go->SetLayer(o.layer);
            Transform& t = go->transform();
            t.SetLocalPosition(o.localPosition);
            t.SetLocalRotation(o.localRotation);
            t.SetLocalScale(o.localScale);
            // Actions from registered object keys run after the transform is set but before this
            // object's components are attached and before its children exist.
            for (const auto& action : o.actions) action(*go);
            components[i].reserve(o.components.size());
            for (const TemplateComponent& c : o.components) {
                auto component = c.type->Create();
                component->SetEnabled(c.enabled);
                go->Attach(component);
                components[i].push_back(std::move(component));
            }
        }
        // Setters run in a second pass because a field may refer to an object or component with a
        // higher index. The context holds raw pointers into the two vectors, so these must not be
        // resized from here on.
        TemplateInstanceContext ctx;
        ctx.objects = objects.data();
        ctx.components = components.data();
        for (size_t i = 0; i < n; ++i) {
            const TemplateObject& o = tree.objects[i];
            for (size_t k = 0; k < o.components.size(); ++k) {
                const TemplateComponent& c = o.components[k];
                if (!c.setters) continue;
                // Moves references to the block the component came from: with base 3, object 1 of
                // the nested template is object 4 here.
                ctx.base = c.refBase;
                for (const FieldSetter& set : *c.setters) set(*components[i][k], ctx);
            }
        }
    } catch (...) {
        error = ExceptionText(std::current_exception());
        for (size_t r = firstRoot; r < roots.size(); ++r) Destroy(roots[r]);
        roots.resize(firstRoot);
        return false;
    }
    // roots and tree.roots list the roots in the same order, apart from the starting offset. If
    // two entries were there before, root r of the tree is roots[2 + r].
    if (activate) {
        for (size_t r = 0; r < tree.roots.size(); ++r) {
            const auto& go = roots[firstRoot + r];
            // Activating one root can run component code that destroys another, so each is checked
            // just before its turn.
            if (!go->IsDestroyed())
                go->SetActive(tree.objects[static_cast<size_t>(tree.roots[r])].active);
        }
    }
    return true;
}

// ------------------------------------------------------------------ Prefab

Prefab::Prefab(std::string path, TemplateTree tree)
    : path_(std::move(path)), tree_(std::move(tree)) {
    // Takes the root's name, which may differ from the file's; the path is used only for an empty
    // tree.
    SetName(tree_.objects.empty() ? LastSegment(path_) : tree_.objects.front().name);
}

// Returns null with error set on failure. doc is a local that lives until Compile has finished, as
// the compiler's pointers into it require.
std::shared_ptr<Prefab> Prefab::Parse(std::string_view text, std::string path, std::string& error) {
    TemplateJson doc;
    if (!ParseDocument(text, doc, error)) return nullptr;
    TemplateTree tree;
    Compiler compiler(path, false);
    if (!compiler.Compile(doc, tree, error)) return nullptr;
    return std::make_shared<Prefab>(std::move(path), std::move(tree));
}

// Logs a failure and returns null. The compiled tree is only read, so one prefab can be
// instantiated many times.
std::shared_ptr<GameObject> Prefab::Instantiate(Transform* parent, bool activate) const {
    std::vector<std::shared_ptr<GameObject>> roots;
    std::string error;
    if (!detail::BuildTemplate(tree_, parent, activate, roots, error)) {
        Debug::LogError("Cannot instantiate template \"" + path_ + "\": " + error);
        return nullptr;
    }
    // A tree from Parse has exactly one parentless object, so the first root is the whole
    // instance.
    return roots.front();
}

// ------------------------------------------------------------------ SceneAsset

SceneAsset::SceneAsset(std::string path, TemplateTree tree)
    : path_(std::move(path)), tree_(std::move(tree)) {
    SetName(LastSegment(path_));
}

std::shared_ptr<SceneAsset> SceneAsset::Parse(std::string_view text, std::string path,
                                              std::string& error) {
    TemplateJson doc;
    if (!ParseDocument(text, doc, error)) return nullptr;
    TemplateTree tree;
    // The true flag selects the scene format, with a "roots" array and reference paths that begin
    // at a root's name.
    Compiler compiler(path, true);
    if (!compiler.Compile(doc, tree, error)) return nullptr;
    return std::make_shared<SceneAsset>(std::move(path), std::move(tree));
}

// The scene's roots get no parent. An empty "roots" array is valid and builds nothing.
bool SceneAsset::Build(bool activate, std::vector<std::shared_ptr<GameObject>>* roots) const {
    std::vector<std::shared_ptr<GameObject>> built;
    std::string error;
    if (!detail::BuildTemplate(tree_, nullptr, activate, built, error)) {
        Debug::LogError("Cannot build scene \"" + path_ + "\": " + error);
        return false;
    }
    // Replaces the caller's list rather than adding to it, and leaves it untouched on failure.
    // Pass null when the roots aren't needed.
    if (roots) *roots = std::move(built);
    return true;
}

}  // namespace Engine
