// The simulated mediation service and its full-screen overlay, on the manual clock.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/UI/Button.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/Input.h"
#include "platform/UI/InputModule.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/Screen.h"
#include "sdk/mediation/AdOverlay.h"
#include "sdk/mediation/SimulatedMediationSdk.h"
#include "support/TestSupport.h"

namespace {

using namespace Sdk::Mediation;

/// Writes one word per notification.
class Recorder final : public IAdListener {
public:
    void OnAdLoaded(const AdInfo&) override { log.push_back("loaded"); }
    void OnAdLoadFailed(const std::string&, const ErrorInfo& e) override {
        log.push_back("failed " + std::string(ErrorCodeName(e.Code)));
    }
    void OnAdDisplayFailed(const AdInfo&, const ErrorInfo& e) override {
        log.push_back("display_failed " + std::string(ErrorCodeName(e.Code)));
    }
    // The placement is written down as well, which shows that the name given to ShowAd reaches the
    // listener.
    void OnAdDisplayed(const AdInfo& ad) override { log.push_back("displayed " + ad.Placement); }
    void OnAdClicked(const AdInfo&) override { log.push_back("clicked"); }
    void OnAdHidden(const AdInfo&) override { log.push_back("hidden"); }
    void OnAdRevenuePaid(const AdInfo& ad) override {
        log.push_back("revenue");
        // Holds the latest payment only; it is not a sum.
        revenue = ad.Revenue;
    }
    // Kept in order of arrival, so comparing the whole list checks the sequence as well as the
    // content.
    std::vector<std::string> log;
    double revenue = 0;
};

// Joins the simulated service, a recording listener and a runtime on a manual clock, so that load
// delays and ad lengths pass only when a test steps them. The event system created in SetUp lets a
// test close the overlay with pointer input instead of calling it directly.
class MediationTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Engine::Screen::SetSize(720, 1280);
        auto es = Engine::GameObject::Create("EventSystem");
        es->AddComponent<Engine::EventSystems::EventSystem>();
        es->AddComponent<Engine::EventSystems::StandaloneInputModule>();
        es->AddComponent<Engine::EventSystems::BaseInput>();
    }
    // Without a presenter the service has nothing to put on screen, which is enough for the tests
    // that only load. All services made in one test report to the same recorder, so a second one
    // adds to the first one's log.
    std::shared_ptr<SimulatedMediationSdk> Make(SimulatedMediationSettings s, AdFormat format,
                                                std::shared_ptr<IAdPresenter> presenter = nullptr) {
        auto sdk = std::make_shared<SimulatedMediationSdk>(s);
        sdk->SetPresenter(std::move(presenter));
        sdk->Subscribe(format, recorder);
        return sdk;
    }
    // The half added before the cast rounds to the nearest step count. Two seconds are 60 steps of
    // 1/30 s, and a quotient such as 2.9999 still becomes 3 instead of 2.
    void Advance(double seconds, double step = 1.0 / 30) {
        for (int i = 0; i < static_cast<int>(seconds / step + 0.5); ++i) rt.Step(step);
    }
    // Ads always fill after one second, last 15 s and may be closed after 5 s. The tests' waits
    // are chosen around these numbers, and clicks=0 keeps clicks out of the recorded sequence.
    static SimulatedMediationSettings Filled() {
        auto s = SimulatedMediationSettings::Parse("always,latency=1,duration=15,close=5,clicks=0");
        return s;
    }
    static std::shared_ptr<AdOverlayView> Overlay() { return AdOverlayView::Current(); }
    void ClickCloseWithTheMouse() {
        auto view = Overlay();
        auto button = view->closeButton.Get();
        // A failed assertion leaves only this helper, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(button && button->gameObject().activeInHierarchy());
        Engine::Vector3 c[4];
        Engine::RectTransform::Find(button->gameObject())->GetWorldCorners(c);
        // Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the button.
        const Engine::Vector2 at = Engine::RectTransformUtility::WorldToScreenPoint(
            nullptr, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0});
        // Press and release fall in separate frames at the same point, as in a real click. The
        // last step gives the close time to take effect.
        Engine::Input::PushPointer({-1, Engine::PointerSample::Phase::Down, at});
        rt.Step(1.0 / 60);
        Engine::Input::PushPointer({-1, Engine::PointerSample::Phase::Up, at});
        rt.Step(1.0 / 60);
        rt.Step(1.0 / 60);
    }

    // Must stay above the runtime: members are initialized in the order of declaration, and the
    // runtime takes this clock.
    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    Engine::Runtime rt{clock};
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(MediationTest, LoadsFillFailAndAreNeverAnsweredInsideTheCall) {
    auto sdk = Make(Filled(), AdFormat::Rewarded);
    sdk->LoadAd(AdFormat::Rewarded, "u");
    EXPECT_TRUE(recorder->log.empty());
    Advance(2);
    EXPECT_EQ(recorder->log, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(sdk->IsAdReady(AdFormat::Rewarded, "u"));

    auto never = Make(SimulatedMediationSettings::Parse("never,latency=1"), AdFormat::Rewarded);
    never->LoadAd(AdFormat::Rewarded, "u");
    Advance(2);
    EXPECT_EQ(recorder->log.back(), "failed NoFill");
    // Showing after a failed load is answered with a display failure of its own, not with silence.
    never->ShowAd(AdFormat::Rewarded, "u", "p");
    Advance(0.1);
    EXPECT_EQ(recorder->log.back(), "display_failed AdNotReady");
}

TEST_F(MediationTest, AnUnwatchedAdPaysAtTheImpressionAndClosesByItself) {
    auto sdk = Make(Filled(), AdFormat::Interstitial, std::make_shared<AdOverlayPresenter>(false));
    sdk->LoadAd(AdFormat::Interstitial, "u");
    Advance(2);
    sdk->ShowAd(AdFormat::Interstitial, "u", "int_nextlevel_show");
    // Checked before any step, so the ad is used up within ShowAd itself and not when it appears.
    EXPECT_FALSE(sdk->IsAdReady(AdFormat::Interstitial, "u")) << "the ad is consumed";
    Advance(0.2);
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"loaded", "displayed int_nextlevel_show", "revenue"}));
    // Accepts a revenue from 0.0047 to 0.0113.
    EXPECT_NEAR(recorder->revenue, 0.008, 0.0033);
    EXPECT_TRUE(AdOverlayPresenter::IsShowing());
    // The ad still ends by itself further down, so its countdown has to run on while the time
    // scale is 0.
    EXPECT_EQ(Engine::Time::timeScale(), 0) << "the game is paused";
    // A second full-screen ad cannot start meanwhile.
    sdk->LoadAd(AdFormat::Interstitial, "u");
    // This load succeeds while the first ad is on screen, so the refusal below comes from the ad
    // showing and not from a missing one.
    Advance(2);
    sdk->ShowAd(AdFormat::Interstitial, "u", "x");
    Advance(0.1);
    EXPECT_EQ(recorder->log.back(), "display_failed FullscreenAdAlreadyShowing");
    // With the 0.2, 2 and 0.1 s before it, this makes 16.3 s, past the ad's 15.
    Advance(14);
    EXPECT_EQ(recorder->log.back(), "hidden");
    EXPECT_FALSE(AdOverlayPresenter::IsShowing());
    EXPECT_EQ(Engine::Time::timeScale(), 1);
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(MediationTest, AWatchedInterstitialIsClosedWithTheMouseOnceItMayBe) {
    auto sdk = Make(Filled(), AdFormat::Interstitial, std::make_shared<AdOverlayPresenter>(true));
    sdk->LoadAd(AdFormat::Interstitial, "u");
    Advance(2);
    sdk->ShowAd(AdFormat::Interstitial, "u", "int_nextlevel_show");
    Advance(1);
    auto view = Overlay();
    EXPECT_FALSE(view->closeButton.Get()->gameObject().activeSelf()) << "not before 5 s";
    // 5.5 s after the show, past the 5 s at which an interstitial may be closed.
    Advance(4.5);
    EXPECT_TRUE(view->IsClosable());
    // 35.5 s in all, more than twice the ad's length, and it must still be open.
    Advance(30);
    EXPECT_TRUE(AdOverlayPresenter::IsShowing()) << "a watched ad waits for its viewer";
    ClickCloseWithTheMouse();
    EXPECT_EQ(recorder->log.back(), "hidden");
    EXPECT_FALSE(AdOverlayPresenter::IsShowing());
    EXPECT_EQ(Engine::Time::timeScale(), 1);
}

