// The rate prompt: the star walk, the choice of stars, and when the store page opens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/PageTestSupport.h"
#include "platform/PlayerPrefs.h"
#include "platform/UrlOpener.h"
#include "progression/Time/RatePopup.h"

using Marrowby::RatePopup;
using Marrowby::RateStar;

namespace {

// Opens the real page and steps frames by hand. What the player sees is read from the alpha of the
// star and close button images, and store pages are caught by a hook.
class RatePopupTest : public PageTests::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // The shipped template and the generated sprites it names.
        Engine::Application::SetGeneratedAssetsPath({});
        // Drops what earlier tests have loaded, so the page is built from the path set above.
        Engine::Resources::ClearCache();
        Engine::Assets::UnloadAll();
        RatePopup::Register();
        Engine::UrlOpener::SetHook([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        // The hook captures this fixture and must be gone before the fixture is.
        Engine::UrlOpener::SetHook({});
        PageFixture::TearDown();
    }

    std::shared_ptr<RatePopup> OpenPrompt() {
        auto task = pm->OpenPageAsync<RatePopup>(std::string(RatePopup::PagePath));
        // Opening completes over several frames, so they are stepped here, ten at the most. On
        // failure the result is null, which callers must check before going on.
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted()) << FirstError();
        auto popup = task.IsCompleted() ? task.Result() : nullptr;
        if (popup) {
            EXPECT_EQ(popup->rateStarList.size(), 5u);
        }
        return popup;
    }
    void Run(double seconds) {
        // The small margin absorbs the rounding of the summed 1/60 steps: Run(0.05) gives three
        // frames and not a fourth.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) Frame(1.0 / 60);
    }
    static float Alpha(const RatePopup& popup, int star) {
        return popup.rateStarList[static_cast<std::size_t>(star)]->starImg->color().a;
    }
    static std::vector<int> Lit(const RatePopup& popup) {
        std::vector<int> lit;
        // A star counts as lit when its fade is practically complete; a half-faded one counts as
        // dark.
        for (int i = 0; i < 5; ++i) lit.push_back(Alpha(popup, i) > 0.99f ? 1 : 0);
        return lit;
    }
    static float CloseAlpha(const RatePopup& popup) {
        return popup.closeBtn->GetComponent<Engine::UI::Image>()->color().a;
    }
    // `star` counts from 0, so 2 chooses three stars. The function returns void because
    // ASSERT_TRUE needs that.
    static void ClickStar(RatePopup& popup, int star) {
        auto s = popup.rateStarList[static_cast<std::size_t>(star)].Get();
        ASSERT_TRUE(s);
        s->GetComponent<Engine::UI::Button>()->Press();
    }
    int RatedPref() const { return Engine::PlayerPrefs::GetInt(RatePopup::kLastShowRateTimeKey); }

    std::vector<std::string> opened;
};

TEST_F(RatePopupTest, OpeningLightsTheStarsOneAfterAnotherAndFadesTheCloseButtonIn) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    // Opening is treated as a walk from no stars to five, the same mechanism a click uses.
    EXPECT_EQ(popup->preSelectCount, 0);
    EXPECT_EQ(popup->currentSelectCount, 5);
    EXPECT_LT(CloseAlpha(*popup), 0.01f);
    // Star 0 has started, star 3 not yet.
    Run(0.05);
    EXPECT_GT(Alpha(*popup, 0), 0);
    EXPECT_EQ(Alpha(*popup, 3), 0);
    Run(0.95);
    EXPECT_EQ(Lit(*popup), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_LT(CloseAlpha(*popup), 0.01f);  // still waiting for its 2 s delay
    // 2.5 s after opening: the 2 s delay is over and the fade is partly done, hence the wide
    // range.
    Run(1.5);
    EXPECT_GT(CloseAlpha(*popup), 0.2f);
    EXPECT_LT(CloseAlpha(*popup), 0.8f);
    Run(1);
    EXPECT_FLOAT_EQ(CloseAlpha(*popup), 1);
    // The opening walk ends on five stars too, but without a choice by the player it must not
    // rate.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(popup->IsClosed());
}

TEST_F(RatePopupTest, ThreeStarsAndRateClosesWithoutTheStore) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    Run(1);
    ClickStar(*popup, 2);
    EXPECT_EQ(popup->preSelectCount, 5);
    EXPECT_EQ(popup->currentSelectCount, 3);
    Run(1);
    EXPECT_EQ(Lit(*popup), (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(Alpha(*popup, 4), 0);
    EXPECT_FALSE(popup->IsClosed());

    popup->rateBtn->Press();
    // The prompt counts as rated even with three stars, yet the stored value stays 0 because the
    // store was not opened.
    EXPECT_TRUE(popup->_isRated);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(RatedPref(), 0);
}

TEST_F(RatePopupTest, FiveStarsOpenTheStoreOnceTheStarsAreShown) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    Run(1);
    // Going to two stars first makes the later choice a walk upwards, from two to five.
    ClickStar(*popup, 1);
    Run(1);
    EXPECT_EQ(Lit(*popup), (std::vector<int>{1, 1, 0, 0, 0}));
    ClickStar(*popup, 4);
    EXPECT_TRUE(opened.empty());  // the stars first
    Run(1);
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.quennet.marrowby"}));
    EXPECT_EQ(RatePopup::StoreUrl(), "market://details?id=com.quennet.marrowby");
    EXPECT_EQ(RatedPref(), RatePopup::kRatedForever);
    EXPECT_TRUE(popup->_isRated);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "OpenURL: market://details?id="));
}

TEST_F(RatePopupTest, RateWithTheFiveStarsOfTheOpeningRatesAtOnce) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    // No time has passed since opening, so the button goes by the selected count of 5 and not by
    // the stars already lit.
    popup->rateBtn->Press();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(RatedPref(), RatePopup::kRatedForever);
    EXPECT_TRUE(popup->IsClosed());
}

TEST_F(RatePopupTest, ClosingEndsItWithoutRating) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    Run(0.5);
    // If this walk reached its end it would open the store; closing has to stop it.
    ClickStar(*popup, 4);  // five stars, walk under way
    popup->closeBtn->Press();
    EXPECT_TRUE(popup->IsClosed());
    // Long enough for an abandoned walk to finish, had it gone on. The log check below makes sure
    // that stopping it raises no error.
    Run(2);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(popup->_isRated);
    EXPECT_EQ(RatedPref(), 0);
    EXPECT_TRUE(log.Messages(Engine::LogType::Error).empty()) << FirstError();
}

TEST_F(RatePopupTest, ANewChoiceTakesOverAWalkUnderWay) {
    auto popup = OpenPrompt();
    ASSERT_TRUE(popup) << FirstError();
    Run(1);
    ClickStar(*popup, 0);  // walk down from the last star
    Run(0.15);
    Run(0.2);              // past the throttle of the star buttons
    ClickStar(*popup, 4);  // back up to five before the first walk ended
    Run(1.5);
    // Only the newer walk's five stars rate; the store opens once.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(popup->IsClosed());
}

}  // namespace
