// Every shipped page and popup, drawn at many screen sizes: no text may vanish because its
// rectangle is too small for a line at some canvas scale (the text layer warns when that
// happens). With BVB_PAGE_SHOTS set to a folder, the pictures are written there to look at.

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Render/Display.h"
#include "platform/Render/OffscreenRenderer.h"
#include "platform/Template.h"
#include "platform/UI/DrawList.h"
#include "play/BVB/BlockGameController.h"
#include "play/GamePageFixture.h"
#include "play/UI/GamePage.h"
#include "play/UI/SuccessPopup.h"

namespace {

namespace fs = std::filesystem;
using Game::BVB::BlockGameController;

struct ScreenSize {
    int w, h;
};

/// Portrait 9:16 from 612 to 1080 wide in steps of 18 (the widths a resized window takes),
/// a tall phone, and a wide window's letter-box.
std::vector<ScreenSize> Sizes() {
    std::vector<ScreenSize> sizes;
    for (int w = 612; w <= 1080; w += 18) sizes.push_back({w, w * 16 / 9});
    sizes.push_back({720, 1560});
    sizes.push_back({1080, 2400});
    sizes.push_back({450, 800});
    return sizes;
}

/// The sizes whose pictures are written when asked for.
bool IsPictureSize(ScreenSize s) {
    return (s.w == 720 && s.h == 1280) || (s.w == 630 && s.h == 1120) ||
           (s.w == 1080 && s.h == 1920) || (s.w == 450 && s.h == 800);
}

class PageRenderTest : public PlayPageTests::PlayPageFixture {
protected:
    void SetUp() override {
        shippedPlay = true;
        PlayPageFixture::SetUp();
        if (const char* dir = std::getenv("BVB_PAGE_SHOTS"); dir && *dir) shots_ = dir;
    }

    /// Every template under the shipped assets whose root is a page.
    std::vector<std::string> PagePaths() const {
        std::vector<std::string> paths;
        const fs::path root = Engine::Application::assetsPath();
        const std::string suffix = ".prefab.json";
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string file = e.path().filename().string();
            if (!e.is_regular_file() || !file.ends_with(suffix)) continue;
            std::string path = fs::relative(e.path(), root).generic_string();
            path.resize(path.size() - suffix.size());
            auto prefab = Engine::Assets::Load<Engine::Prefab>(path);
            if (prefab && prefab->FindRootComponent<OFramework::Page::PageBase>())
                paths.push_back(path);
        }
        return paths;
    }

    /// Draws the screen at every size; the warnings of texts that showed nothing.
    std::vector<std::string> DrawEverySize(const std::string& what) {
        std::vector<std::string> vanished;
        for (const ScreenSize s : Sizes()) {
            Engine::Screen::SetSize(s.w, s.h);
            Frames(20, 0.02);  // settled: layouts, the popup's grow-and-fade
            log.Clear();
            Engine::UI::DrawList list;
            Engine::UI::BuildDrawList(list);
            for (const auto& m : log.Messages(Engine::LogType::Warning))
                if (m.find("draws nothing") != std::string::npos)
                    vanished.push_back(what + " at " + std::to_string(s.w) + "x" +
                                       std::to_string(s.h) + ": " + m);
            if (!shots_.empty() && IsPictureSize(s)) {
                std::string name = what;
                for (char& c : name)
                    if (c == '/') c = '_';
                const fs::path file = shots_ / (name + "-" + std::to_string(s.w) + "x" +
                                                std::to_string(s.h) + ".png");
                std::string error;
                EXPECT_TRUE(Engine::Render::Display::RenderToPng(s.w, s.h, file.string(), error))
                    << error;
            }
        }
        Engine::Screen::SetSize(720, 1280);
        return vanished;
    }

