// A canvas drawn through the offscreen target: what the UI toolkit lays out reaches the pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/EngineComponents.h"
#include "platform/GameObject.h"
#include "platform/Render/Display.h"
#include "platform/Runtime.h"
#include "platform/Texture2D.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Image.h"
#include "platform/UI/Input.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Screen.h"
#include "platform/UI/Text.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

namespace fs = std::filesystem;

class RenderCanvasTest : public TestSupport::QuietLogTest {
protected:
    // Built before the test body creates objects and, being a fixture member, still there when
    // TearDown runs.
    Runtime rt{std::make_shared<ManualClock>()};
    // The process id keeps test processes that run at the same time from writing to the same
    // picture.
    fs::path file =
        fs::temp_directory_path() / ("bvb-render-canvas-" + std::to_string(::getpid()) + ".png");

    // The screen size is set through a static call and would carry over into later tests, so the
    // default is put back before the base class finishes.
    void TearDown() override {
        fs::remove(file);
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
        QuietLogTest::TearDown();
    }

    /// A UI object under `parent`, centred on it, of the given size.
    static std::shared_ptr<GameObject> Box(const char* name, Transform& parent, Vector2 size) {
        auto go = GameObject::Create(name, &parent);
        auto rect = go->AddComponent<RectTransform>();
        // Both anchors sit on the parent's centre, so the size delta is the box's full size and
        // does not stretch with the parent.
        rect->SetAnchorMin({0.5f, 0.5f});
        rect->SetAnchorMax({0.5f, 0.5f});
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({0, 0});
        return go;
    }
};

TEST_F(RenderCanvasTest, PanelAndTextReachThePng) {
    Screen::SetSize(200, 100);
    auto root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<UI::Canvas>();
    // The panel covers x 50–150, y 25–75 (top-left origin).
    auto panel = Box("Panel", root->transform(), {100, 50});
    panel->AddComponent<UI::Image>()->SetColor(Color::red());
    auto label = Box("Label", panel->transform(), {90, 40});
    auto text = label->AddComponent<UI::Text>();
    text->SetText("Hello");
    text->SetFontSize(24);
    text->SetColor(Color::white());
    rt.Step(1.0 / 60.0);

    std::string error;
    // The picture has the same 200 × 100 size as the screen, so layout positions can be read
    // directly as pixel positions.
    ASSERT_TRUE(Render::Display::RenderToPng(200, 100, file.string(), error)) << error;
    auto png = Texture2D::LoadPng(file, error);
    ASSERT_TRUE(png) << error;
    ASSERT_EQ(png->width(), 200);
    ASSERT_EQ(png->height(), 100);

    // Both samples lie one pixel inside the panel's edge and outside the label, which covers x
    // 55–145 and y 30–70.
    EXPECT_EQ(png->GetPixel(51, 26), Color::red());  // the panel's corner, clear of the text
    EXPECT_EQ(png->GetPixel(148, 73), Color::red());
    EXPECT_EQ(png->GetPixel(20, 50), Color::black());  // outside: the clear colour
    EXPECT_EQ(png->GetPixel(100, 10), Color::black());
    int textPixels = 0;
    // Scans exactly the label's 90 × 40 box and counts whatever is not pure red, including blended
    // glyph edges. The low threshold proves that text was drawn without tying the test to a font's
    // exact shapes.
    for (int y = 30; y < 70; ++y)
        for (int x = 55; x < 145; ++x)
            if (!(png->GetPixel(x, y) == Color::red())) ++textPixels;
    EXPECT_GT(textPixels, 20);
}

TEST_F(RenderCanvasTest, DemoPageButtonAnswersThePointer) {
    RegisterEngineComponents();
    auto events = Assets::Instantiate("Demo/Prefabs/DemoEventSystem");
    auto page = Assets::Instantiate("Demo/Prefabs/DemoPage");
    ASSERT_TRUE(events);
    ASSERT_TRUE(page);
    auto* buttonObject = page->transform().Find("Panel/Button");
    ASSERT_TRUE(buttonObject);
    auto button = buttonObject->gameObject().GetComponent<UI::Button>();
    ASSERT_TRUE(button);
    int clicks = 0;
    button->onClick().AddListener([&clicks] { ++clicks; });
    // Runs one frame with the new page before the first pointer sample is pushed.
    rt.Step(1.0 / 60.0);

    // At 720 x 1280 the button is 360 x 96 layout units centred 540 below the middle.
    auto tap = [this](Vector2 at) {
        // Down and up are both queued before a single step, so a press and release within one
        // frame must still count as a click.
        Input::PushPointer({-1, PointerSample::Phase::Down, at});
        Input::PushPointer({-1, PointerSample::Phase::Up, at});
        rt.Step(1.0 / 60.0);
    };
    // Pointer positions count y upwards from the bottom: the middle is 640, and 540 below it is
    // 100. The button therefore spans y 52–148 and x 180–540.
    tap({360, 100});
    EXPECT_EQ(clicks, 1);
    // Far above the button's upper edge at 148, so the click count has to stay at 1.
    tap({360, 1160});  // the title
    EXPECT_EQ(clicks, 1);
}

}  // namespace
