/*
 * Maps types to objects at run time in two layers. A process-wide table, filled by DiType::Of,
 * remembers how to build a type and how to view it as a base; each container keeps its own
 * bindings from a type and optional identifier to a factory or a finished object. Bind joins the
 * table's two facts into one factory and hands it to BindFactory, and TryResolve later runs that
 * factory. The table and each container have separate locks.
 */
#include "platform/DiContainer.h"

#include <cxxabi.h>

#include <cstdlib>
#include <utility>

namespace Engine {

namespace {

struct TypeTable {
    std::mutex mutex;
    std::map<std::type_index, DiFactory> factories;
    std::map<std::pair<std::type_index, std::type_index>, DiCast> casts;
};

// Function-local static initialisation runs once even when threads race here; callers still take
// the mutex before touching the maps.
TypeTable& Table() {
    // Never destroyed: containers may be torn down by other static destructors.
    static auto* table = new TypeTable;
    return *table;
}

}  // namespace

// The demangler allocates its result with malloc, hence the free. When demangling fails the raw
// name is returned.
std::string DemangledTypeName(std::type_index type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && text) ? text : type.name();
    std::free(text);
    return name;
}

namespace detail {

void RegisterDiFactory(std::type_index type, DiFactory factory) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.factories.insert_or_assign(type, std::move(factory));
}

void RegisterDiCast(std::type_index from, std::type_index to, DiCast cast) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.casts.insert_or_assign({from, to}, std::move(cast));
}

}  // namespace detail

void DiContainer::Bind(const DiType& service, const DiType& implementation, DiScope scope,
                       const std::optional<std::string>& id) {
    DiFactory make;
    DiCast view;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        auto f = t.factories.find(implementation.index());
        if (f == t.factories.end())
            throw DiException("cannot construct " + implementation.Name() +
                              ": no default constructor is known for it");
        // Copied so that the table's lock is released before BindFactory takes the container's
        // lock.
        make = f->second;
        if (!(service == implementation)) {
            auto c = t.casts.find({implementation.index(), service.index()});
            if (c == t.casts.end())
                throw DiException(implementation.Name() + " is not known to implement " +
                                  service.Name());
            view = c->second;
        }
    }
    // For a Base service bound to Derived, make yields a Derived pointer and view turns it into
    // the Base pointer, which can be a different address. An equal service and implementation
    // leaves view empty and uses make alone.
    DiFactory factory = view ? DiFactory([make, view] { return view(make()); }) : make;
    BindFactory(service.index(), std::move(factory), scope, id);
}

void DiContainer::BindFactory(std::type_index service, DiFactory factory, DiScope scope,
                              const std::optional<std::string>& id) {
    if (!factory) throw DiException("cannot bind " + DemangledTypeName(service) + " to no factory");
    auto binding = std::make_shared<Binding>();
    binding->scope = scope;
    binding->factory = std::move(factory);
    std::lock_guard lock(mutex_);
    bindings_.insert_or_assign(Key{service, id}, std::move(binding));
}

void DiContainer::BindInstance(std::type_index service, std::shared_ptr<void> instance,
                               const std::optional<std::string>& id) {
    if (!instance) throw DiException("cannot bind " + DemangledTypeName(service) + " to null");
    auto binding = std::make_shared<Binding>();
    binding->scope = DiScope::Single;
    // No factory is set: TryResolve finds single filled and returns it before it would need one.
    binding->single = std::move(instance);
    std::lock_guard lock(mutex_);
    bindings_.insert_or_assign(Key{service, id}, std::move(binding));
}

std::shared_ptr<void> DiContainer::TryResolve(std::type_index service,
                                              const std::optional<std::string>& id) {
    std::lock_guard lock(mutex_);
    auto it = bindings_.find(Key{service, id});
    if (it == bindings_.end()) return nullptr;
    std::shared_ptr<Binding> binding = it->second;  // a constructor may rebind meanwhile
    if (binding->scope == DiScope::Transient) return binding->factory();
    // If the factory throws, single stays null and the next resolution tries again.
    if (!binding->single) binding->single = binding->factory();
    return binding->single;
}

bool DiContainer::HasBinding(std::type_index service, const std::optional<std::string>& id) const {
    std::lock_guard lock(mutex_);
    return bindings_.contains(Key{service, id});
}

}  // namespace Engine
