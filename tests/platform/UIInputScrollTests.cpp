/*
 * Drives a scroll view, and a recycling grid list laid over it, with simulated pointer and wheel
 * input and checks where the content ends up. Input is queued first and acted on when the runtime
 * steps a frame, so pushes come before Frame() and assertions after it. The content's scroll
 * offset is the shared measure: the scroll tests compare it with distances worked out by hand, and
 * the grid tests derive from it which items should be showing. The grid fixture builds on the
 * scroll fixture's set-up, so both start clamped, without inertia and with the horizontal axis
 * off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UIInputTestSupport.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "platform/UI/LoopGridView.h"
#include "platform/UI/ScrollRect.h"

using namespace Engine;
using namespace Engine::UI;
using namespace UIInputTestSupport;

namespace {

/// A 300 x 400 scroll view centred on the screen with content anchored at its top-left.
class UIInputScroll : public UIInputTest {
protected:
    // Each initialiser uses the member above it, so the declaration order matters. They run while
    // the fixture is constructed, after the base class has built the runtime but before any
    // SetUp().
    std::shared_ptr<GameObject> canvas = MakeCanvas("Canvas");
    std::shared_ptr<GameObject> view = MakeBox(*canvas, "View", {0, 0}, {300, 400});
    std::shared_ptr<ScrollRect> scroll = view->AddComponent<ScrollRect>();
    // Not owned: the shared_ptr from SetUp() is a local, so after it ends the object lives on
    // through its place under the view.
    RectTransform* content = nullptr;

    void SetUp() override {
        UIInputTest::SetUp();
        auto go = GameObject::Create("Content", &view->transform());
        content = &RectTransform::Ensure(*go);
        // With anchors and pivot all at the top-left corner, anchoredPosition is (0, 0) at the top
        // of the list, and y grows by exactly the distance scrolled down. The content is 1000 high
        // in a view of 400, which leaves a scroll range of 600.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({300, 1000});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        // Clamping and no inertia make the offset follow the pointer exactly, so tests can compare
        // it with plain sums. Tests of the other modes switch them on themselves.
        scroll->SetMovementType(ScrollRect::MovementType::Clamped);
        scroll->SetInertia(false);
        Frame();
    }

    float offset() const { return content->anchoredPosition().y; }
    // Presses at fromY and gives each position a frame of its own. The first move only gets the
    // drag started and the distance counts from there, so the list needs at least two values to
    // move the content. The pointer is left pressed; the caller pushes the Up.
    void DragTo(float fromY, std::initializer_list<float> ys) {
        Push(Phase::Down, {0, fromY});
        Frame();
        for (float y : ys) {
            Push(Phase::Move, {0, y});
            Frame();
        }
    }
};

TEST_F(UIInputScroll, DragMovesTheContentAndClampsAtTheEnds) {
    int changes = 0;
    scroll->onValueChanged().AddListener([&changes](Vector2) { ++changes; });
    DragTo(-150, {-100, 100});  // the drag starts at -100: only the 200 after it count
    EXPECT_FLOAT_EQ(offset(), 200);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_GT(changes, 0);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 200.0f / 600.0f, 1e-4f);
    // 2100 past the drag's start, far beyond the range of 600, so the clamp decides the result.
    Push(Phase::Move, {0, 2000});
    Frame();
    EXPECT_FLOAT_EQ(offset(), 600) << "no further than the content's bottom";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    // The move and the release share one frame, so the final position must be applied before the
    // drag ends.
    Push(Phase::Move, {0, -2000});
    Push(Phase::Up, {0, -2000});
    Frame();
    EXPECT_FLOAT_EQ(offset(), 0) << "nor past its top";
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0) << "the horizontal axis is off";

    // 1 is the top and 0 the bottom, so 0.5 lands halfway through the range of 600.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(offset(), 300, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4f);
}

TEST_F(UIInputScroll, ElasticOvershootSpringsBack) {
    scroll->SetMovementType(ScrollRect::MovementType::Elastic);
    // The drag starts at 20, so -380 asks for an offset of -400. An undamped drag would reach
    // exactly that, which is why the offset must lie strictly between -400 and 0.
    DragTo(0, {20, -380});  // 400 past the top
    EXPECT_LT(offset(), 0);
    EXPECT_GT(offset(), -400) << "the overshoot is damped";
    Push(Phase::Up, {0, -380});
    Frame();
    const float released = offset();
    // Ten frames show that the content is on its way back; the next 120, two seconds, let it
    // settle within half a unit of the top.
    rt.StepFrames(10);
    EXPECT_GT(offset(), released);
    rt.StepFrames(120);
    EXPECT_NEAR(offset(), 0, 0.5f);
}

TEST_F(UIInputScroll, InertiaDecaysOnUnscaledTime) {
    // Tall enough that the coasting runs out by itself and doesn't get cut short by the clamp at
    // the bottom.
    content->SetSizeDelta({300, 100000});
    scroll->SetInertia(true);
    // Steps of 20 units per 1/60 s frame are a steady 1200 units per second, which gives the
    // release a clear speed to carry on with.
    DragTo(-150, {-130, -110, -90, -70, -50, -30, -10});
    Push(Phase::Up, {0, -10});
    Frame();
    Time::SetTimeScale(0);  // a paused game still coasts
    float lastSpeed = scroll->velocity().y;
    float lastOffset = offset();
    ASSERT_GT(lastSpeed, 100);
    for (int i = 0; i < 10; ++i) {
        Frame();
        EXPECT_GT(offset(), lastOffset);
        EXPECT_LT(scroll->velocity().y, lastSpeed);
        lastSpeed = scroll->velocity().y;
        lastOffset = offset();
    }
    // Six more seconds of frames. The speed must reach exactly zero and not just shrink towards
    // it, and the next frame must leave the offset unchanged.
    rt.StepFrames(60 * 6);
    EXPECT_EQ(scroll->velocity().y, 0);
    const float stopped = offset();
    Frame();
    EXPECT_EQ(offset(), stopped);
    Time::SetTimeScale(1);

    // A new press stops the coasting at once.
    scroll->SetVelocity({0, 500});
    Push(Phase::Down, {0, 0});
    Frame();
    EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(UIInputScroll, WheelScrollsBySensitivity) {
    scroll->SetScrollSensitivity(30);
    // Puts the pointer over the view first, as the wheel turn itself carries no position.
    Push(Phase::Move, {0, 0});
    Input::PushScroll({0, -2});  // towards the user: further down the content
    Frame();
    EXPECT_FLOAT_EQ(offset(), 60);
    // 5 × 30 = 150 back up from 60 would give -90, so the clamp stops it at 0.
    Input::PushScroll({0, 5});
    Frame();
    EXPECT_FLOAT_EQ(offset(), 0) << "clamped at the top";
}

// ---------------------------------------------------------------- the recycling grid list

class UIInputGrid : public UIInputScroll {
protected:
    std::shared_ptr<LoopGridView> grid;
    // Indices in the order in which the grid requested them, repeats included. Clear it before
    // counting the requests of a single call.
    std::vector<int> asked;

    void SetUp() override {
        UIInputScroll::SetUp();
        // A height of 350 is no multiple of the 100-unit rows, so a row is partly visible even at
        // offset 0.
        view->GetComponent<RectTransform>()->SetSizeDelta({300, 350});
        grid = view->AddComponent<LoopGridView>();
        grid->SetFixedRowOrColumnCount(3);
        grid->SetItemSize({100, 100});
        grid->AddItemFactory("Cell", [](Transform& parent) {
            auto go = GameObject::Create("Cell", &parent);
            RectTransform::Ensure(*go).SetSizeDelta({100, 100});
            go->AddComponent<Image>();
            return go;
        });
        grid->InitGridView(100, [this](LoopGridView& g, int index, int, int) {
            asked.push_back(index);
            return g.NewListViewItem("Cell");
        });
    }

    /// The indices that should be shown at the current offset: the rows in view and one more on
    /// each side.
    std::set<int> Expected() const {
        // At offset 1000 this gives rows 9 to 14: floor(10) - 1 and floor(13.5) + 1. A hundred
        // items in threes need 34 rows, hence the cap at row 33, and that row holds item 99 alone,
        // which the test against 100 takes care of.
        const float top = offset(), bottom = offset() + 350;
        const int first = std::max(0, static_cast<int>(std::floor(top / 100)) - 1);
        const int last = std::min(33, static_cast<int>(std::floor(bottom / 100)) + 1);
        std::set<int> out;
        for (int row = first; row <= last; ++row)
            for (int column = 0; column < 3; ++column)
                if (row * 3 + column < 100) out.insert(row * 3 + column);
        return out;
    }

    void ExpectShownMatchesOffset() {
        std::set<int> shown;
        for (auto& item : content->gameObject().GetComponentsInChildren<LoopGridViewItem>()) {
            shown.insert(item->ItemIndex());
            EXPECT_EQ(item->ItemIndex(), item->Row() * 3 + item->Column());
            const Vector2 p = item->CachedRectTransform().anchoredPosition();
            // The extra 50 is half a cell: positions refer to the item's centre, with y running
            // down from the content's top.
            EXPECT_EQ(p, Vector2(item->Column() * 100.0f + 50, -(item->Row() * 100.0f + 50)));
        }
        EXPECT_EQ(shown, Expected());
        // The set drops duplicates, so comparing its size with the grid's own count also catches
        // an index shown twice.
        EXPECT_EQ(grid->ShownItemCount(), static_cast<int>(shown.size()));
    }
};

TEST_F(UIInputGrid, ShowsOnlyTheRowsInViewAndRecyclesAsItScrolls) {
    EXPECT_EQ(content->rect().height, 3400);
    // Rows 0 to 4: the view's bottom at 350 falls in row 3, plus one spare row below and none
    // above.
    EXPECT_EQ(grid->ShownItemCount(), 15);
    ExpectShownMatchesOffset();

    DragTo(-150, {-100, 900});  // 1000 down the list
    EXPECT_FLOAT_EQ(offset(), 1000);
    ExpectShownMatchesOffset();
    Push(Phase::Up, {0, 900});
    Frame();

    // Repeated float steps may end near 0.05 instead of 0. The offset is then about 2897, and row
    // 33 is still there as the spare row, so looking up item 99 below works either way.
    for (float n = 1; n >= 0; n -= 0.05f) {
        scroll->SetVerticalNormalizedPosition(n);
        Frame();
        ExpectShownMatchesOffset();
    }
    EXPECT_EQ(grid->GetShownItemByItemIndex(99)->Column(), 0);
    // At most five rows are in view (350 units over 100-unit rows), and one more on each side.
    EXPECT_LE(grid->CreatedItemCount(), 21) << "instances are reused, never more than in view";
}

TEST_F(UIInputGrid, CountChangesRefreshesAndMovesToAnItem) {
    grid->MovePanelToItemByIndex(50);  // row 16
    Frame();
    EXPECT_FLOAT_EQ(offset(), 1600);
    ExpectShownMatchesOffset();
    // Row 33 starts at 3300, but the content can only scroll to 3050. No frame is stepped: the
    // move has to take effect within the call.
    grid->MovePanelToItemByIndex(99);
    EXPECT_FLOAT_EQ(offset(), 3400 - 350) << "as far as the content allows";

    asked.clear();
    grid->RefreshAllShownItem();
    EXPECT_EQ(static_cast<int>(asked.size()), grid->ShownItemCount());

    grid->SetListItemCount(10);
    Frame();
    // Ten items make four rows, 400 high, which would still allow an offset of 50. Expecting 0
    // means that the shorter list starts again from its top.
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_EQ(content->rect().height, 400);
    EXPECT_EQ(grid->ShownItemCount(), 10);
    EXPECT_EQ(grid->GetShownItemByItemIndex(10), nullptr);
    // An unknown template gives null and logs an error, which the last line of the test looks for.
    EXPECT_EQ(grid->NewListViewItem("Missing"), nullptr);

    std::string error;
    grid->AddItemPrefab(Prefab::Parse(R"({"name": "Tile"})", "Test/Tile", error));
    ASSERT_TRUE(error.empty()) << error;
    auto* tile = grid->NewListViewItem("Tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->ItemPrefabName(), "Tile");
    EXPECT_EQ(tile->ParentGridView(), grid.get());
    EXPECT_EQ(tile->transform().parent(), &content->transform());
    EXPECT_TRUE(log.Contains(LogType::Error, "no item template named \"Missing\""));
}

TEST_F(UIInputGrid, RowCountFixedFillsColumnsAndScrollsSideways) {
    scroll->SetHorizontal(true);
    scroll->SetVertical(false);
    // The type and count are set before InitGridView is called again, so that the second layout is
    // built from them: 20 items in two rows make ten columns.
    grid->SetGridFixedType(GridFixedType::RowCountFixed);
    grid->SetFixedRowOrColumnCount(2);
    grid->InitGridView(20,
                       [](LoopGridView& g, int, int, int) { return g.NewListViewItem("Cell"); });
    Frame();
    EXPECT_EQ(content->rect().width, 1000);
    EXPECT_EQ(content->rect().height, 200);
    auto shown = [this] {
        std::set<int> out;
        for (auto& item : content->gameObject().GetComponentsInChildren<LoopGridViewItem>()) {
            EXPECT_EQ(item->ItemIndex(), item->Column() * 2 + item->Row());
            EXPECT_EQ(item->CachedRectTransform().anchoredPosition(),
                      Vector2(item->Column() * 100.0f + 50, -(item->Row() * 100.0f + 50)));
            out.insert(item->ItemIndex());
        }
        return out;
    };
    EXPECT_EQ(shown(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));  // columns 0 to 4
    // Item 11 is column 5, row 1. With the view covering 500 to 800, columns 4 to 9 are due, one
    // spare column on the left and the rest up to the last.
    grid->MovePanelToItemByIndex(11);  // column 5 at the view's left edge
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -500);
    EXPECT_EQ(shown(), (std::set<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

}  // namespace
