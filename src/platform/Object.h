#pragma once
/// Base of scene objects and components. A destroyed object reads as gone through every
/// Ref<T> that still points at it ("destroyed equals null"), while whoever holds a
/// shared_ptr keeps its memory valid.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Engine {

class NullReferenceException : public std::runtime_error {
public:
    explicit NullReferenceException(
        const std::string& what = "Object reference not set to an instance of an object.")
        : std::runtime_error(what) {}
};

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() { deaths_.fetch_add(1, std::memory_order_relaxed); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    int GetInstanceID() const { return instanceId_; }
    bool IsDestroyed() const { return destroyed_; }
    /// Its full dotted type name where the type registered one, else the C++ type name.
    virtual std::string ToString() const { return name_; }
    /// Grows whenever an object is destroyed or freed: a check of many handles each frame can
    /// skip the frames in which nothing died.
    static std::uint64_t DeathCount() { return deaths_.load(std::memory_order_relaxed); }

protected:
    Object();
    void MarkDestroyed() {
        destroyed_ = true;
        deaths_.fetch_add(1, std::memory_order_relaxed);
    }

private:
    std::string name_;
    int instanceId_;
    bool destroyed_ = false;
    inline static std::atomic<std::uint64_t> deaths_{0};
};

/// A weak handle that reads as null once the object is destroyed or freed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}                                    // NOLINT
    Ref(const std::shared_ptr<T>& p) : w_(p), p_(p.get()) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const std::shared_ptr<U>& p)
        : Ref(std::shared_ptr<T>(p)) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& r) : Ref(r.Get()) {}  // NOLINT

    /// The object, or null when destroyed.
    std::shared_ptr<T> Get() const {
        auto s = w_.lock();
        if (s && s->IsDestroyed()) return nullptr;
        return s;
    }
    /// Whether the object lives and is not destroyed; asked often (every tween, every frame),
    /// so without taking a reference: objects are freed on the main thread only.
    explicit operator bool() const { return p_ && !w_.expired() && !p_->IsDestroyed(); }
    /// Throws NullReferenceException for a destroyed object; the temporary keeps it alive for
    /// the call.
    std::shared_ptr<T> operator->() const {
        auto s = Get();
        if (!s) throw NullReferenceException();
        return s;
    }
    void Reset() {
        w_.reset();
        p_ = nullptr;
    }
    /// Same object (destroyed or not).
    friend bool operator==(const Ref& a, const Ref& b) {
        return !a.w_.owner_before(b.w_) && !b.w_.owner_before(a.w_);
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

private:
    std::weak_ptr<T> w_;
    T* p_ = nullptr;  // read only while w_ has not expired
};

/// True when `p` is null or destroyed.
template <class T>
bool IsNull(const std::shared_ptr<T>& p) {
    return !p || p->IsDestroyed();
}

}  // namespace Engine
