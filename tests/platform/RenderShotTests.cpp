// The executable end to end: `bvb shot` and a headless `bvb run` write pictures of the demo page.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Texture2D.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays at -1 when the pipe cannot be opened, a value that an exit code cannot take.
    int status = -1;
    std::string output;
};

/// Runs the game's executable with `args` (and `env` assignments before it), output captured.
Outcome RunBvb(const std::string& env, const std::string& args) {
    // The executable's path is a string literal supplied by a macro and joined at compile time.
    // Assignments placed in front of the command apply to that one run, and error output is merged
    // because the pipe carries only standard output.
    const std::string command = env + " '" BVB_EXECUTABLE "' " + args + " 2>&1";
    Outcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 4096> buffer{};
    size_t n;
    // Reads until the child closes its output, before pclose waits for it; a child blocked on a
    // full pipe would otherwise never exit.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        o.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // The raw value is a wait status, not an exit code, so it is unpacked first; anything but a
    // normal exit is reported as -1.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

class BvbPictureTest : public ::testing::Test {
protected:
    // The process id and the test name together give each test its own directory, even when
    // several test processes run at once.
    fs::path dir = fs::temp_directory_path() /
                   ("bvb-shot-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Puts the program's data inside the test's directory, so that TearDown removes it along with
    // the pictures.
    std::string DataDir() const { return "--quiet --data-dir '" + dir.string() + "'"; }

    /// The demo page at 360 × 640: the panel's colour inside, the clear colour in the margin.
    static void ExpectDemoPage(const fs::path& file) {
        std::string error;
        auto png = Engine::Texture2D::LoadPng(file, error);
        // A fatal assertion returns from this helper only, which is enough to keep the null
        // picture from being read below.
        ASSERT_TRUE(png) << error;
        EXPECT_EQ(png->width(), 360);
        EXPECT_EQ(png->height(), 640);
        const auto panel = png->GetPixel(40, 420);
        // The tolerance of 0.02 allows about five of 255 colour levels, so small rounding
        // differences in drawing pass.
        EXPECT_NEAR(panel.r, 0x2F / 255.0f, 0.02f);
        EXPECT_NEAR(panel.g, 0x5D / 255.0f, 0.02f);
        EXPECT_NEAR(panel.b, 0x8C / 255.0f, 0.02f);
        EXPECT_EQ(png->GetPixel(4, 4), Engine::Color::black());
    }
};

TEST_F(BvbPictureTest, ShotSavesTheScreen) {
    const fs::path out = dir / "shot.png";
    auto r = RunBvb("", "shot " + DataDir() +
                            " --demo --frames 3 --width 360 --height 640 --aim 30 --out '" +
                            out.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ran 3 frames"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshot saved to " + out.string()), std::string::npos) << r.output;
    ExpectDemoPage(out);
}

TEST_F(BvbPictureTest, AShotOfTheFirstFramesShowsThePlayNotABlackScreen) {
    // Each frame count gets its own process and its own file, so the second run cannot pass on the
    // first one's picture.
    for (const char* frames : {"1", "2"}) {
        const fs::path out = dir / (std::string("first-") + frames + ".png");
        auto r = RunBvb("", "shot " + DataDir() + " --frames " + frames +
                                " --width 360 --height 640 --out '" + out.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        std::string error;
        auto png = Engine::Texture2D::LoadPng(out, error);
        ASSERT_TRUE(png) << error;
        // The field's pale panel in the middle, the page's strip at the top.
        const auto field = png->GetPixel(60, 450);
        // The three channels add up to at most 3, so a sum above 2 means a pale colour, while a
        // black screen would give 0.
        EXPECT_GT(field.r + field.g + field.b, 2.0f) << frames;
        EXPECT_NE(png->GetPixel(180, 10), Engine::Color::black()) << frames;
        // Standard output keeps the command's own lines; the start-up detail is in the log.
        EXPECT_EQ(r.output.find("managers"), std::string::npos) << r.output;
    }
}

TEST_F(BvbPictureTest, ShotFailsWithoutAPlaceToWrite) {
    // A missing output option ends with status 2, while the failed save below ends with status 1.
    EXPECT_EQ(RunBvb("", "shot " + DataDir()).status, 2);
    // The subdirectory is not created beforehand, so the target file has no directory to go into.
    auto r = RunBvb(
        "", "shot " + DataDir() + " --frames 1 --out '" + (dir / "no" / "x.png").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot save the screenshot"), std::string::npos) << r.output;
}

TEST_F(BvbPictureTest, RunWithoutADisplayRunsHeadlessAndSavesAScreenshot) {
    // The dummy video driver gives the program no real display. No output path is passed, so the
    // picture is looked for under its default name in the data directory.
    auto r = RunBvb("SDL_VIDEODRIVER=dummy",
                    "run " + DataDir() + " --demo --frames 2 --fps 1000 --width 360 --height 640");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ran 2 frames"), std::string::npos) << r.output;
    ExpectDemoPage(dir / "screenshot.png");
}

}  // namespace
