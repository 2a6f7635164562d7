/*
 * Checks layout groups, fitters and their rebuilds by laying out small trees and comparing the
 * resulting rectangles with sums worked out by hand. Rebuilds are set off in three ways: at once
 * for a whole tree, at the end of a stepped frame for whatever was marked dirty, and through a
 * utility that can leave the children alone. Rectangles are compared in the parent's space, with y
 * pointing up, so lists run from high y to low. A recording component notes the order in which
 * layout calls reach a nested tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "platform/UI/Layout.h"
#include "platform/UI/Text.h"

using namespace UITest;

namespace {

class UILayout : public UIFixture {
protected:
    // Dereferences the result unchecked, so the object must already have a RectTransform.
    static RectTransform& R(GameObject& go) { return *RectTransform::Find(go); }
    /// The child's rectangle in its parent's space: (xMin, yMin, width, height).
    static Rect InParent(GameObject& child) {
        // rect() is measured from the child's own pivot, so adding the local position moves it
        // into the parent's space, where (0, 0) is the parent's pivot.
        const Rect r = R(child).rect();
        const Vector3 p = child.transform().localPosition();
        return {p.x + r.x, p.y + r.y, r.width, r.height};
    }
    static void ExpectRect(const Rect& r, float x, float y, float w, float h) {
        EXPECT_NEAR(r.x, x, 1e-3f);
        EXPECT_NEAR(r.y, y, 1e-3f);
        EXPECT_NEAR(r.width, w, 1e-3f);
        EXPECT_NEAR(r.height, h, 1e-3f);
    }
};

/// Records the layout calls it receives, to check their order.
std::vector<std::string>* g_calls = nullptr;
// Notes just the horizontal pass, which gives one "calc" and one "set" per object and rebuild and
// keeps the expected lists short.
class Recorder : public Component, public ILayoutElement, public ILayoutSelfController {
public:
    void CalculateLayoutInputHorizontal() override { Note("calc"); }
    void SetLayoutHorizontal() override { Note("set"); }
    void SetLayoutVertical() override {}

private:
    void Note(const char* what) {
        // Calls outside the stretch a test is watching are dropped, as the pointer is null then.
        if (g_calls) g_calls->push_back(std::string(what) + " " + gameObject().name());
    }
};

TEST_F(UILayout, HorizontalRowSharesTheWidth) {
    auto canvas = MakeCanvas("Canvas");
    auto row = MakeRect("Row", *canvas, {660, 100});
    auto group = row->AddComponent<HorizontalLayoutGroup>();
    group->SetPadding({10, 10, 5, 5});
    group->SetSpacing(20);
    std::vector<std::shared_ptr<GameObject>> buttons;
    for (const char* n : {"A", "B", "C"})
        buttons.push_back(MakeImage(n, *row, {50, 50})->gameObjectPtr());
    LayoutRebuilder::ForceRebuildImmediate(R(*row));
    // (660 - 20 padding - 40 spacing) / 3 = 200 each, full height inside the padding.
    ExpectRect(InParent(*buttons[0]), -320, -45, 200, 90);
    // The row spans -330 to 330, so the first child starts at -320 after the padding, and the
    // others follow in steps of 220, the width of 200 plus the spacing of 20.
    ExpectRect(InParent(*buttons[1]), -100, -45, 200, 90);
    ExpectRect(InParent(*buttons[2]), 120, -45, 200, 90);
    EXPECT_FLOAT_EQ(group->preferredWidth(),
                    60);  // padding and spacing only: images have no sprite

    // Without size control the children keep their size and line up by the alignment.
    group->SetChildControlWidth(false);
    group->SetChildControlHeight(false);
    group->SetChildForceExpandWidth(false);
    group->SetChildAlignment(TextAnchor::MiddleCenter);
    // The first rebuild stretched the children to 200 × 90. They would keep that size now that the
    // group no longer controls it, so it is set back by hand.
    for (auto& b : buttons) R(*b).SetSizeDelta({50, 50});
    LayoutRebuilder::ForceRebuildImmediate(R(*row));
    // 3 × 50 + 2 × 20 = 190 wide, centred in the 640 inner width.
    ExpectRect(InParent(*buttons[0]), -95, -25, 50, 50);
    // -95 plus two steps of 70, a width of 50 and a spacing of 20.
    ExpectRect(InParent(*buttons[2]), 45, -25, 50, 50);
}

TEST_F(UILayout, VerticalListWithElementsAndAFitter) {
    auto canvas = MakeCanvas("Canvas");
    auto list = MakeRect("List", *canvas, {300, 10});
    auto group = list->AddComponent<VerticalLayoutGroup>();
    group->SetChildForceExpandHeight(false);
    group->SetSpacing(10);
    auto fitter = list->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    std::vector<std::shared_ptr<GameObject>> rows;
    for (float h : {40.0f, 60.0f, 80.0f}) {
        auto item = MakeRect("Item", *list, {10, 10});
        item->AddComponent<LayoutElement>()->SetPreferredHeight(h);
        rows.push_back(item);
    }
    auto ignored = MakeRect("Badge", *list, {30, 30});
    // Takes the badge out of the group's sums: it adds nothing to the height of 200, and its own
    // size stays as made.
    ignored->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    LayoutRebuilder::ForceRebuildImmediate(R(*list));
    EXPECT_FLOAT_EQ(R(*list).rect().height, 200);  // 40 + 60 + 80 + 2 × 10
    // The fitted list spans 100 down to -100. The first row fills 100 to 60, the second starts 10
    // lower at 50 and ends at -10, and the third runs from -20 to -100.
    ExpectRect(InParent(*rows[0]), -150, 60, 300, 40);
    ExpectRect(InParent(*rows[1]), -150, -10, 300, 60);
    ExpectRect(InParent(*rows[2]), -150, -100, 300, 80);
    EXPECT_EQ(R(*ignored).sizeDelta(), Vector2(30, 30));

    // A new child is picked up by the end-of-frame rebuild.
    auto late = MakeRect("Late", *list, {10, 10});
    late->AddComponent<LayoutElement>()->SetPreferredHeight(50);
    runtime.Step(0.016);
    // 200 plus the new row's 50 and one more spacing of 10. Hiding the first row afterwards takes
    // away its 40 and a spacing, which leaves 210.
    EXPECT_FLOAT_EQ(R(*list).rect().height, 260);
    rows[0]->SetActive(false);
    runtime.Step(0.016);
    EXPECT_FLOAT_EQ(R(*list).rect().height, 210);
}

TEST_F(UILayout, GridPlacesCellsRowByRow) {
    auto canvas = MakeCanvas("Canvas");
    auto grid = MakeRect("Grid", *canvas, {400, 400});
    auto group = grid->AddComponent<GridLayoutGroup>();
    group->SetCellSize({100, 50});
    group->SetSpacing({10, 20});
    group->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    group->SetConstraintCount(3);
    std::vector<std::shared_ptr<GameObject>> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(MakeRect("Cell" + std::to_string(i), *grid, {1, 1}));
    LayoutRebuilder::ForceRebuildImmediate(R(*grid));
    // Columns advance by 110 and rows by 70, cell size plus spacing. Starting from the top-left
    // corner at (-200, 200), cell 4 in the second row and second column gets x = -200 + 110 and y
    // = 200 - 70 - 50.
    ExpectRect(InParent(*cells[0]), -200, 150, 100, 50);
    ExpectRect(InParent(*cells[2]), 20, 150, 100, 50);
    ExpectRect(InParent(*cells[3]), -200, 80, 100, 50);
    ExpectRect(InParent(*cells[4]), -90, 80, 100, 50);
    // Three columns with two gaps, 300 + 20, and two rows with one gap, 100 + 20.
    EXPECT_FLOAT_EQ(group->preferredWidth(), 320);
    EXPECT_FLOAT_EQ(group->preferredHeight(), 120);

    group->SetChildAlignment(TextAnchor::UpperCenter);
    LayoutRebuilder::ForceRebuildImmediate(R(*grid));
    EXPECT_NEAR(InParent(*cells[0]).x, -160, 1e-3f);  // 320 wide, centred in 400
}

TEST_F(UILayout, ForceRebuildImmediateGathersChildrenBeforeParents) {
    auto canvas = MakeCanvas("Canvas");
    // Outer list of two inner lists, each fitted to its text rows.
    auto outer = MakeRect("Outer", *canvas, {300, 10});
    auto og = outer->AddComponent<VerticalLayoutGroup>();
    og->SetChildForceExpandHeight(false);
    outer->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    outer->AddComponent<Recorder>();
    std::vector<std::shared_ptr<GameObject>> inners;
    for (int i = 0; i < 2; ++i) {
        auto inner = MakeRect("Inner" + std::to_string(i), *outer, {10, 10});
        inner->AddComponent<VerticalLayoutGroup>()->SetChildForceExpandHeight(false);
        inner->AddComponent<Recorder>();
        // The first inner list gets one item and the second two, so their heights of 30 and 60 can
        // be told apart.
        for (int k = 0; k <= i; ++k) {
            auto item = MakeRect("Item", *inner, {10, 10});
            item->AddComponent<LayoutElement>()->SetPreferredHeight(30);
        }
        inners.push_back(inner);
    }
    std::vector<std::string> calls;
    g_calls = &calls;
    LayoutRebuilder::ForceRebuildImmediate(R(*outer));
    // Reset before anything else triggers a rebuild, and in any case before the local vector it
    // points to is gone.
    g_calls = nullptr;
    // Sizes are gathered from the bottom up, because the outer list needs its children's totals,
    // and then applied from the top down, because a child can only place its contents once its own
    // size is known.
    EXPECT_EQ(calls, (std::vector<std::string>{"calc Inner0", "calc Inner1", "calc Outer",
                                               "set Outer", "set Inner0", "set Inner1"}));
    // One call settles the whole tree: inner sizes fed the outer one.
    EXPECT_FLOAT_EQ(R(*inners[0]).rect().height, 30);
    EXPECT_FLOAT_EQ(R(*inners[1]).rect().height, 60);
    EXPECT_FLOAT_EQ(R(*outer).rect().height, 90);

    // Rebuild of one rectangle alone leaves the ones below as they are.
    auto extra = MakeRect("Item", *inners[1], {10, 10});
    extra->AddComponent<LayoutElement>()->SetPreferredHeight(30);
    LayoutUtility::Rebuild(R(*outer), false);
    EXPECT_FLOAT_EQ(R(*inners[1]).rect().height, 60);
    EXPECT_EQ(R(*extra).sizeDelta(), Vector2(10, 10));
    // With children, each one below first, then the rectangle itself.
    calls.clear();
    g_calls = &calls;
    LayoutUtility::Rebuild(R(*outer), true);
    g_calls = nullptr;
    // Unlike the immediate rebuild above, each inner list is calculated and set in one go before
    // the next is touched. The outer list comes last and then sees the new total, 30 + 90.
    EXPECT_EQ(calls, (std::vector<std::string>{"calc Inner0", "set Inner0", "calc Inner1",
                                               "set Inner1", "calc Outer", "set Outer"}));
    EXPECT_FLOAT_EQ(R(*inners[1]).rect().height, 90);
    EXPECT_FLOAT_EQ(R(*outer).rect().height, 120);
}

TEST_F(UILayout, TextFeedsItsPreferredSizeToAFitter) {
    auto canvas = MakeCanvas("Canvas");
    auto label = MakeRect("Label", *canvas, {10, 10});
    auto text = label->AddComponent<Text>();
    text->SetFontSize(30);
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    text->SetText("Short");
    auto fitter = label->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    runtime.Step(0.016);
    // Kept as a baseline: the longer text has 19 characters against 5, so more than twice the
    // width is expected whatever the exact glyph sizes.
    const float shortWidth = R(*label).rect().width;
    EXPECT_NEAR(shortWidth, text->preferredWidth(), 1e-3f);
    text->SetText("A much longer label");  // marks the layout dirty by itself
    runtime.Step(0.016);
    EXPECT_GT(R(*label).rect().width, shortWidth * 2);
    // The step that resized the label must also have emptied the queue, with no rebuild left over
    // for the next frame.
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 0);
}

}  // namespace
