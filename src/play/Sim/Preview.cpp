/*
 * Turns a preview request into a run of the program's own `shot` command in a child process. The
 * command line is checked in full before anything on disk is touched. Then a private data folder
 * is created, filled with tutorial flags for later levels, handed to the child and removed whether
 * or not the picture succeeded. The order matters: the flags must be saved before the child
 * starts, and the child's error log must be read before the folder goes.
 */
#include "play/Sim/Preview.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "play/Sim/ChildRun.h"

namespace Game::BVB::Sim {

namespace {

/// Simulated frames (at 60 per second) from the start to the picture: the launch, the level's
/// creation and its start effect are over by then.
constexpr int kPreviewFrames = 150;
/// A player who reached a later level has seen the one-time tutorials; their masks would hide
/// the layout.
constexpr const char* kTutorialsSeen[] = {"is_should_show_start_tutorial",
                                          "is_should_show_skills_tutorial",
                                          "is_should_show_stars_tutorial"};

}  // namespace

int RunPreviewCommand(const std::vector<std::string>& args) {
    constexpr std::string_view kCommand = "preview";
    long long level = 0;
    std::string out;
    std::vector<std::string> pass;
    // Each accepted option takes one value, so `v` looks one argument ahead and is null when the
    // option comes last. A repeated --level or --out overwrites the earlier value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string* v = i + 1 < args.size() ? &args[i + 1] : nullptr;
        long long n = 0;
        if (a == "--level") {
            if (!v || !ParseWholeNumber(*v, 1, 1'000'000'000, level))
                return CommandLineError(kCommand, "--level needs a whole number from 1");
        } else if (a == "--out") {
            if (!v || v->empty()) return CommandLineError(kCommand, "--out needs a file name");
            out = *v;
        } else if (a == "--seed") {
            // `n` serves the range check alone; the child gets the option and its value as they
            // were typed.
            if (!v || !ParseWholeNumber(*v, 0, 1LL << 62, n))
                return CommandLineError(kCommand, "--seed needs a whole number");
            pass.insert(pass.end(), {a, *v});
        } else if (a == "--width" || a == "--height") {
            if (!v || !ParseWholeNumber(*v, 64, 8192, n))
                return CommandLineError(kCommand, a + " needs a whole number from 64 to 8192");
            pass.insert(pass.end(), {a, *v});
        } else if (a == "--assets") {
            if (!v || v->empty()) return CommandLineError(kCommand, "--assets needs a folder");
            pass.insert(pass.end(), {a, *v});
        } else {
            return CommandLineError(kCommand, "unknown option \"" + a + "\"");
        }
        // Steps over the value just used, which would otherwise be read as an option of its own.
        ++i;
    }
    // Zero can stand for "not given" because the parser accepts levels from 1 up.
    if (level == 0) return CommandLineError(kCommand, "needs --level N");
    if (out.empty()) return CommandLineError(kCommand, "needs --out FILE.png");

    std::error_code ec;
    // The process id keeps previews running at the same time out of each other's folders. A folder
    // left under a reused id is emptied first, so the level does not start from old data.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path(ec) / ("bvb-preview-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data, ec);
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "bvb preview: cannot create %s: %s\n", data.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Level 1 keeps its tutorials. For later levels the path is set before the flags, so that they
    // are saved in the folder the child is given by --data-dir.
    if (level > 1) {
        Engine::Application::SetPersistentDataPath(data);
        for (const char* key : kTutorialsSeen) Engine::PlayerPrefs::SetInt(key, 1);
        Engine::PlayerPrefs::Save();
    }
    std::vector<std::string> shot{"shot",
                                  "--data-dir",
                                  data.string(),
                                  "--start-level",
                                  std::to_string(level),
                                  "--frames",
                                  std::to_string(kPreviewFrames),
                                  "--out",
                                  out,
                                  "--quiet"};
    shot.insert(shot.end(), pass.begin(), pass.end());
    std::string error;
    const int status = RunChild(SelfExecutable(), shot, {}, data / "stderr.log", error);
    std::string childError;
    // The first line of the log becomes the message, so it has to be read before remove_all
    // deletes it.
    if (status != 0) {
        std::ifstream in(data / "stderr.log");
        std::getline(in, childError);
    }
    std::filesystem::remove_all(data, ec);
    // A negative status reports RunChild's own error text, a positive one the child's line. A
    // child that exits with 2 and an empty log gives "the picture could not be made", and the
    // command returns 1.
    if (status != 0) {
        std::fprintf(stderr, "bvb preview: %s\n",
                     status < 0 ? error.c_str()
                                : (childError.empty() ? "the picture could not be made"
                                                      : childError.c_str()));
        return 1;
    }
    std::printf("bvb preview: level %lld drawn to %s\n", level, out.c_str());
    return 0;
}

}  // namespace Game::BVB::Sim
