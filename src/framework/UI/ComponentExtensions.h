/*
 * Wraps common edits of a component's object, transform and rectangle in static templates that
 * change the target and hand the same reference back. The caller's own type is kept, so a call on
 * an image yields an image and can be nested inside the next call. Single-axis setters read the
 * current vector, swap one value and write the whole vector back, while the rectangle setters get
 * their target from one private helper that finds the RectTransform or throws. Nothing is stored
 * here, so each call acts on the state it finds.
 */
#pragma once
/// ComponentExtensions: shortcuts on any scene component, each returning the component so calls
/// nest: ComponentExtensions::SetLocalScale(ComponentExtensions::SetActive(image, true), 2).
/// The rectangle shortcuts need a RectTransform on the component's object (the component itself
/// when it is one) and throw Engine::NullReferenceException without one.

#include <memory>
#include <type_traits>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Transform.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"

namespace OFramework {

class ComponentExtensions {
public:
    // Only static functions live here, so creating an instance is ruled out at compile time.
    ComponentExtensions() = delete;

    // ---- Object ----------------------------------------------------------------------------

    /// The object's own active flag.
    static bool IsActive(const Engine::Component& c) { return c.gameObject().activeSelf(); }
    /// Sets the object's active flag, only when it differs.
    template <class T>
    static T& SetActive(T& c, bool value) {
        Check<T>();
        // Compares the object's own flag, not whether its parents are active too. Under an
        // inactive parent, an object whose own flag is already true is left alone by SetActive(c,
        // true).
        if (c.gameObject().activeSelf() != value) c.gameObject().SetActive(value);
        return c;
    }

    // ---- Hierarchy -------------------------------------------------------------------------

    template <class T>
    static T& SetParent(T& c, Engine::Transform* parent, bool worldPositionStays = true) {
        Check<T>();
        c.transform().SetParent(parent, worldPositionStays);
        return c;
    }
    template <class T>
    static T& SetParent(T& c, const Engine::Component& parent, bool worldPositionStays = true) {
        // Passing a Transform pointer selects the overload above, which does the type check; this
        // one does not call itself.
        return SetParent(c, &parent.transform(), worldPositionStays);
    }
    template <class T>
    static T& SetAsFirstSibling(T& c) {
        Check<T>();
        c.transform().SetAsFirstSibling();
        return c;
    }
    template <class T>
    static T& SetAsLastSibling(T& c) {
        Check<T>();
        c.transform().SetAsLastSibling();
        return c;
    }

    // ---- Placement -------------------------------------------------------------------------

    template <class T>
    static T& SetPosition(T& c, Engine::Vector3 position) {
        Check<T>();
        c.transform().SetPosition(position);
        return c;
    }
    // Reads the world position and writes all three axes back, so y and z keep the values they had
    // at the call. With (1, 2, 3) and x = 5 the result is (5, 2, 3). The type check happens in
    // SetPosition.
    template <class T>
    static T& SetPositionX(T& c, float x) {
        auto p = c.transform().position();
        return SetPosition(c, Engine::Vector3(x, p.y, p.z));
    }
    template <class T>
    static T& SetPositionY(T& c, float y) {
        auto p = c.transform().position();
        return SetPosition(c, Engine::Vector3(p.x, y, p.z));
    }
    template <class T>
    static T& SetPositionZ(T& c, float z) {
        auto p = c.transform().position();
        return SetPosition(c, Engine::Vector3(p.x, p.y, z));
    }
    template <class T>
    static T& SetLocalPosition(T& c, Engine::Vector3 position) {
        Check<T>();
        c.transform().SetLocalPosition(position);
        return c;
    }
    // The local counterpart of SetPositionX. It must read localPosition, since mixing in world
    // values would move the other two axes whenever the parent is not at the origin.
    template <class T>
    static T& SetLocalPositionX(T& c, float x) {
        auto p = c.transform().localPosition();
        return SetLocalPosition(c, Engine::Vector3(x, p.y, p.z));
    }
    template <class T>
    static T& SetLocalPositionY(T& c, float y) {
        auto p = c.transform().localPosition();
        return SetLocalPosition(c, Engine::Vector3(p.x, y, p.z));
    }
    template <class T>
    static T& SetLocalPositionZ(T& c, float z) {
        auto p = c.transform().localPosition();
        return SetLocalPosition(c, Engine::Vector3(p.x, p.y, z));
    }

    template <class T>
    static T& SetRotation(T& c, Engine::Quaternion rotation) {
        Check<T>();
        c.transform().SetRotation(rotation);
        return c;
    }
    template <class T>
    static T& SetLocalRotation(T& c, Engine::Quaternion rotation) {
        Check<T>();
        c.transform().SetLocalRotation(rotation);
        return c;
    }
    /// Local rotation back to identity.
    template <class T>
    static T& ResetLocalRotation(T& c) {
        return SetLocalRotation(c, Engine::Quaternion::identity());
    }
    /// Euler angles in degrees.
    template <class T>
    static T& SetEulerAngles(T& c, Engine::Vector3 euler) {
        Check<T>();
        c.transform().SetEulerAngles(euler);
        return c;
    }
    template <class T>
    static T& SetLocalEulerAngles(T& c, Engine::Vector3 euler) {
        Check<T>();
        c.transform().SetLocalEulerAngles(euler);
        return c;
    }

