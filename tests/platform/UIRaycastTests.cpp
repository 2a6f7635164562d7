/*
 * Probes screen points against small canvas trees and checks which graphics are reported, in what
 * order and with what data. HitsAt reduces a RaycastAll result to object names so that
 * expectations are plain lists; checks on depth, camera or world position read the results
 * directly. In the ordering and filtering tests the images share a centre, so a single probe meets
 * them all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UITestSupport.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/RectMask2D.h"

using namespace UITest;

namespace {

class UIRaycast : public UIFixture {
protected:
    /// Names of the objects under a screen point, topmost first.
    static std::vector<std::string> HitsAt(Vector2 screen) {
        std::vector<RaycastResult> results;
        GraphicRaycaster::RaycastAll(screen, results);
        std::vector<std::string> names;
        for (auto& r : results) names.push_back(r.gameObject->name());
        return names;
    }
    using Names = std::vector<std::string>;
    // Middle of the fixture's 720 × 1280 screen. It no longer matches once a test resizes the
    // screen, so the mask test defines its own centre.
    static constexpr Vector2 kCentre{360, 640};
};

TEST_F(UIRaycast, TopmostFirstAcrossAndWithinCanvases) {
    auto high = MakeCanvas("High", 400);
    auto low = MakeCanvas("Low", 0);  // created later, but sorts below
    MakeImage("LowBack", *low, {300, 300});
    auto panel = MakeImage("Panel", *high, {300, 300});
    MakeImage("PanelChild", panel->gameObject(), {100, 100});
    MakeImage("Sibling", *high, {50, 50});
    // Sorting order decides between canvases first; within High a child beats its parent and a
    // later sibling beats the whole earlier subtree.
    EXPECT_EQ(HitsAt(kCentre), (Names{"Sibling", "PanelChild", "Panel", "LowBack"}));

    // Equal sorting orders: the canvas created later is on top.
    low->GetComponent<Canvas>()->SetSortingOrder(400);
    EXPECT_EQ(HitsAt(kCentre), (Names{"LowBack", "Sibling", "PanelChild", "Panel"}));

    std::vector<RaycastResult> one;
    // Asking one raycaster directly leaves out LowBack, although that now sorts on top, so three
    // hits remain.
    high->GetComponent<GraphicRaycaster>()->Raycast(kCentre, one);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].sortingOrder, 400);
    EXPECT_GT(one[0].depth, one[1].depth);
    EXPECT_EQ(one[0].screenPosition, kCentre);
    EXPECT_EQ(one[0].camera, nullptr);
}

TEST_F(UIRaycast, CanvasGroupsInactiveAndDisabledGraphicsAreNotHit) {
    auto canvas = MakeCanvas("Canvas");
    auto back = MakeImage("Back", *canvas, {400, 400});
    auto group = MakeRect("Group", *canvas, {400, 400});
    auto cg = group->AddComponent<CanvasGroup>();
    MakeImage("InGroup", *group, {200, 200});
    auto inner = MakeRect("Inner", *group, {400, 400});
    auto innerGroup = inner->AddComponent<CanvasGroup>();
    MakeImage("InInner", *inner, {100, 100});
    EXPECT_EQ(HitsAt(kCentre), (Names{"InInner", "InGroup", "Back"}));

    cg->SetBlocksRaycasts(false);
    EXPECT_EQ(HitsAt(kCentre), (Names{"Back"}));
    // Inner stops inheriting the block from Group and is hit again, while InGroup still answers to
    // Group alone.
    innerGroup->SetIgnoreParentGroups(true);
    EXPECT_EQ(HitsAt(kCentre), (Names{"InInner", "Back"}));
    cg->SetBlocksRaycasts(true);

    // Each image is now excluded by a different switch: inactive object, disabled component,
    // cleared raycast target.
    group->transform().Find("InGroup")->gameObject().SetActive(false);
    inner->transform().Find("InInner")->gameObject().GetComponent<Image>()->SetEnabled(false);
    back->SetRaycastTarget(false);
    EXPECT_TRUE(HitsAt(kCentre).empty());
    // Back has to be hittable again, or the next empty result would not prove that the disabled
    // raycaster caused it.
    back->SetRaycastTarget(true);
    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(HitsAt(kCentre).empty());
}

TEST_F(UIRaycast, RectMask2DClipsHits) {
    Screen::SetSize(1080, 1920);  // scale 1.5: the mask works in screen pixels
    auto canvas = MakeCanvas("Canvas");
    auto viewport = MakeRect("Viewport", *canvas, {200, 200});
    viewport->AddComponent<RectMask2D>();
    // Content spans -100 to 500 units around the centre and the mask -100 to 100, so a probe at
    // 101 units (151.5 pixels) can only be rejected by the mask.
    MakeImage("Content", *viewport, {600, 100}, {200, 0});
    const Vector2 centre{540, 960};
    EXPECT_EQ(HitsAt(centre), (Names{"Content"}));
    EXPECT_EQ(HitsAt({540 + 99 * 1.5f, 960}), (Names{"Content"}));
    EXPECT_TRUE(HitsAt({540 + 101 * 1.5f, 960}).empty());  // on the content, outside the mask
    viewport->GetComponent<RectMask2D>()->SetEnabled(false);
    EXPECT_EQ(HitsAt({540 + 101 * 1.5f, 960}), (Names{"Content"}));
}

TEST_F(UIRaycast, CameraCanvasHitsCarryTheCameraAndWorldPoint) {
    auto camGo = GameObject::Create("Cam");
    camGo->transform().SetPosition({500, 500, -100});
    auto cam = camGo->AddComponent<Camera>();
    auto canvas = MakeCanvas("Canvas", 0, cam.get());
    MakeImage("Button", *canvas, {100, 100}, {200, 0});
    std::vector<RaycastResult> results;
    // 200 pixels right of centre at scale 1 is 200 units, which from the camera's x of 500 gives
    // world x 700.
    GraphicRaycaster::RaycastAll({360 + 200, 640}, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].camera, cam.get());
    EXPECT_NEAR(results[0].worldPosition.x, 700, 1e-3f);
    EXPECT_NEAR(results[0].worldPosition.y, 500, 1e-3f);
    EXPECT_TRUE(HitsAt({360, 640}).empty());
}

}  // namespace
