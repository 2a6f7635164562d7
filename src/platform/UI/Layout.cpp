#include "platform/UI/Layout.h"

#include "platform/UI/UIRegistry.h"

namespace Engine::UI {

namespace detail {
void CheckLayoutGroups() {}
}  // namespace detail

void LayoutRebuilder::ForceRebuildImmediate(RectTransform&) {}
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform&) {}
void LayoutRebuilder::RebuildPending() {}
int LayoutRebuilder::pendingCount() {
    return 0;
}
void LayoutUtility::Rebuild(RectTransform&, bool) {}
float LayoutUtility::GetMinSize(const RectTransform&, int) {
    return 0;
}
float LayoutUtility::GetPreferredSize(const RectTransform&, int) {
    return 0;
}
float LayoutUtility::GetFlexibleSize(const RectTransform&, int) {
    return 0;
}

void LayoutGroup::SetPadding(RectOffset p) {
    padding_ = p;
}
void LayoutGroup::SetChildAlignment(TextAnchor a) {
    childAlignment_ = a;
}
void LayoutGroup::CalculateLayoutInputHorizontal() {}
void LayoutGroup::SetDirty() {}
void LayoutGroup::CheckForChanges() {}
void LayoutGroup::OnEnable() {}
void LayoutGroup::OnDisable() {}
RectTransform& LayoutGroup::rectTransform() const {
    return RectTransform::Ensure(gameObject());
}
void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totalMin_[axis] = min;
    totalPreferred_[axis] = preferred;
    totalFlexible_[axis] = flexible;
}
float LayoutGroup::GetAlignmentOnAxis(int) const {
    return 0;
}
float LayoutGroup::GetStartOffset(int, float) const {
    return 0;
}
void LayoutGroup::SetChildAlongAxis(RectTransform&, int, float) const {}
void LayoutGroup::SetChildAlongAxis(RectTransform&, int, float, float) const {}

void HorizontalOrVerticalLayoutGroup::SetSpacing(float v) {
    spacing_ = v;
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool v) {
    childForceExpandWidth_ = v;
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool v) {
    childForceExpandHeight_ = v;
}
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool v) {
    childControlWidth_ = v;
}
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool v) {
    childControlHeight_ = v;
}
void HorizontalOrVerticalLayoutGroup::SetReverseArrangement(bool v) {
    reverseArrangement_ = v;
}
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int, bool) {}
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int, bool) {}
void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform&, int, bool, bool, float&,
                                                    float&, float&) const {}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {}
void HorizontalLayoutGroup::SetLayoutHorizontal() {}
void HorizontalLayoutGroup::SetLayoutVertical() {}
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {}
void VerticalLayoutGroup::SetLayoutHorizontal() {}
void VerticalLayoutGroup::SetLayoutVertical() {}

void GridLayoutGroup::SetStartCorner(Corner v) {
    startCorner_ = v;
}
void GridLayoutGroup::SetStartAxis(Axis v) {
    startAxis_ = v;
}
void GridLayoutGroup::SetCellSize(Vector2 v) {
    cellSize_ = v;
}
void GridLayoutGroup::SetSpacing(Vector2 v) {
    spacing_ = v;
}
void GridLayoutGroup::SetConstraint(Constraint v) {
    constraint_ = v;
}
void GridLayoutGroup::SetConstraintCount(int v) {
    constraintCount_ = v < 1 ? 1 : v;
}
void GridLayoutGroup::CalculateLayoutInputHorizontal() {}
void GridLayoutGroup::CalculateLayoutInputVertical() {}
void GridLayoutGroup::SetLayoutHorizontal() {}
void GridLayoutGroup::SetLayoutVertical() {}
void GridLayoutGroup::SetCellsAlongAxis(int) {}

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    horizontalFit_ = m;
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    verticalFit_ = m;
}
void ContentSizeFitter::SetLayoutHorizontal() {}
void ContentSizeFitter::SetLayoutVertical() {}
void ContentSizeFitter::OnEnable() {}
void ContentSizeFitter::OnDisable() {}
void ContentSizeFitter::HandleSelfFittingAlongAxis(int) {}
void ContentSizeFitter::SetDirty() {}

void LayoutElement::SetIgnoreLayout(bool v) {
    ignoreLayout_ = v;
}
void LayoutElement::SetMinWidth(float v) {
    minWidth_ = v;
}
void LayoutElement::SetMinHeight(float v) {
    minHeight_ = v;
}
void LayoutElement::SetPreferredWidth(float v) {
    preferredWidth_ = v;
}
void LayoutElement::SetPreferredHeight(float v) {
    preferredHeight_ = v;
}
void LayoutElement::SetFlexibleWidth(float v) {
    flexibleWidth_ = v;
}
void LayoutElement::SetFlexibleHeight(float v) {
    flexibleHeight_ = v;
}
void LayoutElement::SetLayoutPriority(int v) {
    layoutPriority_ = v;
}
void LayoutElement::OnEnable() {}
void LayoutElement::OnDisable() {}
void LayoutElement::SetDirty() {}

}  // namespace Engine::UI

namespace Engine {

bool TemplateValue<UI::RectOffset>::Compile(const TemplateJson& j, TemplateCompileContext&,
                                            const TemplateFieldOptions&,
                                            TemplateBinding<UI::RectOffset>& out,
                                            std::string& error) {
    float v[4];
    if (!detail::ReadFloats(j, 4, v)) {
        error = "expected [left, right, top, bottom]";
        return false;
    }
    out.constant = UI::RectOffset{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                  static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}

}  // namespace Engine
