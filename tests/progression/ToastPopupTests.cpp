// The toast: the localized text of a key, rising from the canvas centre for a second, then gone.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "config/CfgManager.h"
#include "framework/PageTestSupport.h"
#include "platform/UI/Text.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/ToastPopup.h"

using Game::ToastPopup;
using OFramework::Orrin;

namespace {

// Writes its own text tables and serves them beside the shipped assets, then lets the tests
// advance the page manager frame by frame. A toast is followed from outside through the page it
// opens: Showing looks that page up, and ShowToast gives it time to appear.
class ToastPopupTest : public PageTests::PageFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp so that the managers start only at StartManagers below, once
        // the text tables are written.
        startManagers = false;
        PageFixture::SetUp();
        OFramework::Cfg::RegisterConfigManagers();
        // The test tables first, then the shipped assets (the toast template, the settings).
        Engine::Application::SetGeneratedAssetsPath(savedAssets_);
        Engine::Application::SetAssetsPath(base_);
        Write("Orrin/Cfgs/LocalCfg.json", R"({"_entryList": [
            {"_id": "bonus_level_toast", "_text": "Bonus level {0}!"}]})");
        // The English row differs from the plain one, so a test can tell from the wording which
        // table the text was taken from.
        Write("Orrin/Cfgs/LocalCfg_English.json", R"({"_entryList": [
            {"_id": "bonus_level_toast", "_text": "Bonus level {0} unlocked!"}]})");
        Engine::Resources::ClearCache();
        ASSERT_TRUE(Orrin::CreateManager("OFramework.Cfg.CfgManager"));
        StartManagers();
        Orrin::CfgMgr()->Initialize();
    }

    // Null when no page is open under the toast's path, so it also serves as the test for "no
    // toast".
    std::shared_ptr<ToastPopup> Showing() const {
        return std::dynamic_pointer_cast<ToastPopup>(
            pm->FindPage(std::string(ToastPopup::PagePath)));
    }
    /// Shows a toast and lets the open complete.
    std::shared_ptr<ToastPopup> ShowToast(std::string_view key, std::vector<std::any> args) {
        // The earlier toast is remembered because a page may already be open under the same path;
        // the loop waits up to five frames for a different one. If none comes, the result is null.
        auto before = Showing();
        ToastPopup::Show(key, args);
        for (int i = 0; i < 5 && (!Showing() || Showing() == before); ++i) Frame();
        return Showing() == before ? nullptr : Showing();
    }
};

TEST_F(ToastPopupTest, ShowsTheLocalizedTextRisesForASecondThenCloses) {
    auto toast = ShowToast("bonus_level_toast", {3});
    ASSERT_TRUE(toast) << FirstError();
    ASSERT_TRUE(toast->toastText.Get());
    EXPECT_EQ(toast->toastText->text(), "Bonus level 3 unlocked!");
    EXPECT_EQ(toast->UILayer(), OFramework::Page::E_PageLayer::Top);
    const float start = toast->transform().localPosition().y;
    EXPECT_LT(start, 100.0f);

    // 30 frames of 1/60 s make 0.5 s, so the toast must have moved and still be open.
    for (int i = 0; i < 30; ++i) Frame(1.0 / 60);  // half-way
    EXPECT_GT(toast->transform().localPosition().y, start);
    EXPECT_FALSE(toast->IsClosed());

    // 30 + 40 frames make about 1.17 s, just past the one-second life.
    for (int i = 0; i < 40; ++i) Frame(1.0 / 60);
    EXPECT_TRUE(toast->IsClosed());
    // The test's own pointer keeps the closed toast readable. It has to rest exactly on the full
    // height although the last frame overshoots the second.
    EXPECT_FLOAT_EQ(toast->transform().localPosition().y, ToastPopup::RiseHeight);
    EXPECT_EQ(pm->FindPage(std::string(ToastPopup::PagePath)), nullptr);
}

TEST_F(ToastPopupTest, AKeyWithoutARowShowsTheKey) {
    auto toast = ShowToast("no_such_text", {});
    ASSERT_TRUE(toast) << FirstError();
    EXPECT_EQ(toast->toastText->text(), "no_such_text");
}

TEST_F(ToastPopupTest, ANewToastReplacesTheOneShowing) {
    auto first = ShowToast("first", {});
    // A third of a second lets the first toast climb, which gives the height comparison below
    // something to measure.
    for (int i = 0; i < 20; ++i) Frame(1.0 / 60);
    auto second = ShowToast("second", {});
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsClosed());
    EXPECT_EQ(second->toastText->text(), "second");
    EXPECT_LT(second->transform().localPosition().y, first->transform().localPosition().y);
    for (int i = 0; i < 70; ++i) Frame(1.0 / 60);
    EXPECT_TRUE(second->IsClosed());
}

}  // namespace

TEST_F(ToastPopupTest, NoRewardedAdToShowToastsRewardedVideoNotReady) {
    auto events = Orrin::CreateManager("OFramework.Event.EventManager");
    ASSERT_TRUE(events);
    events->Initialize();
    auto ext = std::make_shared<Game::ExtSystem>();
    ext->Init();
    // The event's text argument, "puzzle", plays no part in the toast's wording.
    Orrin::PublishEvent("OnFailedShowRewardedAd", {std::any(std::string("puzzle"))});
    for (int i = 0; i < 5 && !Showing(); ++i) Frame();
    ASSERT_TRUE(Showing()) << FirstError();
    // Without a LocalCfg row the key itself is the text.
    EXPECT_EQ(Showing()->toastText->text(), "rewarded_video_not_ready");
    ext->UnInit();
}
