#pragma once
/// The rectangle of a UI object, placed relative to its parent's rectangle by anchors.
///
/// Anchors are fractions of the parent's rectangle (0 = its left/bottom edge, 1 = its
/// right/top edge); the pivot is a fraction of this rectangle. `anchoredPosition` is the pivot's
/// offset from the anchor reference point, `sizeDelta` the size beyond the anchors' span. The
/// transform's localPosition is kept in step (the pivot relative to the parent's pivot); a
/// direct write to the transform (a tween, SetPosition, a re-parent) is taken over as the new
/// anchored position the next time the rectangle is read. A parent without a rectangle counts
/// as a zero-sized rectangle at its origin.

#include <cstdint>
#include <memory>

#include "platform/Component.h"
#include "platform/Math.h"

namespace Engine {

class GameObject;

class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    /// The lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    /// The upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    /// The rectangle in local units, relative to the pivot.
    Rect rect() const;
    /// Sets sizeDelta so the rectangle's size on `axis` becomes `size`.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors to one edge of the parent, `inset` from it, with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// Bottom-left, top-left, top-right, bottom-right, in local and world space.
    void GetLocalCorners(Vector3 (&corners)[4]) const;
    void GetWorldCorners(Vector3 (&corners)[4]) const;

    /// The rectangle of the parent object, or null.
    RectTransform* parentRect() const;
    /// Brings localPosition in line with the anchors (or takes over a direct transform write).
    void ForceUpdateRectTransforms() const;

    /// The object's rectangle, added when it has none.
    static RectTransform& Ensure(GameObject& object);
    static std::shared_ptr<RectTransform> Find(const GameObject& object);

private:
    Rect ParentRectValue() const;
    Vector2 AnchorReference(const Rect& parent) const;
    void Sync() const;
    /// Sync, skipped when nothing it reads moved since the last one: no rectangle anywhere, no
    /// hierarchy change, and the transform still where it was put.
    void SyncIfStale() const;
    /// After a change of this rectangle: re-place the children whose placement depends on it.
    void RectChanged();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    mutable Vector2 anchoredPosition_{};
    mutable bool synced_ = false;
    mutable Vector2 written_{};
    mutable std::uint64_t syncedAt_ = 0;
    mutable std::uint64_t syncedStructureAt_ = 0;
    Rect lastRect_;
    bool hasLastRect_ = false;

    // Rectangles and parents are read on every raycast and drawn frame, all the way up, and
    // change rarely: cached until any rectangle changes or the hierarchy's shape does.
    inline static std::uint64_t layoutVersion_ = 1;
    mutable Rect rect_;
    mutable std::uint64_t rectAt_ = 0;
    mutable std::uint64_t rectStructureAt_ = 0;
    mutable RectTransform* parent_ = nullptr;
    mutable std::uint64_t parentAt_ = 0;
};

}  // namespace Engine
