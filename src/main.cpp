// bvb: the game's executable. `run` drives the frame loop on the system clock, `sim` the same
// code on a simulated clock without sleeping.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"

namespace {

constexpr const char* kUsage = R"(Usage: bvb [command] [options]

Commands:
  run     start the framework and run the frame loop (default)
  sim     the same, headless, on a simulated clock: fast-forwards without sleeping

Options:
  --frames N      stop after N frames (run: 120, sim: 600)
  --fps N         target frame rate (default 60)
  --data-dir DIR  where saves, preferences and the log live (default: $XDG_DATA_HOME/bvb)
  --assets DIR    the assets folder (default: assets beside the executable, else the source tree)
  --seed N        seed for every random source (default 1)
  --quiet         no engine log on standard error
  --help          this text
)";

struct Options {
    std::string command = "run";
    std::optional<long long> frames;
    int fps = 60;
    std::string dataDir;
    std::string assetsDir;
    unsigned long long seed = 1;
    bool quiet = false;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "bvb: %s\n\n%s", message.c_str(), kUsage);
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

Options Parse(int argc, char** argv) {
    Options o;
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view flag) -> const char* {
            if (i + 1 >= argc) Fail(std::string(flag) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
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
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (!a.empty() && a[0] != '-' && !commandSeen) {
            if (a != "run" && a != "sim") Fail("unknown command \"" + std::string(a) + "\"");
            o.command = std::string(a);
            commandSeen = true;
        } else {
            Fail("unknown option \"" + std::string(a) + "\"");
        }
    }
    return o;
}

void PrintSummary(const Options& o, long long frames, double seconds) {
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
                o.command == "sim" ? "simulated" : "real");
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    if (!o.dataDir.empty()) Engine::Application::SetPersistentDataPath(o.dataDir);
    if (!o.assetsDir.empty()) Engine::Application::SetAssetsPath(o.assetsDir);
    Engine::Application::SetTargetFrameRate(o.fps);
    Engine::Random::Seed(o.seed);
    Engine::Debug::SetStderrEnabled(!o.quiet);
    Engine::Debug::SetLogFile((Engine::Application::persistentDataPath() / "Player.log").string());

    const bool sim = o.command == "sim";
    const long long frames = o.frames.value_or(sim ? 600 : 120);
    const double step = 1.0 / o.fps;

    std::shared_ptr<Engine::IClock> clock;
    if (sim) {
        clock = std::make_shared<Engine::ManualClock>();
    } else {
        clock = std::make_shared<Engine::SystemClock>();
    }
    long long ran = 0;
    double elapsed = 0;
    {
        Engine::Runtime runtime(clock);
        OFramework::Orrin::Initialize();

        auto next = std::chrono::steady_clock::now();
        for (; ran < frames; ++ran) {
            if (sim) {
                runtime.Step(step);
            } else {
                runtime.RunFrame();
                // Pace to the target rate by sleeping, never by spinning.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(step));
                auto now = std::chrono::steady_clock::now();
                if (next > now) {
                    std::this_thread::sleep_until(next);
                } else {
                    next = now;
                }
            }
        }
        elapsed = runtime.clock().RealtimeSinceStartup();
        PrintSummary(o, ran, elapsed);
        OFramework::Orrin::Reset();
        Engine::PlayerPrefs::Save();
    }
    Engine::Debug::SetLogFile("");
    return 0;
}
