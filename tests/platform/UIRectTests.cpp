/*
 * Checks how a RectTransform gets its rectangle and local position from anchors, pivot, size and
 * parent, and that these stay right when a parent is resized, swapped or loses its rectangle. The
 * later tests go through Prefab::Parse and Instantiate, reading the same values from JSON along
 * with canvases, texts, images and layout groups. Bad input must fail at the parse with a message
 * that names the culprit. The last test switches the process-wide assets path and clears the
 * caches around it, so it puts both back before it asserts on the result.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "UITestSupport.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Resources.h"
#include "platform/Template.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/Text.h"

using namespace UITest;

namespace {

class UIRect : public UIFixture {};

// Rectangles are given in their own space, with the pivot as the origin: 100 × 50 with a centred
// pivot reads (-50, -25, 100, 50). The tolerance absorbs float rounding from the anchor
// arithmetic.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(UIRect, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        // The offsets are applied after sizeDelta and anchoredPosition and replace what those two
        // gave.
        bool useOffsets;
        Vector2 offsetMin, offsetMax;
        // The size is the anchors' span of the parent plus sizeDelta. In "stretch" that is 400 -
        // 20 by 300 - 10, so 380 × 290 starting at (-190, -145). In "top bar" the anchors have no
        // height between them, so the height is just the 80.
        Rect rect;
        // Where the pivot lies, measured from the parent's pivot. In "bottom-left" the anchor is
        // the parent's corner (-200, -150), and the anchored position (5, 5) makes it (-195,
        // -145).
        Vector2 local;
    };
    // The parent is 400 × 300 with its pivot in the middle: its rectangle is (-200, -150)–(200,
    // 150).
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         false,
         {},
         {},
         {-50, -25, 100, 50},
         {10, 20}},
        {"bottom-left",
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 50},
         {5, 5},
         false,
         {},
         {},
         {0, 0, 100, 50},
         {-195, -145}},
        {"top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {50, 50},
         {-10, -10},
         false,
         {},
         {},
         {-50, -50, 50, 50},
         {190, 140}},
        {"stretch",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -10},
         {0, 0},
         false,
         {},
         {},
         {-190, -145, 380, 290},
         {0, 0}},
        {"stretch with offsets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         true,
         {10, 20},
         {-30, -40},
         {-180, -120, 360, 240},
         {-10, -10}},
        {"top bar",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, 80},
         {0, 0},
         false,
         {},
         {},
         {-200, -80, 400, 80},
         {0, 150}},
    };
    auto parent = GameObject::Create("Parent");
    RectTransform::Ensure(*parent).SetSizeDelta({400, 300});
    for (const auto& c : cases) {
        // A failure inside ExpectRect reports the helper's own line, so the trace is what tells
        // which case went wrong.
        SCOPED_TRACE(c.what);
        auto go = GameObject::Create(c.what, &parent->transform());
        auto& rt = RectTransform::Ensure(*go);
        rt.SetAnchorMin(c.anchorMin);
        rt.SetAnchorMax(c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetSizeDelta(c.sizeDelta);
        rt.SetAnchoredPosition(c.anchoredPosition);
        if (c.useOffsets) {
            // Each offset moves one corner and leaves the other in place. Here the corners become
            // (-190, -130) and (170, 110), which gives 360 × 240 around (-10, -10).
            rt.SetOffsetMin(c.offsetMin);
            rt.SetOffsetMax(c.offsetMax);
            // Read back after both writes, so this also shows that setting the maximum did not
            // disturb the minimum.
            EXPECT_NEAR(rt.offsetMin().x, c.offsetMin.x, 1e-3f);
            EXPECT_NEAR(rt.offsetMax().y, c.offsetMax.y, 1e-3f);
        }
        ExpectRect(rt.rect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        EXPECT_NEAR(go->transform().localPosition().x, c.local.x, 1e-3f);
        EXPECT_NEAR(go->transform().localPosition().y, c.local.y, 1e-3f);
    }
}

TEST_F(UIRect, LocalPositionFollowsTheParentRectangle) {
    auto parent = GameObject::Create("Parent");
    auto& prt = RectTransform::Ensure(*parent);
    prt.SetSizeDelta({400, 300});
    auto corner = GameObject::Create("Corner", &parent->transform());
    auto& crt = RectTransform::Ensure(*corner);
    crt.SetAnchorMin({1, 1});
    crt.SetAnchorMax({1, 1});
    crt.SetAnchoredPosition({-10, -10});
    auto fill = GameObject::Create("Fill", &parent->transform());
    auto& frt = RectTransform::Ensure(*fill);
    frt.SetAnchorMin({0, 0});
    frt.SetAnchorMax({1, 1});
    frt.SetSizeDelta({0, 0});
    auto leaf = GameObject::Create("Leaf", &fill->transform());
    auto& lrt = RectTransform::Ensure(*leaf);
    lrt.SetAnchorMin({0, 0});
    lrt.SetAnchorMax({0, 0});
    lrt.SetAnchoredPosition({0, 0});

    // The parent's top-right corner moves from (200, 150) to (300, 250), so Corner, 10 in from
    // each side, ends at (290, 240). Leaf sits on the bottom-left corner of Fill, which grows with
    // the parent.
    prt.SetSizeDelta({600, 500});
    // Nobody touched the children: their transforms moved with the parent's rectangle.
    EXPECT_EQ(corner->transform().localPosition(), Vector3(290, 240, 0));
    EXPECT_EQ(leaf->transform().localPosition(), Vector3(-300, -250, 0));
    ExpectRect(frt.rect(), -300, -250, 600, 500);

    prt.SetPivot({0, 0});  // the parent's rectangle now starts at its origin
    // With the pivot at the bottom-left the rectangle runs from (0, 0) to (600, 500), so the same
    // corner is now at (590, 490).
    EXPECT_EQ(corner->transform().localPosition(), Vector3(590, 490, 0));
    // Leaf is measured from Fill's pivot, not from the parent's. Fill moved but kept its size and
    // its centred pivot, so nothing changes for Leaf.
    EXPECT_EQ(leaf->transform().localPosition(), Vector3(-300, -250, 0));
}

TEST_F(UIRect, ARectangleFollowsItsParentThroughReparentingAndComponentChanges) {
    auto big = GameObject::Create("Big");
    RectTransform::Ensure(*big).SetSizeDelta({400, 300});
    auto small = GameObject::Create("Small");
    RectTransform::Ensure(*small).SetSizeDelta({100, 50});
    auto bare = GameObject::Create("Bare");  // no rectangle: counts as zero-sized
    auto child = GameObject::Create("Child", &big->transform());
    auto& crt = RectTransform::Ensure(*child);
    crt.SetAnchorMin({0, 0});
    crt.SetAnchorMax({1, 1});
    // Child stays 20 smaller than whichever parent it has, and Leaf fills Child. Leaf's rectangle
    // therefore shows whether a change two levels up has come through.
    crt.SetSizeDelta({-20, -20});
    auto leaf = GameObject::Create("Leaf", &child->transform());
    auto& lrt = RectTransform::Ensure(*leaf);
    lrt.SetAnchorMin({0, 0});
    lrt.SetAnchorMax({1, 1});
    lrt.SetSizeDelta({0, 0});
    ExpectRect(lrt.rect(), -190, -140, 380, 280);  // read once, so that a stale answer shows

    child->transform().SetParent(&small->transform());
    // The new parent is 100 × 50, so 80 × 30 is left and the centred rectangle starts at (-40,
    // -15).
    ExpectRect(crt.rect(), -40, -15, 80, 30);
    ExpectRect(lrt.rect(), -40, -15, 80, 30);
    child->transform().SetParent(&bare->transform());
    // Zero minus 20 gives a size of -20, which is not clamped. Half of it taken off the pivot puts
    // the start at +10.
    ExpectRect(lrt.rect(), 10, 10, -20, -20);
    // A rectangle added to the parent, then taken away again.
    auto added = bare->AddComponent<RectTransform>();
    added->SetSizeDelta({200, 100});
    // The component alone changes the answer, without any reparenting: 200 × 100 less 20 on each
    // axis is 180 × 80.
    ExpectRect(lrt.rect(), -90, -40, 180, 80);
    Destroy(added);
    runtime.Step(1.0 / 60);  // destruction happens at the frame's end
    // With the component gone the parent counts as zero-sized again, so the earlier answer must
    // return.
    ExpectRect(lrt.rect(), 10, 10, -20, -20);
    // A grandparent's size reaches the leaf.
    child->transform().SetParent(&big->transform());
    // Only Big is touched, and Leaf must still notice through Child: 500 - 20 = 480 wide, starting
    // at -240.
    RectTransform::Ensure(*big).SetSizeDelta({500, 300});
    ExpectRect(lrt.rect(), -240, -140, 480, 280);
}

TEST_F(UIRect, DirectTransformWritesBecomeTheAnchoredPosition) {
    auto parent = GameObject::Create("Parent");
    RectTransform::Ensure(*parent).SetSizeDelta({400, 300});
    auto go = GameObject::Create("Child", &parent->transform());
    auto& rt = RectTransform::Ensure(*go);
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    // The anchor is the parent's corner (-200, -150). A local position of (-150, -100) is 50 away
    // from it on both axes, and that distance becomes the anchored position.
    go->transform().SetLocalPosition({-150, -100, 3});
    EXPECT_EQ(rt.anchoredPosition(), Vector2(50, 50));
    rt.SetAnchoredPosition({60, 50});
    EXPECT_EQ(go->transform().localPosition(), Vector3(-140, -100, 3));  // z is kept
}

TEST_F(UIRect, SizeWithCurrentAnchorsAndWorldCornersHonourScaleAndRotation) {
    auto parent = GameObject::Create("Parent");
    RectTransform::Ensure(*parent).SetSizeDelta({400, 300});
    auto go = GameObject::Create("Child", &parent->transform());
    auto& rt = RectTransform::Ensure(*go);
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0.5f, 1});
    // Sets the final size whatever the anchors span, by solving for sizeDelta. The anchors cover
    // 200 × 300 of the parent, so 150 × 100 needs a delta of (-50, -200).
    rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);
    EXPECT_EQ(rt.rect().size(), Vector2(150, 100));
    EXPECT_EQ(rt.sizeDelta(), Vector2(-50, -200));

    // Scale and rotation are set on the parent, so the child's world corners must take in the
    // whole chain and not just its own transform.
    parent->transform().SetLocalScale({2, 2, 1});
    parent->transform().SetLocalEulerAngles({0, 0, 90});
    Vector3 corners[4];
    rt.GetWorldCorners(corners);
    // Local (x, y) of the child's corner lands at (-2y, 2x) in the world.
    Vector3 local[4];
    rt.GetLocalCorners(local);
    const Vector3 childPos = go->transform().localPosition();
    for (int i = 0; i < 4; ++i) {
        // Local corners are relative to the child's pivot. The child is neither scaled nor turned,
        // so adding its position is enough to reach the parent's space.
        const Vector3 p = local[i] + childPos;
        EXPECT_NEAR(corners[i].x, -2 * p.y, 1e-3f);
        EXPECT_NEAR(corners[i].y, 2 * p.x, 1e-3f);
    }
    // Corner 0 is the bottom-left and corner 2 the top-right before the turn. World y is now twice
    // the old x, so corner 0 still has the smaller y.
    EXPECT_LT(corners[0].y, corners[2].y);
}

TEST_F(UIRect, TemplateWithRectAndUIComponentsInstantiates) {
    const char* json = R"({
        "name": "Page",
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [
            {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 5, "renderMode": "ScreenSpaceOverlay"}},
            {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                "referenceResolution": [720, 1280], "screenMatchMode": "Expand"}},
            {"type": "Engine.UI.GraphicRaycaster"},
            {"type": "Engine.UI.CanvasGroup", "fields": {"alpha": 0.5}}
        ],
        "children": [
            {"name": "Title",
             "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                      "sizeDelta": [300, 60], "anchoredPosition": [0, -20]},
             "components": [{"type": "Engine.UI.Text", "fields": {"text": "Hello",
                 "fontSize": 40, "font": "DejaVuSans-Bold", "alignment": "MiddleCenter",
                 "fontStyle": "Bold", "color": "#FF000080", "horizontalOverflow": "Overflow"}}]},
            {"name": "Bar",
             "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                      "sizeDelta": [0, 100]},
             "components": [
                {"type": "Engine.UI.Image", "fields": {"color": [0, 1, 0, 1], "type": "Filled",
                    "fillMethod": "Horizontal", "fillAmount": 0.25, "raycastTarget": false}},
                {"type": "Engine.UI.HorizontalLayoutGroup", "fields": {"padding": [1, 2, 3, 4],
                    "spacing": 8, "childAlignment": "MiddleCenter"}}]}
        ]
    })";
    std::string error;
    auto prefab = Prefab::Parse(json, "Tests/UI/Page", error);
    // The later lines use the prefab without checking it, so the test stops here and prints the
    // parser's message.
    ASSERT_TRUE(prefab) << error;
    auto page = prefab->Instantiate();
    ASSERT_TRUE(page);
    auto canvas = page->GetComponent<Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->sortingOrder(), 5);
    EXPECT_TRUE(canvas->isRootCanvas());
    // The template asks for a stretched rect with no size of its own, which would be empty without
    // a parent. As a root canvas the page gets its size in layout units instead.
    EXPECT_EQ(RectTransform::Find(*page)->rect().size(), Vector2(720, 1280));

    auto* title = page->transform().Find("Title");
    ASSERT_TRUE(title);
    auto text = title->gameObject().GetComponent<Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->fontSize(), 40);
    ASSERT_TRUE(text->font());
    EXPECT_EQ(text->font()->name(), "DejaVuSans-Bold");
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(text->fontStyle(), FontStyle::Bold);
    // The last two hex digits of the colour are the alpha: 80 is 128 of 255.
    EXPECT_NEAR(text->color().a, 128.0f / 255.0f, 1e-6f);
    // The anchor is the middle of the page's top edge, at y 640. The pivot is on the title's own
    // top edge, 20 below that, so y is 620.
    EXPECT_EQ(title->localPosition(), Vector3(0, 620, 0));

    auto* bar = page->transform().Find("Bar");
    ASSERT_TRUE(bar);
    auto image = bar->gameObject().GetComponent<Image>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type(), Image::Type::Filled);
    EXPECT_EQ(image->fillAmount(), 0.25f);
    EXPECT_FALSE(image->raycastTarget());
    auto row = bar->gameObject().GetComponent<HorizontalLayoutGroup>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->padding(), (RectOffset{1, 2, 3, 4}));
    EXPECT_EQ(row->spacing(), 8.0f);
    // The anchors span the full width and no height, so the size is 720 + 0 by 0 + 100.
    EXPECT_EQ(RectTransform::Find(bar->gameObject())->rect().size(), Vector2(720, 100));
    // Bar has no group of its own, so the 0.5 comes from the group on the page above it.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(bar->gameObject()), 0.5f);
}

TEST_F(UIRect, TemplateRectTyposAndBadFontsFailTheLoad) {
    std::string error;
    // The misspelt key is intended: an unknown key must be refused by name, not skipped.
    EXPECT_FALSE(
        Prefab::Parse(R"({"rect": {"sizeDelta": [1, 2], "pivto": [0, 0]}})", "T/A", error));
    EXPECT_NE(error.find("pivto"), std::string::npos) << error;
    // Cleared so that the next check cannot pass on the message of the previous parse.
    error.clear();
    EXPECT_FALSE(Prefab::Parse(R"({"rect": {"sizeDelta": [1]}})", "T/B", error));
    EXPECT_NE(error.find("sizeDelta"), std::string::npos) << error;
    error.clear();
    // The font is looked up during the parse, so a name that leads to no font fails here and not
    // at Instantiate.
    EXPECT_FALSE(Prefab::Parse(
        R"({"components": [{"type": "Engine.UI.Text", "fields": {"font": "../etc/passwd"}}]})",
        "T/C", error));
    EXPECT_NE(error.find("no font"), std::string::npos) << error;
}

TEST_F(UIRect, TemplateSpritesByPathAndFontAssets) {
    namespace fs = std::filesystem;
    const fs::path saved = Application::assetsPath();
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("bvb-ui-assets-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "UI");
    fs::create_directories(root / "Fonts");
    // Width and height differ so that swapped axes would show when the native size is checked.
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(png);
    SDL_FillRect(png, nullptr, 0xFFFFFFFF);
    ASSERT_EQ(IMG_SavePNG(png, (root / "UI" / "Icon.png").c_str()), 0);
    SDL_FreeSurface(png);
    // The copy gets another name than the system font, so a font called "Mono" can only have come
    // from this folder.
    fs::copy_file(std::string(Font::kSystemFontDir) + "DejaVuSansMono.ttf",
                  root / "Fonts" / "Mono.ttf");
    Application::SetAssetsPath(root);
    // Both caches are emptied after the switch, so the lookups below go to the new folder instead
    // of being answered from earlier ones.
    Resources::ClearCache();
    Assets::UnloadAll();

    std::string error;
    // Assets are named by their path below the assets folder, without the extension: "UI/Icon"
    // finds Icon.png.
    auto prefab = Prefab::Parse(R"({"rect": {}, "components": [
        {"type": "Engine.UI.Image", "fields": {"sprite": "UI/Icon"}},
        {"type": "Engine.UI.Text", "fields": {"font": "Fonts/Mono"}}]})",
                                "Tests/UI/Assets", error);
    std::shared_ptr<GameObject> go;
    // A plain if, not an assertion: ASSERT_TRUE would return at once and leave the assets path
    // pointing at the temporary folder for the tests that follow.
    if (prefab) go = prefab->Instantiate();
    Assets::UnloadAll();
    Application::SetAssetsPath(saved);
    Resources::ClearCache();
    fs::remove_all(root);

    ASSERT_TRUE(prefab) << error;
    ASSERT_TRUE(go);
    auto image = go->GetComponent<Image>();
    ASSERT_TRUE(image && image->sprite());
    // One layout unit for each pixel, so the 8 × 4 picture gives a size of (8, 4).
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().sizeDelta(), Vector2(8, 4));
    auto text = go->GetComponent<Text>();
    ASSERT_TRUE(text && text->font());
    EXPECT_EQ(text->font()->name(), "Mono");
    // The font file is deleted by now, so the font must still measure with what it has already
    // loaded.
    EXPECT_GT(text->font()->MeasureWidth("abc", 20, FontStyle::Normal), 0);
}

}  // namespace
