#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/RectMask2D.h"

using namespace UITest;

namespace {

/// The many-point raycast must name, for every point, what RaycastAll lists first there.
class UIRaycastTopmost : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        low = MakeCanvas("Low", 0);
        MakeImage("LowBack", *low, {600, 600});
        MakeImage("LowLeft", *low, {200, 200}, {-200, 0});  // over the back
        MakeImage("Decor", *low, {200, 200}, {0, 200})->SetRaycastTarget(false);
        auto passive = MakeRect("Passive", *low, {200, 200}, {200, -200});
        passive->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
        MakeImage("Ghost", *passive, {200, 200});
        auto viewport = MakeRect("Viewport", *low, {100, 100}, {0, -200});
        viewport->AddComponent<RectMask2D>();
        MakeImage("Content", *viewport, {400, 100});  // clipped to the viewport

        high = MakeCanvas("High", 10);
        auto popup = MakeImage("Popup", *high, {200, 200}, {150, 150});
        MakeImage("PopupButton", popup->gameObject(), {60, 60});

        // On top of everything, but its raycaster is off: never hit.
        auto deaf = MakeCanvas("Deaf", 50);
        MakeImage("DeafCover", *deaf, {720, 1280});
        deaf->GetComponent<GraphicRaycaster>()->SetEnabled(false);

        auto events = GameObject::Create("Events");
        eventSystem = events->AddComponent<EventSystems::EventSystem>();
    }

    static std::string NameOf(const Graphic* g) { return g ? g->gameObject().name() : ""; }

    /// What RaycastAll lists first at each point.
    static std::vector<std::string> FrontOfEach(const std::vector<Vector2>& points) {
        std::vector<std::string> names;
        for (Vector2 p : points) {
            std::vector<RaycastResult> hits;
            GraphicRaycaster::RaycastAll(p, hits);
            names.push_back(hits.empty() ? "" : NameOf(hits.front().graphic));
        }
        return names;
    }

    std::vector<std::string> TopmostOfEach(const std::vector<Vector2>& points) const {
        std::vector<Graphic*> topmost(points.size(), nullptr);
        eventSystem->RaycastTopmostAll(points, topmost);
        std::vector<std::string> names;
        for (const Graphic* g : topmost) names.push_back(NameOf(g));
        return names;
    }

    std::shared_ptr<GameObject> low, high;
    std::shared_ptr<EventSystems::EventSystem> eventSystem;
};

TEST_F(UIRaycastTopmost, EachPointGetsTheHitRaycastAllPutsFirst) {
    // Screen pixels with the canvas centre at (360, 640), y up.
    struct Case {
        Vector2 at;
        std::string lowOnTop;   ///< the expected topmost with Low below High
        std::string highBelow;  ///< ... and with Low above High
    };
    const Case cases[] = {
        {{360, 640}, "LowBack", "LowBack"},      // the back alone
        {{160, 640}, "LowLeft", "LowLeft"},      // overlapping graphics: the later one
        {{360, 840}, "LowBack", "LowBack"},      // under a graphic that is no target
        {{560, 440}, "LowBack", "LowBack"},      // under a group that lets raycasts through
        {{360, 440}, "Content", "Content"},      // inside the mask
        {{280, 440}, "LowBack", "LowBack"},      // on the content, outside the mask
        {{510, 790}, "PopupButton", "LowBack"},  // both canvases: sorting order decides
        {{590, 870}, "Popup", "LowBack"},        // the popup's edge, not its button
        {{700, 1200}, "", ""},                   // on nothing but the deaf canvas
        {{-50, -50}, "", ""},                    // off the screen
    };
    std::vector<Vector2> points;
    std::vector<std::string> expectLow, expectHigh;
    for (const Case& c : cases) {
        points.push_back(c.at);
        expectLow.push_back(c.lowOnTop);
        expectHigh.push_back(c.highBelow);
    }
    EXPECT_EQ(FrontOfEach(points), expectLow);
    EXPECT_EQ(TopmostOfEach(points), expectLow);

    low->GetComponent<Canvas>()->SetSortingOrder(20);
    EXPECT_EQ(FrontOfEach(points), expectHigh);
    EXPECT_EQ(TopmostOfEach(points), expectHigh);

    // Asked point by point, the search can stop at the first answer it wants.
    std::vector<Graphic*> some(points.size(), nullptr);
    std::vector<size_t> asked;
    GraphicRaycaster::RaycastTopmostAll(points, some, [&](size_t i, Graphic* top) {
        asked.push_back(i);
        return NameOf(top) == "Content";
    });
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(NameOf(some[1]), "LowLeft");
    EXPECT_EQ(NameOf(some[4]), "Content");
    EXPECT_EQ(some[5], nullptr);  // never looked at

    // Fewer slots than points: only the slots are filled; no raycaster: no hits.
    std::vector<Graphic*> one(1, nullptr);
    GraphicRaycaster::RaycastTopmostAll(points, one);
    EXPECT_EQ(NameOf(one[0]), "LowBack");
    low->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    high->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_EQ(TopmostOfEach(points), std::vector<std::string>(points.size()));
}

}  // namespace
