// bvb: the game's executable. `run` drives the frame loop on the system clock in a window (or
// headless without a display), `sim` plays levels headless on a simulated clock without sleeping
// and prints one JSON line per event, `shot` a simulated run that ends with a picture of the
// screen.

#include <algorithm>
#include <any>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/ListenerLogEventReporter.h"
#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelSettings.h"
#include "config/CfgManager.h"
#include "framework/Data/DataBase.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "gameserver/ServerManager.h"
#include "launch/LaunchPage.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/QuitSignals.h"
#include "platform/Random.h"
#include "platform/Render/Display.h"
#include "platform/Render/NullRenderer.h"
#include "platform/Render/WindowRenderer.h"
#include "platform/Runtime.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/Screen.h"
#include "platform/WebRequest.h"
#include "play/Level/GameLevel.h"
#include "play/PlayComponents.h"
#include "play/Sim/AimPolicy.h"
#include "play/Sim/Balance.h"
#include "play/Sim/GameStart.h"
#include "play/Sim/Preview.h"
#include "play/Sim/SimLines.h"
#include "play/Sim/SimSession.h"
#include "play/UI/NewGraphPopup.h"
#include "progression/Ads/AdStack.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "sdk/attribution/AttributionSettings.h"
#include "sdk/crash/CrashReporter.h"
#include "sdk/mediation/SimulatedMediationSdk.h"
#include "sdk/mediation/SimulatedMediationSettings.h"
#include "sdk/push/PushSdk.h"