    template <class T>
    static T& SetLocalScale(T& c, Engine::Vector3 scale) {
        Check<T>();
        c.transform().SetLocalScale(scale);
        return c;
    }
    /// The same scale on every axis.
    template <class T>
    static T& SetLocalScale(T& c, float scale) {
        // A scale of 2 becomes (2, 2, 2), replacing the old values rather than multiplying them.
        return SetLocalScale(c, Engine::Vector3(scale, scale, scale));
    }
    // Keeps the other two axes. On a uniform scale of 2, x = -2 gives (-2, 2, 2).
    template <class T>
    static T& SetLocalScaleX(T& c, float x) {
        auto s = c.transform().localScale();
        return SetLocalScale(c, Engine::Vector3(x, s.y, s.z));
    }
    template <class T>
    static T& SetLocalScaleY(T& c, float y) {
        auto s = c.transform().localScale();
        return SetLocalScale(c, Engine::Vector3(s.x, y, s.z));
    }
    template <class T>
    static T& SetLocalScaleZ(T& c, float z) {
        auto s = c.transform().localScale();
        return SetLocalScale(c, Engine::Vector3(s.x, s.y, z));
    }

    // ---- UI rectangles ---------------------------------------------------------------------

    template <class T>
    static T& SetAnchorMin(T& c, Engine::Vector2 v) {
        // Rect does the type check for the rectangle setters, and throws before anything is
        // changed when no RectTransform is found.
        Rect(c).SetAnchorMin(v);
        return c;
    }
    template <class T>
    static T& SetAnchorMax(T& c, Engine::Vector2 v) {
        Rect(c).SetAnchorMax(v);
        return c;
    }
    template <class T>
    static T& SetAnchors(T& c, Engine::Vector2 min, Engine::Vector2 max) {
        // One lookup serves both writes. The minimum is written first, so the rectangle briefly
        // holds the new minimum with the old maximum.
        auto& r = Rect(c);
        r.SetAnchorMin(min);
        r.SetAnchorMax(max);
        return c;
    }
    template <class T>
    static T& SetAnchoredPosition(T& c, Engine::Vector2 v) {
        Rect(c).SetAnchoredPosition(v);
        return c;
    }
    template <class T>
    static T& SetAnchoredPositionX(T& c, float x) {
        auto& r = Rect(c);
        // Only x changes; y is read back from the same rectangle. From (10, 20), x = 0 gives (0,
        // 20).
        r.SetAnchoredPosition(Engine::Vector2(x, r.anchoredPosition().y));
        return c;
    }
    template <class T>
    static T& SetAnchoredPositionY(T& c, float y) {
        auto& r = Rect(c);
        r.SetAnchoredPosition(Engine::Vector2(r.anchoredPosition().x, y));
        return c;
    }
    template <class T>
    static T& SetOffsetMin(T& c, Engine::Vector2 v) {
        Rect(c).SetOffsetMin(v);
        return c;
    }
    template <class T>
    static T& SetOffsetMax(T& c, Engine::Vector2 v) {
        Rect(c).SetOffsetMax(v);
        return c;
    }
    template <class T>
    static T& SetPivot(T& c, Engine::Vector2 v) {
        Rect(c).SetPivot(v);
        return c;
    }
    /// Rebuilds the layout of the rectangle alone, or with `withChildren` of it and every active
    /// rectangle below it, children before parents.
    template <class T>
    static T& ForceRebuildImmediate(T& c, bool withChildren) {
        Engine::UI::LayoutUtility::Rebuild(Rect(c), withChildren);
        return c;
    }

private:
    // Turns a call on an unrelated type into one readable compile error. It has no cost at run
    // time, as the body is a static_assert alone.
    template <class T>
    static constexpr void Check() {
        static_assert(std::is_base_of_v<Engine::Component, T>, "a scene component is needed");
    }

    template <class T>
    static Engine::RectTransform& Rect(T& c) {
        Check<T>();
        // The choice follows the type T known at compile time. A RectTransform is returned
        // directly; one passed as a plain Component reference still takes the lookup through its
        // object.
        if constexpr (std::is_base_of_v<Engine::RectTransform, T>) {
            return c;
        } else {
            auto rect = Engine::RectTransform::Find(c.gameObject());
            // Throwing here lets the setters use the reference without a null test of their own.
            if (!rect) throw Engine::NullReferenceException("the object has no RectTransform");
            return *rect;  // owned by the object, which the component keeps alive
        }
    }
};

}  // namespace OFramework
