/*
 * Keeps process-wide tables that lead from a full name or a C++ type to a shared description of a
 * component type, and from an enum type to its accepted member names. A description is filled in
 * first and then handed to Add, which publishes it as const. Lookups return shared pointers, so a
 * holder keeps its description after Unregister or a replacement. The tables are touched only
 * under the registry mutex, while components are constructed after it is released.
 */
#include "platform/ComponentRegistry.h"

#include <map>
#include <mutex>

namespace Engine {
namespace {

struct Registry {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::shared_ptr<const ComponentType>, std::less<>> byName;
    std::map<std::type_index, std::shared_ptr<const ComponentType>> byType;
    std::map<std::type_index, std::shared_ptr<const EnumNames>> enums;
};

// Never freed: compiled templates and prototypes may outlive every static destructor.
Registry& TheRegistry() {
    static auto* r = new Registry();
    return *r;
}

}  // namespace

// The result points into fields_, so it is valid only while the type lives and no field is added.
const FieldInfo* ComponentType::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

// A repeated name swaps the compiler in place, so names stay unique and keep their first position:
// a, b, then a again leaves a, b with the newer a.
void ComponentType::AddField(std::string name, FieldCompiler compile) {
    for (auto& f : fields_) {
        if (f.name == name) {
            f.compile = std::move(compile);
            return;
        }
    }
    fields_.push_back({std::move(name), std::move(compile)});
}

const Component* ComponentType::Prototype() const {
    if (!prototypeMade_) {
        // Set before the attempt, so a constructor that throws is tried once and later calls
        // return null.
        prototypeMade_ = true;
        try {
            prototype_ = create_();
        } catch (...) {
            prototype_ = nullptr;
        }
    }
    return prototype_.get();
}

void ComponentRegistry::Add(std::shared_ptr<ComponentType> type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::shared_ptr<const ComponentType> shared = std::move(type);
    r.byName[shared->name()] = shared;
    // The latest name wins for a C++ type: one class added as "A" and then "B" is found under both
    // names, but NameOf gives "B".
    r.byType[shared->cppType()] = shared;
}

std::shared_ptr<const ComponentType> ComponentRegistry::Find(std::string_view fullName) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(fullName);
    return it == r.byName.end() ? nullptr : it->second;
}

std::shared_ptr<const ComponentType> ComponentRegistry::Find(std::type_index type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view fullName) {
    auto type = Find(fullName);
    return type ? type->Create() : nullptr;
}

std::string ComponentRegistry::NameOf(const Component& component) {
    // typeid sees the dynamic type, so an unregistered class derived from a registered one yields
    // "", not its base's name.
    auto type = Find(std::type_index(typeid(component)));
    return type ? type->name() : std::string();
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [name, type] : r.byName) out.push_back(name);
    return out;
}

bool ComponentRegistry::Unregister(std::string_view fullName) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(fullName);
    if (it == r.byName.end()) return false;
    auto byType = r.byType.find(it->second->cppType());
    // A later registration of the same class owns the type entry; removing "A" after "B" was added
    // must leave it alone.
    if (byType != r.byType.end() && byType->second == it->second) r.byType.erase(byType);
    r.byName.erase(it);
    return true;
}

void ComponentRegistry::RegisterEnumNames(std::type_index type, EnumNames names) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.enums[type] = std::make_shared<const EnumNames>(std::move(names));
}

std::shared_ptr<const EnumNames> ComponentRegistry::FindEnumNames(std::type_index type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.enums.find(type);
    return it == r.enums.end() ? nullptr : it->second;
}

}  // namespace Engine
