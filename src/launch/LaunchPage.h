#pragma once
/// LaunchPage: the page of the first scene ("Common/Scenes/LaunchScene"). It shows the splash
/// and the progress bar while the game starts its services and systems, loads the game scene,
/// waits until the play screen is ready and closes itself.
///
/// OnPageCreate runs the start-up: InitSdk (at most 8 s of waiting for the SDKs' first answers),
/// "init_sdk_" + the whole seconds it took rounded up, the start-up analytics, the game systems
/// (GameSystem, BVBSystem, PuzzleSystem, ExtSystem: every Init, then every Start), the game
/// scene load (priority 100, not awaited), the waits for the launcher, the splash and the
/// controller's preload, the last fill, the close, "load_finish_" + seconds and the music.
/// The splash (OnPageStart) runs alongside. Every wait runs on the engine's clock, so the
/// headless driver's simulated clock runs it without real waiting. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/Page/PageBase.h"
#include "platform/ClipAnimation.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine::UI {
class Image;
class CanvasGroup;
}  // namespace Engine::UI

namespace Game {

class LaunchPage : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.LaunchPage";
    static constexpr std::string_view ScenePath = "Common/Scenes/LaunchScene";
    static constexpr std::string_view GameScenePath = "Common/Scenes/GameScene";
    static constexpr std::string_view MusicPath = "Common/Audios/bgm";
    /// Seconds InitSdk waits at most for the SDKs' first answers.
    static constexpr double kSdkWaitSeconds = 8;
    /// The progress fill after the splash, and how long each part of the bar takes.
    static constexpr float kSplashFill = 0.85f;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kSplashFillSeconds = 1.5f;
    static constexpr float kFinalFillSeconds = 0.2f;

    static void Reflect(Engine::TypeBuilder<LaunchPage>& t);

    /// Starts loading the launch scene, replacing the current one; not awaited. When it cannot be
    /// loaded (logged), the game starts without the launch: systems, then the game scene.
    static void LoadLaunchScene();

    /// What starts the ad stack (strategy, mediation players, ad analytics names); set by the
    /// executable. Nothing happens while it is unset.
    static void SetAdStackStart(std::function<void()> start);
    /// Runs after the game systems started and before the game scene loads (the executable's
    /// start level and layout options).
    static void SetAfterSystemsStarted(std::function<void()> callback);
    /// Receives one JSON object per launch step: {"step": "sdk", "name", "seconds"} for each SDK
    /// answer (with "answered": false for one that never came within the wait), {"step":
    /// "init_sdk", "seconds"}, {"step": "systems", "names"}, {"step": "closed", "seconds"}.
    static void SetLaunchObserver(std::function<void(const nlohmann::ordered_json&)> observer);
    /// Forgets the hooks above (tests).
    static void ResetHooksForTests();

    bool IsAnimationsFinished() const { return _isAnimationsFinished; }
    float LoadingStartTime() const { return _loadingStartTime; }

    /// Whole seconds of `elapsed`, rounded up ("init_sdk_1" for 0.3 s; 0 s stays 0).
    static long long RoundUpSeconds(double elapsed);

protected:
    void OnPageAwake() override;
    void OnPageStart() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;

private:
    static Engine::Task<void> PlaySplash(std::shared_ptr<LaunchPage> self);
    static Engine::Task<void> StartUp(std::shared_ptr<LaunchPage> self);

    Engine::Ref<Engine::SkeletonAnimation> _spine;
    Engine::Ref<Engine::UI::Image> _progressBar;
    Engine::Ref<Engine::UI::CanvasGroup> _progressGroup;
    bool _isAnimationsFinished = false;
    float _loadingStartTime = 0;
};

/// Registers the launch page's component types for templates and scenes. Safe to repeat.
void RegisterLaunchComponents();

}  // namespace Game
