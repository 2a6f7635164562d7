// The game against the local backend, run as a user would: whatever way a run ends in order
// (the simulation finished, SIGTERM), every analytics event it logged has reached the backend
// or waits in the data folder for the next run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/VarnelEventStore.h"
#include "clouddev/Server.h"
#include "platform/Application.h"

namespace {

struct SimRun {
    int status = -1;                    ///< exit status, or 128 + the signal that ended it
    std::map<std::string, int> logged;  ///< analytics event names printed, with counts
};

class BvbCloudEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates test processes that run at the same time, and the counter
        // separates the tests inside one process, so no two of them share a folder or a database.
        root_ = std::filesystem::temp_directory_path() /
                ("bvb-e2e-cloud-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        // The development values the shipped settings carry.
        std::ifstream in(Engine::Application::assetsPath() / "Varnel/Settings/VarnelSettings.json");
        const auto shipped = nlohmann::json::parse(in);
        CloudDev::ServerSettings settings;
        settings.databasePath = (root_ / "cloud.db").string();
        settings.appKey = shipped.at("appKey").get<std::string>();
        settings.keyPrefix = shipped.at("keyPrefix").get<std::string>();
        server_ = std::make_unique<CloudDev::Server>(settings);
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override {
        // The server goes first because its database file lies in the folder removed next. The
        // error_code form keeps a failed removal from throwing out of TearDown.
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    /// Runs bvb sim with the backend; with `stopAfter` > 0 sends SIGTERM once that many
    /// analytics lines were printed.
    SimRun Sim(int levels, int stopAfter) {
        const std::string data = (root_ / "data").string();
        const std::vector<std::string> args = {BVB_EXECUTABLE,         "sim",          "--levels",
                                               std::to_string(levels), "--data-dir",   data,
                                               "--cloud-url",          server_->Url(), "--quiet"};
        int out[2];
        if (::pipe(out) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's own copy of the write end is closed by now. If it stayed open, fgets would
        // wait for more input even after the child had ended.
        SimRun run;
        FILE* stream = ::fdopen(out[0], "r");
        int analytics = 0;
        bool stopped = false;
        // 1 << 16 is 65,536 bytes. A longer line would arrive in pieces that don't parse as a JSON
        // object and would be missing from the count.
        char line[1 << 16];
        while (std::fgets(line, sizeof line, stream)) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || j.value("event", "") != "analytics") continue;
            ++run.logged[j.value("name", "")];
            // With stopAfter 40 the signal goes out at the 40th analytics line, and `stopped`
            // keeps it to one. Reading goes on to the end of the stream, so events logged during
            // the shutdown are counted too.
            if (stopAfter > 0 && ++analytics >= stopAfter && !stopped) {
                ::kill(pid, SIGTERM);
                stopped = true;
            }
        }
        // The stream is drained before waitpid: waiting first could block both sides once the
        // child had filled the pipe. fclose also closes out[0].
        std::fclose(stream);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return run;
    }

    /// Names of the events the backend stored and those waiting in the data folder.
    std::map<std::string, int> Delivered() {
        // The two sources are added up, so an event that the backend has stored and that still
        // waits in the folder counts twice. The comparison with the logged counts therefore shows
        // doubled events as well as lost ones.
        std::map<std::string, int> names;
        for (const auto& e : server_->Database().Events()) ++names[e.eventName];
        Tessik::App::Cloud::VarnelEventStore store(root_ / "data" /
                                                   Tessik::App::Cloud::VarnelEventStore::kFileName);
        for (const auto& r : store.Load().records) ++names[r.EventName];
        return names;
    }

    std::filesystem::path root_;
    std::unique_ptr<CloudDev::Server> server_;
};

TEST_F(BvbCloudEndTest, ASimThatEndsNormallyHasSentOrStoredEveryEventItLogged) {
    const SimRun run = Sim(2, 0);
    ASSERT_EQ(run.status, 0);
    ASSERT_GT(run.logged.count("round_end"), 0u);
    EXPECT_EQ(Delivered(), run.logged);
}

TEST_F(BvbCloudEndTest, SigtermEndsTheRunInOrderAndLosesNoEvent) {
    const SimRun run = Sim(1000, 40);
    // Sim yields this value both for a process ended by the signal and for one that exits with
    // that number itself.
    EXPECT_EQ(run.status, 128 + SIGTERM);
    ASSERT_GE(run.logged.size(), 2u);
    EXPECT_EQ(Delivered(), run.logged);
}

}  // namespace

namespace {

TEST_F(BvbCloudEndTest, KilledAtRandomMomentsTheSavesStayReadableAndTheEventFileMends) {
    // A bounded soak: SIGKILL at two dozen random moments of a simulation against a backend
    // whose faults switch between runs.
    const std::string data = (root_ / "data").string();
    const CloudDev::Fault faults[] = {CloudDev::Fault::None, CloudDev::Fault::Error500,
                                      CloudDev::Fault::Drop, CloudDev::Fault::Malformed};
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The multiplication above wraps modulo 2^64, as this kind of generator needs. Its low
        // bits repeat after a few steps, so the shift keeps the upper 31 bits for the % operations
        // below.
        return static_cast<unsigned>(seed >> 33);
    };
    const Tessik::App::Cloud::VarnelEventStore store(
        root_ / "data" / Tessik::App::Cloud::VarnelEventStore::kFileName);
    // The loop variable hides the function of the same name, so the call in the body has to be
    // written ::kill.
    for (int kill = 0; kill < 24; ++kill) {
        server_->SetFault(faults[next() % 4]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(BVB_EXECUTABLE, BVB_EXECUTABLE, "sim", "--levels", "1000", "--data-dir",
                    data.c_str(), "--cloud-url", server_->Url().c_str(), "--quiet",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::usleep(30'000 + next() % 270'000);
        ::kill(pid, SIGKILL);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        // Load runs on a copy, which leaves the store object as it was constructed for the next
        // round.
        auto copy = store;
        EXPECT_LE(copy.Load().damagedLines, 1u) << "kill " << kill << ": at most a torn last line";
    }
    server_->SetFault(CloudDev::Fault::None);
    // A complete run on the same folder, with the backend answering again, has to cope with
    // whatever the 24 kills left behind. The file names are checked after it, so leftovers that
    // this run cleans up don't count.
    const SimRun last = Sim(1, 0);
    EXPECT_EQ(last.status, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "data")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name << ": an unreadable save";
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << ": a temp file left behind";
    }
}

}  // namespace
