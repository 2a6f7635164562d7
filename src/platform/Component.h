#pragma once
/// Component: behaviour attached to a GameObject (the Component and Update Method patterns).
/// The frame loop calls, on the main thread:
///   Awake      once, when the object is first active in the hierarchy;
///   OnEnable   each time it becomes enabled and active;
///   Start      once, before its first FixedUpdate or Update (in the frame after it was
///              enabled, or this frame when enabled before the fixed steps);
///   FixedUpdate / Update / LateUpdate every fixed step / frame while enabled and active;
///   OnDisable  each time it stops being enabled and active (also before destruction);
///   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed,
///              if Awake had run; GetCancellationTokenOnDestroy() is cancelled right after.
/// A callback that unloads the component's own scene (LoadScene from Update) is safe: the
/// component stays valid memory until the callback returns.
/// An exception from a callback is logged and the loop goes on.

#include <memory>
#include <string>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {

class GameObject;
class Transform;
class SceneManager;
class IContactHandler2D;

class Component : public Object {
public:
    Component() = default;

    /// The owning object. Valid memory for as long as the component is; throws
    /// NullReferenceException before the component is attached.
    GameObject& gameObject() const {
        if (!owner_) throw NullReferenceException("the component is not attached to an object");
        return *owner_;
    }
    std::shared_ptr<GameObject> gameObjectPtr() const { return owner_; }
    /// Whether the component is on an object: gameObjectPtr() without the reference count.
    bool attached() const { return owner_ != nullptr; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const { return live_; }

    const std::string& tag() const;
    bool CompareTag(const std::string& t) const { return tag() == t; }

    /// Cancelled when this component is destroyed; for coroutines it starts.
    CancellationToken GetCancellationTokenOnDestroy() const { return destroyCts_.Token(); }

    template <class T>
    std::shared_ptr<T> GetComponent() const;

    template <class T>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    std::string ToString() const override;

    /// This component as a physics contact handler, or null; the type is asked once.
    IContactHandler2D* contactHandler() const;
    /// The UI walk's classification of this component's type: `classify` is asked once, since
    /// a component's type never changes.
    unsigned char uiRoles(unsigned char (*classify)(const Component&)) const {
        if (!uiRolesKnown_) {
            uiRoles_ = classify(*this);
            uiRolesKnown_ = true;
        }
        return uiRoles_;
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults mark the component's type as idle in that phase, and the frame loop stops
    // calling it there (an override that called them would be dropped as well).
    virtual void FixedUpdate() { skipPhases_ |= 1; }
    virtual void Update() { skipPhases_ |= 2; }
    virtual void LateUpdate() { skipPhases_ |= 4; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class SceneManager;
    friend void Destroy(const std::shared_ptr<Object>&);

    void RefreshLive(bool objectActive);

    std::shared_ptr<GameObject> owner_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool destroyQueued_ = false;
    int phaseIndex_[3] = {-1, -1, -1};
    unsigned char skipPhases_ = 0;
    mutable bool contactHandlerKnown_ = false;
    mutable IContactHandler2D* contactHandler_ = nullptr;
    mutable bool uiRolesKnown_ = false;
    mutable unsigned char uiRoles_ = 0;
    CancellationTokenSource destroyCts_;
};

/// `co_await OwnedBy(*this);` as the first statement of a component's coroutine makes it an
/// owner-bound task (see Task.h): it ends quietly at its first resume after `owner` is destroyed.
/// Does not suspend. Only for coroutines returning Task.
struct OwnedBy {
    explicit OwnedBy(Object& owner) : owner_(owner) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        static_assert(std::is_base_of_v<detail::TaskPromiseTag, P>,
                      "OwnedBy binds Task coroutines");
        auto& slot = h.promise().ownerSlot;
        auto strong = std::static_pointer_cast<const void>(owner_.shared_from_this());
        slot.owner = strong;
        slot.isGone = [](const void* p) { return static_cast<const Object*>(p)->IsDestroyed(); };
        slot.held = std::move(strong);
        return false;  // go straight on
    }
    void await_resume() const {
        if (owner_.IsDestroyed()) throw detail::OwnerGone{};
    }

private:
    Object& owner_;
};

}  // namespace Engine
