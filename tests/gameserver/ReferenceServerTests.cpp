// bvb-cloud-dev's game server surface, alone and with the client: signatures checked against
// the salt and a time window, the example calls, and the failure with code 500.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "clouddev/CommandLine.h"
#include "clouddev/GameServerRoutes.h"
#include "framework/Data/SecurityUtils.h"
#include "gameserver/GameServerTestSupport.h"

namespace {

using namespace GameServerTest;
using CloudDev::GameServerRoutes;
using Marrowby::Server::EmptyResponse;
using Marrowby::Server::NetErrorException;
using Marrowby::Server::WebRequestMethod;
using nlohmann::json;

/// The surface on a port of its own, on a clock the test sets.
class ReferenceServer {
public:
    // Takes the time in milliseconds, whereas the signed timestamps in these tests are in seconds.
    explicit ReferenceServer(std::string salt, std::int64_t nowMs) : now_(nowMs) {
        std::signal(SIGPIPE, SIG_IGN);
        CloudDev::GameServerSettings settings;
        settings.tokenSalt = std::move(salt);
        // Read while a request is handled on a server thread and changed from the test's thread,
        // which is why the value behind it is atomic.
        settings.clock = [this] { return now_.load(); };
        // Called from the server's side while the test may be reading the lines, so both take the
        // mutex.
        settings.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        GameServerRoutes::Register(http_, std::move(settings));
        // One request per connection: a kept-alive idle connection would hold stop() for the
        // keep-alive time-out.
        http_.set_keep_alive_max_count(1);
        // The system picks a free port, so servers of different tests do not collide. The port has
        // to be known before Url() or Client() is used.
        port_ = http_.bind_to_any_port("127.0.0.1");
        // Listening blocks, so it gets a thread of its own. The constructor then waits until the
        // server runs, so a test can send its first request at once.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::yield();
    }
    // Stopping makes the listening call return, which lets the join finish. Both must happen
    // before the members go, since the handlers use the clock, the mutex and the lines.
    ~ReferenceServer() {
        http_.stop();
        thread_.join();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + GameServerRoutes::kPrefix;
    }
    httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
    void SetNow(std::int64_t ms) { now_ = ms; }
    // Returns a copy made under the lock, so the caller can walk through it while more lines
    // arrive.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::atomic<std::int64_t> now_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

constexpr std::int64_t kNow = 1767225600;  // 2026-01-01T00:00:00Z, in seconds

TEST(GameServerRoutesTest, ChecksTheSignatureAgainstTheSaltAndTheTimeWindow) {
    // The factor of 1000 turns the seconds of kNow into the milliseconds the server's clock gives.
    ReferenceServer server(kSalt, kNow * 1000);
    const std::string body = R"({"name":"Ann","level":3})";
    // An empty argument leaves its header out altogether, so the "no token" and "no timestamp"
    // cases test a missing header and not an empty one.
    auto post = [&](const std::string& timestamp, const std::string& token) {
        httplib::Headers headers;
        if (!timestamp.empty()) headers.emplace("Sign-Timestamp", timestamp);
        if (!token.empty()) headers.emplace("Sign-Token", token);
        auto client = server.Client();
        return client.Post("/game/echo", headers, body, "application/json");
    };
    const std::string now = std::to_string(kNow);
    const std::string good = GameServerRoutes::SignToken(body, kSalt, now);
    // Pins the formula down independently of the routes: the MD5 of body, salt and timestamp
    // joined in that order with nothing between them.
    EXPECT_EQ(good, OFramework::SecurityUtils::GetMd5Hash(body + kSalt + now));

    struct Case {
        const char* label;
        std::string timestamp;
        std::string token;
        int status;
    };
    // 301 seconds in the past must be refused, while 299 seconds in the future is still accepted.
    const std::string early = std::to_string(kNow - 301);
    const std::string late = std::to_string(kNow + 299);
    // Each refused case departs from a valid request in one respect. The old timestamp, for
    // example, carries a token correctly signed for it, so only its age can cause the 401.
    const Case cases[] = {
        {"signed now", now, good, 200},
        {"at the edge of the window", late, GameServerRoutes::SignToken(body, kSalt, late), 200},
        {"too old", early, GameServerRoutes::SignToken(body, kSalt, early), 401},
        {"another salt", now, GameServerRoutes::SignToken(body, "other", now), 401},
        {"another body", now, GameServerRoutes::SignToken("{}", kSalt, now), 401},
        {"no token", now, "", 401},
        {"no timestamp", "", good, 401},
        {"not a number", "soon", good, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto reply = post(c.timestamp, c.token);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        const auto answer = json::parse(reply->body);
        EXPECT_EQ(answer["code"], c.status == 200 ? 0 : 401);
        // The echo is compared as parsed JSON, so spacing and key order in the reply do not
        // matter.
        if (c.status == 200) {
            EXPECT_EQ(answer["data"], json::parse(body));
        }
        // Holds for accepted and refused calls alike: a reply must reveal neither the salt nor the
        // valid token, not even when it explains a refusal.
        EXPECT_EQ(reply->body.find(kSalt), std::string::npos);
        EXPECT_EQ(reply->body.find(good), std::string::npos);
    }
    for (const auto& line : server.Lines()) EXPECT_EQ(line.find(kSalt), std::string::npos) << line;
}

TEST(GameServerRoutesTest, WithoutASaltEveryCallAnswers503) {
    ReferenceServer server("", kNow * 1000);
    auto client = server.Client();
    auto reply = client.Get("/game/time");
    ASSERT_TRUE(reply);
    // The call carries no signature headers, so getting 503 also shows that this answer comes
    // ahead of the 401 for an unsigned call.
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(json::parse(reply->body)["code"], 503);
}

class ClientAgainstReferenceTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The base SetUp has already reset SyncTime, so the server's clock is set to the time the
        // client will sign with. It then stands still until SetNow is called.
        server =
            std::make_unique<ReferenceServer>(kSalt, Marrowby::SyncTime::NowMillSecondsStamp());
        Configure(server->Url());
    }
    // Belongs to the derived fixture, so it is destroyed before the manager held by the base.
    std::unique_ptr<ReferenceServer> server;
};

TEST_F(ClientAgainstReferenceTest, EchoesATypedRecord) {
    // The record is written by Profile's to_json, echoed, and read back by its strict from_json,
    // so a field lost on the way would fail the call.
    auto task = manager->SendRequestQueueAsync<Profile>("echo", Profile{"Ann", 3});
    Finish(task);
    const auto reply = task.Result();
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.data.name, "Ann");
    EXPECT_EQ(reply.data.level, 3);
}

