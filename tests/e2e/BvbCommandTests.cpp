// The bvb executable end to end: its command line, and sim playing levels from a fresh data
// folder with the same lines for the same seed.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "clouddev/Server.h"

namespace {

// status stays -1 when the command could not be started, and is -1 as well when the process that
// popen ran was ended by a signal. The tests expect 0, 1 or 2, so neither case can pass as a
// result.
struct Result {
    int status = -1;
    std::string out;
    std::vector<nlohmann::json> lines;  ///< the JSON lines of standard output
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    // Inside single quotes the shell takes each character as it is except the quote itself, so a
    // quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    // An empty argument becomes '' and still reaches the program.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// Standard error is dropped unless `withErrors`, which mixes it into `out`.
Result RunBvb(const std::vector<std::string>& args, bool withErrors = false) {
    std::string command = Quote(BVB_EXECUTABLE);
    for (const auto& a : args) command += " " + Quote(a);
    command += withErrors ? " 2>&1" : " 2>/dev/null";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The output is read to its end before pclose waits for the process. Stopping early could
    // leave the program blocked on a full pipe or ended by a write to a closed one.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // Lines that are not JSON objects are skipped here without an exception but stay in `out`,
        // so a test can look for plain text there and for events in `lines`.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object()) r.lines.push_back(std::move(j));
    }
    return r;
}

class BvbCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id and the counter make the name unique among tests that run at once. A
        // folder left by an earlier process with the same id is cleared before use, since several
        // tests depend on a fresh one.
        root_ = std::filesystem::temp_directory_path() /
                ("bvb-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Builds the path and creates nothing, so a test can pass a folder or file that does not exist
    // yet and see what the program makes of it.
    std::string Dir(const std::string& name) { return (root_ / name).string(); }

    std::filesystem::path root_;
};

// Keeps the order in which the lines were printed, which the tests use when they index the result.
// value() needs an object, and RunBvb puts nothing else into `lines`.
std::vector<nlohmann::json> Events(const Result& r, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (const auto& l : r.lines)
        if (l.value("event", "") == name) out.push_back(l);
    return out;
}

TEST_F(BvbCommandTest, HelpListsTheCommandsAndBadArgumentsAreRefused) {
    const Result help = RunBvb({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"run", "sim", "shot", "--levels", "--policy", "--aim", "--layout",
                             "--start-level", "--data-dir", "--seed", "balance", "preview", "trace",
                             "--rewards", "--graph-popup", "--visit", "--launch"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    const std::vector<std::vector<std::string>> bad = {
        {"sim", "--levels", "0"},
        {"sim", "--policy", "best"},
        {"sim", "--rewards", "double"},
        {"shot", "--graph-popup", "none", "--out", "x.png"},
        {"sim", "--aim", "up"},
        {"sim", "--aim", "10", "--policy", "random"},
        {"play"},
        {"shot"},  // no --out
        {"sim", "--origin", "paid"},
        {"sim", "--origin", "campaign::spring"},
        {"sim", "--push-app-id", "1234"},
        {"sim", "--crash-app-id", "xyz"},
        {"sim", "--launch"},
    };
    // The data folder is added at the end so that each case keeps its own arguments in front. It
    // also keeps a case that is accepted after all from playing in the default folder.
    for (const auto& args : bad) {
        auto withDir = args;
        withDir.insert(withDir.end(), {"--data-dir", Dir("bad")});
        EXPECT_EQ(RunBvb(withDir).status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    }
    // An empty folder would silently mean the default one.
    EXPECT_EQ(RunBvb({"sim", "--data-dir", ""}).status, 2);
}

TEST_F(BvbCommandTest, ABadArgumentSaysWhatIsWrongInTwoLines) {
    std::string command =
        Quote(BVB_EXECUTABLE) + " sim --levels zero --data-dir " + Quote(Dir("data")) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_NE(out.find("--levels needs a whole number"), std::string::npos) << out;
    EXPECT_NE(out.find("bvb --help"), std::string::npos) << out;
    // An exact count of line breaks: one line for the fault and one that points to the help. A
    // longer usage text or a stack of follow-up errors fails here.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST_F(BvbCommandTest, ADataFolderThatCannotHoldTheSavesStopsAtStart) {
    const std::string file = Dir("a-file");
    std::ofstream(file) << "not a folder";
    // Three ways for a folder to be unusable: a file stands in its place, a file stands where its
    // parent should be, or it exists but takes no new files, as in procfs. The empty `lines` shows
    // that the stop comes before any event is printed.
    for (const std::string& dir : {file, file + "/below", std::string("/proc/self")}) {
        const Result r = RunBvb({"sim", "--data-dir", dir, "--quiet"});
        EXPECT_EQ(r.status, 2) << dir;
        EXPECT_TRUE(r.lines.empty()) << dir << ": " << r.out;
    }
    // The refused start must also leave the user's file as it was, neither emptied nor replaced by
    // a folder.
    std::ifstream in(file);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not a folder");
}

TEST_F(BvbCommandTest, ABadSdkSettingIsNamedAndASecretIsNotRepeated) {
    const Result origin = RunBvb({"sim", "--origin", "paid:x", "--data-dir", Dir("bad")}, true);
    EXPECT_EQ(origin.status, 2);
    EXPECT_NE(origin.out.find("install origin (--origin)"), std::string::npos) << origin.out;
    EXPECT_NE(origin.out.find("bvb --help"), std::string::npos) << origin.out;
    // The value is rejected, and the message has to name the setting without echoing what was
    // typed. Standard error is mixed into `out`, so both streams are searched for it.
    const Result key =
        RunBvb({"sim", "--attribution-dev-key", "TopSecretValue", "--data-dir", Dir("bad")}, true);
    EXPECT_EQ(key.status, 2);
    EXPECT_NE(key.out.find("attribution developer key"), std::string::npos) << key.out;
    EXPECT_EQ(key.out.find("TopSecretValue"), std::string::npos) << key.out;
}

TEST_F(BvbCommandTest, SimStartsThroughTheLaunchPage) {
    const Result r =
        RunBvb({"sim", "--data-dir", Dir("data"), "--origin", "campaign:x", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto launch = Events(r, "launch");
    ASSERT_GE(launch.size(), 6u) << r.out;
    // The lines come in the launch's order, all before the first level.
    std::vector<std::string> steps;
    for (const auto& l : launch) steps.push_back(l["step"]);
    // The whole list is compared, so an added, missing or reordered step fails. The size check
    // before it protects the indexing of launch[0] and launch[1] further down.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"sdk", "sdk", "sdk", "init_sdk", "systems", "closed"}));
    EXPECT_EQ(launch[0]["name"], "attribution");
    EXPECT_DOUBLE_EQ(launch[0]["seconds"].get<double>(), 1.5);
    EXPECT_EQ(launch[1]["answered"], false);  // no backend: the cloud never answers
    // closedAt ends at the last "closed" step and createdAt at the first "level_created". If no
    // level was created, createdAt stays 0 and the comparison below fails, so a missing event
    // can't pass for a correct order.
    std::size_t closedAt = 0, createdAt = 0;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (r.lines[i].value("step", "") == "closed") closedAt = i;
        if (r.lines[i].value("event", "") == "level_created" && !createdAt) createdAt = i;
    }
    EXPECT_LT(closedAt, createdAt);
    bool channel = false;
    // The origin "campaign:x" has to come back as the channel "x" in an analytics event, which
    // shows that the option travels through the launch into the logged data.
    for (const auto& a : Events(r, "analytics"))
        channel =
            channel || (a["name"] == "channel_info" && a["parameters"]["channel_info"] == "x");
    EXPECT_TRUE(channel);
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "attribution_outbox.jsonl"));
}

TEST_F(BvbCommandTest, AnUnusableLayoutFileStopsBeforePlay) {
    const std::string file = Dir("layout.json");
    // The text is well-formed JSON, so the refusal comes from its content. Exit code 2 is the one
    // for unusable input; a level that fails during play gives 1 instead, as the time limit test
    // below shows.
    std::ofstream(file) << R"({"level":[{"positions":[{"x":9,"y":1}],"maxHp":1}]})";
    const Result r = RunBvb({"sim", "--data-dir", Dir("data"), "--layout", file, "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Events(r, "level_created").empty());
}

TEST_F(BvbCommandTest, SimClearsTheFirstThreeLevelsOfAFreshFolderTheSameWayEveryTime) {
    const Result a =
        RunBvb({"sim", "--data-dir", Dir("a"), "--levels", "3", "--seed", "5", "--quiet"});
    ASSERT_EQ(a.status, 0) << a.out;
    const auto finished = Events(a, "level_finished");
    ASSERT_EQ(finished.size(), 3u) << a.out;
    // Two wins fill the first star bar, so the third level is a bonus level.
    for (size_t i = 0; i < finished.size(); ++i) {
        EXPECT_EQ(finished[i]["level"], static_cast<int>(i) + 1);
        EXPECT_EQ(finished[i]["special"], i == 2);
        if (i == 2) continue;  // a bonus level streams its balls: no rounds, no score
        EXPECT_GE(finished[i]["rounds"].get<int>(), 1);
        EXPECT_GT(finished[i]["score"].get<int>(), 0);
    }
    EXPECT_EQ(Events(a, "level_created").size(), 3u);
    // Every level pays its cash through the rewards popup; a new player multiplies for free.
    const auto payouts = Events(a, "rewards_popup");
    ASSERT_EQ(payouts.size(), 3u) << a.out;
    for (size_t i = 0; i < payouts.size(); ++i) {
        EXPECT_EQ(payouts[i]["placement"],
                  i == 2 ? "rv_spe_level_money_show" : "rv_level_money_show");
        EXPECT_EQ(payouts[i]["closed"], "free");
    }
    EXPECT_FALSE(Events(a, "round_start").empty());
    // Equal numbers of starts and ends mean that no round was left open when its level finished.
    // The summary's round count is checked against the same events further down.
    EXPECT_EQ(Events(a, "round_start").size(), Events(a, "round_end").size());
    EXPECT_FALSE(Events(a, "block_dead").empty());
    EXPECT_FALSE(Events(a, "analytics").empty());
    // back() on an empty vector is undefined, so this has to be an ASSERT that leaves the test.
    // The summary is expected as the last JSON line.
    ASSERT_FALSE(a.lines.empty());
    const auto& summary = a.lines.back();
    EXPECT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["levels"], 3);
    EXPECT_EQ(summary["rounds"].get<size_t>(), Events(a, "round_start").size());
    EXPECT_GT(summary["sim_seconds"].get<double>(), 0);
    for (const auto& l : a.lines) EXPECT_TRUE(l.contains("event"));

    // The same seed on a fresh folder: the same lines, but for the wall-clock time.
    const Result b =
        RunBvb({"sim", "--data-dir", Dir("b"), "--levels", "3", "--seed", "5", "--quiet"});
    ASSERT_EQ(b.status, 0);
    // The lines are taken by value, so the erase changes copies and a.lines stays whole.
    // wall_seconds is the one field allowed to differ; any other value that depends on real time
    // would fail the comparison.
    auto strip = [](std::vector<nlohmann::json> lines) {
        for (auto& l : lines) l.erase("wall_seconds");
        return lines;
    };
    EXPECT_EQ(strip(a.lines), strip(b.lines));

    // The folder carries on: a bonus level does not raise the player level, so the next run
    // plays the normal level 3.
    const Result c = RunBvb({"sim", "--data-dir", Dir("a"), "--levels", "1", "--quiet"});
    ASSERT_EQ(c.status, 0);
    ASSERT_FALSE(Events(c, "level_finished").empty());
    EXPECT_EQ(Events(c, "level_finished").front()["level"], 3);
    EXPECT_EQ(Events(c, "level_finished").front()["special"], false);
}

TEST_F(BvbCommandTest, AVisitAfterEachLevelOpensBubblesThroughAdsAndLooksAtTheMetaPages) {
    const Result r = RunBvb({"sim", "--data-dir", Dir("visit"), "--levels", "2", "--visit",
                             "--max-level-seconds", "300", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto pages = Events(r, "page");
    // Two levels with one visit each and three pages a visit make six. The index modulo 3 below
    // gives the page within a visit, so entries 0 and 3 have to be the puzzles page, 1 and 4 the
    // redeem window, 2 and 5 the graphs window.
    ASSERT_EQ(pages.size(), 6u) << r.out;
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]["page"],
                  (std::vector<std::string>{"Puzzle/Prefabs/PuzzlesPage",
                                            "Redeem/Prefabs/UI/RedeemDetailWindow",
                                            "BVB/Prefabs/UI/GraphsWindow"})[i % 3]);
    // A loaded rewarded ad opens at least one bubble a visit.
    const auto bubbles = Events(r, "puzzle");
    ASSERT_GE(bubbles.size(), 2u) << r.out;
    for (const auto& b : bubbles) {
        EXPECT_EQ(b["what"], "bubble");
        EXPECT_EQ(b["opened"], true);
    }
    // Without --visit none of it.
    const Result plain = RunBvb({"sim", "--data-dir", Dir("plain"), "--levels", "1", "--quiet"});
    EXPECT_TRUE(Events(plain, "page").empty());
}

TEST_F(BvbCommandTest, ALevelThatCannotEndInTimeFailsWithAnError) {
    // Straight up into a column of strong bricks, with a cap far too short for them.
    const std::string file = Dir("layout.json");
    std::ofstream(file) << R"({"level":[{"positions":[{"x":4,"y":9}],"maxHp":500}]})";
    const Result r = RunBvb({"sim", "--data-dir", Dir("data"), "--layout", file, "--aim", "0",
                             "--max-level-seconds", "5", "--quiet"});
    // 1 stands for a run that started and failed, while 2 is kept for refused arguments. The
    // summary must still come last after the error, so a reader of the output can count on it in
    // failed runs too.
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(Events(r, "error").empty()) << r.out;
    EXPECT_NE(Events(r, "error").front()["message"].get<std::string>().find("did not finish"),
              std::string::npos);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back()["event"], "summary");
}

TEST_F(BvbCommandTest, ShotFiresOnceAndSavesTheScreen) {
    const std::string png = Dir("shot.png");
    const Result r = RunBvb({"shot", "--data-dir", Dir("data"), "--frames", "120", "--aim", "20",
                             "--out", png, "--quiet"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file starts with an eight-byte signature whose bytes 1 to 3 are the letters PNG, so
    // byte 0 is skipped.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST_F(BvbCommandTest, ALaunchShotStopsAtItsFramesWhileTheSplashShows) {
    const std::string png = Dir("launch.png");
    const Result r =
        RunBvb({"shot", "--launch", "--data-dir", Dir("data"), "--frames", "30", "--out", png});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ran 30 frames"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(png));
}

// A missing file gives an empty string instead of an error, so it shows up as a failed check on
// the content in the calling test.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Width and height from a PNG's header, or zeros when it is not one.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    const std::string b = ReadAll(file);
    // 24 bytes are the least that hold both sizes: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width and height with 4 each.
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    // PNG stores numbers with the highest byte first. The bytes 00 00 02 1C give 0x21C, which is
    // 540. The cast to unsigned char matters: a negative char would set all the higher bits of the
    // result.
    const auto be = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    return {be(16), be(20)};
}

TEST_F(BvbCommandTest, BalanceReportsEveryLevelAndSeedTheSameWayInAnyOrder) {
    const Result r = RunBvb(
        {"balance", "--levels", "1-2", "--seeds", "2", "--jobs", "2", "--out", Dir("report")},
        true);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("4/4 runs, 0 failed"), std::string::npos) << r.out;  // progress
    const std::string runs = ReadAll(root_ / "report" / "runs.csv");
    std::istringstream in(runs);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // One header and four rows, for two levels with two seeds each. The ASSERT also protects the
    // access to rows[0].
    ASSERT_EQ(rows.size(), 5u) << runs;
    EXPECT_EQ(rows[0], "level,seed,finished,rounds,score,stars,seconds,error");
    for (size_t i = 1; i < rows.size(); ++i) {
        // Rows must be sorted by level and then seed, whichever job ends first. Row 1 gives
        // (1+1)/2 = 1 and 2-1 = 1, so "1,1,1,"; row 2 gives "1,2,1,", row 3 "2,1,1," and row 4
        // "2,2,1,". The last 1 is the finished column.
        const std::string prefix =
            std::to_string((i + 1) / 2) + "," + std::to_string(2 - i % 2) + ",1,";
        EXPECT_EQ(rows[i].rfind(prefix, 0), 0u) << rows[i];
    }
    const std::string levels = ReadAll(root_ / "report" / "levels.csv");
    // rfind with position 0 can match at the start alone, so this tests a prefix. The leading line
    // break in the next checks likewise ties "1,2,0," (level, runs, failed) to the start of a row.
    EXPECT_EQ(levels.rfind("level,runs,failed,rounds_p10,rounds_median,rounds_p90,", 0), 0u);
    EXPECT_NE(levels.find("\n1,2,0,"), std::string::npos) << levels;
    EXPECT_NE(levels.find("\n2,2,0,"), std::string::npos) << levels;
    const std::string md = ReadAll(root_ / "report" / "levels.md");
    EXPECT_NE(md.find("| 1 | 2 | 0 | "), std::string::npos) << md;
    EXPECT_NE(md.find("| 2 | 2 | 0 | "), std::string::npos) << md;
    EXPECT_GT(PngSize(root_ / "report" / "rounds.png").first, 0);

    // One job at a time gives the same runs.
    const Result again = RunBvb(
        {"balance", "--levels", "1-2", "--seeds", "2", "--jobs", "1", "--out", Dir("again")});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(ReadAll(root_ / "again" / "runs.csv"), runs);
}

TEST_F(BvbCommandTest, BalanceAndPreviewRefuseBadArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {"balance"},
        {"balance", "--levels", "1-2"},
        {"balance", "--levels", "5-2", "--seeds", "1"},
        {"balance", "--levels", "1-x", "--seeds", "1"},
        {"balance", "--levels", "1-2", "--seeds", "0"},
        {"balance", "--levels", "1", "--seeds", "1", "--policy", "best"},
        {"balance", "--levels", "1", "--seeds", "1", "--frames", "3"},
        {"preview", "--out", Dir("p.png")},
        {"preview", "--level", "1"},
        {"preview", "--level", "0", "--out", Dir("p.png")},
    };
    // Standard error is mixed in because the hint to the help text must be found in whichever
    // stream carries it. After the loop, the missing p.png shows that the refused previews drew
    // nothing.
    for (const auto& args : bad) {
        const Result r = RunBvb(args, true);
        EXPECT_EQ(r.status, 2) << args.size() << " " << r.out;
        EXPECT_NE(r.out.find("bvb --help"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(Dir("p.png")));
}

TEST_F(BvbCommandTest, PreviewDrawsTheLevelAtTheScreenSize) {
    const std::string png = Dir("level.png");
    const Result r =
        RunBvb({"preview", "--level", "3", "--out", png, "--width", "540", "--height", "960"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The size is read from the file's header, so the check covers what was written and not just
    // what was asked for.
    EXPECT_EQ(PngSize(png), std::make_pair(540, 960));
}

TEST_F(BvbCommandTest, QuittingAtTheSuccessPopupKeepsTheWonStarsAndTheLevelUp) {
    // One volley wins a one-brick level (after the launch splash); the shot ends with the success
    // popup still open.
    const std::string file = Dir("layout.json");
    std::ofstream(file) << R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})";
    const Result shot = RunBvb({"shot", "--data-dir", Dir("data"), "--layout", file, "--aim", "0",
                                "--frames", "900", "--out", Dir("won.png"), "--quiet"});
    ASSERT_EQ(shot.status, 0) << shot.out;
    // Shares the data folder with the shot but not its layout file. Its first level_created line
    // therefore reveals what the shot had saved: level 2, and a star bar that is no longer empty.
    const Result next = RunBvb({"sim", "--data-dir", Dir("data"), "--levels", "1", "--quiet"});
    ASSERT_EQ(next.status, 0) << next.out;
    const auto created = Events(next, "level_created");
    ASSERT_FALSE(created.empty()) << next.out;
    EXPECT_EQ(created.front()["level"], 2);
    EXPECT_GE(created.front()["star_bar"].get<int>(), 1);
}

TEST_F(BvbCommandTest, RunWithoutADisplayPlaysTheFirstLevelAndSavesTheScreen) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The child process inherits the environment, so the variable has to be set before this call.
    // It is removed right after, or later tests in this process would run with it too.
    const Result r = RunBvb({"run", "--data-dir", Dir("data"), "--quiet"});
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("played level 1: score "), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "screenshot.png")) << r.out;
}

/// Rows of a query on the backend's database, each row's columns joined by "|".
std::vector<std::string> Query(const std::string& database, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so a query can neither create a missing database nor change the one the
    // running server uses. If it can't be opened, the result is empty and the caller's checks on
    // it fail.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int n, char** values, char**) {
                // sqlite3_exec takes a plain function, so the lambda captures nothing and gets the
                // vector through the void pointer. A null column becomes empty text: a, null, b
                // gives "a||b".
                std::string row;
                for (int i = 0; i < n; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                // Any other value would make sqlite3_exec stop after this row.
                return 0;
            },
            &rows, nullptr);
    }
    // Called after a failed open too, since SQLite may hand out a connection even then. Closing a
    // null pointer does nothing.
    sqlite3_close(db);
    return rows;
}