    /// The game page with its level up; null when it did not come up.
    BlockGameController* OpenPlay() {
        page_ = OpenPage<Game::BVB::GamePage>(std::string(Game::BVB::GamePage::PagePath));
        if (!page_) return nullptr;
        BlockGameController* controller = nullptr;
        for (int i = 0; i < 600 && !(controller && controller->IsLoadInitialized()); ++i) {
            controller = BlockGameController::Instance();
            Frame();
        }
        return controller && controller->IsLoadInitialized() ? controller : nullptr;
    }

    fs::path shots_;
    std::shared_ptr<Game::BVB::GamePage> page_;
};

TEST_F(PageRenderTest, EveryShippedPageShowsAllItsTextsAtEveryScreenSize) {
    const auto paths = PagePaths();
    ASSERT_GE(paths.size(), 4u) << "the page templates were not found";
    // The play screen under every popup, as in the game.
    BlockGameController* controller = OpenPlay();
    ASSERT_TRUE(controller) << FirstError();
    // A big score: the widest number the popup shows.
    const_cast<OFramework::Cfg::ReactiveProperty<int>&>(controller->Score()).SetValue(1234560);

    std::vector<std::string> vanished = DrawEverySize(std::string(Game::BVB::GamePage::PagePath));
    for (const auto& path : paths) {
        if (path == Game::BVB::GamePage::PagePath) continue;
        SCOPED_TRACE(path);
        std::vector<std::any> args;
        if (path == Game::BVB::SuccessPopup::PagePath)
            args.emplace_back(controller->self<BlockGameController>());
        else
            args.emplace_back(std::string("Fill the star bar to play a bonus level!"));
        auto task = pm->OpenPageAsync<OFramework::Page::PageBase>(path, std::move(args));
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        ASSERT_TRUE(task.IsCompleted()) << FirstError();
        auto opened = task.Result();
        ASSERT_TRUE(opened) << FirstError();
        for (auto& v : DrawEverySize(path)) vanished.push_back(std::move(v));
        if (!opened->IsClosed()) opened->Close();
        Frames(3);
    }
    for (const auto& v : vanished) ADD_FAILURE() << v;
}

// The window redraws only what changed, and leaves out what an opaque panel covers: frame by
// frame, every popup over the animated play screen (the tutorial hand drags the aim line
// beneath) comes out as a full redraw would draw it, from its opening animation on.
TEST_F(PageRenderTest, PopupsOverThePlayDrawnChangesOnlyMatchAFullRedraw) {
    Engine::Screen::SetSize(450, 800);
    BlockGameController* controller = OpenPlay();
    ASSERT_TRUE(controller) << FirstError();
    Frames(60);
    const std::string paths[] = {"Common/Prefabs/UI/SettingsWindow",
                                 std::string(Game::BVB::SuccessPopup::PagePath)};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        std::vector<std::any> args;
        if (path == Game::BVB::SuccessPopup::PagePath)
            args.emplace_back(controller->self<BlockGameController>());
        auto task = pm->OpenPageAsync<OFramework::Page::PageBase>(path, std::move(args));
        Engine::Render::OffscreenRenderer full(450, 800), changes(450, 800);
        changes.SetDrawChangesOnly(true);
        int partial = 0;
        for (int frame = 0; frame < 90; ++frame) {
            Frame();
            Engine::UI::DrawList list;
            Engine::UI::BuildDrawList(list);
            full.Render(list);
            changes.Render(list);
            const auto& damage = changes.lastDamage();
            if (!damage.full && !damage.none()) ++partial;
            int differ = 0;
            for (int y = 0; y < 800; ++y)
                for (int x = 0; x < 450; ++x)
                    if (!(full.ReadPixel(x, y) == changes.ReadPixel(x, y))) ++differ;
            ASSERT_EQ(differ, 0) << "frame " << frame;
        }
        EXPECT_GT(partial, 30);
        ASSERT_TRUE(task.IsCompleted()) << FirstError();
        if (auto opened = task.Result(); opened && !opened->IsClosed()) opened->Close();
        Frames(30);
    }
    Engine::Screen::SetSize(720, 1280);
}

}  // namespace
