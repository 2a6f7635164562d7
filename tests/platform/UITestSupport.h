/*
 * Builds the object trees the UI tests probe, on top of a log-capturing fixture. Constructing the
 * fixture starts the runtime on the manual clock; SetUp then fixes the screen size and registers
 * the components. The builders stack: MakeImage uses MakeRect, which needs a parent such as the
 * object MakeCanvas returns. Time moves when a test steps the runtime.
 */
#pragma once
// Shared set-up for the UI toolkit tests: a running engine on the manual clock, a fresh screen,
// and builders for canvases, rectangles and images.

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/EngineComponents.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/Transform.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Screen.h"
#include "support/TestSupport.h"

namespace UITest {

using namespace Engine;
using namespace Engine::UI;

class UIFixture : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Screen::SetSize(720, 1280);
        RegisterEngineComponents();
    }
    void TearDown() override {
        // The screen size is static and outlives the fixture, so a test that changed it must not
        // pass its size on to the next.
        Screen::SetSize(720, 1280);
        QuietLogTest::TearDown();
    }

    /// A screen-space canvas scaled to a 720 × 1280 reference with "expand", with a raycaster.
    std::shared_ptr<GameObject> MakeCanvas(const std::string& name, int sortingOrder = 0,
                                           Camera* cam = nullptr) {
        auto go = GameObject::Create(name);
        auto canvas = go->AddComponent<Canvas>();
        auto scaler = go->AddComponent<CanvasScaler>();
        // At 720 × 1280 the scale is 1, so units equal pixels; at 1080 × 1920 both ratios are 1.5
        // and so is the scale.
        scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({720, 1280});
        scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);
        go->AddComponent<GraphicRaycaster>();
        canvas->SetSortingOrder(sortingOrder);
        if (cam) {
            canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            canvas->SetWorldCamera(cam);
        }
        // Comes last so that the fit sees the final scaler settings, render mode and camera.
        canvas->FitToScreen();
        return go;
    }

    /// A rectangle with fixed (centre) anchors under `parent`.
    static std::shared_ptr<GameObject> MakeRect(const std::string& name, GameObject& parent,
                                                Vector2 size, Vector2 position = {}) {
        auto go = GameObject::Create(name, &parent.transform());
        // Ensure supplies the RectTransform, so callers may pass any GameObject as the parent
        // without preparing the child.
        auto& rt = RectTransform::Ensure(*go);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return go;
    }

    // Returns the component rather than the object; go through `gameObject()` to nest something
    // under it. The result may be dropped, as the parent keeps the new object.
    static std::shared_ptr<Image> MakeImage(const std::string& name, GameObject& parent,
                                            Vector2 size, Vector2 position = {},
                                            Color color = Color::white()) {
        auto go = MakeRect(name, parent, size, position);
        auto image = go->AddComponent<Image>();
        image->SetColor(color);
        return image;
    }

    // An opaque white sprite covering its whole texture, four bytes per pixel, with the pivot in
    // the middle. The byte count is computed as an int before the cast, so keep the sides small.
    static std::shared_ptr<Sprite> MakeSprite(int w, int h, float ppu = 100) {
        auto tex = std::make_shared<Texture2D>(
            w, h, std::vector<std::uint8_t>(static_cast<size_t>(w * h * 4), 255));
        return std::make_shared<Sprite>("s", tex,
                                        Rect(0, 0, static_cast<float>(w), static_cast<float>(h)),
                                        Vector2{0.5f, 0.5f}, ppu);
    }

    // Must stay declared before `runtime`, which is initialised from it; members are constructed
    // in declaration order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Runtime runtime{clock};
};

}  // namespace UITest
