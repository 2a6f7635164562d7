/*
 * Checks how SDL mouse, touch and window events turn into PointerSample values inside a centred
 * portrait box. WindowLayout::Fit computes the box, SetLayout hands it to PointerEvents, and Map
 * then appends zero or more samples for each event. PointerEvents remembers what is held between
 * calls, so the order of Feed calls within a test matters. Events measure y down from the window's
 * top, while samples measure it up from the bottom of the box.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Render/PointerEvents.h"

using namespace Engine;
using Engine::Render::PointerEvents;
using Engine::Render::WindowLayout;
using Phase = PointerSample::Phase;

namespace {

TEST(WindowLayoutTest, FitsAPortraitBoxCentred) {
    struct Case {
        int w, h;
        int boxX, boxY, boxW, boxH;
    };
    // The box is the largest 9:16 area that fits, rounded to whole pixels. For 1920 x 1080 the
    // width is 1080 * 9 / 16 = 607.5, rounded to 608, and the left bar is (1920 - 608) / 2 = 656.
    const Case cases[] = {
        {720, 1280, 0, 0, 720, 1280},     // exactly 9:16
        {1000, 1280, 140, 0, 720, 1280},  // wider: bars left and right
        {720, 1600, 0, 160, 720, 1280},   // taller: bars above and below
        {1920, 1080, 656, 0, 608, 1080},  // landscape desktop
        {0, -5, 0, 0, 1, 1},              // degenerate sizes count as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // The first pair is the window in points and the second in pixels; equal pairs mean a
        // scale of 1.
        const auto l = WindowLayout::Fit(c.w, c.h, c.w, c.h);
        EXPECT_EQ(l.boxX, c.boxX);
        EXPECT_EQ(l.boxY, c.boxY);
        EXPECT_EQ(l.boxW, c.boxW);
        EXPECT_EQ(l.boxH, c.boxH);
    }
}

// Each test gets a fresh PointerEvents with nothing held and a layout of scale 1, whose side bars
// are 140 pixels wide.
class PointerEventsTest : public ::testing::Test {
protected:
    PointerEvents pointers;
    std::vector<PointerSample> out;

    // A 1000 × 1280 window: the box is 720 × 1280 at x = 140.
    void SetUp() override { pointers.SetLayout(WindowLayout::Fit(1000, 1280, 1000, 1280)); }

    // Empties the buffer first, so the result holds the samples of this event alone, while the
    // held pointers carry over to the next call. The result is a copy and stays valid after later
    // calls.
    std::vector<PointerSample> Feed(const SDL_Event& e) {
        out.clear();
        pointers.Map(e, out);
        return out;
    }
    // A zero in which stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL
    // made from a touch.
    static SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    static SDL_Event Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        return e;
    }
    // Finger coordinates are fractions of the window from 0 to 1, unlike the mouse's whole-number
    // window positions.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static void Expect(const PointerSample& s, int id, Phase phase, float x, float y) {
        EXPECT_EQ(s.pointerId, id);
        EXPECT_EQ(s.phase, phase);
        EXPECT_FLOAT_EQ(s.position.x, x);
        EXPECT_FLOAT_EQ(s.position.y, y);
    }
};

TEST_F(PointerEventsTest, MouseButtonsBecomePointersWithABottomLeftOrigin) {
    auto s = Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 140, 1279));
    ASSERT_EQ(s.size(), 1u);
    // Mouse positions are taken at the centre of the pixel: x is 140 + 0.5 - 140 and y is 1280 -
    // 1279.5.
    Expect(s[0], -1, Phase::Down, 0.5f, 0.5f);  // the box's bottom-left pixel

    s = Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 500, 0));
    ASSERT_EQ(s.size(), 1u);
    Expect(s[0], -2, Phase::Down, 360.5f, 1279.5f);

    // Motion moves every held button, in press order.
    s = Feed(Motion(300, 640));
    ASSERT_EQ(s.size(), 2u);
    Expect(s[0], -1, Phase::Move, 160.5f, 639.5f);
    Expect(s[1], -2, Phase::Move, 160.5f, 639.5f);

    // A release outside the box still ends the press.
    s = Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
    ASSERT_EQ(s.size(), 1u);
    // The position is not clamped to the box: 10.5 - 140 = -129.5, and 1280 - 10.5 = 1269.5.
    Expect(s[0], -1, Phase::Up, -129.5f, 1269.5f);
    // The button is no longer held, so a second release produces nothing.
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10)).empty());

    s = Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 300, 640));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pointerId, -2);
    EXPECT_EQ(pointers.heldCount(), 0);

    // Nothing held: motion is the hover pointer.
    s = Feed(Motion(141, 1279));
    ASSERT_EQ(s.size(), 1u);
    Expect(s[0], -1, Phase::Move, 1.5f, 0.5f);

    s = Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 200, 200));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pointerId, -3);
}

TEST_F(PointerEventsTest, IgnoresPressesOutsideTheBoxAndMadeUpMouseEvents) {
    // The box covers x 140 to 859, so 100 lies in the left bar and 860 is the first pixel beyond
    // the right edge.
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 500)).empty());
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 860, 500)).empty());
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 500, 500)).empty());
    // The touch also arrives as a finger event, so accepting this copy as well would report one
    // press under two ids.
    EXPECT_TRUE(
        Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 500, SDL_TOUCH_MOUSEID)).empty());
    EXPECT_TRUE(Feed(Motion(500, 500, SDL_TOUCH_MOUSEID)).empty());
    EXPECT_EQ(pointers.heldCount(), 0);
    // The ignored presses left nothing held, so a release inside the box is dropped too.
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 500, 500)).empty());
}

TEST_F(PointerEventsTest, FingersTakeTheLowestFreeId) {
    auto s = Feed(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    ASSERT_EQ(s.size(), 1u);
    // The fraction is scaled to the window before the bar is taken off: 0.5 * 1000 - 140 = 360. No
    // half pixel is added, unlike for the mouse.
    Expect(s[0], 0, Phase::Down, 360, 640);
    s = Feed(Finger(SDL_FINGERDOWN, 78, 0.5f, 0.25f));
    ASSERT_EQ(s.size(), 1u);
    // Touch y also runs downwards, so 0.25 gives (1 - 0.25) * 1280 = 960.
    Expect(s[0], 1, Phase::Down, 360, 960);
    EXPECT_TRUE(Feed(Finger(SDL_FINGERDOWN, 79, 0.01f, 0.5f)).empty());  // in the bar

    s = Feed(Finger(SDL_FINGERMOTION, 78, 0.5f, 0.75f));
    ASSERT_EQ(s.size(), 1u);
    Expect(s[0], 1, Phase::Move, 360, 320);
    s = Feed(Finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    ASSERT_EQ(s.size(), 1u);
    Expect(s[0], 0, Phase::Up, 360, 640);
    EXPECT_TRUE(Feed(Finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f)).empty());

    // Finger 77 has released id 0 while finger 78 still holds 1, so the new finger gets 0 and not
    // 2.
    s = Feed(Finger(SDL_FINGERDOWN, 80, 0.5f, 0.5f));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pointerId, 0);
}

TEST_F(PointerEventsTest, LosingFocusCancelsEverythingHeld) {
    Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 640));
    Feed(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    auto s = Feed(focus);
    ASSERT_EQ(s.size(), 2u);
    // The focus event carries no position, so each cancel repeats the last place known for its
    // pointer.
    Expect(s[0], -1, Phase::Cancel, 160.5f, 639.5f);
    Expect(s[1], 0, Phase::Cancel, 360, 640);
    EXPECT_EQ(pointers.heldCount(), 0);
    // The real release can still arrive after the cancel; it must not end the same press twice.
    EXPECT_TRUE(Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 640)).empty());
}

TEST_F(PointerEventsTest, HighDensityWindowsScalePointsToPixels) {
    // 500 × 640 points drawn at 1000 × 1280 pixels.
    pointers.SetLayout(WindowLayout::Fit(500, 640, 1000, 1280));
    auto s = Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 320));
    ASSERT_EQ(s.size(), 1u);
    // The scale is 2 and applies to the pixel centre: 250.5 * 2 = 501 and 320.5 * 2 = 641. The box
    // starts at pixel 140, which gives (361, 639).
    Expect(s[0], -1, Phase::Down, 501 - 140, 1280 - 641);
}

}  // namespace
