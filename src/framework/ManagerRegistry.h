#pragma once
/// ManagerRegistry: full dotted type names → what Orrin::CreateManager needs to make the class.
///
/// The registry is filled explicitly, never by static registration (static libraries drop
/// unreferenced registration objects): the framework's own managers in
/// RegisterFrameworkManagers(), other layers through Orrin::Registry().Register<T>() before
/// Orrin::Initialize().
///
/// Managers keep their parameterless constructor non-public and let the factory reach it:
///   class PageManager : public ManagerBase<PageManager> {
///       friend class OFramework::ManagerFactory;
///   public:
///       static constexpr std::string_view TypeName = "OFramework.Page.PageManager";
///       void Initialize() override;
///   private:
///       PageManager();
///   };
/// A public parameterless constructor works as well. Any class can be registered; one that
/// does not implement IManager is known by name but never created.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/IManager.h"

namespace OFramework {

/// The one place that constructs managers. Befriend it to make a private parameterless
/// constructor usable by the registry.
class ManagerFactory {
public:
    /// Whether the factory can call `new T()`: T is concrete and has a parameterless constructor
    /// that is public or reachable by this friend. (Evaluated here, not in a concept, so that
    /// the friendship counts.)
    template <class T>
    static constexpr bool CanCreate = requires {
        new T();
    };

    template <class T>
    static std::shared_ptr<IManager> Create() {
        return std::shared_ptr<IManager>(new T());
    }
};

/// What the registry knows of one registered class.
struct ManagerTypeInfo {
    std::string typeName;
    /// The class implements IManager.
    bool isManager = false;
    /// The class has a parameterless constructor the factory can reach.
    bool hasParameterlessConstructor = false;
    /// Constructs the class; set only when both flags are.
    std::function<std::shared_ptr<IManager>()> create;
};

class ManagerRegistry {
public:
    /// Registers T under `typeName`; a name registered again is replaced.
    template <class T>
    void Register(std::string_view typeName) {
        ManagerTypeInfo info;
        info.typeName = std::string(typeName);
        info.isManager = std::is_convertible_v<T*, IManager*>;
        info.hasParameterlessConstructor = ManagerFactory::CanCreate<T>;
        if constexpr (std::is_convertible_v<T*, IManager*> && ManagerFactory::CanCreate<T>) {
            info.create = [] { return ManagerFactory::Create<T>(); };
        }
        Add(std::move(info));
    }
    /// Registers T under T::TypeName.
    template <class T>
    void Register() {
        Register<T>(T::TypeName);
    }

    /// The class registered under `typeName`, or null.
    const ManagerTypeInfo* Find(std::string_view typeName) const;
    bool Contains(std::string_view typeName) const { return Find(typeName) != nullptr; }
    void Unregister(std::string_view typeName);

private:
    void Add(ManagerTypeInfo info);

    std::map<std::string, ManagerTypeInfo, std::less<>> _types;
};

/// Registers the framework's own managers (events, timers, game systems, …).
void RegisterFrameworkManagers(ManagerRegistry& registry);

}  // namespace OFramework
