// bvb: the game's executable. `run` drives the frame loop on the system clock in a window (or
// headless without a display), `sim` the same code on a simulated clock without sleeping, `shot`
// a simulated run that ends with a picture of the screen.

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

#include "analytics/ILogEventReporter.h"
#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelSettings.h"
#include "config/CfgManager.h"
#include "framework/GameSystem/GameManager.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/Render/Display.h"
#include "platform/Render/NullRenderer.h"
#include "platform/Runtime.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/Screen.h"
#include "platform/WebRequest.h"

namespace {

constexpr const char* kUsage = R"(Usage: bvb [command] [options]

Commands:
  run     start the framework and run the frame loop in a window until it is closed (default);
          without a display, headless for its frame count, then the screen is saved as
          screenshot.png in the data folder
  sim     the same, headless, on a simulated clock: fast-forwards without sleeping
  shot    like sim, then saves the screen as a PNG: bvb shot --frames N --out FILE.png

Options:
  --frames N      stop after N frames (run: until closed, or 120 without a display; sim: 600;
                  shot: 60)
  --fps N         target frame rate (default 60)
  --data-dir DIR  where saves, preferences and the log live (default: $XDG_DATA_HOME/bvb)
  --assets DIR    the assets folder (default: assets beside the executable, else the source tree)
  --seed N        seed for every random source (default 1)
  --width W       screen width of headless runs, in pixels (default 720)
  --height H      screen height of headless runs, in pixels (default 1280)
  --out FILE      shot: the PNG to write (required)
  --aim DEGREES   shot: the aiming angle; accepted, but it needs the play screen, which is not
                  there yet, so it changes nothing for now
  --demo          show the demo page (run and shot show it until the game has pages of its own)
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
    bool demo = false;
    bool quiet = false;
    bool cloud = false;
    std::vector<std::string> cloudArgs;
};

void PrintUsage(std::FILE* to) {
    std::fputs(kUsage, to);
    std::fputs(Tessik::App::Cloud::VarnelSettings::kUsage, to);
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "bvb: %s\n\n", message.c_str());
    PrintUsage(stderr);
    std::exit(2);
}

long long ParseNumber(std::string_view flag, const char* text, long long min, long long max) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        Fail(std::string(flag) + " needs a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", got \"" + text + "\"");
    return v;
}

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
        } else if (a == "--demo") {
            o.demo = true;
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
    o.cloud = cloudRequested;
    return o;
}

void PrintSummary(const Options& o, bool simulated, long long frames, double seconds) {
    using OFramework::Orrin;
    std::printf("bvb %s: framework %s\n", o.command.c_str(),
                Orrin::IsInitilized() ? "started" : "not started");
    std::printf("  managers (%zu):", Orrin::Managers().size());
    for (auto& m : Orrin::Managers()) std::printf(" %s", m->ToString().c_str());
    std::printf("\n");
    if (auto* gm = Marrowby::GameManager::Instance())
        std::printf("  game systems: %s\n",
                    gm->IsSystemsInitialized() ? "initialised" : "none yet");
    std::printf("  data folder: %s\n", Engine::Application::persistentDataPath().c_str());
    std::printf("  ran %lld frames, %.2f s of %s time\n", frames, seconds,
                simulated ? "simulated" : "real");
}

/// Prints every analytics event as one JSON line as it is logged (sim with a cloud backend).
class AnalyticsLinePrinter final : public Tessik::App::LogEvents::ILogEventReporter {
public:
    std::string Name() const override { return "bvb-sim-lines"; }
    Engine::Task<void> Initialize(std::vector<std::string>, Tessik::App::LogEvents::StringMap,
                                  Tessik::App::LogEvents::StringMap) override {
        return Engine::Task<void>::CompletedTask();
    }
    void ChangeEnabledEventNames(std::vector<std::string>) override {}
    void ChangeEventNameMap(Tessik::App::LogEvents::StringMap) override {}
    void ChangeEventParameterNameMap(Tessik::App::LogEvents::StringMap) override {}
    void AddCommonEventParameter(std::string, std::string) override {}
    Engine::Task<void> LogEvent(std::string name,
                                Tessik::App::LogEvents::ParameterSet parameters) override {
        nlohmann::ordered_json line;
        line["event"] = "analytics";
        line["name"] = name;
        nlohmann::json params = nlohmann::json::object();
        if (parameters) params = *parameters;
        line["parameters"] = params;
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
        return Engine::Task<void>::CompletedTask();
    }
};

/// Until the game has pages of its own, a window shows the demo page; its button needs an event
/// system to answer the pointer.
void ShowDemoPage() {
    if (!Engine::EventSystems::EventSystem::current())
        Engine::Assets::Instantiate("Demo/Prefabs/DemoEventSystem");
    Engine::Assets::Instantiate("Demo/Prefabs/DemoPage");
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    if (!o.dataDir.empty()) Engine::Application::SetPersistentDataPath(o.dataDir);
    if (!o.assetsDir.empty()) Engine::Application::SetAssetsPath(o.assetsDir);
    if (o.cloud) Tessik::App::Cloud::VarnelSettings::Current().ApplyArguments(o.cloudArgs);
    Engine::Application::SetTargetFrameRate(o.fps);
    Engine::Random::Seed(o.seed);
    Engine::Debug::SetStderrEnabled(!o.quiet);
    Engine::Debug::SetLogFile((Engine::Application::persistentDataPath() / "Player.log").string());
    // Headless runs keep this size; a window sets its own.
    Engine::Screen::SetSize(o.width, o.height);

    const bool simulated = o.command == "sim" || o.command == "shot";
    const double step = 1.0 / o.fps;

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
        Marrowby::UI::RegisterProgressionUIComponents();
        OFramework::Orrin::Initialize();
        if (o.demo || o.command != "sim") ShowDemoPage();
        if (o.cloud) {
            if (o.command == "sim")
                Tessik::App::LogEvents::LogEventReporter::AddEventReporter(
                    std::make_shared<AnalyticsLinePrinter>());
            Tessik::App::Cloud::Varnel::Application()->InitWithSettings(std::nullopt).Forget();
        }

        long long ran = 0;
        std::string noDisplay;
        bool headless = true;
        if (o.command == "run") {
            Engine::Render::WindowRunOptions window;
            window.frames = o.frames;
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
            // Headless frames are drawn by nobody; the screen is drawn once, at the end.
            Engine::Render::NullRenderer renderer;
            Engine::UI::DrawList scratch;
            Engine::Render::FramePacer pacer;
            for (; ran < frames; ++ran) {
                if (simulated) {
                    // Answers from the backend arrive in real time; give them a moment.
                    if (o.cloud) Engine::WebRequest::WaitForNetwork(2);
                    runtime.Step(step);
                } else {
                    runtime.RunFrame();
                }
                Engine::Render::Display::DrawFrame(renderer, scratch);
                if (!simulated) pacer.Wait();
            }
        }
        PrintSummary(o, simulated, ran, runtime.clock().RealtimeSinceStartup());

        if (o.command == "shot" || (o.command == "run" && headless)) {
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
        OFramework::Orrin::Reset();
        Engine::PlayerPrefs::Save();
    }
    Engine::Debug::SetLogFile("");
    return status;
}
