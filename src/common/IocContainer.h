#pragma once
/// The libraries' service container: `IContainer` (the contract), `IocContainer` (the static
/// front every library class uses) and `DiContainerAdapter` (the implementation, over
/// Engine::DiContainer).
///
/// Services are registered and resolved by type. A run-time type is a `Type`, made with
/// `TypeOf<T>()`; to register an implementation for a service by run-time types, make the
/// implementation's type with its services named, `TypeOf<Impl, IService>()`, which is what
/// teaches the type table that an Impl can stand for an IService. Typed registrations
/// (`Register<TService, TImplementer>`) do that on their own.
///
/// Resolution yields shared pointers; none (null) when nothing is registered.
///
/// Start-up wiring (done once by the client that owns the process):
///   IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
///   IocContainer::Build();
///   IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
///   IocContainer::RegisterInstance<ILocalStorage>(std::make_shared<PrefsLocalStorage>());

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/DiContainer.h"

namespace Tessik::Common {

enum class LifeStyle { Transient = 0, Singleton = 1 };

/// A type at run time.
using Type = Engine::DiType;

/// The run-time type of T; `Services` name the interfaces T is registered for.
template <class T, class... Services>
Type TypeOf() {
    return Type::Of<T, Services...>();
}

using ServiceName = std::optional<std::string>;

class IContainer {
public:
    virtual ~IContainer() = default;

    /// Creates the underlying container; must run before any registration.
    virtual void Build() = 0;

    /// Registers a class as itself. The class must be default-constructible.
    virtual void RegisterType(const Type& implementationType,
                              const ServiceName& serviceName = std::nullopt,
                              LifeStyle life = LifeStyle::Singleton) = 0;
    /// Registers a class for an interface; see TypeOf for how to make `implementationType`.
    virtual void RegisterType(const Type& serviceType, const Type& implementationType,
                              const ServiceName& serviceName = std::nullopt,
                              LifeStyle life = LifeStyle::Singleton) = 0;
    /// Registers an existing object (its service view) as a singleton.
    virtual void RegisterInstance(const Type& serviceType, std::shared_ptr<void> instance,
                                  const ServiceName& serviceName = std::nullopt) = 0;

    /// The service's object, or null.
    virtual std::shared_ptr<void> Resolve(const Type& serviceType) = 0;
    virtual bool TryResolve(const Type& serviceType, std::shared_ptr<void>& instance) = 0;
    virtual std::shared_ptr<void> ResolveNamed(const std::string& serviceName,
                                               const Type& serviceType) = 0;
    virtual bool TryResolveNamed(const std::string& serviceName, const Type& serviceType,
                                 std::shared_ptr<void>& instance) = 0;

    // Typed front.

    template <class TService, class TImplementer>
    void Register(const ServiceName& serviceName = std::nullopt,
                  LifeStyle life = LifeStyle::Singleton) {
        static_assert(
            std::is_default_constructible_v<TImplementer> && !std::is_abstract_v<TImplementer>,
            "the implementer must be a default-constructible class");
        RegisterType(TypeOf<TService>(), TypeOf<TImplementer, TService>(), serviceName, life);
    }
    template <class TService, class TImplementer = TService>
    void RegisterInstance(std::shared_ptr<TImplementer> instance,
                          const ServiceName& serviceName = std::nullopt) {
        static_assert(std::is_base_of_v<TService, TImplementer>);
        RegisterInstance(TypeOf<TService>(),
                         std::shared_ptr<void>(std::shared_ptr<TService>(std::move(instance))),
                         serviceName);
    }
    template <class TService>
    std::shared_ptr<TService> Resolve() {
        return std::static_pointer_cast<TService>(Resolve(TypeOf<TService>()));
    }
    template <class TService>
    bool TryResolve(std::shared_ptr<TService>& instance) {
        std::shared_ptr<void> found;
        bool ok = TryResolve(TypeOf<TService>(), found);
        instance = std::static_pointer_cast<TService>(std::move(found));
        return ok;
    }
    template <class TService>
    std::shared_ptr<TService> ResolveNamed(const std::string& serviceName) {
        return std::static_pointer_cast<TService>(ResolveNamed(serviceName, TypeOf<TService>()));
    }
};

/// The process-wide front: every operation forwards to `Current()`. With no current container,
/// registrations do nothing, Resolve operations return null and TryResolve operations false
/// with null. Thread-safe.
class IocContainer {
public:
    static std::shared_ptr<IContainer> Current();
    /// Makes `container` current (null: none; tests use that to start clean).
    static void SetContainer(std::shared_ptr<IContainer> container);

