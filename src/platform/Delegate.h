#pragma once
/// Delegate<R(A...)>: a callable with an identity, so it can be found again for removal.
/// Two delegates are equal when they bind the same method to the same object, or the same
/// free function; a delegate made from a lambda equals only its own copies.

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <typeindex>
#include <utility>

namespace Engine {

namespace detail {
inline std::atomic<unsigned long long> g_nextDelegateId{1};
}

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    Delegate() = default;

    /// A free function.
    Delegate(R (*fn)(A...))  // NOLINT
        : fn_(fn), method_(typeid(fn)) {
        std::memcpy(bytes_.data(), &fn, sizeof fn);
    }

    /// A lambda or other callable; its identity is this delegate and its copies.
    template <class F>
    requires(std::is_invocable_r_v<R, F&, A...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
             !std::is_convertible_v<F, R (*)(A...)>) Delegate(F&& f)  // NOLINT
        : fn_(std::forward<F>(f)), method_(typeid(void)) {
        unsigned long long id = detail::g_nextDelegateId++;
        std::memcpy(bytes_.data(), &id, sizeof id);
    }
    /// A capture-less lambda converts to a function pointer but still gets its own identity.
    template <class F>
    requires(std::is_invocable_r_v<R, F&, A...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
             std::is_convertible_v<F, R (*)(A...)> && std::is_class_v<std::decay_t<F>>)
        Delegate(F&& f)  // NOLINT
        : fn_(std::forward<F>(f)), method_(typeid(void)) {
        unsigned long long id = detail::g_nextDelegateId++;
        std::memcpy(bytes_.data(), &id, sizeof id);
    }

    /// A method bound to an object. The caller keeps the object alive while the delegate may run.
    template <class T>
    static Delegate Bind(T* target, R (T::*method)(A...)) {
        Delegate d;
        d.fn_ = [target, method](A... args) -> R {
            return (target->*method)(std::forward<A>(args)...);
        };
        d.SetMethod(target, method);
        return d;
    }
    template <class T>
    static Delegate Bind(const T* target, R (T::*method)(A...) const) {
        Delegate d;
        d.fn_ = [target, method](A... args) -> R {
            return (target->*method)(std::forward<A>(args)...);
        };
        d.SetMethod(target, method);
        return d;
    }

    R operator()(A... args) const { return fn_(std::forward<A>(args)...); }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    const void* Target() const { return target_; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.target_ == b.target_ && a.method_ == b.method_ && a.bytes_ == b.bytes_;
    }

private:
    template <class T, class M>
    void SetMethod(const T* target, M method) {
        static_assert(sizeof(M) <= sizeof(bytes_));
        target_ = target;
        method_ = std::type_index(typeid(M));
        std::memcpy(bytes_.data(), &method, sizeof method);
    }

    std::function<R(A...)> fn_;
    const void* target_ = nullptr;
    std::type_index method_ = std::type_index(typeid(void));
    std::array<unsigned char, 2 * sizeof(void*)> bytes_{};
};

}  // namespace Engine