TEST_F(BvbCommandTest, ACampaignInstallReachesTheBackendWithItsBindingAndStartUpEvents) {
    // The shipped development credentials, as bvb-cloud-dev's defaults.
    CloudDev::ServerSettings settings;
    settings.databasePath = Dir("cloud.db");
    settings.appKey = "de70a1b2c3d4-e5f6-0718-293a4b5c6d7e";
    settings.keyPrefix = "BVBDEV";
    CloudDev::Server server(settings);
    ASSERT_TRUE(server.Start());
    // Three levels outlast the first 15-second upload of the events.
    const Result r = RunBvb({"sim", "--levels", "3", "--origin", "campaign:x:spring:a1",
                             "--cloud-url", server.Url(), "--data-dir", Dir("data"), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto bindings =
        Query(Dir("cloud.db"), "select original_message from bindings where type = 'AppsFlyer'");
    ASSERT_EQ(bindings.size(), 1u);
    // The campaign option "campaign:x:spring:a1" has to arrive split up: the second part as the
    // media source and the third as the campaign.
    const auto original = nlohmann::json::parse(bindings[0]);
    EXPECT_EQ(original["media_source"], "x");
    EXPECT_EQ(original["campaign"], "spring");
    const auto names = Query(Dir("cloud.db"), "select event_name from events");
    for (const char* name : {"app_sdk_init", "channel_info", "regis_time", "login_day_0"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The rest of this event's name is not fixed here, so one name with the prefix is enough.
    bool initSdk = false;
    for (const auto& n : names) initSdk = initSdk || n.rfind("init_sdk_", 0) == 0;
    EXPECT_TRUE(initSdk);
}

}  // namespace