    static void Build();
    static void RegisterType(const Type& implementationType,
                             const ServiceName& serviceName = std::nullopt,
                             LifeStyle life = LifeStyle::Singleton);
    static void RegisterType(const Type& serviceType, const Type& implementationType,
                             const ServiceName& serviceName = std::nullopt,
                             LifeStyle life = LifeStyle::Singleton);
    static void RegisterInstance(const Type& serviceType, std::shared_ptr<void> instance,
                                 const ServiceName& serviceName = std::nullopt);
    static std::shared_ptr<void> Resolve(const Type& serviceType);
    static bool TryResolve(const Type& serviceType, std::shared_ptr<void>& instance);
    static std::shared_ptr<void> ResolveNamed(const std::string& serviceName,
                                              const Type& serviceType);
    static bool TryResolveNamed(const std::string& serviceName, const Type& serviceType,
                                std::shared_ptr<void>& instance);

    template <class TService, class TImplementer>
    static void Register(const ServiceName& serviceName = std::nullopt,
                         LifeStyle life = LifeStyle::Singleton) {
        if (auto c = Current()) c->Register<TService, TImplementer>(serviceName, life);
    }
    template <class TService, class TImplementer = TService>
    static void RegisterInstance(std::shared_ptr<TImplementer> instance,
                                 const ServiceName& serviceName = std::nullopt) {
        if (auto c = Current())
            c->RegisterInstance<TService, TImplementer>(std::move(instance), serviceName);
    }
    template <class TService>
    static std::shared_ptr<TService> Resolve() {
        auto c = Current();
        return c ? c->Resolve<TService>() : nullptr;
    }
    template <class TService>
    static bool TryResolve(std::shared_ptr<TService>& instance) {
        instance = nullptr;
        auto c = Current();
        return c && c->TryResolve<TService>(instance);
    }
    template <class TService>
    static std::shared_ptr<TService> ResolveNamed(const std::string& serviceName) {
        auto c = Current();
        return c ? c->ResolveNamed<TService>(serviceName) : nullptr;
    }
};

/// The container the program uses: Engine::DiContainer underneath. Singleton registrations are
/// single bindings (one object per registration), transient ones make a new object per
/// resolution; a service name becomes the binding identifier. Registering again under the same
/// type and name replaces the earlier registration. Registering before Build() throws
/// Engine::DiException; resolving before Build() yields null.
class DiContainerAdapter : public IContainer {
public:
    using IContainer::RegisterInstance;
    using IContainer::Resolve;
    using IContainer::ResolveNamed;
    using IContainer::TryResolve;

    void Build() override;
    void RegisterType(const Type& implementationType, const ServiceName& serviceName = std::nullopt,
                      LifeStyle life = LifeStyle::Singleton) override;
    void RegisterType(const Type& serviceType, const Type& implementationType,
                      const ServiceName& serviceName = std::nullopt,
                      LifeStyle life = LifeStyle::Singleton) override;
    void RegisterInstance(const Type& serviceType, std::shared_ptr<void> instance,
                          const ServiceName& serviceName = std::nullopt) override;
    std::shared_ptr<void> Resolve(const Type& serviceType) override;
    bool TryResolve(const Type& serviceType, std::shared_ptr<void>& instance) override;
    std::shared_ptr<void> ResolveNamed(const std::string& serviceName,
                                       const Type& serviceType) override;
    bool TryResolveNamed(const std::string& serviceName, const Type& serviceType,
                         std::shared_ptr<void>& instance) override;

    /// The underlying container, null before Build().
    std::shared_ptr<Engine::DiContainer> Container() const;

private:
    std::shared_ptr<Engine::DiContainer> Require() const;

    mutable std::mutex mutex_;
    std::shared_ptr<Engine::DiContainer> container_;
};

}  // namespace Tessik::Common
