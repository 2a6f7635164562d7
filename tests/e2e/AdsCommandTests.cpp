// bvb with the simulated ad service: the interstitial rules over six levels as a player meets
// them, a service that never fills, and bad --ads values.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class AdsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-e2e-ads-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// Runs bvb with `args` (a fresh data folder each time); its exit status, its JSON lines.
    int Run(const std::string& args, std::vector<nlohmann::json>* lines = nullptr) {
        const auto out = dir_ / ("out" + std::to_string(++runs_) + ".txt");
        const std::string command =
            std::string("'") + BVB_EXECUTABLE + "' " + args + " --quiet --data-dir '" +
            (dir_ / std::to_string(runs_)).string() + "' > '" + out.string() + "' 2>/dev/null";
        const int raw = std::system(command.c_str());
        std::ifstream in(out);
        for (std::string line; lines && std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object()) lines->push_back(std::move(j));
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::filesystem::path dir_;
    int runs_ = 0;
};

TEST_F(AdsCommandTest, InterstitialsComeFromLevelFourOnWithTheirCoolDown) {
    std::vector<nlohmann::json> lines;
    // Claiming leaves the rewarded ads out: each one would start the cool-down again.
    ASSERT_EQ(Run("sim --levels 6 --ads always --rewards claim", &lines), 0);
    int finished = 0;
    std::vector<double> shownAt;
    std::vector<int> shownAfterLevel;
    for (const auto& l : lines) {
        if (l["event"] == "level_finished") finished = l["level"];
        if (l["event"] == "ad" && l["kind"] == "interstitial" && l["what"] == "shown") {
            // The next level's, or the one a claimed rewards popup asks for.
            EXPECT_TRUE(l["placement"] == "int_nextlevel_show" ||
                        l["placement"] == "int_no_money_show")
                << l.dump();
            shownAt.push_back(l["t"]);
            shownAfterLevel.push_back(finished);
        }
        if (l["event"] == "ad" && l["what"] == "ask" && finished < 3) {
            EXPECT_EQ(l["detail"], "level") << l.dump();
        }
    }
    ASSERT_FALSE(shownAt.empty());
    // The player level passes the start level (3) once the third level is won.
    EXPECT_GE(shownAfterLevel.front(), 3);
    for (size_t i = 1; i < shownAt.size(); ++i) EXPECT_GT(shownAt[i] - shownAt[i - 1], 60.0);
    EXPECT_EQ(lines.back()["event"], "summary");
    EXPECT_EQ(lines.back()["ads_shown"]["interstitial"], static_cast<int>(shownAt.size()));
}

TEST_F(AdsCommandTest, AServiceThatNeverFillsPlaysTheSameLevelsWithoutAnAd) {
    std::vector<nlohmann::json> lines;
    ASSERT_EQ(Run("sim --levels 6 --ads never", &lines), 0);
    int failures = 0;
    for (const auto& l : lines) {
        EXPECT_NE(l["event"], "error");
        if (l["event"] == "ad") {
            EXPECT_NE(l["what"], "shown");
            failures += l["what"] == "load_failed";
        }
    }
    EXPECT_GT(failures, 4) << "failures and their retries are on the stream";
    EXPECT_EQ(lines.back()["levels"], 6);
    EXPECT_EQ(lines.back()["ads_shown"]["interstitial"], 0);
}

TEST_F(AdsCommandTest, BadAdsValuesStopWithStatusTwo) {
    for (const char* spec : {"sometimes", "fill=1.5", "latency=-1", "colour=3", "''"})
        EXPECT_EQ(Run(std::string("sim --levels 1 --ads ") + spec), 2) << spec;
}

}  // namespace
