/*
 * Tests the game clock and what hangs on it: time synchronisation with a server, records that
 * reset each day and the countdown to tomorrow. A ManualClock is handed to a Runtime, and stepping
 * the runtime moves time and resumes waiting tasks, so hours pass without real waiting. The
 * network tests also run an HTTP server on its own thread, which answers in real time and must be
 * given a chance to do so between frames. SyncTime keeps static state, so its fixtures reset it to
 * keep one test's server time out of the next.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/TimeUtil.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "platform/WebRequest.h"
#include "progression/Data/DailyRestoreData.h"
#include "progression/Time/SyncTime.h"
#include "progression/Time/TomorrowCountDownText.h"
#include "support/SaveSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Engine::TimeUtil;
using Marrowby::SyncTime;
using namespace std::chrono_literals;

namespace {

Engine::UtcTime At(int y, unsigned m, unsigned d, int hh = 0, int mm = 0) {
    return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours(hh) +
           std::chrono::minutes(mm);
}

class SyncTimeTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        SyncTime::Reset();
    }
    void TearDown() override {
        SyncTime::Reset();
        // The address is static too and would otherwise still name a server that has stopped.
        SyncTime::SetTimeServerUrl("");
        QuietLogTest::TearDown();
    }
};

TEST_F(SyncTimeTest, FollowsTheDeviceClockUntilSynchronised) {
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 3, 4, 22, 30));
    Engine::Runtime rt(clock);
    EXPECT_FALSE(SyncTime::IsSyncFinished());
    EXPECT_EQ(SyncTime::Now(), At(2026, 3, 4, 22, 30));
    EXPECT_EQ(SyncTime::Today(), At(2026, 3, 4));
    EXPECT_EQ(SyncTime::Tomorrow(), At(2026, 3, 5));
    // Two hours take 22:30 to 00:30, so Today must move on with the clock.
    rt.Step(7200);
    EXPECT_EQ(SyncTime::Today(), At(2026, 3, 5));
    EXPECT_EQ(SyncTime::NowStamp(), TimeUtil::DateTimeToUnixTimestamp(At(2026, 3, 5, 0, 30)));
}

TEST_F(SyncTimeTest, ParsesOnlyAnIntegerCurrentTime) {
    struct Case {
        const char* body;
        bool ok;
    } cases[] = {
        {R"({"CurrentTime":1767225600})", true},
        {R"({"CurrentTime":"1767225600"})", false},
        {R"({"CurrentTime":1.5})", false},
        {R"({"CurrentTime":-3})", false},
        {R"({"CurrentTime":99999999999})", false},
        {R"({"Other":1})", false},
        {"[1]", false},
        {"", false},
        {"not json", false},
    };
    // Just a non-negative whole number that fits is accepted: text, fractions, negative values and
    // 99999999999, which exceeds the 32-bit maximum of 2147483647, are refused. Bodies that are
    // not an object or not JSON return false as well.
    for (const auto& c : cases) {
        Marrowby::ServerTimeResponse r;
        EXPECT_EQ(SyncTime::TryParseResponse(c.body, r), c.ok) << c.body;
    }
}

/// Runs frames until `done`, letting the network thread answer in between.
bool StepUntil(Engine::Runtime& rt, double step, const std::function<bool()>& done) {
    // The limit of 2000 frames turns a task that never finishes into a failed check instead of a
    // hang. Without the wait, simulated seconds could race past while the server thread is still
    // answering.
    for (int i = 0; i < 2000 && !done(); ++i) {
        Engine::WebRequest::WaitForNetwork(5);
        rt.Step(step);
    }
    // Asked once more, so that a condition met by the last frame still counts.
    return done();
}

TEST_F(SyncTimeTest, RetriesFailuresThenCarriesTheServerTimeForward) {
    httplib::Server server;
    // Atomic because the handler raises it on the server thread while the test reads it here.
    std::atomic<int> hits{0};
    constexpr int kServerStamp = 1'800'000'000;
    server.Get("/v1/now", [&](const httplib::Request&, httplib::Response& res) {
        // The first answer fails by status, the second succeeds by status but carries no JSON, and
        // the third is good. Both kinds of failure must lead to another attempt.
        const int n = ++hits;
        if (n == 1) {
            res.status = 500;
        } else if (n == 2) {
            res.set_content("<html>", "text/html");
        } else {
            res.set_content(R"({"CurrentTime":)" + std::to_string(kServerStamp) + "}",
                            "application/json");
        }
    });
    // Binding comes before the thread starts, so the port is known and can be put into the
    // address.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 1, 1));
    {
        Engine::Runtime rt(clock);
        SyncTime::SetTimeServerUrl("http://127.0.0.1:" + std::to_string(port) + "/v1/now");
        auto task = SyncTime::SyncServerTime();
        ASSERT_TRUE(StepUntil(rt, 0.1, [&] { return task.IsCompleted(); }));
        EXPECT_EQ(hits.load(), 3);
        EXPECT_TRUE(SyncTime::IsSyncFinished());
        EXPECT_EQ(SyncTime::NowStamp(), kServerStamp);
        // No new request is needed: the server time is carried on by the time elapsed on the local
        // clock.
        rt.Step(90);
        EXPECT_EQ(SyncTime::NowStamp(), kServerStamp + 90);
        EXPECT_TRUE(log.Contains(Engine::LogType::Log, "SeverTime "));
    }
    // Stopping makes listen_after_bind return; without it the join would wait forever. The runtime
    // is already gone by then, as its scope has ended.
    server.stop();
    serving.join();
}

TEST_F(SyncTimeTest, BacksOffWhileTheEndpointIsDown) {
    httplib::Server server;
    std::atomic<int> hits{0};
    server.Get("/v1/now", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 503;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 1, 1));
    {
        Engine::Runtime rt(clock);
        SyncTime::SetTimeServerUrl("http://127.0.0.1:" + std::to_string(port) + "/v1/now");
        Engine::CancellationTokenSource cancel;
        auto task = SyncTime::SyncServerTime(cancel.Token());
        // Pauses of 1, 2, 4, 8 and 16 s: six attempts within the first 31 s and more time.
        StepUntil(rt, 0.25, [&] { return clock->RealtimeSinceStartup() >= 40; });
        // Attempts start at about 0, 1, 3, 7, 15 and 31 s, which makes six by 40 s. The range
        // allows one more or fewer, since answers arrive in real time.
        EXPECT_GE(hits.load(), 5);
        EXPECT_LE(hits.load(), 7);
        // The server never recovers, so cancelling is what ends the retries. The task needs
        // further frames to notice it, and completing this way must not count as synchronised.
        cancel.Cancel();
        StepUntil(rt, 0.25, [&] { return task.IsCompleted(); });
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_FALSE(SyncTime::IsSyncFinished());
    }
    server.stop();
    serving.join();
}

// ---- Daily reset -----------------------------------------------------------------------------

class CounterData : public Marrowby::Data::DailyRestoreData {
public:
    static constexpr std::string_view TypeName = "Marrowby.Data.CounterData";
    // Init is called here and not left to the base constructor, where the overrides below would
    // not be reached yet. The counters have their initial values by this point, so calls made from
    // Init are counted.
    CounterData() : DailyRestoreData(TypeName) { Init(); }
    int count = 0;
    // Neither counter is listed in Fields, so both start from 0 in each object and tell what
    // happened to that object alone.
    int restores = 0;
    int defaults = 0;
    // The base adds its own fields first, among them the stamp of the last reset.
    void Fields(OFramework::DataFields& f) override {
        DailyRestoreData::Fields(f);
        f("count", count);
    }
    void OnDefault() override {
        ++defaults;
        count = 0;
    }
    // Clears the count just as OnDefault does; the separate counters show which of the two ran.
    void OnRestore() override {
        ++restores;
        count = 0;
    }
};

class DailyRestoreTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        SyncTime::Reset();
        static std::atomic<int> counter{0};
        // The process id keeps parallel test runs apart, the counter the tests within one run.
        dir_ = fs::temp_directory_path() /
               ("bvb-daily-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        TestSupport::UsePlainSaves(dir_);
    }
    void TearDown() override {
        // Writes still under way need the settings and the folder, so they are waited for before
        // both go.
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        OFramework::DataBase::SetSettings(nullptr);
        Engine::Application::SetPersistentDataPath({});
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        QuietLogTest::TearDown();
    }

    /// Saves a record reset at `stamp` holding count 7.
    void SaveWith(Engine::UtcTime resetAt) {
        // The record takes its stamp from the clock when it is built, so the clock is set to the
        // wanted moment. This runtime ends with the function, before the caller creates its own.
        auto clock = std::make_shared<Engine::ManualClock>(resetAt);
        Engine::Runtime rt(clock);
        CounterData data;
        data.count = 7;
        ASSERT_TRUE(data.Save());
    }

    fs::path dir_;
};

// The calendar day decides, not the time elapsed: two minutes across midnight reset the count,
// while 23 hours within one day do not.
TEST_F(DailyRestoreTest, ResetsAtLoadOnlyWhenTheLastResetWasOnAnEarlierDay) {
    struct Case {
        Engine::UtcTime savedAt;
        Engine::UtcTime loadedAt;
        int count;
        int restores;
    } cases[] = {
        {At(2026, 5, 1, 23, 59), At(2026, 5, 2, 0, 1), 0, 1},  // yesterday
        {At(2026, 5, 2, 0, 0), At(2026, 5, 2, 23, 0), 7, 0},   // earlier today
        {At(2026, 4, 1, 12, 0), At(2026, 5, 2, 12, 0), 0, 1},  // a month ago
    };
    for (const auto& c : cases) {
        SaveWith(c.savedAt);
        auto clock = std::make_shared<Engine::ManualClock>(c.loadedAt);
        Engine::Runtime rt(clock);
        auto data = OFramework::LoadDataRecord<CounterData>();
        EXPECT_EQ(data->count, c.count);
        EXPECT_EQ(data->restores, c.restores);
        if (c.restores) {
            // A reset stamps the midnight that began the day, not the moment of loading.
            EXPECT_EQ(data->PreviousRestoreDate(), TimeUtil::UtcMidnight(c.loadedAt));
        }
    }
}

TEST_F(DailyRestoreTest, ANewRecordIsStampedWithNow) {
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 5, 2, 15, 0));
    Engine::Runtime rt(clock);
    auto data = OFramework::LoadDataRecord<CounterData>();  // no file yet: stamped when built
    EXPECT_EQ(data->restores, 0);
    EXPECT_EQ(data->defaults, 1);
    // Unlike a reset, building a new record keeps the time of day: 15:00 and not midnight.
    EXPECT_EQ(data->PreviousRestoreDate(), At(2026, 5, 2, 15, 0));
}

TEST_F(DailyRestoreTest, AStampOfZeroTakesTheDefaultsAndToday) {
    fs::create_directories(dir_ / "GameSaveData");
    {
        std::ofstream out(dir_ / "GameSaveData" / "CounterData");
        // A stamp of zero takes the path of OnDefault and not of OnRestore: the saved 7 is
        // dropped, restores stays 0, and the stamp becomes today's midnight.
        out << R"({"_previousRestoreStamp":0,"count":7})";
    }
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 5, 2, 15, 0));
    Engine::Runtime rt(clock);
    auto data = OFramework::LoadDataRecord<CounterData>();
    EXPECT_EQ(data->count, 0);
    EXPECT_EQ(data->restores, 0);
    EXPECT_EQ(data->PreviousRestoreDate(), At(2026, 5, 2));
}

TEST_F(DailyRestoreTest, RestoresOnceAtEachMidnightWhilePlaying) {
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 5, 2, 23, 58));
    Engine::Runtime rt(clock);
    auto data = OFramework::LoadDataRecord<CounterData>();
    data->count = 3;
    // 23:58 plus 160 s is 00:00:40, so one midnight has passed.
    for (int i = 0; i < 160; ++i) rt.Step(1.0);  // past midnight by 40 s
    EXPECT_EQ(data->restores, 1);
    EXPECT_EQ(data->count, 0);
    EXPECT_EQ(data->PreviousRestoreDate(), At(2026, 5, 3));
    data->count = 5;
    // 1440 steps of a minute lead to 00:00:40 on the next day. The second restore shows that the
    // timer was set again after the first.
    for (int i = 0; i < 24 * 60; ++i) rt.Step(60.0);  // one more day
    EXPECT_EQ(data->restores, 2);
    EXPECT_EQ(data->PreviousRestoreDate(), At(2026, 5, 4));
}

TEST_F(DailyRestoreTest, ADestroyedRecordStopsItsTimer) {
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 5, 2, 23, 59));
    Engine::Runtime rt(clock);
    // Taken as a baseline, since the loop may have waits of its own; the checks compare against
    // it.
    const int idle = rt.loop().PendingWaits();
    {
        auto data = OFramework::LoadDataRecord<CounterData>();
        EXPECT_EQ(rt.loop().PendingWaits(), idle + 1);  // the wait for midnight
    }
    rt.Step(1.0);  // the cancelled wait unwinds at its next check
    EXPECT_EQ(rt.loop().PendingWaits(), idle);
    // From 23:59:01 this runs past midnight, where a timer left behind would touch a destroyed
    // record.
    for (int i = 0; i < 120; ++i) rt.Step(1.0);  // midnight passes with the record gone
    EXPECT_EQ(rt.loop().PendingWaits(), idle);
}

}  // namespace

namespace {

TEST(TomorrowCountDownTextTest, ShowsHoursAndMinutesLeft) {
    using Marrowby::TomorrowCountDownText;
    // Seconds are cut off, not rounded: 2 h 7 min 59 s stays at 07m.
    EXPECT_EQ(TomorrowCountDownText::FormatTimeLeft(2 * 3600 + 7 * 60 + 59), "02h:07m");
    EXPECT_EQ(TomorrowCountDownText::FormatTimeLeft(5 * 3600 + 7 * 60), "05h:07m");
    // Whole days are left out, so exactly 24 hours show as zero. A negative time is shown as zero
    // too.
    EXPECT_EQ(TomorrowCountDownText::FormatTimeLeft(24 * 3600), "00h:00m");  // the day part only
    EXPECT_EQ(TomorrowCountDownText::FormatTimeLeft(59), "00h:00m");
    EXPECT_EQ(TomorrowCountDownText::FormatTimeLeft(-5), "00h:00m");
}

TEST(TomorrowCountDownTextTest, FollowsTheGameClockOnItsText) {
    // No server time is set here, so the countdown follows this clock. That relies on the fixtures
    // above resetting SyncTime when they finish.
    auto clock = std::make_shared<Engine::ManualClock>(At(2026, 3, 4, 21, 52));
    Engine::Runtime rt(clock);
    auto go = Engine::GameObject::Create("Countdown");
    go->AddComponent<Engine::RectTransform>();
    auto text = go->AddComponent<Engine::UI::Text>();
    // Placed on the same object as the Text whose content it sets.
    go->AddComponent<Marrowby::TomorrowCountDownText>();
    // At 21:52 exactly 2 h 8 min are left; after one frame it is a little less, so the cut-off
    // minutes read 07.
    rt.Step(1.0 / 60);
    EXPECT_EQ(text->text(), "02h:07m");
    rt.Step(60);
    EXPECT_EQ(text->text(), "02h:06m");
}

}  // namespace
