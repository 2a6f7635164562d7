#pragma once
// Play tests: the framework started with the shipped settings and tables, the game systems, a
// recording analytics reporter, and the block game content on the default page canvas, driven
// by the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/EventReporterAbstract.h"
#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "config/CfgManager.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "gameserver/ServerManager.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "play/Attackers/Ball.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/PlayComponents.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "support/FreshGameCloud.h"

namespace PlayTests {

/// Keeps the names of the events it is given, in order.
class EventRecorder : public Tessik::App::LogEvents::EventReporterAbstract {
public:
    std::string Name() const override { return "PlayTestRecorder"; }
    std::vector<std::string> names;

protected:
    void AfterInitialize(const std::vector<std::string>&, const Tessik::App::LogEvents::StringMap&,
                         const Tessik::App::LogEvents::StringMap&) override {}
    Engine::Task<void> LogEventInternal(std::string name,
                                        Tessik::App::LogEvents::StringMap) override {
        // The name is stored before the call returns; the event's parameters are dropped.
        names.push_back(std::move(name));
        return {};
    }
};

class PlayFixture : public ::testing::Test, protected TestSupport::FreshGame {
protected:
    using Controller = Game::BVB::BlockGameController;

    void SetUp() override {
        Begin(TestSupport::WithCloud("bvb-play"));
        StartFramework([] {
            OFramework::Cfg::RegisterConfigManagers();
            Marrowby::Server::RegisterServerManager();
            Marrowby::UI::RegisterProgressionUIComponents();
            Game::BVB::RegisterPlayComponents();
        });
        Tessik::App::Cloud::Varnel::Application()->Attribution().IsOrganic = organic;
        recorder = std::make_shared<EventRecorder>();
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(recorder);
        StartSystems([](Marrowby::GameManager& gm) {
            gm.AddSystem<Game::GameSystem>();
            gm.AddSystem<Game::BVB::BVBSystem>();
        });
        runtime_->Step(0.02);
        recorder->names.clear();  // the cloud client's own start-up events
    }

    void TearDown() override { End(); }

    /// The content on the default page canvas; steps until its level is built and its pools
    /// are ready.
    Controller* StartContent() {
        auto canvas = OFramework::Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
        auto prefab =
            Engine::Assets::Load<Engine::Prefab>(std::string(Controller::ContentPrefabPath));
        // An ASSERT cannot be used in a function that returns a value, so failures are recorded
        // with EXPECT and null is returned. Callers have to check the result.
        EXPECT_TRUE(prefab) << FirstError();
        if (!prefab) return nullptr;
        auto go = prefab->Instantiate(&canvas->transform());
        content_ = go;
        auto* c = Controller::Instance();
        EXPECT_TRUE(c);
        // At 1/60 s a step, 200 steps are about 3.3 s of game time. If the content is still not
        // ready, the failure is recorded but the controller is returned all the same.
        for (int i = 0; i < 200 && c && !(c->HasCurrentLevel() && c->IsLoadInitialized()); ++i)
            Step();
        EXPECT_TRUE(c && c->HasCurrentLevel() && c->IsLoadInitialized()) << FirstError();
        return c;
    }

    /// Clears the field and builds `level` in its place.
    static void ReplaceLevel(Controller& c, Game::BVB::GameLevel level) {
        c.EndLevel(false).Forget();
        c.CreateLevel(std::move(level));
    }
    /// A prepared level from a layout text.
    static Game::BVB::GameLevel Prepared(const std::string& layout) {
        auto level = Game::BVB::GameLevel::Parse(layout);
        Game::BVB::GameLevel::InitializeGameLevel(level);
        return level;
    }

    void Step(double seconds = 1.0 / 60) {
        runtime_->Step(seconds);
        if (passRewardsPopup) PressCloseOnRewardsPopup();
        if (passSuccessPopup) PressNextOnSuccessPopup();
    }
    /// Claims the rewards popup when it is open, as a player in a hurry would.
    static void PressCloseOnRewardsPopup() {
        auto popup = OFramework::Orrin::FindPage("Common/Prefabs/UI/RewardsPopup");
        if (!popup || popup->IsClosed()) return;
        auto* close = popup->transform().Find("Panel/CloseButton");
        if (!close) return;
        if (auto button = close->gameObject().GetComponent<Engine::UI::Button>()) button->Press();
    }
    /// Presses NEXT on the success popup when it is open, as a player moving on would.
    static void PressNextOnSuccessPopup() {
        auto popup = OFramework::Orrin::FindPage("BVB/Prefabs/UI/SuccessPopup");
        if (!popup) return;
        auto* next = popup->transform().Find("Panel/NextButton");
        if (!next) return;
        if (auto button = next->gameObject().GetComponent<Engine::UI::Button>()) button->Press();
    }
    /// Steps until `done` holds or `seconds` of game time have passed; whether it held.
    template <class F>
    bool RunUntil(F done, double seconds, double step = 1.0 / 60) {
        for (double t = 0; t < seconds; t += step) {
            if (done()) return true;
            Step(step);
        }
        return done();
    }

    /// The first error logged.
    std::string FirstError() const {
        // Gives the oldest error, as later ones often follow from it, or an empty string when
        // there is none.
        for (const auto& e : log.Entries())
            if (e.type == Engine::LogType::Error) return e.message;
        return {};
    }

    bool organic = false;
    /// Step() moves on from the success popup at once; a test that looks at the popup clears it.
    bool passSuccessPopup = true;
    /// Step() claims the level's rewards popup at once; a test that looks at it clears this.
    bool passRewardsPopup = true;
    Engine::LogCapture log;
    std::shared_ptr<EventRecorder> recorder;
};

}  // namespace PlayTests
