/*
 * Checks how a canvas turns the screen size into a scale factor and a layout size, and how points
 * travel between screen pixels, world units and a rectangle's local units. The first tests set a
 * screen size or pass one straight to a scaler and compare the result with ratios worked out by
 * hand. The later ones look at which canvases count as roots and in what order they draw, then
 * send one point through a camera canvas and back. Layout follows a new screen size at once, while
 * a canvas follows its camera only when a frame is stepped.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "platform/UI/RectTransformUtility.h"

using namespace UITest;

namespace {

class UICanvas : public UIFixture {};

TEST_F(UICanvas, ExpandScalerFitsTheReferenceInsideEveryScreen) {
    struct Case {
        int w, h;
        float scale;
        Vector2 canvas;
    };
    // The scale is the smaller of w / 720 and h / 1280, and the canvas is the screen divided by
    // that scale. For 1600 × 1200 the ratios are 2.22 and 0.9375, so the height decides: 1200 /
    // 0.9375 = 1280 and 1600 / 0.9375 = 1706.67.
    const Case cases[] = {
        {720, 1280, 1.0f, {720, 1280}},
        {1080, 1920, 1.5f, {720, 1280}},
        {1080, 2400, 1.5f, {720, 1600}},            // tall: extra height
        {1600, 1200, 0.9375f, {1706.6666f, 1280}},  // wide: extra width
    };
    auto go = MakeCanvas("Canvas");
    auto canvas = go->GetComponent<Canvas>();
    auto& rect = *RectTransform::Find(*go);
    // One canvas serves all sizes and no frame is stepped, so scale and rectangle must be up to
    // date as soon as the size is set.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetSize(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        EXPECT_NEAR(rect.rect().width, c.canvas.x, 1e-2f);
        EXPECT_NEAR(rect.rect().height, c.canvas.y, 1e-2f);
        EXPECT_EQ(rect.pivot(), Vector2(0.5f, 0.5f));
    }
}

TEST_F(UICanvas, OtherMatchModes) {
    CanvasScaler s;
    s.SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    s.SetReferenceResolution({720, 1280});
    s.SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Shrink);
    // Shrink takes the larger ratio: 1600 / 720 = 2.22 wins over 1200 / 1280 = 0.94.
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor(1600, 1200), 1600.0f / 720.0f);
    s.SetScreenMatchMode(CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    // At 0 the width alone counts (1440 / 720), at 1 the height alone (2560 / 1280). The other
    // side is chosen so that its ratio differs and a mix-up would show.
    s.SetMatchWidthOrHeight(0);
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor(1440, 1000), 2.0f);
    s.SetMatchWidthOrHeight(1);
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor(1000, 2560), 2.0f);
    // Half-way is the geometric mean of the ratios 4 and 1, which is 2; a plain average would give
    // 2.5.
    s.SetMatchWidthOrHeight(0.5f);
    EXPECT_NEAR(s.ComputeScaleFactor(2880, 1280), 2.0f, 1e-5f);  // sqrt(4 × 1)
    s.SetReferenceResolution({0, 0});
    EXPECT_EQ(s.ComputeScaleFactor(100, 100), 1.0f);  // a broken reference never divides by 0
}

TEST_F(UICanvas, NestedCanvasesShareTheRootAndInactiveOnesAreLeftOut) {
    auto a = MakeCanvas("A", 200);
    auto b = MakeCanvas("B", 0);
    auto c = MakeCanvas("C", 200);
    auto nested = GameObject::Create("Nested", &a->transform());
    auto inner = nested->AddComponent<Canvas>();
    EXPECT_FALSE(inner->isRootCanvas());
    EXPECT_EQ(inner->rootCanvas(), a->GetComponent<Canvas>().get());
    auto order = Canvas::AllRootCanvasesInDrawOrder();
    // Four canvases exist, but the nested one is drawn as part of A and is not listed.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b->GetComponent<Canvas>().get());
    EXPECT_EQ(order[1], a->GetComponent<Canvas>().get());  // same order: created first
    EXPECT_EQ(order[2], c->GetComponent<Canvas>().get());
    c->SetActive(false);
    EXPECT_EQ(Canvas::AllRootCanvasesInDrawOrder().size(), 2u);
}

TEST_F(UICanvas, ScreenWorldAndLocalRoundTripThroughACameraCanvas) {
    Screen::SetSize(1080, 1920);
    auto camGo = GameObject::Create("UICamera");
    camGo->transform().SetPosition({100, -50, -100});
    auto cam = camGo->AddComponent<Camera>();
    auto canvasGo = MakeCanvas("Canvas", 0, cam.get());
    // The canvas sits where the camera looks.
    EXPECT_EQ(Vector2(canvasGo->transform().position()), Vector2(100, -50));
    // The canvas scale of 1080 / 720 is handed to the camera, so one canvas unit equals one world
    // unit.
    EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 1.5f);

    auto child = MakeRect("Child", *canvasGo, {200, 100}, {30, 40});
    // The turn makes the local conversion undo a rotation as well as an offset.
    child->transform().SetLocalEulerAngles({0, 0, 30});
    auto& rt = *RectTransform::Find(*child);

    const Vector2 screen{700, 1100};
    Vector3 world;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, screen, cam.get(), world));
    // The screen centre (540, 960) shows the camera's position (100, -50). The point lies 160
    // pixels right of it and 140 above, so x = 160 / 1.5 + 100 = 206.67 and y = 140 / 1.5 - 50 =
    // 43.33.
    EXPECT_NEAR(world.x, (700 - 540) / 1.5f + 100, 1e-3f);
    EXPECT_NEAR(world.y, (1100 - 960) / 1.5f - 50, 1e-3f);
    const Vector3 back = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, screen.x, 1e-3f);
    EXPECT_NEAR(back.y, screen.y, 1e-3f);
    const Vector2 viaUtility = RectTransformUtility::WorldToScreenPoint(cam.get(), world);
    EXPECT_NEAR(viaUtility.x, screen.x, 1e-3f);

    Vector2 local;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen, cam.get(), local));
    // Taking the local point back to world space closes the loop without needing the rotated
    // coordinates as numbers.
    const Vector3 again = child->transform().TransformPoint(local);
    EXPECT_NEAR(again.x, world.x, 1e-3f);
    EXPECT_NEAR(again.y, world.y, 1e-3f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(
        rt, cam->WorldToScreenPoint(child->transform().position()), cam.get()));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {0, 0}, cam.get()));

    // The camera moves: the canvas follows at the end of the frame.
    camGo->transform().SetPosition({0, 0, -100});
    runtime.Step(0.016);
    EXPECT_EQ(Vector2(canvasGo->transform().position()), Vector2(0, 0));
    // The depth is measured from the camera: 100 in front of z = -100 is z = 0.
    const Vector3 p = cam->ScreenToWorldPoint({540, 960, 100});
    EXPECT_EQ(p, Vector3(0, 0, 0));
}

}  // namespace