TEST_F(ClientAgainstReferenceTest, FailsWithTheServersCodeAndMessage) {
    auto task = manager->SendRequestQueueAsync<EmptyResponse>(
        "fail", json{{"message", "The shop is closed"}});
    Finish(task);
    // Caught by hand because EXPECT_THROW could check the type but not the code and message
    // carried by the exception. A task without a failure falls through to ADD_FAILURE.
    try {
        Rethrow(task);
        ADD_FAILURE() << "the call succeeded";
    } catch (const NetErrorException& e) {
        EXPECT_EQ(e.code, 500);
        EXPECT_EQ(e.message, "The shop is closed");
    }
}

TEST_F(ClientAgainstReferenceTest, AWrongSaltOrAStaleClockIsRefused) {
    Configure(server->Url(), "not-the-salt");
    auto wrongSalt = manager->SendRequestQueueAsync<Profile>("echo", Profile{"Ann", 3});
    Finish(wrongSalt);
    EXPECT_THROW(Rethrow(wrongSalt), NetErrorException);

    // Restores the right salt, so the next refusal can come only from the clock.
    Configure(server->Url());
    // Puts the server 600,000 ms, or 600 seconds, ahead of the client. The client's timestamp then
    // looks 600 seconds old, well past the 301 seconds already refused above.
    server->SetNow(Marrowby::SyncTime::NowMillSecondsStamp() + 600'000);
    auto stale = manager->SendRequestQueueAsync<Profile>("echo", Profile{"Ann", 3});
    Finish(stale);
    EXPECT_THROW(Rethrow(stale), NetErrorException);
}

struct TimeData {
    std::int32_t CurrentTime = 0;
};
template <Tessik::App::Json::BasicJson J>
void from_json(const J& j, TimeData& t) {
    Tessik::App::Json::RequireObject(j, "TimeData");
    Tessik::App::Json::Read(j, "TimeData", "CurrentTime", t.CurrentTime);
}

TEST_F(ClientAgainstReferenceTest, AnswersTheServerTimeToTheClientAndToSyncTime) {
    // Exact equality is possible because Finish steps frames by zero seconds and the server's
    // clock is fixed, so no second can pass between this reading and the answer.
    const auto expected = Marrowby::SyncTime::NowStamp();
    auto task = manager->SendRequestAsync<TimeData>("time", std::nullopt, WebRequestMethod::GET);
    Finish(task);
    EXPECT_EQ(task.Result().data.CurrentTime, expected);

    // SyncTime fetches from a URL of its own, not through the manager, so it has to be set before
    // the sync starts.
    Marrowby::SyncTime::SetTimeServerUrl(server->Url() + "time");
    auto sync = Marrowby::SyncTime::SyncServerTime();
    Finish(sync);
    EXPECT_TRUE(Marrowby::SyncTime::IsSyncFinished());
    EXPECT_EQ(Marrowby::SyncTime::recordTime().serverStamp, expected);
    // SyncTime's state is static and outlasts the test. The fixture resets the time before each
    // test but not the URL, so the URL is cleared here.
    Marrowby::SyncTime::Reset();
    Marrowby::SyncTime::SetTimeServerUrl("");
}

}  // namespace

namespace {

TEST(GameServerCommandLineTest, TheSaltComesFromTheOptionElseTheEnvironment) {
    // The same arguments serve all three cases, which leaves the source of the salt as the only
    // difference between them.
    const std::vector<std::string> base = {"--port",    "0", "--db",         "x.db",
                                           "--app-key", "k", "--key-prefix", "BVBDEV"};
    auto env = [](const std::string& name) -> std::optional<std::string> {
        if (name == "BVB_SERVER_TOKEN_SALT") return std::string("env-salt");
        return std::nullopt;
    };
    auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };

    auto withOption = base;
    withOption.insert(withOption.end(), {"--server-salt", "cli-salt"});
    // The environment also offers a salt here, so this shows that the option wins.
    EXPECT_EQ(CloudDev::ParseCommandLine(withOption, env).settings.gameServerSalt, "cli-salt");
    EXPECT_EQ(CloudDev::ParseCommandLine(base, env).settings.gameServerSalt, "env-salt");
    // A salt found in neither place is not a command line error: parsing succeeds and leaves the
    // setting empty.
    const auto off = CloudDev::ParseCommandLine(base, none);
    EXPECT_TRUE(off.error.empty()) << off.error;
    EXPECT_EQ(off.settings.gameServerSalt, "");
}

}  // namespace