namespace {

constexpr const char* kUsage = R"(Usage: bvb [command] [options]

Commands:
  run     start the game and run the frame loop in a window until it is closed (default);
          without a display, the automatic player plays the first level headless (with
          --frames: runs that many frames), then the screen is saved as screenshot.png in the
          data folder
  sim     play levels headless on a simulated clock, without sleeping, with the automatic
          player: bvb sim --levels N; prints one JSON object per line ("level_created",
          "round_start", "round_end", "block_dead", "level_finished", "analytics", last
          "summary"); exits 1 when a level does not end in time
  shot    run the game headless for its frames, then save the screen as a PNG:
          bvb shot --frames N --out FILE.png [--aim DEGREES]
  balance play every level of a range N times, each from a fresh data folder (seeds 1..N),
          and write runs.csv, levels.csv, levels.md and rounds.png (rounds per level):
          bvb balance --levels A-B --seeds N [--policy P] [--out DIR (balance-report)]
          [--jobs J] [--max-level-seconds S]
  preview draw a level as the player first sees it: bvb preview --level N --out FILE.png
          [--seed S] [--width W] [--height H]

Options:
  --frames N      stop after N frames (run: until closed; shot: 60;
                  sim: with --frames and no --levels, runs N frames without playing)
  --levels N      sim: the levels to play (default 1)
  --start-level L sim, shot: the player level before play
  --layout FILE   sim, shot: play this level layout (the level table's JSON) first, instead of
                  the table's next level
  --aim DEGREES   sim: fire every volley at this angle; shot: fire one volley at it. Degrees
                  from straight up, counter-clockwise positive (positive aims left)
  --policy NAME   sim: the aiming policy: trace (default: traces each angle's bounces),
                  greedy (the first block in line) or random (drawn from --seed)
  --rewards P     sim, shot: how the player leaves the rewards popup: claim, free (the free
                  multiplier), ad (the ad multiplier), keep (leave it open, for a shot); by
                  default the free multiplier while offered, then the ad one when an ad is
                  ready, else claim
  --visit         sim: after each level the player opens the puzzles page, opens the bubbles an
                  ad is ready for, redeems full puzzles and looks at the redeem and graphs pages
                  ("page" and "puzzle" lines)
  --graph-popup ID
                  shot: opens the new-graph popup of bonus level ID (a graph not owned yet)
  --max-level-seconds S
                  sim: simulated seconds one level may take before the run fails (default 900)
  --fps N         target frame rate (default 60)
  --data-dir DIR  where saves, preferences and the log live (default: $XDG_DATA_HOME/bvb)
  --assets DIR    the assets folder (default: assets beside the executable, else the source tree)
  --seed N        seed for every random source (default 1)
  --width W       screen width of headless runs, in pixels (default 720)
  --height H      screen height of headless runs, in pixels (default 1280)
  --out FILE      shot: the PNG to write (required)
  --demo          run, shot: show the demo page instead of the game
  --launch        shot: take the picture after --frames frames even while the launch
                  page's splash still shows (default: run on until the play shows)
  --page PATH     shot, run: open this page over the game once the play shows
                  ("Redeem/Prefabs/UI/RedeemDetailWindow"); --page-arg N passes it one number
  --quiet         no engine log on standard error
  --help          this text

Cloud backend (the client starts when a URL is given here or in BVB_CLOUD_URL; sim then prints
one "analytics" line per event as it is logged):
)";

struct Options {
    std::string command = "run";
    std::optional<long long> frames;
    int fps = 60;
    std::string dataDir;
    std::string assetsDir;
    unsigned long long seed = 1;
    int width = 720;
    int height = 1280;
    std::string out;
    std::optional<double> aim;
    std::optional<int> levels;
    std::optional<int> startLevel;
    std::string layout;
    std::string policy;
    Game::BVB::Sim::RewardsPolicy rewards = Game::BVB::Sim::RewardsPolicy::Auto;
    std::optional<int> graphPopup;
    double maxLevelSeconds = 900;
    bool demo = false;
    bool launch = false;
    bool visit = false;
    std::string page;
    std::optional<int> pageArg;
    bool quiet = false;
    bool cloud = false;
    std::vector<std::string> cloudArgs;
    Sdk::Mediation::SimulatedMediationSettings ads;
    std::vector<std::string> sdkArgs;
};

void PrintUsage(std::FILE* to) {
    std::fputs(kUsage, to);
    std::fputs(Tessik::App::Cloud::VarnelSettings::kUsage, to);
    std::fputs(Marrowby::Server::ServerSettings::kUsage, to);
    std::fputs("\nAds (every command):\n", to);
    std::fputs(Sdk::Mediation::SimulatedMediationSettings::kUsage, to);
    std::fputs("\nSDK settings (also in Sdk/Settings/ records and BVB_* variables):\n", to);
    std::fputs(Sdk::Attribution::AttributionSettings::kUsage, to);
    std::fputs(Sdk::Push::PushSettings::kUsage, to);
    std::fputs(Sdk::Crash::CrashSettings::kUsage, to);
}

/// The SDK options leave the arguments here; each settings record checks its own.
std::vector<std::string> ApplySdkArguments(std::vector<std::string> args,
                                           Sdk::Attribution::AttributionSettings& attribution,
                                           Sdk::Push::PushSettings& push,
                                           Sdk::Crash::CrashSettings& crash) {
    args = attribution.ApplyArguments(args);
    args = push.ApplyArguments(args);
    return crash.ApplyArguments(args);
}

[[noreturn]] void Fail(const std::string& message) {
    // The message stays on screen; the usage is one command away.
    std::fprintf(stderr, "bvb: %s\nRun \"bvb --help\" for the commands and options.\n",
                 message.c_str());
    std::exit(2);
}

// Reads a decimal whole number and accepts it only if the entire text was used and it lies in min
// to max, both included. "12x" fails because end stops at the x, an empty text because end never
// moves, and a number too large for long long because strtoll sets errno.
long long ParseNumber(std::string_view flag, const char* text, long long min, long long max) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        Fail(std::string(flag) + " needs a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", got \"" + text + "\"");
    return v;
}

// Works like ParseNumber for fractions, without a range. strtod also reads words such as "inf" and
// "nan", which the isfinite test turns away.
double ParseDegrees(std::string_view flag, const char* text) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v))
        Fail(std::string(flag) + " needs a number of degrees, got \"" + text + "\"");
    return v;
}