TEST_F(MediationTest, ARewardedAdCanOnlyBeClosedAtItsEnd) {
    auto sdk = Make(Filled(), AdFormat::Rewarded, std::make_shared<AdOverlayPresenter>(true));
    sdk->LoadAd(AdFormat::Rewarded, "u");
    Advance(2);
    sdk->ShowAd(AdFormat::Rewarded, "u", "double_reward");
    // Ten seconds is well past close=5, which would free an interstitial; a rewarded ad stays
    // locked until its 15 s are over.
    Advance(10);
    auto view = Overlay();
    EXPECT_FALSE(view->IsClosable());
    Advance(5.5);
    EXPECT_TRUE(view->IsClosable());
    ClickCloseWithTheMouse();
    EXPECT_EQ(recorder->log.back(), "hidden");
}

TEST_F(MediationTest, TheSameSeedGivesTheSameService) {
    // Each run builds a new service with its own seed and empties the shared log, but the clock
    // goes on from the run before. Equal logs therefore also show that the outcome does not depend
    // on the time of day.
    auto run = [&](std::uint64_t seed) {
        auto s = SimulatedMediationSettings::Parse("flaky,latency=0.5");
        s.seed = seed;
        auto sdk = Make(s, AdFormat::Rewarded);
        recorder->log.clear();
        for (int i = 0; i < 10; ++i) {
            sdk->LoadAd(AdFormat::Rewarded, "u" + std::to_string(i));
            Advance(2);
        }
        return recorder->log;
    };
    const auto a = run(7);
    EXPECT_EQ(a, run(7));
    // Relies on seeds 7 and 8 differing somewhere within ten loads. A change in how the service
    // draws its random numbers could make them agree by chance.
    EXPECT_NE(a, run(8));
}

}  // namespace
