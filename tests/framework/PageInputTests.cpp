// Pages under real pointer input: a popup over a full-screen page takes the touches meant for
// the page below until it closes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/PageTestSupport.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Input.h"

using Engine::PointerSample;
using Engine::Vector2;

namespace {

// Adds real pointer input to the page fixture, so a click has to pass the raycast and the input
// module instead of calling a button's handler directly.
class PageInputTest : public PageTests::PageFixture {
protected:
    // Down and up are queued in separate frames, because each queued sample needs a step of the
    // runtime to be handled before the next one arrives.
    void Click(Vector2 at) {
        Engine::Input::PushPointer({-1, PointerSample::Phase::Down, at});
        Frame();
        Engine::Input::PushPointer({-1, PointerSample::Phase::Up, at});
        Frame();
    }
    // Gives the name of the front hit at a point, or an empty string when nothing was hit or the
    // hit object is gone.
    std::string TopHitName(Vector2 at) {
        std::vector<Engine::UI::RaycastResult> hits;
        Engine::UI::GraphicRaycaster::RaycastAll(at, hits);
        if (hits.empty() || !hits.front().gameObject) return "";
        return hits.front().gameObject.Get()->name();
    }
};

TEST_F(PageInputTest, APopupTakesTheClickMeantForTheButtonOfThePageBelow) {
    Write("Tests/FullPage.prefab.json", R"({
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "OFramework.Page.PageBase"}],
        "children": [
            {"name": "PlayButton", "rect": {"anchoredPosition": [0, -400], "sizeDelta": [300, 100]},
             "components": [{"type": "Engine.UI.Image"}, {"type": "Engine.UI.Button"}]},
            {"name": "PopupButton", "rect": {"anchoredPosition": [0, 400], "sizeDelta": [300, 100]},
             "components": [{"type": "Engine.UI.Image"}, {"type": "Engine.UI.Button"},
                            {"type": "OFramework.Page.PageOpenButton",
                             "fields": {"pagePath": "Demo/Prefabs/DemoPopup"}}]}]})");
    auto task = pm->OpenPageAsync("Tests/FullPage");
    for (int i = 0; i < 5 && !task.IsCompleted(); ++i) Frame();
    ASSERT_FALSE(task.IsFaulted()) << FirstError();
    auto full = task.Result();
    ASSERT_NE(full, nullptr);
    auto button =
        full->transform().Find("PlayButton")->gameObject().GetComponent<Engine::UI::Button>();
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    // The centre is (360, 640), and 640 - 400 gives 240. The button is 100 high, so it covers y
    // from 190 to 290.
    const Vector2 onButton(360, 240);  // 400 below the centre of a 720 × 1280 screen

    Click(onButton);
    EXPECT_EQ(clicks, 1);

    // This button sits 400 above the centre: 640 + 400 = 1040.
    Click(Vector2(360, 1040));  // the button that opens the popup
    for (int i = 0; i < 5 && !pm->FindPage("Demo/Prefabs/DemoPopup"); ++i) Frame();
    auto popup = pm->FindPage("Demo/Prefabs/DemoPopup");
    ASSERT_NE(popup, nullptr) << FirstError();
    EXPECT_EQ(popup->transform().parent(), &CanvasOf(OFramework::Page::E_PageLayer::Popup));
    // The popup's blocker lies in front at the very point that hit the play button before, so the
    // count must stay at 1 after the next click.
    EXPECT_EQ(TopHitName(onButton), "Blocker");
    Click(onButton);
    EXPECT_EQ(clicks, 1);

    Click(Vector2(360, 530));  // the popup's close button
    // Up to 20 frames of 0.05 seconds leave the popup one second of engine time to close.
    for (int i = 0; i < 20 && !popup->IsClosed(); ++i) Frame(0.05);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(pm->FindPage("Demo/Prefabs/DemoPopup"), nullptr);
    // One more frame lets the closed popup's objects go before the click that must reach the page
    // again.
    Frame();
    Click(onButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(FirstError(), "");
}

}  // namespace
