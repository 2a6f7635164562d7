#pragma once
/// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy:
/// ordered children with sibling indices. A parent owns its children.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace Engine {

// A forward declaration is enough, since this header uses the type only through pointers,
// references and shared_ptr.
class GameObject;

struct Matrix4x4 {
    // Starts as the identity, which leaves points unchanged.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    Matrix4x4 Inverse() const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    virtual ~Transform() = default;
    // A copy would refer to the same owner and share its children, so copying is ruled out.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Hierarchy
    Transform* parent() const;
    /// Re-parents (null: to the scene root). With worldPositionStays the world pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;
    // This is the live list, not a copy: adding or removing children while looping over it can
    // invalidate the iterators.
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    /// A descendant by slash path ("Content/Top/Graphics"), or null.
    Transform* Find(std::string_view path) const;
    Transform& root();
    bool IsChildOf(const Transform& other) const;

    // Local pose
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Moved();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q;
        Moved();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Moved();
    }

    // World pose
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    // Uses rotation alone, so scale does not change the length of the result.
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }

    /// Cached: recomputed only after this transform or one above it moved.
    const Matrix4x4& localToWorldMatrix() const;
    const Matrix4x4& worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }

    /// Changes with every re-parent and every component attached or destroyed, anywhere: what
    /// caches a result that depends on the hierarchy's shape compares it.
    static std::uint64_t structureVersion() { return structureVersion_; }

private:
    friend class GameObject;
    friend class SceneManager;
    static void StructureChanged() { ++structureVersion_; }
    inline static std::uint64_t structureVersion_ = 1;
    /// Marks the cached world pose of this transform and of everything below it stale. A stale
    /// transform's descendants are all stale (a pose is only computed after its parent's), so
    /// the walk stops there.
    void Moved();

    GameObject* owner_;
    GameObject* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    // World pose caches; each bit of `stale_` marks one of them out of date.
    enum : unsigned char {
        kMatrixStale = 1,
        kRotationStale = 2,
        kScaleStale = 4,
        kInverseStale = 8,
        kAllStale = 15
    };
    mutable Matrix4x4 world_{};
    mutable Matrix4x4 worldInverse_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_{1, 1, 1};
    mutable unsigned char stale_ = kAllStale;
};

}  // namespace Engine
