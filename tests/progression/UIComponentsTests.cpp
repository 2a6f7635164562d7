// The game's shared UI components: screen adapters, the animated button and switch, the
// invisible touch area and the scroll view with drag events.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/PageTestSupport.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Image.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Screen.h"
#include "platform/UI/Toggle.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "progression/UI/RaycastOnlyImg.h"
#include "progression/UI/ScaleableButton.h"
#include "progression/UI/ScreenAdapters.h"
#include "progression/UI/ScrollRect1.h"
#include "progression/UI/TweenToggle.h"

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;
using OFramework::Page::E_PageLayer;
using namespace Marrowby::UI;

namespace {

// Builds small UI trees in code on a page canvas, so the components run without any template.
class UIComponentsTest : public PageTests::PageFixture {
protected:
    /// A UI object on the default page canvas.
    std::shared_ptr<GameObject> Element(const std::string& name,
                                        Engine::Transform* parent = nullptr) {
        // Without a parent the object goes straight onto the canvas of the Default layer. Ensure
        // then gives it the RectTransform that the anchor and offset checks need.
        auto go = GameObject::Create(name, parent ? parent : &CanvasOf(E_PageLayer::Default));
        RectTransform::Ensure(*go);
        return go;
    }
    static std::shared_ptr<RectTransform> Rect(const GameObject& go) {
        return RectTransform::Find(go);
    }
};

TEST_F(UIComponentsTest, ScreenAdapterMovesTheEdgesOnTallScreensOnly) {
    struct Case {
        int width, height;
        bool tall;
    };
    // 2400 / 1080 is about 2.22 and counts as tall; 1920 / 1080 is about 1.78 and does not. The
    // screen size is set before the component is added, so the adapter meets the new size from its
    // start.
    for (const Case c : {Case{1080, 2400, true}, Case{1080, 1920, false}}) {
        SCOPED_TRACE(c.height);
        Engine::Screen::SetSize(c.width, c.height);
        auto go = Element("Bar");
        auto rect = Rect(*go);
        // Stretched over the whole parent with zero offsets, so any offset read later is the
        // adapter's own doing.
        rect->SetAnchorMin(Vector2(0, 0));
        rect->SetAnchorMax(Vector2(1, 1));
        rect->SetOffsetMin(Vector2(0, 0));
        rect->SetOffsetMax(Vector2(0, 0));
        go->AddComponent<UIScreenAdapter>();
        Frame();
        // On a tall screen the top edge comes down by 44 and the bottom edge goes up by 34, while
        // the left edge stays where it was.
        EXPECT_FLOAT_EQ(rect->offsetMax().y, c.tall ? -44.0f : 0.0f);
        EXPECT_FLOAT_EQ(rect->offsetMin().y, c.tall ? 34.0f : 0.0f);
        EXPECT_FLOAT_EQ(rect->offsetMin().x, 0);
    }
}

TEST_F(UIComponentsTest, ScaleAndAnchoredPositionFollowTheCanvasAgainstTheReferenceSize) {
    Engine::Screen::SetSize(1080, 2400);  // the canvas is 720 × 1600
    auto scaled = Element("Scaled");
    scaled->AddComponent<ScaleWithScreen>();
    auto placed = Element("Placed");
    // Equal x and y make the different factor of each axis visible in the result.
    Rect(*placed)->SetAnchoredPosition(Vector2(100, 100));
    placed->AddComponent<AnchorPosChangeWithScreen>();
    Frame();
    // One factor, 1.25, is used for both axes of the scale. It equals 1600 / 1280, which fits a
    // reference size of 720 × 1280.
    EXPECT_FLOAT_EQ(scaled->transform().localScale().x, 1.25f);
    EXPECT_FLOAT_EQ(scaled->transform().localScale().y, 1.25f);
    // The position is scaled for each axis by itself: the width still matches, so x stays 100,
    // while y becomes 100 × 1.25 = 125.
    EXPECT_FLOAT_EQ(Rect(*placed)->anchoredPosition().x, 100);
    EXPECT_FLOAT_EQ(Rect(*placed)->anchoredPosition().y, 125);
}

TEST_F(UIComponentsTest, TheSwitchKnobSlidesToPlusOrMinus23WithTheBackground) {
    auto root = Element("Switch");
    auto toggle = root->AddComponent<Engine::UI::Toggle>();
    auto background = root->AddComponent<Engine::UI::Image>();
    auto knob = Element("Knob", &root->transform());
    // One pixel is enough, because the test compares which sprite object is set and never looks at
    // the picture.
    auto texture = std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    auto on = Engine::Sprite::FromTexture("on", texture);
    auto off = Engine::Sprite::FromTexture("off", texture);
    auto view = root->AddComponent<TweenToggle>();
    // The references are filled in by hand before the first frame, which is when the knob takes
    // its starting place.
    view->_toggle = toggle;
    view->_toggleBgImg = background;
    view->_toggleOnSprite = on;
    view->_toggleOffSprite = off;
    view->_swichButtonTF = Rect(*knob);
    auto knobX = [&] { return knob->transform().localPosition().x; };

    // The toggle has not been touched, so the first frame must show the off state.
    Frame();
    EXPECT_FLOAT_EQ(knobX(), -23);
    EXPECT_EQ(background->sprite(), off);

    toggle->SetIsOn(true);
    // The background changes within SetIsOn itself, before any frame runs; only the knob takes
    // time.
    EXPECT_EQ(background->sprite(), on);
    // After 0.2 seconds the knob has to be strictly between its two ends, which proves that it
    // slides instead of jumping.
    Frame(0.1);
    Frame(0.1);
    EXPECT_GT(knobX(), -23);
    EXPECT_LT(knobX(), 23);
    // 0.7 seconds in all is more than the slide takes, so the knob rests exactly on its end
    // position.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_FLOAT_EQ(knobX(), 23);

    toggle->SetIsOn(false);
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_FLOAT_EQ(knobX(), -23);
    EXPECT_EQ(background->sprite(), off);
}

TEST_F(UIComponentsTest, TheScaleableButtonShrinksWhilePressedAndBouncesBack) {
    auto go = Element("Button");
    auto button = go->AddComponent<Engine::UI::Button>();
    auto scaler = go->AddComponent<ScaleableButton>();
    Frame();
    Engine::EventSystems::PointerEventData data;
    auto scale = [&] { return go->transform().localScale().x; };

    scaler->OnPointerDown(data);
    // 15 frames of 0.02 give 0.3 seconds, enough for the shrink to settle at 0.9.
    for (int i = 0; i < 15; ++i) Frame(0.02);
    EXPECT_FLOAT_EQ(scale(), 0.9f);

    scaler->OnPointerUp(data);
    float peak = 0;
    // The bounce goes above full size and comes back, so the highest value is collected on each
    // frame; the final scale alone would not show it.
    for (int i = 0; i < 20; ++i) {
        Frame(0.02);
        peak = std::max(peak, scale());
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_FLOAT_EQ(scale(), 1.0f);

    // The scaler respects the state of the Button on the same object: when that is not
    // interactable, a press leaves the scale alone.
    button->SetInteractable(false);
    scaler->OnPointerDown(data);
    for (int i = 0; i < 15; ++i) Frame(0.02);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

TEST_F(UIComponentsTest, TheRaycastOnlyImageDrawsNothingButTakesHits) {
    auto go = Element("TouchArea");
    auto area = go->AddComponent<RaycastOnlyImg>();
    // Builds the mesh now, without running a frame, so the vertex count below is that of a
    // finished rebuild.
    Engine::UI::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(area->mesh().currentVertCount(), 0);
    std::vector<Engine::UI::RaycastResult> hits;
    Engine::UI::GraphicRaycaster::RaycastAll(Vector2(360, 640), hits);
    // The assert guards the call to front(), which is not allowed on an empty vector.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject.Get(), go);
}

TEST_F(UIComponentsTest, TheScrollViewTellsPrimaryDragsAndItsDisabling) {
    auto view = Element("View");
    auto content = Element("Content", &view->transform());
    auto scroll = view->AddComponent<Game::ScrollRect1>();
    scroll->SetContent(Rect(*content).get());
    std::vector<std::string> heard;
    scroll->onBegingDragging.Add([&] { heard.push_back("begin"); });
    scroll->onEndDragging.Add([&] { heard.push_back("end"); });

    Engine::EventSystems::PointerEventData data;
    // A drag with another button must neither start dragging nor raise the event, so this call
    // adds nothing to the heard list.
    data.SetButton(Engine::EventSystems::InputButton::Right);
    scroll->OnBeginDrag(data);
    EXPECT_FALSE(scroll->IsDragging());
    data.SetButton(Engine::EventSystems::InputButton::Left);
    scroll->OnBeginDrag(data);
    EXPECT_TRUE(scroll->IsDragging());
    scroll->OnEndDrag(data);
    EXPECT_FALSE(scroll->IsDragging());
    scroll->OnBeginDrag(data);
    // Disabling the view in the middle of a drag ends the drag and reports it, so listeners are
    // not left waiting for an end.
    view->SetActive(false);
    EXPECT_FALSE(scroll->IsDragging());
    // Setting the flag directly raises the same event as a real drag, even while the view is
    // inactive.
    scroll->SetIsDragging(true);
    // The first pair is the full left-button drag, the second is the drag cut short by disabling,
    // and the last begin comes from SetIsDragging.
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end", "begin", "end", "begin"}));
}

TEST(ProgressionUIComponentsTest, TemplatesCanNameEveryComponent) {
    // Registration has to come first, since the lookups below go by name in the registry it fills.
    RegisterProgressionUIComponents();
    for (const char* name :
         {"Marrowby.UI.ScaleableButton", "Marrowby.UI.UIScreenAdapter",
          "Marrowby.UI.ScaleWithScreen", "Marrowby.UI.AnchorPosChangeWithScreen",
          "Marrowby.UI.TweenToggle", "Marrowby.UI.RaycastOnlyImg", "Game.ScrollRect1"})
        EXPECT_NE(Engine::ComponentRegistry::Find(name), nullptr) << name;
    auto toggle = Engine::ComponentRegistry::Find("Marrowby.UI.TweenToggle");
    // Fields are looked up by their text, so the spelling has to match the registered name letter
    // for letter.
    EXPECT_NE(toggle->FindField("_swichButtonTF"), nullptr);
    EXPECT_NE(toggle->FindField("_aniDurantion"), nullptr);
}

}  // namespace
