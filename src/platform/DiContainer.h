#pragma once
/// A small dependency-injection container: bindings by type, to the type itself or to an
/// implementation type, single (one object per binding for the container's lifetime) or transient
/// (a new object per resolution), with an optional identifier.
///
/// Objects travel type-erased as std::shared_ptr<void> that always points at the *service*
/// view of the object, so the typed front casts back with std::static_pointer_cast<TService>.
///
/// Run-time types (DiType) are std::type_index plus what templates have taught the type table:
/// `DiType::Of<T, Services...>()` records how to default-construct T (when it can be) and how to
/// view a T as each of `Services`. Binding by run-time types needs both facts.
///
/// Thread-safe: every operation takes the container's lock (recursive, so a constructor may
/// resolve from the same container).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace Engine {

/// The readable name of a type ("Tessik::Common::EngineLogger").
std::string DemangledTypeName(std::type_index type);

/// A binding could not be made or an object could not be built.
class DiException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Makes a new object and returns it as the service view.
using DiFactory = std::function<std::shared_ptr<void>()>;
/// Turns an implementation view into a service view of the same object.
using DiCast = std::function<std::shared_ptr<void>(const std::shared_ptr<void>&)>;

namespace detail {
void RegisterDiFactory(std::type_index type, DiFactory factory);
void RegisterDiCast(std::type_index from, std::type_index to, DiCast cast);
}  // namespace detail

/// A type known at run time.
class DiType {
public:
    /// The type T; teaches the type table T's default constructor (if T has one and is concrete)
    /// and the views of T as each of `Services` (each must be a base of T).
    template <class T, class... Services>
    static DiType Of() {
        static_assert((std::is_base_of_v<Services, T> && ...),
                      "each service must be a base of the implementation");
        [[maybe_unused]] static const bool taught = [] {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
                detail::RegisterDiFactory(
                    typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); });
            }
            (detail::RegisterDiCast(
                 typeid(T), typeid(Services),
                 [](const std::shared_ptr<void>& p) {
                     return std::shared_ptr<void>(
                         std::static_pointer_cast<Services>(std::static_pointer_cast<T>(p)));
                 }),
             ...);
            return true;
        }();
        return DiType(typeid(T));
    }

    std::type_index index() const { return index_; }
    std::string Name() const { return DemangledTypeName(index_); }
    friend bool operator==(const DiType& a, const DiType& b) { return a.index_ == b.index_; }

private:
    explicit DiType(std::type_index index) : index_(index) {}
    std::type_index index_;
};

enum class DiScope { Transient, Single };

class DiContainer {
public:
    DiContainer() = default;
    DiContainer(const DiContainer&) = delete;
    DiContainer& operator=(const DiContainer&) = delete;

    /// Binds `service` to new objects of `implementation` (which may be `service` itself).
    /// A later binding of the same service and identifier replaces the earlier one.
    /// Throws DiException when the type table cannot build `implementation` or cannot view it as
    /// `service`.
    void Bind(const DiType& service, const DiType& implementation, DiScope scope,
              const std::optional<std::string>& id = std::nullopt);
    /// Binds `service` to objects made by `factory`, which returns the service view.
    void BindFactory(std::type_index service, DiFactory factory, DiScope scope,
                     const std::optional<std::string>& id = std::nullopt);
    /// Binds `service` to one existing object, given as its service view.
    void BindInstance(std::type_index service, std::shared_ptr<void> instance,
                      const std::optional<std::string>& id = std::nullopt);

    /// The service view of the bound object, or null when nothing is bound to `service` under
    /// `id` (an unnamed resolution sees unnamed bindings only). A failing constructor's
    /// exception propagates.
    std::shared_ptr<void> TryResolve(std::type_index service,
                                     const std::optional<std::string>& id = std::nullopt);
    bool HasBinding(std::type_index service,
                    const std::optional<std::string>& id = std::nullopt) const;

    // Typed front.
    template <class TService, class TImplementation = TService>
    void Bind(DiScope scope, const std::optional<std::string>& id = std::nullopt) {
        Bind(DiType::Of<TService>(), DiType::Of<TImplementation, TService>(), scope, id);
    }
    template <class TService>
    void BindInstance(std::shared_ptr<TService> instance,
                      const std::optional<std::string>& id = std::nullopt) {
        BindInstance(typeid(TService), std::shared_ptr<void>(std::move(instance)), id);
    }
    template <class TService>
    std::shared_ptr<TService> TryResolve(const std::optional<std::string>& id = std::nullopt) {
        return std::static_pointer_cast<TService>(TryResolve(typeid(TService), id));
    }

private:
    struct Key {
        std::type_index type;
        std::optional<std::string> id;
        friend bool operator<(const Key& a, const Key& b) {
            if (a.type != b.type) return a.type < b.type;
            return a.id < b.id;
        }
    };
    struct Binding {
        DiScope scope = DiScope::Transient;
        DiFactory factory;
        std::shared_ptr<void> single;
    };

    mutable std::recursive_mutex mutex_;
    std::map<Key, std::shared_ptr<Binding>> bindings_;
};

}  // namespace Engine
