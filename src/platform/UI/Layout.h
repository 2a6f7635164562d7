#pragma once
/// Automatic layout: groups that place their children, a fitter that sizes its own rectangle,
/// and elements that state sizes. Dirty layouts rebuild once per frame (end of frame, and
/// before a draw list is built); ForceRebuildImmediate rebuilds at once.

#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/UI/Font.h"
#include "platform/UI/ILayoutElement.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI {

class LayoutRebuilder {
public:
    /// Rebuilds the layout of `rect` and every active rectangle below it (sizes gathered
    /// children before parents, then placed parents before children).
    static void ForceRebuildImmediate(RectTransform& rect);
    /// Queues the layout root of `rect` (the highest ancestor of an unbroken chain of layout
    /// groups) for the next rebuild.
    static void MarkLayoutForRebuild(RectTransform& rect);
    /// Rebuilds everything queued (Canvas::ForceUpdateCanvases runs this).
    static void RebuildPending();
    static int pendingCount();
};

class LayoutUtility {
public:
    /// With `children`: every active rectangle below `rect`, children before parents, then
    /// `rect`; each one rebuilt on its own. Without: `rect` alone.
    static void Rebuild(RectTransform& rect, bool children);

    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform& r) { return GetPreferredSize(r, 0); }
    static float GetFlexibleWidth(const RectTransform& r) { return GetFlexibleSize(r, 0); }
    static float GetMinHeight(const RectTransform& r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform& r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleHeight(const RectTransform& r) { return GetFlexibleSize(r, 1); }
};

/// Padding in layout units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

/// Base of the groups: gathers the children that take part and keeps the computed totals.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    /// Queues this group's layout root for rebuilding.
    void SetDirty();
    /// Marks dirty when the set of children, their active flags or this rectangle's size
    /// changed since the last check (run once per frame for every enabled group).
    void CheckForChanges();

protected:
    LayoutGroup() = default;
    void OnEnable() override;
    void OnDisable() override;

    RectTransform& rectTransform() const;
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    float GetAlignmentOnAxis(int axis) const;
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;

private:
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> rectChildren_;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
    std::vector<const void*> seenChildren_;
    Vector2 seenSize_{-1, -1};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float v);
    bool childForceExpandWidth() const { return childForceExpandWidth_; }
    void SetChildForceExpandWidth(bool v);
    bool childForceExpandHeight() const { return childForceExpandHeight_; }
    void SetChildForceExpandHeight(bool v);
    bool childControlWidth() const { return childControlWidth_; }
    void SetChildControlWidth(bool v);
    bool childControlHeight() const { return childControlHeight_; }
    void SetChildControlHeight(bool v);
    bool reverseArrangement() const { return reverseArrangement_; }
    void SetReverseArrangement(bool v);

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand,
                       float& min, float& preferred, float& flexible) const;

    float spacing_ = 0;
    bool childForceExpandWidth_ = true;
    bool childForceExpandHeight_ = true;
    bool childControlWidth_ = true;
    bool childControlHeight_ = true;
    bool reverseArrangement_ = false;
};

/// Children in a row, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() = default;
    /// Template fields (for derived types: TypeBuilder::Base<HorizontalLayoutGroup>()).
    static void Reflect(TypeBuilder<HorizontalLayoutGroup>& t);
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

/// Children in a column, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() = default;
    /// Template fields (for derived types: TypeBuilder::Base<VerticalLayoutGroup>()).
    static void Reflect(TypeBuilder<VerticalLayoutGroup>& t);
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

/// Children in cells of one size, filled row by row (or column by column).
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    GridLayoutGroup() = default;
    /// Template fields (for derived types: TypeBuilder::Base<GridLayoutGroup>()).
    static void Reflect(TypeBuilder<GridLayoutGroup>& t);

    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner v);
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis v);
    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v);
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v);
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint v);
    /// At least 1.
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int v);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    void SetCellsAlongAxis(int axis);

    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

/// Sizes its own rectangle to its content's min or preferred size.
class ContentSizeFitter : public Component, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    ContentSizeFitter() = default;
    /// Template fields (for derived types: TypeBuilder::Base<ContentSizeFitter>()).
    static void Reflect(TypeBuilder<ContentSizeFitter>& t);

    FitMode horizontalFit() const { return horizontalFit_; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return verticalFit_; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleSelfFittingAlongAxis(int axis);
    void SetDirty();

    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
};

/// Sizes stated by hand (negative: none), or opting out of the parent's group.
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
public:
    LayoutElement() = default;
    /// Template fields (for derived types: TypeBuilder::Base<LayoutElement>()).
    static void Reflect(TypeBuilder<LayoutElement>& t);

    bool ignoreLayout() const override { return ignoreLayout_; }
    void SetIgnoreLayout(bool v);
    float minWidth() const override { return minWidth_; }
    void SetMinWidth(float v);
    float minHeight() const override { return minHeight_; }
    void SetMinHeight(float v);
    float preferredWidth() const override { return preferredWidth_; }
    void SetPreferredWidth(float v);
    float preferredHeight() const override { return preferredHeight_; }
    void SetPreferredHeight(float v);
    float flexibleWidth() const override { return flexibleWidth_; }
    void SetFlexibleWidth(float v);
    float flexibleHeight() const override { return flexibleHeight_; }
    void SetFlexibleHeight(float v);
    int layoutPriority() const override { return layoutPriority_; }
    void SetLayoutPriority(int v);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetDirty();

    bool ignoreLayout_ = false;
    float minWidth_ = -1, minHeight_ = -1;
    float preferredWidth_ = -1, preferredHeight_ = -1;
    float flexibleWidth_ = -1, flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

}  // namespace Engine::UI

namespace Engine {

/// Padding written as [left, right, top, bottom].
template <>
struct TemplateValue<UI::RectOffset> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
                        TemplateBinding<UI::RectOffset>& out, std::string& error);
};

}  // namespace Engine