Options Parse(int argc, char** argv) {
    Options o;
    bool commandSeen = false;
    // The cloud options belong to the cloud client's settings; the rest are ours.
    // They are checked here and applied once the assets folder (which holds the shipped cloud
    // settings) is known.
    o.cloudArgs.assign(argv + 1, argv + argc);
    std::vector<std::string> rest;
    Tessik::App::Cloud::VarnelSettings given;
    try {
        rest = given.ApplyArguments(o.cloudArgs);
        rest = Marrowby::Server::ServerSettings::ApplyArguments(rest);
        o.sdkArgs = rest;
        Sdk::Attribution::AttributionSettings attribution;
        Sdk::Push::PushSettings push;
        Sdk::Crash::CrashSettings crash;
        rest = ApplySdkArguments(rest, attribution, push, crash);
    } catch (const std::invalid_argument& e) {
        Fail(e.what());
    }
    const char* envUrl = std::getenv("BVB_CLOUD_URL");
    const bool cloudRequested = !given.Url.empty() || (envUrl && *envUrl);
    std::vector<char*> ours{argv[0]};
    for (auto& r : rest) ours.push_back(r.data());
    argc = static_cast<int>(ours.size());
    argv = ours.data();
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view flag) -> const char* {
            if (i + 1 >= argc) Fail(std::string(flag) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            std::exit(0);
        } else if (a == "--frames") {
            o.frames = ParseNumber(a, value(a), 0, 1'000'000'000);
        } else if (a == "--fps") {
            o.fps = static_cast<int>(ParseNumber(a, value(a), 1, 1000));
        } else if (a == "--data-dir") {
            o.dataDir = value(a);
            if (o.dataDir.empty()) Fail("--data-dir needs a folder, got an empty value");
        } else if (a == "--assets") {
            o.assetsDir = value(a);
        } else if (a == "--seed") {
            o.seed = static_cast<unsigned long long>(ParseNumber(a, value(a), 0, 1LL << 62));
        } else if (a == "--width") {
            o.width =
                static_cast<int>(ParseNumber(a, value(a), 1, Engine::Render::Display::kMaxSize));
        } else if (a == "--height") {
            o.height =
                static_cast<int>(ParseNumber(a, value(a), 1, Engine::Render::Display::kMaxSize));
        } else if (a == "--out") {
            o.out = value(a);
        } else if (a == "--aim") {
            o.aim = ParseDegrees(a, value(a));
        } else if (a == "--levels") {
            o.levels = static_cast<int>(ParseNumber(a, value(a), 1, 1'000'000));
        } else if (a == "--start-level") {
            o.startLevel = static_cast<int>(ParseNumber(a, value(a), 1, 1'000'000'000));
        } else if (a == "--layout") {
            o.layout = value(a);
        } else if (a == "--policy") {
            o.policy = value(a);
            if (!Game::BVB::Sim::MakeAimPolicy(o.policy, 0)) {
                std::string known;
                for (const auto& n : Game::BVB::Sim::AimPolicyNames())
                    known += (known.empty() ? "" : ", ") + n;
                Fail("unknown policy \"" + o.policy + "\" (known: " + known + ")");
            }
        } else if (a == "--rewards") {
            const std::string name = value(a);
            const auto policy = Game::BVB::Sim::RewardsPolicyFromName(name);
            if (!policy)
                Fail("unknown rewards policy \"" + name + "\" (known: claim, free, ad, keep)");
            o.rewards = *policy;
        } else if (a == "--graph-popup") {
            o.graphPopup = static_cast<int>(ParseNumber(a, value(a), 1, 1'000'000'000));
        } else if (a == "--max-level-seconds") {
            o.maxLevelSeconds = static_cast<double>(ParseNumber(a, value(a), 1, 1'000'000));
        } else if (a == "--ads") {
            try {
                o.ads.Apply(value(a));
            } catch (const std::invalid_argument& e) {
                Fail(e.what());
            }
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--launch") {
            o.launch = true;
        } else if (a == "--visit") {
            o.visit = true;
        } else if (a == "--page") {
            o.page = value(a);
        } else if (a == "--page-arg") {
            o.pageArg = static_cast<int>(ParseNumber(a, value(a), -1'000'000, 1'000'000));
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (!a.empty() && a[0] != '-' && !commandSeen) {
            if (a != "run" && a != "sim" && a != "shot")
                Fail("unknown command \"" + std::string(a) + "\"");
            o.command = std::string(a);
            commandSeen = true;
        } else {
            Fail("unknown option \"" + std::string(a) + "\"");
        }
    }
    if (o.command == "shot" && o.out.empty()) Fail("shot needs --out FILE.png");
    if (o.aim && !o.policy.empty()) Fail("--aim and --policy cannot be used together");
    if (o.launch && o.command != "shot") Fail("--launch is for shot only");
    o.cloud = cloudRequested;
    return o;
}

void PrintSummary(const Options& o, bool simulated, long long frames, double seconds) {
    using OFramework::Orrin;
    // How the start went is for the log; standard output keeps what the command did.
    std::string managers;
    for (auto& m : Orrin::Managers()) managers += " " + m->ToString();
    Engine::Debug::Log("bvb " + o.command + ": framework " +
                       (Orrin::IsInitilized() ? "started" : "not started") + ", managers (" +
                       std::to_string(Orrin::Managers().size()) + "):" + managers);
    if (auto* gm = Marrowby::GameManager::Instance())
        Engine::Debug::Log(std::string("bvb: game systems ") +
                           (gm->IsSystemsInitialized() ? "initialised" : "not initialised"));
    std::printf("bvb %s: ran %lld frames, %.2f s of %s time\n", o.command.c_str(), frames, seconds,
                simulated ? "simulated" : "real");
    std::printf("  data folder: %s\n", Engine::Application::persistentDataPath().c_str());
}

/// Prints every analytics event as one JSON line as it is logged (sim).
std::shared_ptr<Tessik::App::LogEvents::ILogEventReporter> AnalyticsLinePrinter() {
    return std::make_shared<Tessik::App::LogEvents::ListenerLogEventReporter>(
        "bvb-sim-lines",
        [](const std::string& name, const Tessik::App::LogEvents::ParameterSet& parameters) {
            nlohmann::ordered_json line;
            line["event"] = "analytics";
            line["name"] = name;
            nlohmann::json params = nlohmann::json::object();
            if (parameters) params = *parameters;
            line["parameters"] = params;
            std::printf("%s\n", line.dump().c_str());
            std::fflush(stdout);
        });
}

/// The demo page with the prize wheel and the slot reel spinning on it; its button needs an
/// event system to answer the pointer.
void ShowDemoPage() {
    if (!Engine::EventSystems::EventSystem::current())
        Engine::Assets::Instantiate("Demo/Prefabs/DemoEventSystem");
    auto page = Engine::Assets::Instantiate("Demo/Prefabs/DemoPage");
    auto* panel = page ? page->transform().Find("Panel") : nullptr;
    if (panel) Engine::Assets::Instantiate("Demo/Prefabs/WheelDemo", panel);
}

/// The simulated mediation service and the ad stack; false (with the reason on stderr) when
/// the ad settings record cannot be used.
bool StartAds(const Options& o, bool watched) {
    auto ads = o.ads;
    ads.seed = o.seed;
    Sdk::Mediation::UseSimulatedMediation(ads, watched);
    try {
        // A bad record stops the start here; the launch page starts the stack in its SDK step.
        auto settings = Marrowby::Sdk::AdSettings::FromRecord();
        Game::LaunchPage::SetAdStackStart(
            [settings = std::move(settings)] { Marrowby::Sdk::StartAdStack(settings); });
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "bvb: %s\n", e.what());
        return false;
    }
    return true;
}

/// The game after the framework: its systems, the player level and layout asked for, then the
/// game scene. False when a layout file cannot be used.
bool StartGame(const Options& o) {
    namespace Sim = Game::BVB::Sim;
    std::optional<Game::BVB::GameLevel> layout;
    if (!o.layout.empty()) {
        try {
            layout = Sim::ReadLayoutFile(o.layout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bvb: %s\n", e.what());
            return false;
        }
    }
    auto prepare = [startLevel = o.startLevel, layout] {
        if (startLevel) Sim::SetStartLevel(*startLevel);
        if (layout) Sim::UseLayoutAsNextLevel(*layout);
    };
    if (o.demo) {
        Sim::StartGameSystems();
        prepare();
        ShowDemoPage();
    } else {
        // The launch page starts the SDKs and the systems, then loads the game scene.
        Game::LaunchPage::SetAfterSystemsStarted(prepare);
        Game::LaunchPage::LoadLaunchScene();
    }
    return true;
}

std::unique_ptr<Game::BVB::Sim::IAimPolicy> PolicyFor(const Options& o) {
    if (o.aim) return std::make_unique<Game::BVB::Sim::FixedAimPolicy>(static_cast<float>(*o.aim));
    return Game::BVB::Sim::MakeAimPolicy(
        o.policy.empty() ? Game::BVB::Sim::AimPolicyNames().front() : o.policy, o.seed);
}

}  // namespace

// What every orderly end writes (window closed, run finished, SIGTERM or SIGINT): the cloud
// client's waiting events with one last upload, the saves still being written, the preferences.
static void FinishRun() {
    Tessik::App::Cloud::Varnel::FinishForExit(Tessik::App::Cloud::Varnel::kExitUploadBudget);
    OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
    Engine::PlayerPrefs::Save();
}

// A signal ends the run at the start of a frame, after the same writes as any orderly end.
static void EndOnSignal(int signal) {
    FinishRun();
    Engine::Debug::SetLogFile("");
    std::fflush(stdout);
    std::_Exit(128 + signal);
}

// The headless run's one line per finished level, for a person.
static void PrintLevelResult(std::string_view line) {
    // The false asks the parser to return a discarded value on bad input instead of throwing;
    // is_object then rejects it. Missing number fields print as 0.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || j.value("event", "") != "level_finished") return;
    std::printf("  played level %d: score %d, %d star(s), %d round(s)\n", j.value("level", 0),
                j.value("score", 0), j.value("stars", 0), j.value("rounds", 0));
}

int main(int argc, char** argv) {
    // The report commands run games as child processes of their own and parse their options.
    if (argc > 1 && std::string_view(argv[1]) == "balance")
        return Game::BVB::Sim::RunBalanceCommand({argv + 2, argv + argc});
    if (argc > 1 && std::string_view(argv[1]) == "preview")
        return Game::BVB::Sim::RunPreviewCommand({argv + 2, argv + argc});
    Engine::QuitSignals::Install(EndOnSignal);
    Options o = Parse(argc, argv);
    if (!o.dataDir.empty()) Engine::Application::SetPersistentDataPath(o.dataDir);
    if (!o.assetsDir.empty()) Engine::Application::SetAssetsPath(o.assetsDir);
    if (o.cloud) {
        Tessik::App::Cloud::VarnelSettings::Current().ApplyArguments(o.cloudArgs);
    } else {
        // Without a backend the client still starts; its requests fail as without a network.
        Tessik::App::Cloud::VarnelSettings::Current().Url.clear();
        Tessik::App::Cloud::VarnelSettings::Current().SandboxUrl.clear();
    }
    try {
        ApplySdkArguments(o.sdkArgs, Sdk::Attribution::AttributionSettings::Current(),
                          Sdk::Push::PushSettings::Current(), Sdk::Crash::CrashSettings::Current());
    } catch (const std::invalid_argument& e) {
        Fail(e.what());
    }
    Engine::Application::SetTargetFrameRate(o.fps);
    Engine::Random::Seed(o.seed);
    Engine::Debug::SetStderrEnabled(!o.quiet);
    // A data folder that cannot hold the saves would lose every one of them, quietly.
    if (std::string error; !Engine::FileUtil::PrepareWritableDirectory(
            Engine::Application::persistentDataPath(), error)) {
        std::fprintf(stderr, "bvb: the data folder %s cannot be used: %s\n",
                     Engine::Application::persistentDataPath().c_str(), error.c_str());
        return 2;
    }
    Engine::Debug::SetLogFile((Engine::Application::persistentDataPath() / "Player.log").string());
    // Headless runs keep this size; a window sets its own.
    Engine::Screen::SetSize(o.width, o.height);

    // Without a display, run plays the first level headless with the automatic player, as fast
    // as it can, and saves the screen; with --frames it runs that many frames instead.
    std::string noDisplayProbe;
    const bool runHeadless = o.command == "run" && !o.frames &&
                             !Engine::Render::WindowRenderer::DisplayAvailable(noDisplayProbe);
    const bool simulated = o.command == "sim" || o.command == "shot" || runHeadless;
    // sim plays levels unless it was asked only for a number of frames.
    const bool playLevels = (o.command == "sim" && (o.levels || !o.frames)) || runHeadless;
    const double step = 1.0 / o.fps;
    // A fast-forwarded run has nobody listening, and its sounds would come out at many times
    // their speed.
    if (simulated) Engine::Audio::SetBackend(std::make_shared<Engine::SilentAudioBackend>());

    std::shared_ptr<Engine::IClock> clock;
    if (simulated) {
        // A simulated run starts on a fixed date, so its daily resets repeat; with a cloud
        // backend it starts now, because the backend refuses requests signed far from its clock.
        clock = o.cloud ? std::make_shared<Engine::ManualClock>(std::chrono::system_clock::now())
                        : std::make_shared<Engine::ManualClock>();
    } else {
        clock = std::make_shared<Engine::SystemClock>();
    }
    int status = 0;
    {
        Engine::Runtime runtime(clock);
        OFramework::Cfg::RegisterConfigManagers();
        Marrowby::Server::RegisterServerManager();
        Marrowby::UI::RegisterProgressionUIComponents();
        Game::BVB::RegisterPlayComponents();
        Game::RegisterLaunchComponents();
        OFramework::Orrin::Initialize();
        // The driver's lines carry every analytics event, in the same stream.
        if (o.command == "sim") {
            Tessik::App::LogEvents::LogEventReporter::AddEventReporter(AnalyticsLinePrinter());
            Game::LaunchPage::SetLaunchObserver([](const nlohmann::ordered_json& step) {
                nlohmann::ordered_json line{{"event", "launch"}};
                line.update(step);
                std::printf("%s\n", line.dump().c_str());
                std::fflush(stdout);
            });
        }
        if (o.cloud && o.demo)
            Tessik::App::Cloud::Varnel::Application()->InitWithSettings(std::nullopt).Forget();
        // A simulated run outpaces the backend's real-time answers; each frame gives the
        // requests in flight a moment at its end (a poll, nothing runs), so the launch sees the
        // answers a phone would.
        if (simulated && o.cloud)
            runtime.loop().AddHook(Engine::PlayerLoopTiming::PostLateUpdate, [] {
                if (Engine::WebRequest::ActiveRequestCount() > 0)
                    Engine::WebRequest::WaitForNetwork(2);
            });
        if (!StartAds(o, !simulated) || !StartGame(o)) status = 2;

        long long ran = 0;
        std::string noDisplay;
        bool headless = true;
        if (status == 0 && playLevels) {
            auto printer = runHeadless ? Game::BVB::Sim::SimLinePrinter(PrintLevelResult)
                                       : Game::BVB::Sim::SimLinePrinter::Stdout();
            noDisplay = noDisplayProbe;
            Game::BVB::Sim::SimSettings settings;
            settings.levels = runHeadless ? 1 : o.levels.value_or(1);
            settings.step = step;
            settings.levelTimeCap = o.maxLevelSeconds;
            settings.rewards = o.rewards;
            settings.visit = o.visit;
            Game::BVB::Sim::SimSession session(runtime, printer, PolicyFor(o), settings);
            status = session.Run();
            if (status != 0) std::fprintf(stderr, "bvb sim: %s\n", session.Failure().c_str());
        } else if (status == 0) {
            if (o.command == "run") {
                Engine::Render::WindowRunOptions window;
                window.frames = o.frames;
                // A page asked for opens over the game once the play shows, as in a shot.
                if (!o.page.empty())
                    runtime.loop().AddHook(
                        Engine::PlayerLoopTiming::Update, [&o, opened = false]() mutable {
                            if (opened || !Game::BVB::Sim::IsPlayShowing()) return;
                            opened = true;
                            std::vector<std::any> args;
                            if (o.pageArg) args.emplace_back(*o.pageArg);
                            OFramework::Orrin::OpenPageAsyncForget(o.page, std::move(args));
                        });
                auto result = Engine::Render::Display::RunWindowed(runtime, window);
                headless = !result.opened;
                ran = result.frames;
                noDisplay = result.error;
                if (headless) Engine::Screen::SetSize(o.width, o.height);
            }
            if (headless) {
                const long long frames = o.frames.value_or(o.command == "sim"    ? 600
                                                           : o.command == "shot" ? 60
                                                                                 : 120);
                // A shot asked to aim fires one volley at that angle as soon as the game waits.
                Game::BVB::Sim::SimLinePrinter silent({});
                Game::BVB::Sim::SimSettings one;
                one.maxVolleys = 1;
                one.collectAfterSeconds = 0;  // the volley and nothing else
                one.rewards = o.rewards;
                std::optional<Game::BVB::Sim::SimSession> shooter;
                if (o.command == "shot" && o.aim)
                    shooter.emplace(runtime, silent, PolicyFor(o), one);
                // Headless frames are drawn by nobody; the screen is drawn once, at the end.
                Engine::Render::NullRenderer renderer;
                Engine::UI::DrawList scratch;
                Engine::Render::FramePacer pacer;
                // A shot shows the play: a few frames more when the level is not up yet. A page
                // asked for opens once the game page stands, so that it lies over it, and gets
                // half a second to open.
                const bool waitForPlay = o.command == "shot" && !o.demo && !o.launch;
                const long long frameCap = frames + 10 * o.fps;
                long long pageOpenedAt = o.page.empty() && !o.graphPopup ? 0 : -1;
                const auto playShowing = [&] { return o.demo || Game::BVB::Sim::IsPlayShowing(); };
                for (; ran < frames || (waitForPlay && ran < frameCap &&
                                        (!Game::BVB::Sim::IsPlayShowing() || pageOpenedAt < 0 ||
                                         ran < pageOpenedAt + o.fps / 2));
                     ++ran) {
                    if (pageOpenedAt < 0 && playShowing()) {
                        std::vector<std::any> args;
                        if (o.pageArg) args.emplace_back(*o.pageArg);
                        if (!o.page.empty())
                            OFramework::Orrin::OpenPageAsyncForget(o.page, std::move(args));
                        if (o.graphPopup)
                            Game::BVB::NewGraphPopup::ShowIfNew(*o.graphPopup).Forget();
                        pageOpenedAt = ran;
                    }
                    if (simulated) {
                        runtime.Step(step);
                    } else {
                        runtime.RunFrame();
                    }
                    if (shooter) shooter->AfterFrame();
                    Engine::Render::Display::DrawFrame(renderer, scratch);
                    if (!simulated) pacer.Wait();
                }
            }
            PrintSummary(o, simulated, ran, runtime.clock().RealtimeSinceStartup());
        }

        if (status == 0 && (o.command == "shot" || (o.command == "run" && headless))) {
            const std::string file =
                o.command == "shot"
                    ? o.out
                    : (Engine::Application::persistentDataPath() / "screenshot.png").string();
            if (o.command == "run")
                std::printf("  no display (%s): ran headless\n", noDisplay.c_str());
            std::string error;
            if (Engine::Render::Display::RenderToPng(o.width, o.height, file, error)) {
                std::printf("  screenshot saved to %s\n", file.c_str());
            } else {
                std::fprintf(stderr, "bvb: cannot save the screenshot: %s\n", error.c_str());
                status = 1;
            }
        }
        FinishRun();
        OFramework::Orrin::Reset();
        Engine::PlayerPrefs::Save();
    }
    Engine::Debug::SetLogFile("");
    return status;
}
