/*
 * Measures and places UI rectangles in two passes per axis: sizes are gathered from the children
 * up, then rectangles are set from the parents down, first for the width and then for the height.
 * Setters queue the highest affected rectangle through MarkLayoutForRebuild, RebuildPending works
 * the queue off, and CheckLayoutGroups catches changes that no setter reported. Groups read their
 * children's sizes through LayoutUtility, sum them into totals of their own and later share out
 * the space by them. A group's horizontal input pass must come first, because it fills the child
 * list its other passes use.
 */
#include "platform/UI/Layout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/UIRegistry.h"
#include "platform/UI/UIRoles.h"

namespace Engine::UI {
namespace {

float Axis(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

bool IsLive(const Component& c) {
    return !c.IsDestroyed() && c.isActiveAndEnabled();
}

template <class I>
std::vector<I*> InterfacesOf(const GameObject& go) {
    // Collected up front because the callers then run callbacks that may add components; those
    // added join in at the next pass.
    std::vector<I*> out;
    for (const auto& c : go.components())
        if (auto* i = dynamic_cast<I*>(c.get()); i && IsLive(*c)) out.push_back(i);
    return out;
}

/// Calls `f` with each live component of `go` that is an I, in order, until it returns true;
/// without collecting them first, for the questions asked many times a frame that run nothing.
template <class I, class F>
void ForEachLive(const GameObject& go, const F& f) {
    const auto& components = go.components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (auto* x = dynamic_cast<I*>(c); x && IsLive(*c) && f(*x)) return;
    }
}

template <class I>
bool HasLive(const GameObject& go) {
    bool found = false;
    // The assignment yields true, which stops the walk at the first match.
    ForEachLive<I>(go, [&found](I&) { return found = true; });
    return found;
}

bool HasLayoutGroup(const GameObject& go) {
    return HasLive<ILayoutGroup>(go);
}

/// A copy of an object's children (a callback may re-parent), kept on one stack shared by every
/// level of the walks below instead of a vector per node.
class ChildSnapshot {
public:
    // Keeps indices instead of iterators, because a nested level pushes onto the same vector and
    // may move its storage. Snapshots must end in the reverse order of their creation, as scoped
    // locals do, and a copy would remove the same entries twice.
    explicit ChildSnapshot(const Transform& t) {
        auto& s = Stack();
        begin_ = s.size();
        s.insert(s.end(), t.children().begin(), t.children().end());
        end_ = s.size();
    }
    ~ChildSnapshot() {
        auto& s = Stack();
        // One at a time, so that an object freed here finds the stack in order.
        while (s.size() > begin_) {
            auto last = std::move(s.back());
            s.pop_back();
        }
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    size_t size() const { return end_ - begin_; }
    /// The child's rectangle (held for the visit), or null.
    std::shared_ptr<RectTransform> Rect(size_t i) const {
        auto* rt = detail::FirstWithRole<RectTransform>(*Stack()[begin_ + i], detail::kRect);
        return rt ? std::static_pointer_cast<RectTransform>(rt->shared_from_this()) : nullptr;
    }

private:
    static std::vector<std::shared_ptr<GameObject>>& Stack() {
        // One stack per thread that lives as long as the thread, so its memory is reused from walk
        // to walk.
        static thread_local std::vector<std::shared_ptr<GameObject>> stack;
        return stack;
    }
    size_t begin_ = 0, end_ = 0;
};

/// Post-order: children's sizes are known before their parents gather them.
template <class F>
void ForEachBottomUp(RectTransform& rect, const F& f) {
    // An inactive rectangle is skipped with its whole subtree. A child without a rectangle ends
    // the walk on its branch too, even if rectangles follow further down.
    if (!rect.gameObject().activeInHierarchy()) return;
    const ChildSnapshot children(rect.transform());
    for (size_t i = 0; i < children.size(); ++i)
        if (auto rt = children.Rect(i)) ForEachBottomUp(*rt, f);
    f(rect);
}

/// Pre-order: a parent sizes its children before they place theirs.
template <class F>
void ForEachTopDown(RectTransform& rect, const F& f) {
    if (!rect.gameObject().activeInHierarchy()) return;
    f(rect);
    // Taken after `f` has run on the parent, so children it added or removed are already accounted
    // for.
    const ChildSnapshot children(rect.transform());
    for (size_t i = 0; i < children.size(); ++i)
        if (auto rt = children.Rect(i)) ForEachTopDown(*rt, f);
}

void CalculateInput(RectTransform& rect, int axis) {
    for (auto* e : InterfacesOf<ILayoutElement>(rect.gameObject())) {
        if (axis == 0)
            e->CalculateLayoutInputHorizontal();
        else
            e->CalculateLayoutInputVertical();
    }
}

void Control(RectTransform& rect, int axis) {
    const GameObject& go = rect.gameObject();
    auto controllers = InterfacesOf<ILayoutController>(go);
    // Self controllers first: a fitter sizes the rectangle its groups then fill.
    std::stable_partition(controllers.begin(), controllers.end(), [](ILayoutController* c) {
        return dynamic_cast<ILayoutSelfController*>(c) != nullptr;
    });
    for (auto* c : controllers) {
        if (axis == 0)
            c->SetLayoutHorizontal();
        else
            c->SetLayoutVertical();
    }
}

/// One rebuild of `rect`: with `deep`, over the whole subtree; else `rect` alone.
void RebuildOne(RectTransform& rect, bool deep) {
    if (!rect.attached() || !rect.gameObject().activeInHierarchy()) return;
    // The width is finished for the whole subtree before the height starts, because a height may
    // depend on it: a flexible grid counts its rows from the width it was given.
    for (int axis = 0; axis < 2; ++axis) {
        if (deep) {
            ForEachBottomUp(rect, [axis](RectTransform& r) { CalculateInput(r, axis); });
            ForEachTopDown(rect, [axis](RectTransform& r) { Control(r, axis); });
        } else {
            CalculateInput(rect, axis);
            Control(rect, axis);
        }
    }
}

// Layout work waiting for RebuildPending. The roots are Refs, so a queued rectangle may be
// destroyed before its turn; `rebuilding` keeps RebuildPending from running inside itself.
struct Pending {
    std::vector<Ref<RectTransform>> roots;
    bool rebuilding = false;
};

Pending& ThePending() {
    static Pending p;
    return p;
}

// The enabled groups, entered in OnEnable and taken out in OnDisable, for CheckLayoutGroups to
// poll.
detail::LiveList<LayoutGroup>& Groups() {
    static detail::LiveList<LayoutGroup> list;
    return list;
}

// Lets the live element with the highest priority and a usable value win; among equal priorities
// the larger value counts. With 100 at priority 0 and 40 and 60 at priority 1 the result is 60. A
// negative value means no opinion and leaves the choice to the others; if nobody has one, the
// fallback stands.
template <class F>
float LayoutProperty(const RectTransform& rect, F get, float fallback) {
    if (!rect.attached()) return fallback;
    float value = fallback;
    int best = std::numeric_limits<int>::min();
    ForEachLive<ILayoutElement>(rect.gameObject(), [&](const ILayoutElement& e) {
        const int priority = e.layoutPriority();
        if (priority < best) return false;
        const float v = get(e);
        // Written as a negation so that NaN is refused along with negative values.
        if (!(v >= 0)) return false;
        if (priority > best) {
            value = v;
            best = priority;
        } else if (v > value) {
            value = v;
        }
        return false;
    });
    return value;
}

}  // namespace

namespace detail {

void CheckLayoutGroups() {
    static FrameScratch<LayoutGroup*> scratch;
    FrameScratch<LayoutGroup*>::Use use(scratch);
    // The groups are first written to a separate list, so one that is enabled or disabled during
    // the checks does not disturb the loop.
    Groups().LiveInto(use.list());
    for (auto* g : use.list()) g->CheckForChanges();
}

}  // namespace detail

// ---------------------------------------------------------------- rebuilder

void LayoutRebuilder::ForceRebuildImmediate(RectTransform& rect) {
    // Runs at once and leaves the queue as it is, so a mark already pending for the same rectangle
    // is still worked off later.
    RebuildOne(rect, true);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    if (!rect.attached()) return;
    // The root is the highest object of an unbroken chain of layout groups above `rect`: a
    // change below a group changes what the group does with its siblings.
    RectTransform* root = &rect;
    // For a label in a row in a column, with row and column being groups inside a plain panel, the
    // walk stops at the panel and the column becomes the root. A parent without a live group ends
    // the chain even if groups follow higher up.
    for (RectTransform* p = rect.parentRect(); p && HasLayoutGroup(p->gameObject());
         p = p->parentRect())
        root = p;
    // Nothing lays out a rectangle with no controller of its own and no group above.
    if (root == &rect && !HasLive<ILayoutController>(rect.gameObject())) return;
    auto& pending = ThePending();
    Ref<RectTransform> ref(std::static_pointer_cast<RectTransform>(root->shared_from_this()));
    // A root is queued once, however many setters fire before the next rebuild.
    for (const auto& r : pending.roots)
        if (r == ref) return;
    pending.roots.push_back(ref);
    detail::EnsureFrameHook();
}

void LayoutRebuilder::RebuildPending() {
    auto& pending = ThePending();
    // A call made from inside a rebuild returns at once and leaves the queue to the loop already
    // running.
    if (pending.rebuilding) return;
    pending.rebuilding = true;
    // A rebuild may queue more (a fitter resizing a group's parent); a few passes settle it.
    for (int pass = 0; pass < 4 && !pending.roots.empty(); ++pass) {
        // Taking the list out lets marks made during the rebuild gather in an empty one for the
        // next pass.
        auto roots = std::move(pending.roots);
        pending.roots.clear();
        // Shared pointers keep the roots alive while callbacks run. Roots that are destroyed or
        // inactive by now are left out.
        std::vector<std::shared_ptr<RectTransform>> live;
        for (auto& r : roots)
            if (auto p = r.Get(); p && p->gameObject().activeInHierarchy()) live.push_back(p);
        // A root inside another queued root is rebuilt with it.
        for (size_t i = 0; i < live.size(); ++i) {
            const bool inside = std::any_of(live.begin(), live.end(), [&](const auto& b) {
                return b != live[i] && live[i]->transform().IsChildOf(b->transform());
            });
            if (!inside) RebuildOne(*live[i], true);
        }
    }
    // Marks still queued after the fourth pass are dropped, so layouts that keep resizing each
    // other cannot loop without end.
    pending.roots.clear();
    pending.rebuilding = false;
}

int LayoutRebuilder::pendingCount() {
    return static_cast<int>(ThePending().roots.size());
}

// ---------------------------------------------------------------- utility

void LayoutUtility::Rebuild(RectTransform& rect, bool children) {
    if (!rect.attached() || !rect.gameObject().activeInHierarchy()) return;
    if (children) {
        // Lists the subtree first, then rebuilds each rectangle on its own, both axes, children
        // before parents and `rect` last. A parent thus reads finished child sizes, but a child it
        // resizes does not place its own children again, as it would in ForceRebuildImmediate.
        std::vector<std::shared_ptr<RectTransform>> below;
        ForEachBottomUp(rect, [&](RectTransform& r) {
            if (&r != &rect)
                below.push_back(std::static_pointer_cast<RectTransform>(r.shared_from_this()));
        });
        for (auto& r : below) RebuildOne(*r, false);
    }
    RebuildOne(rect, false);
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float preferred =
        axis == 0 ? LayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                  : LayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    // A minimum above the preferred size wins: minimum 80 and preferred 50 give 80.
    // SetChildrenAlongAxis relies on this order when it interpolates between the two.
    return std::max(GetMinSize(rect, axis), preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// ---------------------------------------------------------------- LayoutGroup

void LayoutGroup::SetPadding(RectOffset p) {
    if (padding_ == p) return;
    padding_ = p;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor a) {
    if (childAlignment_ == a) return;
    childAlignment_ = a;
    SetDirty();
}

RectTransform& LayoutGroup::rectTransform() const {
    return RectTransform::Ensure(gameObject());
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // The list is built here alone, in child order. Derived groups call this method before
    // anything else, since their totals, the vertical input and both placing passes read the list
    // instead of looking at the children again.
    rectChildren_.clear();
    for (const auto& child : transform().children()) {
        // Inactive children stay out of the list, so they take up neither space nor a gap.
        if (!child->activeInHierarchy()) continue;
        auto rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        // One live component that asks to be ignored is enough to leave the child where it is.
        bool ignored = false;
        ForEachLive<ILayoutIgnorer>(*child, [&ignored](ILayoutIgnorer& i) {
            ignored = ignored || i.ignoreLayout();
            return false;
        });
        if (!ignored) rectChildren_.push_back(rt.get());
    }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totalMin_[axis] = min;
    totalPreferred_[axis] = preferred;
    totalFlexible_[axis] = flexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // The anchor's number is read as a cell in a 3 by 3 table, row by row. Number 5 has column 5 %
    // 3 = 2 and row 5 / 3 = 1, which gives 1 horizontally (right) and 0.5 vertically (middle).
    const int a = static_cast<int>(childAlignment_);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required =
        requiredSpaceWithoutPadding +
        static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const float available = Axis(rectTransform().rect().size(), axis);
    // The space left over is split by the alignment. A width of 300 with padding 10 on both sides
    // and a content of 200 leaves 80; centred, the content starts at 10 + 40 = 50. Content that is
    // too large makes the surplus negative, so centred content sticks out on both sides.
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) +
           surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
    // Anchored to the top-left corner; only the position on this axis changes.
    Vector2 anchorMin = child.anchorMin(), anchorMax = child.anchorMax();
    Vector2 ap = child.anchoredPosition();
    const Vector2 size = child.sizeDelta();
    const Vector2 pivot = child.pivot();
    if (axis == 0) {
        anchorMin.x = anchorMax.x = 0;
        // The anchored position belongs to the pivot, so the pivot's share of the size is added to
        // the wanted left edge: pos 20 with width 40 and pivot 0.5 gives 40.
        ap.x = pos + size.x * pivot.x;
    } else {
        anchorMin.y = anchorMax.y = 1;
        // y points up while `pos` counts down from the top edge, hence the signs: pos 20 with
        // height 40 and pivot 0.5 gives -20 - 20 = -40.
        ap.y = -pos - size.y * (1 - pivot.y);
    }
    child.SetAnchorMin(anchorMin);
    child.SetAnchorMax(anchorMax);
    child.SetAnchoredPosition(ap);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
    // Sets position and size together, for children whose size the group controls; `pos` is the
    // distance from the parent's left or top edge.
    child.SetInsetAndSizeFromParentEdge(
        axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetDirty() {
    // On a disabled group the setters only store their value; OnEnable marks the layout later.
    if (!attached() || !isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::CheckForChanges() {
    const auto& children = transform().children();
    const Vector2 size = rectTransform().rect().size();
    // Compared in place: a frame where nothing changed allocates nothing.
    bool same = size == seenSize_ && seenChildren_.size() == children.size() * 2;
    for (size_t i = 0; same && i < children.size(); ++i)
        same = seenChildren_[2 * i] == children[i].get() &&
               seenChildren_[2 * i + 1] == (children[i]->activeSelf() ? this : nullptr);
    if (same) return;
    // The addresses kept here are only compared, never followed, as a child may be gone by the
    // next check.
    seenChildren_.clear();
    for (const auto& child : children) {
        seenChildren_.push_back(child.get());
        seenChildren_.push_back(child->activeSelf() ? this : nullptr);
    }
    seenSize_ = size;
    SetDirty();
}

void LayoutGroup::OnEnable() {
    RectTransform::Ensure(gameObject());
    Groups().Add(*this);
    detail::EnsureFrameHook();
    SetDirty();
}

void LayoutGroup::OnDisable() {
    Groups().Remove(*this);
    seenChildren_.clear();
    // Marked directly, because SetDirty returns early for a group that is not enabled. A group
    // further up then lays its children out again without the totals of this one.
    if (attached()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// ---------------------------------------------------------------- rows and columns

void HorizontalOrVerticalLayoutGroup::SetSpacing(float v) {
    // As in the setters below, an unchanged value returns early, so writing the same value every
    // frame causes no rebuild.
    if (spacing_ == v) return;
    spacing_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool v) {
    if (childForceExpandWidth_ == v) return;
    childForceExpandWidth_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool v) {
    if (childForceExpandHeight_ == v) return;
    childForceExpandHeight_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool v) {
    if (childControlWidth_ == v) return;
    childControlWidth_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool v) {
    if (childControlHeight_ == v) return;
    childControlHeight_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetReverseArrangement(bool v) {
    if (reverseArrangement_ == v) return;
    reverseArrangement_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis,
                                                    bool controlSize, bool forceExpand, float& min,
                                                    float& preferred, float& flexible) const {
    // A size the group does not control is taken as it stands. Minimum and preferred are then
    // equal, so the child's slot does not shrink when space runs short.
    if (!controlSize) {
        min = Axis(child.sizeDelta(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives each child at least one share of the spare space; a larger flexible
    // size of its own is kept.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding =
        static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
    const bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when `axis` runs across the layout: the width of a column or the height of a row. Sizes
    // there are compared, while along the layout they are added up.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& children = rectChildren();
    for (auto* child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            // The largest child decides: minimum widths of 50 and 80 in a column with 20 of
            // padding in total give 100.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            // Along the layout each child adds its size and a gap. With 20 of padding, preferred
            // sizes of 50 and 70 and spacing 5 the sum is 20 + 55 + 75 = 150, and 145 once the
            // last gap is taken off.
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop added a gap after the last child as well. An empty group has none to take off.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = Axis(rectTransform().rect().size(), axis);
    const bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
    const bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (alongOtherAxis) {
        const float innerSize =
            size - static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
        for (auto* child : children) {
            float min, preferred, flexible;
            GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
            // The child gets the inner size, held between its minimum and its preferred size, or
            // without that upper limit when it is flexible. With 180 inside and a preferred size
            // of 100 it gets 100, or 180 if flexible. The inner max keeps the upper bound from
            // falling below the lower one, which std::clamp does not allow.
            const float required =
                std::clamp(innerSize, min, std::max(min, flexible > 0 ? size : preferred));
            const float start = GetStartOffset(axis, required);
            if (controlSize) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // A child that keeps its own size is aligned within its slot: 60 wide in a slot of
                // 180, centred, it moves by (180 - 60) * 0.5 = 60.
                const float offsetInCell =
                    (required - Axis(child->sizeDelta(), axis)) * alignmentOnAxis;
                SetChildAlongAxis(*child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float itemFlexibleMultiplier = 0;
    // The preferred total already contains padding and gaps, so it compares directly with the full
    // size.
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // Spare space goes one of two ways. Without flexible children the whole block moves by the
        // alignment; the padding is taken off the total first because GetStartOffset adds it
        // again. Otherwise the children grow: 300 of space for a preferred total of 200 and
        // flexible sizes 1 and 3 gives 100 / 4 = 25 per unit, so 25 and 75 more.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           static_cast<float>(axis == 0 ? padding().horizontal()
                                                                        : padding().vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Tells how far the children get from their minimum to their preferred size. With 150 of space
    // between totals of 100 and 200 it is 0.5, so a child with 40 and 80 gets 60. Below the
    // minimum total it stays 0 and the children overflow. Equal totals are left out to avoid a
    // division by zero.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp(
            (size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
            0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        // Reversing changes which child takes a slot; the slots themselves still run from the left
        // or top.
        RectTransform* child = children[static_cast<size_t>(reverseArrangement_ ? n - 1 - k : k)];
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float offsetInCell =
                (childSize - Axis(child->sizeDelta(), axis)) * alignmentOnAxis;
            SetChildAlongAxis(*child, axis, pos + offsetInCell);
        }
        // Advances by the slot and not by the child's own size, so an uncontrolled child leaves
        // the rest of its slot empty.
        pos += childSize + spacing_;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base call gathers the children that CalcAlongAxis then adds up; the vertical call reuses
    // that list.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, false);
}
void HorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // In a column the horizontal axis runs across the layout, so the widest child sets the width,
    // while the heights add up in the vertical call.
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}

// ---------------------------------------------------------------- grid

void GridLayoutGroup::SetStartCorner(Corner v) {
    if (startCorner_ == v) return;
    startCorner_ = v;
    SetDirty();
}
void GridLayoutGroup::SetStartAxis(Axis v) {
    if (startAxis_ == v) return;
    startAxis_ = v;
    SetDirty();
}
void GridLayoutGroup::SetCellSize(Vector2 v) {
    if (cellSize_ == v) return;
    cellSize_ = v;
    SetDirty();
}
void GridLayoutGroup::SetSpacing(Vector2 v) {
    if (spacing_ == v) return;
    spacing_ = v;
    SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint v) {
    if (constraint_ == v) return;
    constraint_ = v;
    SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int v) {
    // The count is used as a divisor in the passes below, so it is held at 1 or more.
    v = std::max(v, 1);
    if (constraintCount_ == v) return;
    constraintCount_ = v;
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Integer division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
        minColumns = preferredColumns = (n + constraintCount_ - 1) / constraintCount_;
    } else {
        // A single column is the least a flexible grid can live with, while the preferred width
        // aims at a square: 10 children give ceil(3.16) = 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    }
    const float pad = static_cast<float>(padding().horizontal());
    // Each column counts with a gap and the last gap is taken off: 3 columns of 100 with spacing
    // 10 and padding 20 give 20 + 330 - 10 = 340. The flexible value of -1 is negative and so
    // states no opinion.
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = (n + constraintCount_ - 1) / constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // The horizontal pass has already set this width. The small addition below keeps a
        // rounding error from losing a column: without padding, 320 with cells of 100 and gaps of
        // 10 gives 330 / 110 = 3, where a hair less would floor to 2.
        const float width = rectTransform().rect().width;
        const int cellCountX = std::max(
            1, static_cast<int>(std::floor(
                   (width - static_cast<float>(padding().horizontal()) + spacing_.x + 0.001f) /
                   (cellSize_.x + spacing_.x))));
        minRows = (n + cellCountX - 1) / cellCountX;
    }
    const float minSpace = static_cast<float>(padding().vertical()) +
                           (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
    SetCellsAlongAxis(0);
}

void GridLayoutGroup::SetLayoutVertical() {
    SetCellsAlongAxis(1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (axis == 0) {
        // Cells get their size on the first pass; positions follow on the second.
        for (auto* child : children) {
            // Both anchors on the parent's top-left corner make sizeDelta the cell's full size,
            // whatever size the parent has.
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize_);
        }
        return;
    }
    // Both axes are placed in the vertical pass, since the counts of columns and rows may need the
    // final width and height. Until then x keeps its old value.
    const Vector2 size = rectTransform().rect().size();
    // Counts the cells that fit into `space`, at least one. The last cell needs no gap after it,
    // so one gap is added to the space before dividing by cell plus gap.
    auto fit = [&](float space, float cell, float gap, int padding) {
        const float step = cell + gap;
        if (!(step > 0)) return 1;
        return std::max(1, static_cast<int>(std::floor(
                               (space - static_cast<float>(padding) + gap + 0.001f) / step)));
    };
    int cellCountX = 1, cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // The free direction gets as many rows as the children need, rounded up: 7 children in 3
        // columns make 3 rows.
        cellCountY = n > 0 ? std::max(1, (n + cellCountX - 1) / cellCountX) : 1;
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        cellCountX = n > 0 ? std::max(1, (n + cellCountY - 1) / cellCountY) : 1;
    } else {
        cellCountX = fit(size.x, cellSize_.x, spacing_.x, padding().horizontal());
        cellCountY = fit(size.y, cellSize_.y, spacing_.y, padding().vertical());
    }
    // The corner's number splits into two flags: odd values start at the right, values 2 and 3 at
    // the bottom.
    const int cornerX = static_cast<int>(startCorner_) % 2;
    const int cornerY = static_cast<int>(startCorner_) / 2;
    int cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (startAxis_ == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Only cells in use count for the alignment, not all that would fit. With 5 children and
        // room for 4 columns and 3 rows, the used block is 4 wide and (5 + 3) / 4 = 2 high. Two
        // children in that room use 2 columns and 1 row.
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, n));
        actualCellCountY =
            std::clamp(cellCountY, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
    } else {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, n));
        actualCellCountX =
            std::clamp(cellCountX, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
    }
    // The size of the used block without padding, as GetStartOffset expects it: 4 columns of 100
    // with gaps of 10 take 430.
    const Vector2 required{actualCellCountX * cellSize_.x + (actualCellCountX - 1) * spacing_.x,
                           actualCellCountY * cellSize_.y + (actualCellCountY - 1) * spacing_.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis_ == Axis::Horizontal) {
            // With 4 cells per row, child 5 lands in column 5 % 4 = 1 and row 5 / 4 = 1, both
            // counted from 0.
            px = i % cellsPerMainAxis;
            py = i / cellsPerMainAxis;
        } else {
            px = i / cellsPerMainAxis;
            py = i % cellsPerMainAxis;
        }
        // Mirrored within the used cells, so that the first child sits in the chosen corner:
        // column 1 of 4 becomes 4 - 1 - 1 = 2.
        if (cornerX == 1) px = actualCellCountX - 1 - px;
        if (cornerY == 1) py = actualCellCountY - 1 - py;
        RectTransform& child = *children[static_cast<size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
    }
}

// ---------------------------------------------------------------- fitter

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    if (horizontalFit_ == m) return;
    horizontalFit_ = m;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m) {
    if (verticalFit_ == m) return;
    verticalFit_ = m;
    SetDirty();
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    const FitMode fit = axis == 0 ? horizontalFit_ : verticalFit_;
    // An unconstrained axis keeps the size it has, set by hand or by a group above.
    if (fit == FitMode::Unconstrained) return;
    RectTransform& rt = RectTransform::Ensure(gameObject());
    // Asks the elements on this same object, such as a group or an image. Their values come from
    // the input pass, which RebuildOne runs before this one on each axis.
    const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                               : LayoutUtility::GetPreferredSize(rt, axis);
    rt.SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() {
    HandleSelfFittingAlongAxis(0);
}

void ContentSizeFitter::SetLayoutVertical() {
    HandleSelfFittingAlongAxis(1);
}

void ContentSizeFitter::SetDirty() {
    if (!attached() || !isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

void ContentSizeFitter::OnEnable() {
    SetDirty();
}

void ContentSizeFitter::OnDisable() {
    // The fitted size stays in place when the fitter goes; the mark lets a group above or another
    // controller here set it anew.
    if (attached()) LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

// ---------------------------------------------------------------- element

void LayoutElement::SetIgnoreLayout(bool v) {
    if (ignoreLayout_ == v) return;
    ignoreLayout_ = v;
    SetDirty();
}
// Negative sizes are stored as given and mean that this element has no opinion on that size:
// LayoutProperty then goes by the other elements of the object.
void LayoutElement::SetMinWidth(float v) {
    if (minWidth_ == v) return;
    minWidth_ = v;
    SetDirty();
}
void LayoutElement::SetMinHeight(float v) {
    if (minHeight_ == v) return;
    minHeight_ = v;
    SetDirty();
}
void LayoutElement::SetPreferredWidth(float v) {
    if (preferredWidth_ == v) return;
    preferredWidth_ = v;
    SetDirty();
}
void LayoutElement::SetPreferredHeight(float v) {
    if (preferredHeight_ == v) return;
    preferredHeight_ = v;
    SetDirty();
}
void LayoutElement::SetFlexibleWidth(float v) {
    if (flexibleWidth_ == v) return;
    flexibleWidth_ = v;
    SetDirty();
}
void LayoutElement::SetFlexibleHeight(float v) {
    if (flexibleHeight_ == v) return;
    flexibleHeight_ = v;
    SetDirty();
}
// A higher number wins even with a smaller size, because LayoutProperty compares sizes only
// between equal priorities.
void LayoutElement::SetLayoutPriority(int v) {
    if (layoutPriority_ == v) return;
    layoutPriority_ = v;
    SetDirty();
}

void LayoutElement::SetDirty() {
    if (!attached() || !isActiveAndEnabled()) return;
    // The mark is dropped when there is neither a group above nor a controller on this object,
    // since nobody would then act on the new size.
    LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

void LayoutElement::OnEnable() {
    // LayoutProperty skips elements that are not live, so enabling this one can change the
    // object's sizes without any setter being called.
    SetDirty();
}

void LayoutElement::OnDisable() {
    // The sizes of this element no longer count from now on, so the layout is marked without the
    // enabled check in SetDirty.
    if (attached()) LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

}  // namespace Engine::UI

namespace Engine {

bool TemplateValue<UI::RectOffset>::Compile(const TemplateJson& j, TemplateCompileContext&,
                                            const TemplateFieldOptions&,
                                            TemplateBinding<UI::RectOffset>& out,
                                            std::string& error) {
    float v[4];
    // Takes four numbers in the order left, right, top, bottom. On failure `error` is filled and
    // `out.constant` is left untouched.
    if (!detail::ReadFloats(j, 4, v)) {
        error = "expected [left, right, top, bottom]";
        return false;
    }
    for (float x : v) {
        // Checked before the conversion below, because casting a float beyond the range of int is
        // undefined behaviour.
        if (std::fabs(x) > 1e6f) {
            error = "padding out of range";
            return false;
        }
    }
    // The casts cut fractions off toward zero: 7.9 becomes 7 and -7.9 becomes -7.
    out.constant = UI::RectOffset{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                  static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}

}  // namespace Engine
