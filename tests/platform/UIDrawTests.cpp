/*
 * Builds small canvas hierarchies through the shared fixture, turns them into a draw list and
 * checks the commands that come out: order, batching, pixel positions, alpha, clipping, textures
 * and clear colour. Most graphics carry a small number in their red channel, so the order of
 * drawing can be read back from the vertices as a plain list of bytes. Two further tests look at
 * lifetime: tweens whose target is destroyed, and a mesh callback that changes the hierarchy while
 * it is being walked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "UITestSupport.h"
#include "platform/SceneManager.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/DrawList.h"
#include "platform/UI/RectMask2D.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"

using namespace UITest;

namespace {

class UIDraw : public UIFixture {
protected:
    DrawList Build() {
        DrawList list;
        BuildDrawList(list);
        return list;
    }
    /// The colour of each quad in draw order (all commands).
    static std::vector<std::uint8_t> Reds(const DrawList& list) {
        std::vector<std::uint8_t> out;
        // A quad is four vertices of one colour, so a step of four reads its first vertex and
        // skips the rest. Quads of red 1 and red 2 give {1, 2}, whether they share a command or
        // not.
        for (const auto& c : list.commands)
            for (size_t i = 0; i < c.vertices.size(); i += 4) out.push_back(c.vertices[i].r);
        return out;
    }
    static Color Red(int r) { return Color::FromBytes(r, 0, 0); }
};

// The numbers follow the expected drawing order, not the order of creation. Top is made first, but
// its sorting order of 10 puts it after Bottom with 0. T2a is a child of T2 and follows it.
TEST_F(UIDraw, CanvasesDrawBySortingOrderAndGraphicsInHierarchyOrder) {
    auto top = MakeCanvas("Top", 10);
    auto bottom = MakeCanvas("Bottom", 0);
    auto hidden = MakeCanvas("Hidden", 20);
    MakeImage("T1", *top, {10, 10}, {}, Red(3));
    auto t2 = MakeImage("T2", *top, {10, 10}, {}, Red(4));
    MakeImage("T2a", t2->gameObject(), {10, 10}, {}, Red(5));
    MakeImage("B1", *bottom, {10, 10}, {}, Red(1));
    MakeImage("B2", *bottom, {10, 10}, {}, Red(2));
    MakeImage("H", *hidden, {10, 10}, {}, Red(9));
    // Hidden has the highest sorting order, so if inactive canvases were drawn, a 9 would show at
    // the end of the list.
    hidden->SetActive(false);
    DrawList list = Build();
    EXPECT_EQ(Reds(list), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    // Plain-colour graphics one after another share a command.
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_FALSE(list.commands[0].texture);
    // Two triangles for each quad make six indices, so five graphics give 30.
    EXPECT_EQ(list.commands[0].indices.size(), 5u * 6u);
    EXPECT_EQ(list.clearColor, Color::black());
}

TEST_F(UIDraw, VerticesAreScreenPixelsFromTheTopLeft) {
    Screen::SetSize(1080, 1920);  // scale 1.5
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Box", *canvas, {100, 40}, {0, 100});
    // The sprite gives the command a texture to compare below; a plain-colour graphic has none.
    image->SetSprite(MakeSprite(4, 4));
    DrawList list = Build();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& v = list.commands[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // Bottom-left corner: layout (-50, 80) → screen (540 - 75, 960 + 120) → SDL y 1920 - 1080.
    EXPECT_FLOAT_EQ(v[0].x, 465);
    EXPECT_FLOAT_EQ(v[0].y, 840);
    // Vertex 2 is the opposite corner: layout (50, 120) becomes screen (540 + 75, 960 + 180), and
    // y counted from the top is 1920 - 1140 = 780.
    EXPECT_FLOAT_EQ(v[2].x, 615);
    EXPECT_FLOAT_EQ(v[2].y, 780);
    EXPECT_FLOAT_EQ(v[0].v, 1);  // the bottom of the texture
    EXPECT_FLOAT_EQ(v[2].v, 0);
    EXPECT_EQ(list.commands[0].texture, image->mainTexture());
}

TEST_F(UIDraw, CanvasGroupAlphaMultipliesAndZeroAlphaDrawsNothing) {
    auto canvas = MakeCanvas("Canvas");
    auto panel = MakeRect("Panel", *canvas, {100, 100});
    auto group = panel->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    MakeImage("Img", *panel, {10, 10}, {}, Color(1, 1, 1, 0.5f));
    DrawList list = Build();
    ASSERT_EQ(list.commands.size(), 1u);
    // The product is 63.75, so 64 also shows that the byte is rounded and not cut off.
    EXPECT_EQ(list.commands[0].vertices[0].a, 64);  // 0.5 × 0.5 × 255
    DOFade(*group, 0, 0.25f);
    // 20 frames of 0.02 s are 0.4 s, well past the 0.25 s fade, so the alpha must have reached
    // exactly 0.
    runtime.StepFrames(20, 0.02);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_TRUE(Build().commands.empty());
}

TEST_F(UIDraw, RectMask2DGivesAClipRectangle) {
    Screen::SetSize(1080, 1920);
    auto canvas = MakeCanvas("Canvas");
    auto viewport = MakeRect("Viewport", *canvas, {200, 100}, {0, 100});
    viewport->AddComponent<RectMask2D>();
    MakeImage("Inside", *viewport, {400, 50}, {}, Red(1));
    MakeImage("Outside", *canvas, {10, 10}, {}, Red(2));
    DrawList list = Build();
    // Both images have a plain colour and could share a command, but one is clipped and the other
    // is not, which forces a split.
    ASSERT_EQ(list.commands.size(), 2u);
    const auto& clipped = list.commands[0];
    EXPECT_TRUE(clipped.clip);
    // Layout (-100, 50)–(100, 150) → screen x 390–690, y from the top 1920 - 960 - 225.
    EXPECT_EQ(clipped.clipX, 390);
    EXPECT_EQ(clipped.clipY, 735);
    EXPECT_EQ(clipped.clipW, 300);
    EXPECT_EQ(clipped.clipH, 150);
    EXPECT_FALSE(list.commands[1].clip);

    // Content scrolled wholly outside the mask is not drawn at all.
    auto nested = MakeRect("Nested", *viewport, {50, 50}, {1000, 0});
    nested->AddComponent<RectMask2D>();
    MakeImage("Gone", *nested, {10, 10}, {}, Red(3));
    // Nested spans x 975 to 1025 inside a viewport that ends at 100. The two masks have no common
    // area, so red 3 is missing.
    EXPECT_EQ(Reds(Build()), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(UIDraw, TextDrawsWithItsOwnTextureAndCameraSetsTheClearColour) {
    auto camGo = GameObject::Create("Cam");
    auto cam = camGo->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color(0, 0, 1, 0));
    auto canvas = MakeCanvas("Canvas", 0, cam.get());
    MakeImage("Back", *canvas, {300, 100});
    auto label = MakeRect("Label", *canvas, {300, 100});
    auto text = label->AddComponent<Text>();
    text->SetText("Score");
    text->SetFontSize(30);
    DrawList list = Build();
    // The image has no texture and the text has one, so they cannot share a command.
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[1].texture, text->mainTexture());
    // Text lands on whole pixels.
    EXPECT_EQ(list.commands[1].vertices[1].x, std::round(list.commands[1].vertices[1].x));
    // The camera's background has alpha 0, yet the clear colour comes out opaque.
    EXPECT_EQ(list.clearColor, Color(0, 0, 1, 1));
}

TEST_F(UIDraw, TweensOfDestroyedGraphicsStopQuietly) {
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Img", *canvas, {10, 10});
    // A bare reference keeps nothing alive, so rect is read only before the Destroy below.
    auto& rect = image->rectTransform();
    auto move = DOAnchorPos(rect, {100, 50}, 1);
    auto fade = DOFade(*image, 0, 1);
    auto fill = DOFillAmount(*image, 0, 1);
    runtime.StepFrames(25, 0.02);  // half-way
    EXPECT_NEAR(rect.anchoredPosition().x, 50, 1);
    EXPECT_NEAR(image->color().a, 0.5f, 0.03f);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.03f);
    Destroy(image->gameObjectPtr());
    // Five more frames bring the one-second tweens to only 0.6 s. They cannot have finished by
    // themselves, so being inactive must come from the lost target.
    runtime.StepFrames(5, 0.02);
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(fade->IsActive());
    EXPECT_FALSE(fill->IsActive());
    EXPECT_EQ(log.Count(LogType::Error), 0);

    auto other = MakeImage("Other", *canvas, {10, 10});
    DOSizeDelta(other->rectTransform(), {30, 40}, 0.1f);
    // The Y and X tweens run together on the same vector. Each must write its own axis alone, or
    // the result would not be (-7, 7).
    DOAnchorPosY(other->rectTransform(), 7, 0.1f);
    DOAnchorPosX(other->rectTransform(), -7, 0.1f);
    DOColor(*other, Color::red(), 0.1f);
    runtime.StepFrames(10, 0.02);
    EXPECT_EQ(other->rectTransform().sizeDelta(), Vector2(30, 40));
    EXPECT_EQ(other->rectTransform().anchoredPosition(), Vector2(-7, 7));
    EXPECT_EQ(other->color(), Color::red());
}

/// An image whose next mesh build runs `onMesh`: user code inside a walk's visit.
class MeddlingImage final : public Image {
public:
    std::function<void()> onMesh;

protected:
    void OnPopulateMesh(VertexHelper& vh) override {
        // The base class fills the quad before the callback runs, so the meddler's red 2 is drawn
        // even when its object is destroyed in the same visit.
        Image::OnPopulateMesh(vh);
        // Emptying onMesh before the call makes the callback run once, and the local f keeps the
        // captures alive while it runs.
        if (auto f = std::exchange(onMesh, nullptr)) f();
    }
};

// The walk holds no reference per node; what a visit may free must still be held (the sanitizer
// build watches). The test keeps only the meddling component: its own object and the ones above
// it are owned by the hierarchy alone.
TEST_F(UIDraw, AVisitThatChangesTheHierarchyEndsTheWalkOnLiveObjects) {
    struct Case {
        const char* name;
        bool destroy;  // destroy the branch above the meddler there and then, else move it
        std::vector<std::uint8_t> reds;
    };
    // Lists are walked by index, so what moves up behind the walk is passed over.
    for (const Case& c : {Case{"destroyed at once", true, {1, 2}},
                          Case{"re-parented", false, {1, 2, 3, 5, 1, 2, 3}}}) {
        SCOPED_TRACE(c.name);
        auto canvas = MakeCanvas("Canvas");
        std::shared_ptr<MeddlingImage> meddler;
        {
            auto outer = MakeRect("Outer", *canvas, {50, 50});
            auto panel = MakeRect("Panel", *outer, {40, 40});
            MakeImage("Before", *panel, {10, 10}, {}, Red(1));
            auto go = MakeRect("Meddler", *panel, {10, 10});
            meddler = go->AddComponent<MeddlingImage>();
            meddler->SetColor(Red(2));
            MakeImage("After", *panel, {10, 10}, {}, Red(3));
            MakeImage("Sibling", *outer, {10, 10}, {}, Red(4));
            auto last = MakeImage("Last", *canvas, {10, 10}, {}, Red(5));
            const bool destroy = c.destroy;
            // The captures must not own the branch. A shared_ptr here would keep it alive through
            // the visit, and the test would no longer show whether the walk holds what it needs.
            meddler->onMesh = [destroy, outer = Ref<GameObject>(outer),
                               panel = Ref<GameObject>(panel), last = &last->transform()] {
                if (destroy) {
                    Destroy(outer.Get());
                    // Without the flush, destruction would wait for the end of the frame and the
                    // branch would still exist when the walk returns to it.
                    SceneManager::Instance().FlushDestroyed();
                } else {
                    panel.Get()->transform().SetParent(last);
                }
            };
        }
        // When destroyed, After and Sibling go with the branch, and Last slips from index 1 to 0,
        // behind the walk. When moved, the walk finishes Panel with 3. Sibling has slipped to
        // index 0 and is passed over, then Last draws 5 and the moved Panel is visited again as
        // its child.
        EXPECT_EQ(Reds(Build()), c.reds);
        meddler.reset();
        Destroy(canvas);
        // The frame completes the destruction, so the old canvas does not appear in the next
        // case's draw list.
        runtime.StepFrames(1, 0.02);
    }
}

}  // namespace
