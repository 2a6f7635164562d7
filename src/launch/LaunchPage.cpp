/*
 * Two coroutines drive the launch page: PlaySplash animates the logo and progress bar, while
 * StartUp brings up the SDKs, systems and game scene. They meet at _isAnimationsFinished, which
 * PlaySplash sets last and StartUp waits for before it fills the bar and closes the page. If the
 * launch scene itself cannot load, LoadLaunchSceneOrStartDirectly starts the systems and the game
 * scene without either coroutine. Process-wide hooks let the executable add its own steps and
 * observe progress.
 */
#include "launch/LaunchPage.h"

#include <cmath>
#include <exception>

#include "cloud/Varnel.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageManager.h"
#include "launch/LaunchSdk.h"
#include "launch/SplashPose.h"
#include "launch/StartupAnalytics.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Time.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Image.h"
#include "platform/UI/UITweens.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/Sim/GameStart.h"
#include "play/UI/GamePage.h"
#include "play/UI/GameSceneLauncher.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/Puzzle/PuzzleSystem.h"

namespace Game {

namespace {

struct Hooks {
    std::function<void()> adStackStart;
    std::function<void()> afterSystemsStarted;
    std::function<void(const nlohmann::ordered_json&)> observer;
};

// The function-local static is built on first use, so a setter may run before anything else here
// has.
Hooks& H() {
    static Hooks hooks;
    return hooks;
}

// Without an observer the line is dropped. A throwing observer is logged and ignored, so reporting
// cannot stop the launch.
void Report(nlohmann::ordered_json line) {
    if (auto& observer = H().observer) {
        try {
            observer(line);
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
    }
}

// Keeps milliseconds for the reports: 1.23456 becomes 1.235.
double Rounded(double seconds) {
    return std::round(seconds * 1000) / 1000;
}

// The event name itself carries the time: 2.4 seconds with the prefix "load_finish_" logs
// "load_finish_3".
void LogSeconds(const std::string& prefix, double elapsed) {
    Tessik::App::Cloud::Varnel::Application()
        ->LogEvent(prefix + std::to_string(LaunchPage::RoundUpSeconds(elapsed)))
        .Forget();
}

/// The game systems in their fixed order; a placeholder stands where a system is still to come.
void RegisterGameSystems(Marrowby::GameManager& manager) {
    manager.AddSystem<GameSystem>();
    manager.AddSystem<BVB::BVBSystem>();
    manager.AddSystem<Puzzle::PuzzleSystem>();
    manager.AddSystem<ExtSystem>();
}

// Used only for the "systems" report; keep it in step with RegisterGameSystems by hand, as nothing
// links the two lists.
constexpr const char* kSystemNames[] = {"GameSystem", "BVBSystem", "PuzzleSystem", "ExtSystem"};

/// The play screen is up: opened by the game scene's launcher, or directly when that scene could
/// not be loaded.
bool PlayScreenReady() {
    // A launcher that exists but is not yet initialized gives false below as well, because the
    // page lookup counts only when there is no launcher at all.
    if (auto* launcher = GameSceneLauncher::Instance(); launcher && launcher->IsInitialized())
        return true;
    auto* pages = OFramework::Page::PageManager::Instance();
    return !GameSceneLauncher::Instance() && pages &&
           pages->FindPage(BVB::GamePage::PagePath) != nullptr;
}

Engine::Task<void> LoadLaunchSceneOrStartDirectly() {
    Engine::Scene* scene = nullptr;
    const std::string path(LaunchPage::ScenePath);
    try {
        scene = co_await OFramework::Orrin::LoadSceneAsync(path);
    } catch (const std::exception& e) {
        Engine::Debug::LogError("The scene " + path + " cannot be loaded: " + e.what());
    }
    // With the scene loaded, its LaunchPage does the rest. Continuing here too would register the
    // systems and load the game scene a second time.
    if (scene) co_return;
    if (auto* manager = Marrowby::GameManager::Instance()) {
        RegisterGameSystems(*manager);
        manager->InitializeSystems();
    }
    if (auto& after = H().afterSystemsStarted) after();
    BVB::Sim::LoadGameScene();
}

}  // namespace

void LaunchPage::LoadLaunchScene() {
    LoadLaunchSceneOrStartDirectly().Forget();
}

void LaunchPage::Reflect(Engine::TypeBuilder<LaunchPage>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_spine", &LaunchPage::_spine)
        .Field("_progressBar", &LaunchPage::_progressBar)
        .Field("_progressGroup", &LaunchPage::_progressGroup);
}

// StartUp reads this hook once, when it calls InitSdk, so it has to be set before the launch page
// is created.
void LaunchPage::SetAdStackStart(std::function<void()> start) {
    H().adStackStart = std::move(start);
}

void LaunchPage::SetAfterSystemsStarted(std::function<void()> callback) {
    H().afterSystemsStarted = std::move(callback);
}

void LaunchPage::SetLaunchObserver(std::function<void(const nlohmann::ordered_json&)> observer) {
    H().observer = std::move(observer);
}

void LaunchPage::ResetHooksForTests() {
    H() = Hooks{};
}

// For example 3.0000004 gives 3, while 3.01 gives 4.
long long LaunchPage::RoundUpSeconds(double elapsed) {
    // A hair over a whole second from float noise still counts as that second.
    return static_cast<long long>(std::ceil(elapsed - 1e-6));
}

void LaunchPage::OnPageAwake() {
    Engine::Application::SetTargetFrameRate(60);
    // Group and bar start invisible and empty; PlaySplash fades the group in and fills the bar
    // once the intro has played.
    if (auto group = _progressGroup.Get()) group->SetAlpha(0);
    if (auto bar = _progressBar.Get()) bar->SetFillAmount(0);
}

void LaunchPage::OnPageStart() {
    PlaySplash(self<LaunchPage>()).Forget();
}

void LaunchPage::OnPageCreate(const OFramework::Event::Arguments&) {
    StartUp(self<LaunchPage>()).Forget();
}

// A static coroutine that takes the page by shared_ptr: the copy in its frame keeps the C++ object
// valid across every await, even if the page is destroyed meanwhile.
Engine::Task<void> LaunchPage::PlaySplash(std::shared_ptr<LaunchPage> self) {
    const auto token = self->GetCancellationTokenOnDestroy();
    if (auto spine = self->_spine.Get()) {
        // The object stays inactive for five Update frames and is active again before its intro
        // clip is set.
        spine->gameObject().SetActive(false);
        auto frames = Engine::DelayFrame(5, Engine::PlayerLoopTiming::Update, token);
        co_await frames;
        spine->gameObject().SetActive(true);
        auto intro = spine->SetAnimation(0, SplashPose::kIntroClip, false);
        auto played = Engine::SkeletonAnimation::WaitForComplete(
            intro, token, Engine::PlayerLoopTiming::PostLateUpdate);
        co_await played;
        // The reference is read again because the object may have gone during the wait. Giving
        // track 1 a clip is also what makes SplashPose switch from its intro pose to its loop
        // pose.
        if (auto live = self->_spine.Get()) live->SetAnimation(1, SplashPose::kLoopClip, true);
    }
    if (auto group = self->_progressGroup.Get()) {
        auto fade = Engine::UI::DOFade(*group, 1, kFadeSeconds)->AwaitCompletion();
        co_await fade;
    }
    if (auto bar = self->_progressBar.Get()) {
        auto fill =
            Engine::UI::DOFillAmount(*bar, kSplashFill, kSplashFillSeconds)->AwaitCompletion();
        co_await fill;
    }
    // Reached even when the spine, group or bar is missing, since each of those steps is skipped
    // on its own. StartUp cannot close the page until this is set.
    self->_isAnimationsFinished = true;
}

Engine::Task<void> LaunchPage::StartUp(std::shared_ptr<LaunchPage> self) {
    const auto token = self->GetCancellationTokenOnDestroy();
    self->_loadingStartTime = static_cast<float>(Engine::Time::realtimeSinceStartup());
    // Elapsed times are measured from this double; the float field above loses precision as the
    // uptime grows.
    const double start = Engine::Time::realtimeSinceStartup();

    auto sdk = Launch::InitSdk(H().adStackStart, kSdkWaitSeconds);
    const auto answers = co_await sdk;
    for (const auto& answer : answers) {
        nlohmann::ordered_json line{{"step", "sdk"}, {"name", answer.name}};
        // Negative seconds mark an answer that did not arrive within the wait, so the line says so
        // instead of giving a time.
        if (answer.seconds >= 0) {
            line["seconds"] = Rounded(answer.seconds);
        } else {
            line["answered"] = false;
        }
        Report(line);
    }
    const double sdkSeconds = Engine::Time::realtimeSinceStartup() - start;
    Report({{"step", "init_sdk"}, {"seconds", Rounded(sdkSeconds)}});
    LogSeconds("init_sdk_", sdkSeconds);

    Launch::LogEventOnStartup();

    if (auto* manager = Marrowby::GameManager::Instance()) {
        RegisterGameSystems(*manager);
        manager->InitializeSystems();
        Report({{"step", "systems"}, {"names", kSystemNames}});
    } else {
        Engine::Debug::LogError("The game systems cannot start: no game-system registry");
    }
    // Runs even if the registry was missing. An exception is logged here so that the game scene
    // load below still happens.
    if (auto& after = H().afterSystemsStarted) {
        try {
            after();
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
    }

    // Returns without waiting for the scene; the two waits below detect when it is usable.
    BVB::Sim::LoadGameScene();

    // Both conditions are checked on each Update, so whichever of splash and play screen is slower
    // decides when the page moves on.
    auto launched =
        Engine::WaitUntil([self] { return self->_isAnimationsFinished && PlayScreenReady(); },
                          Engine::PlayerLoopTiming::Update, token);
    co_await launched;
    // The controller is looked up afresh at each check, and one that is absent counts as not
    // loaded. The bar therefore holds at kSplashFill, 0.85, until the preload is done.
    auto preloaded = Engine::WaitUntil(
        [] {
            auto* controller = BVB::BlockGameController::FindInScene();
            return controller && controller->IsLoadInitialized();
        },
        Engine::PlayerLoopTiming::Update, token);
    co_await preloaded;

    if (auto bar = self->_progressBar.Get()) {
        auto fill = Engine::UI::DOFillAmount(*bar, 1, kFinalFillSeconds)->AwaitCompletion();
        co_await fill;
    }
    // The page fades out while its close clip plays.
    if (auto group = self->GetComponent<Engine::UI::CanvasGroup>())
        Engine::UI::DOFade(*group, 0, self->closeAni().duration);
    self->CloseAsyncForget();
    // Counted from the same start as the SDK time, so it covers the SDK wait, the splash and the
    // final fill, but not the closing fade.
    const double loadSeconds = Engine::Time::realtimeSinceStartup() - start;
    LogSeconds("load_finish_", loadSeconds);
    Report({{"step", "closed"}, {"seconds", Rounded(loadSeconds)}});
    OFramework::Orrin::PlayMusic(MusicPath, true);
}

void RegisterLaunchComponents() {
    // The lookup first is what lets this be called repeatedly without registering a type twice.
    if (!Engine::ComponentRegistry::Find<LaunchPage>())
        Engine::ComponentRegistry::Register<LaunchPage>(std::string(LaunchPage::TypeName));
    if (!Engine::ComponentRegistry::Find<SplashPose>())
        Engine::ComponentRegistry::Register<SplashPose>(std::string(SplashPose::TypeName));
}

}  // namespace Game
