/*
 * Gives the libraries one static access point to a replaceable container, and adapts
 * Engine::DiContainer to that interface. IocContainer forwards each call to the container last
 * given to SetContainer(); DiContainerAdapter passes it on to the engine container that Build()
 * creates. The order is therefore SetContainer(), Build(), registrations, then resolving. Both
 * layers lock only to copy or replace their pointer, not while the forwarded call runs.
 */
#include "common/IocContainer.h"

#include <mutex>

namespace Tessik::Common {

namespace {

// The mutex guards the pointer only; calls on the container run outside it.
struct Front {
    std::mutex mutex;
    std::shared_ptr<IContainer> current;
};

// The language runs this initialisation once, even if several threads arrive together.
Front& TheFront() {
    // Never destroyed: library objects torn down at exit may still resolve.
    static auto* front = new Front;
    return *front;
}

// Any life style other than Transient becomes Single.
Engine::DiScope ScopeOf(LifeStyle life) {
    return life == LifeStyle::Transient ? Engine::DiScope::Transient : Engine::DiScope::Single;
}

}  // namespace

// ---------------------------------------------------------------- IocContainer

std::shared_ptr<IContainer> IocContainer::Current() {
    // Returns an owning copy, so a container that SetContainer() replaces meanwhile lives on until
    // the caller is done with it.
    auto& f = TheFront();
    std::lock_guard lock(f.mutex);
    return f.current;
}

// Null is accepted and puts the front back to having no container.
void IocContainer::SetContainer(std::shared_ptr<IContainer> container) {
    auto& f = TheFront();
    std::lock_guard lock(f.mutex);
    f.current = std::move(container);
}

void IocContainer::Build() {
    if (auto c = Current()) c->Build();
}

// Without a container the front's registrations do nothing and report nothing, so SetContainer()
// has to come first.
void IocContainer::RegisterType(const Type& implementationType, const ServiceName& serviceName,
                                LifeStyle life) {
    if (auto c = Current()) c->RegisterType(implementationType, serviceName, life);
}

void IocContainer::RegisterType(const Type& serviceType, const Type& implementationType,
                                const ServiceName& serviceName, LifeStyle life) {
    if (auto c = Current()) c->RegisterType(serviceType, implementationType, serviceName, life);
}

void IocContainer::RegisterInstance(const Type& serviceType, std::shared_ptr<void> instance,
                                    const ServiceName& serviceName) {
    if (auto c = Current()) c->RegisterInstance(serviceType, std::move(instance), serviceName);
}

std::shared_ptr<void> IocContainer::Resolve(const Type& serviceType) {
    auto c = Current();
    return c ? c->Resolve(serviceType) : nullptr;
}

bool IocContainer::TryResolve(const Type& serviceType, std::shared_ptr<void>& instance) {
    // Cleared first, so the caller does not keep an old pointer when no container is set.
    instance = nullptr;
    auto c = Current();
    return c && c->TryResolve(serviceType, instance);
}

std::shared_ptr<void> IocContainer::ResolveNamed(const std::string& serviceName,
                                                 const Type& serviceType) {
    auto c = Current();
    return c ? c->ResolveNamed(serviceName, serviceType) : nullptr;
}

bool IocContainer::TryResolveNamed(const std::string& serviceName, const Type& serviceType,
                                   std::shared_ptr<void>& instance) {
    instance = nullptr;
    auto c = Current();
    return c && c->TryResolveNamed(serviceName, serviceType, instance);
}

// ---------------------------------------------------------------- DiContainerAdapter

void DiContainerAdapter::Build() {
    std::lock_guard lock(mutex_);
    // Every call starts with an empty container: registrations made before a second Build() are
    // gone for later calls, while a caller still holding the old container keeps it alive.
    container_ = std::make_shared<Engine::DiContainer>();
}

std::shared_ptr<Engine::DiContainer> DiContainerAdapter::Container() const {
    std::lock_guard lock(mutex_);
    return container_;
}

// Registrations go through here and throw before Build(), where a silent loss would only show up
// later as a null resolve. The resolving methods use Container() and answer null instead.
std::shared_ptr<Engine::DiContainer> DiContainerAdapter::Require() const {
    auto c = Container();
    if (!c) throw Engine::DiException("the container is not built: call Build() first");
    return c;
}

void DiContainerAdapter::RegisterType(const Type& implementationType,
                                      const ServiceName& serviceName, LifeStyle life) {
    // The type is bound to itself, so it is resolved under its own type.
    Require()->Bind(implementationType, implementationType, ScopeOf(life), serviceName);
}

void DiContainerAdapter::RegisterType(const Type& serviceType, const Type& implementationType,
                                      const ServiceName& serviceName, LifeStyle life) {
    Require()->Bind(serviceType, implementationType, ScopeOf(life), serviceName);
}

// A shared_ptr<void> carries no type, so the caller has to make sure that the instance really is
// of serviceType.
void DiContainerAdapter::RegisterInstance(const Type& serviceType, std::shared_ptr<void> instance,
                                          const ServiceName& serviceName) {
    Require()->BindInstance(serviceType.index(), std::move(instance), serviceName);
}

std::shared_ptr<void> DiContainerAdapter::Resolve(const Type& serviceType) {
    auto c = Container();
    return c ? c->TryResolve(serviceType.index()) : nullptr;
}

bool DiContainerAdapter::TryResolve(const Type& serviceType, std::shared_ptr<void>& instance) {
    // Flag and pointer agree: false comes with a null instance, and whatever the caller had in it
    // is overwritten.
    instance = Resolve(serviceType);
    return instance != nullptr;
}

std::shared_ptr<void> DiContainerAdapter::ResolveNamed(const std::string& serviceName,
                                                       const Type& serviceType) {
    auto c = Container();
    return c ? c->TryResolve(serviceType.index(), serviceName) : nullptr;
}

bool DiContainerAdapter::TryResolveNamed(const std::string& serviceName, const Type& serviceType,
                                         std::shared_ptr<void>& instance) {
    // Before Build() this gives null and false, not an exception.
    instance = ResolveNamed(serviceName, serviceType);
    return instance != nullptr;
}

}  // namespace Tessik::Common
