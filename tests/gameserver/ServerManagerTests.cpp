// The game server client against a scripted server on 127.0.0.1: what a request carries, how
// replies decide success, the queues' order, the wait for the network, and unreadable replies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Data/SecurityUtils.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/GameServerTestSupport.h"

namespace {

using namespace GameServerTest;
using Marrowby::Server::EmptyResponse;
using Marrowby::Server::NetErrorException;
using Marrowby::Server::ResponseType;
using Marrowby::Server::ServerResponse;
using Marrowby::Server::WebRequestErrorType;
using Marrowby::Server::WebRequestMethod;

// The server is built with the fixture, so its address is known before SetUp runs. gtest makes a
// new fixture for each test, so recorded requests and scripted replies never carry over.
class ServerManagerTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Configure(server.BaseUrl());
    }

    // Decimal text, the form the Sign-Timestamp header has. A test that compares the two relies on
    // the stamp not changing between this call and the sending of the request.
    std::string Now() const { return std::to_string(Marrowby::SyncTime::NowStamp()); }

    FakeGameServer server;
};

TEST_F(ServerManagerTest, APostSignsItsBodyWithTheSaltAndTheSynchronisedTime) {
    struct Case {
        const char* label;
        Marrowby::Server::RequestParams params;
        std::string body;
    };
    // Missing parameters and an empty request both go out as "{}", so the signature covers a body
    // in these cases too.
    const Case cases[] = {
        {"no parameters", std::nullopt, "{}"},
        {"an empty request", Marrowby::Server::EmptyRequest{}, "{}"},
        {"a record", Profile{"Ann", 3}, R"({"name":"Ann","level":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string stamp = Now();
        auto task = manager->SendRequestAsync<EmptyResponse>("user/save", c.params);
        Finish(task);
        Rethrow(task);
        // The server keeps the requests of earlier rounds, so the current one is the last.
        const auto sent = server.Requests().back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, "user/save");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.Header("Sign-Timestamp"), stamp);
        // The digest covers body, salt and stamp joined in that order with nothing between them.
        // For the record case that is {"name":"Ann","level":3}, then kSalt, then the stamp, so
        // even a different member order in the JSON would change the token.
        EXPECT_EQ(sent.Header("Sign-Token"),
                  OFramework::SecurityUtils::GetMd5Hash(c.body + kSalt + stamp));
        EXPECT_EQ(sent.Header("Content-Type"), "application/json");
        EXPECT_FALSE(sent.Has("Login-Token"));
    }

    // Set only after the loop, because the loop also checks that no Login-Token is sent while the
    // player has none.
    manager->SetPlayerToken("player-token-7");
    auto task = manager->SendRequestAsync<EmptyResponse>("user/save");
    Finish(task);
    EXPECT_EQ(server.Requests().back().Header("Login-Token"), "player-token-7");
}

TEST_F(ServerManagerTest, AGetCarriesNoBodyAndNoSignatureHeaders) {
    // With a token set, the missing Login-Token below is owed to the GET and not to an absent
    // player.
    manager->SetPlayerToken("player-token-7");
    auto task =
        manager->SendRequestAsync<EmptyResponse>("time", std::nullopt, WebRequestMethod::GET);
    Finish(task);
    Rethrow(task);
    const auto sent = server.Requests().back();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.body, "");
    for (const char* header : {"Sign-Timestamp", "Sign-Token", "Login-Token", "Content-Type"})
        EXPECT_FALSE(sent.Has(header)) << header;
}

TEST_F(ServerManagerTest, TheReplyCodeDecidesSuccess) {
    struct Case {
        std::string body;
        bool succeeds;
        int code;
        std::string message;
    };
    // Codes 0 and 200 both count as success, and a reply without a code or message reads as 0 and
    // "". A refusal needs no usable data: null or no data at all still gives the server's code and
    // message, not a decode error.
    const Case cases[] = {
        {R"({"code": 0, "message": "", "data": {"name": "Ann", "level": 3}})", true, 0, ""},
        {R"({"code": 200, "message": "ok", "data": {"name": "Ann", "level": 3}})", true, 200, "ok"},
        {R"({"data": {"name": "Ann", "level": 3}})", true, 0, ""},
        {R"({"code": 500, "message": "The shop is closed", "data": null})", false, 500,
         "The shop is closed"},
        {R"({"code": 401, "message": "Log in again"})", false, 401, "Log in again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The HTTP status is 200 in each case, so only the code inside the body can make the call
        // fail.
        server.On("shop/buy", {200, c.body});

        // The same reply goes through both ways of sending because they report failure
        // differently. The queued call throws a NetErrorException with the server's code and
        // message, the direct one a plain runtime_error that says only "NetError".
        auto queued = manager->SendRequestQueueAsync<Profile>("shop/buy");
        Finish(queued);
        auto direct = manager->SendRequestAsync<Profile>("shop/buy");
        Finish(direct);
        if (c.succeeds) {
            EXPECT_EQ(queued.Result().code, c.code);
            EXPECT_EQ(queued.Result().message, c.message);
            EXPECT_EQ(queued.Result().data.name, "Ann");
            EXPECT_EQ(direct.Result().data.level, 3);
            continue;
        }
        try {
            Rethrow(queued);
            ADD_FAILURE() << "the queued call succeeded";
        } catch (const NetErrorException& e) {
            EXPECT_STREQ(e.what(), "NetError");
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.message, c.message);
        }
        // The narrower handler comes first. In the other order, a NetErrorException that is also a
        // runtime_error would land in the general handler and the difference would go unnoticed.
        try {
            Rethrow(direct);
            ADD_FAILURE() << "the direct call succeeded";
        } catch (const NetErrorException&) {
            ADD_FAILURE() << "the direct call fails with a plain error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "NetError");
        }
    }

    // The request itself tells which kind of failure it was.
    auto info = manager->MakeWebRequestInfo("shop/buy", ResponseType::Of<ServerResponse<Profile>>(),
                                            std::nullopt, WebRequestMethod::POST);
    // The last case's reply, code 401, is still scripted for this path. Going straight to the
    // handler leaves out the queue and its exception, so what is checked is the state left on the
    // request.
    auto handled = manager->Handler()->SendRequestAsync(info);
    Finish(handled);
    // The status reads 0 although the reply's own code was 401, so the kind of failure has to be
    // taken from ErrorType.
    EXPECT_EQ(info->status, 0);
    EXPECT_EQ(info->ErrorType, WebRequestErrorType::ResponseInvalidError);
}

TEST_F(ServerManagerTest, HttpAndTransportErrorsAreNetworkErrorsWithoutAServerMessage) {
    // The body is a readable refusal on purpose. With HTTP status 500 its code and message are not
    // used: the caller gets -1 and no message.
    server.On("shop/buy", {500, R"({"code": 500, "message": "Internal"})"});
    auto info = manager->MakeWebRequestInfo("shop/buy", ResponseType::Of<ServerResponse<Profile>>(),
                                            std::nullopt, WebRequestMethod::POST);
    // Passing in a request made beforehand lets the test read its ErrorType once the call has
    // ended.
    auto queued = manager->SendRequestQueueAsync<Profile>(info);
    Finish(queued);
    EXPECT_EQ(info->ErrorType, WebRequestErrorType::NetworkError);
    try {
        Rethrow(queued);
        ADD_FAILURE() << "the call succeeded";
    } catch (const NetErrorException& e) {
        EXPECT_EQ(e.code, -1);
        EXPECT_FALSE(e.message.has_value());
    }

    // Nobody listening.
    Configure("http://127.0.0.1:1/");
    auto refused = manager->SendRequestQueueAsync<Profile>("shop/buy");
    Finish(refused);
    EXPECT_THROW(Rethrow(refused), NetErrorException);
}

TEST_F(ServerManagerTest, OneQueueSendsOneRequestAtATimeWhileAnotherOvertakes) {
    // The held reply keeps the default queue busy until Release, which gives the other requests
    // time to overtake or to wait.
    server.Hold("first");
    auto first = manager->SendRequestQueueAsync<EmptyResponse>("first");
    auto second = manager->SendRequestQueueAsync<EmptyResponse>("second");
    auto other = manager->SendRequestQueueAsync<EmptyResponse>("other", std::nullopt, "shop");
    // Only "second" is counted: "first" has already left the queue to be sent, and "other" belongs
    // to the "shop" queue.
    EXPECT_EQ(manager->GetWebRequestQueue("default")->Count(), 1u);

    auto arrived = [&](const std::string& path) {
        auto paths = server.Arrivals();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    // The requests travel over real sockets, so the number of frames needed varies. The loop ends
    // as soon as both conditions hold, and the cap turns a hang into a failed assertion.
    for (int frame = 0; frame < 20000 && !(arrived("first") && other.IsCompleted()); ++frame)
        Frame();
    ASSERT_TRUE(arrived("first"));
    ASSERT_TRUE(other.IsCompleted());
    // These extra frames give "second" a chance to go out too early. Without them the next check
    // could pass merely because it looked too soon.
    for (int frame = 0; frame < 20; ++frame) Frame();
    EXPECT_FALSE(arrived("second")) << "the second request did not wait for the first";
    EXPECT_FALSE(first.IsCompleted());

    server.Release("first");
    Finish(second);
    EXPECT_TRUE(first.IsCompleted());
    const auto paths = server.Arrivals();
    ASSERT_EQ(paths.size(), 3u);
    // "first" and "other" may arrive in either order, so only the last place is fixed.
    EXPECT_EQ(paths.back(), "second");
    EXPECT_FALSE(manager->GetWebRequestQueue("default")->IsRequesting());
}

TEST_F(ServerManagerTest, ARequestWaitsWhileTheNetworkIsUnreachableAndSignsWhenItGoesOut) {
    // The override is static state and must be set back before the request can leave. The checks
    // in between use EXPECT, which does not end the test early.
    Engine::Network::SetReachableOverride(false);
    auto task = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    for (int frame = 0; frame < 30; ++frame) rt.Step(1.0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(task.IsCompleted());

    Engine::Network::SetReachableOverride(true);
    // Read only after the thirty steps of one second, so it is the time of sending that is
    // compared, not the time of queueing.
    const std::string stamp = Now();
    Finish(task);
    Rethrow(task);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Signed when sent: a server with a time window takes a request that waited long.
    EXPECT_EQ(server.Requests()[0].Header("Sign-Timestamp"), stamp);
}

TEST_F(ServerManagerTest, AnUnreadableReplyIsLoggedAndFailsAsADecodeError) {
    // 600 opening and 600 closing brackets balance, so this is well-formed JSON that is merely
    // nested very deeply.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // Values are not converted to fit: the text "0" is no code, 7 is no message, and 3.5 is not
    // cut down to level 3.
    const std::string cases[] = {
        "not json at all",
        R"([1, 2, 3])",
        R"({"code": "0", "data": {"name": "Ann", "level": 3}})",
        R"({"code": 0, "message": 7})",
        // A wrong member type inside the data: no half-filled record.
        R"({"code": 0, "data": {"name": "Ann", "level": "three"}})",
        R"({"code": 0, "data": {"name": "Ann", "level": 3.5}})",
        R"({"code": 0, "data": [1]})",
        R"({"code": 0, "data": )" + deep + "}",
    };
    for (const auto& body : cases) {
        // Shortened because the nested case is over 1200 characters long.
        SCOPED_TRACE(body.substr(0, 80));
        server.On("user/load", {200, body});
        // The count of one error below is per reply, so the lines of the previous round have to
        // go.
        log.Clear();
        auto info =
            manager->MakeWebRequestInfo("user/load", ResponseType::Of<ServerResponse<Profile>>(),
                                        std::nullopt, WebRequestMethod::POST);
        auto task = manager->SendRequestQueueAsync<Profile>(info);
        Finish(task);
        EXPECT_EQ(info->ErrorType, WebRequestErrorType::DecodeResponseError);
        // Holds even where the code and the name could be read before the faulty member.
        EXPECT_FALSE(info->responseParamsObject.HasValue());
        try {
            Rethrow(task);
            ADD_FAILURE() << "the call succeeded";
        } catch (const NetErrorException& e) {
            // Network errors give -1 as well; ErrorType is what tells the two apart.
            EXPECT_EQ(e.code, -1);
        }
        ASSERT_EQ(log.Count(Engine::LogType::Error), 1);
        const std::string line = log.Entries().back().message;
        // The line has to name the request's path to be of use, yet contain neither the salt nor
        // the server's address.
        EXPECT_NE(line.find("user/load"), std::string::npos) << line;
        EXPECT_EQ(line.find(kSalt), std::string::npos) << line;
        EXPECT_EQ(line.find(server.BaseUrl()), std::string::npos) << line;
    }
}

TEST_F(ServerManagerTest, TheRetryHookSendsTheRequestAgain) {
    server.On("user/save", {200, R"({"code": 500, "message": "busy"})"});
    int asked = 0;
    auto info =
        manager->MakeWebRequestInfo("user/save", ResponseType::Of<ServerResponse<EmptyResponse>>(),
                                    std::nullopt, WebRequestMethod::POST);
    // The hook swaps the reply before it answers. The first attempt gets code 500, asked becomes 1
    // and the hook returns true, and the second attempt gets code 0. A further call would return
    // false, so a wrong loop ends. The captured locals outlive the hook's use because Finish runs
    // in this scope.
    info->ShouldRetryRequest = [&](std::shared_ptr<Marrowby::Server::WebRequestInfo>) {
        ++asked;
        server.On("user/save", {200, R"({"code": 0})"});
        return Engine::Task<bool>::FromResult(asked == 1);
    };
    auto task = manager->SendRequestQueueAsync<EmptyResponse>(info);
    Finish(task);
    Rethrow(task);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(info->IsSucceed());

    // The manager's own hook never retries.
    server.On("user/save", {200, R"({"code": 500})"});
    auto once = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    Finish(once);
    // Two requests from the retried call plus a single one from this call.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(ServerManagerTest, AHeaderTheEngineRefusesFailsOnlyItsOwnRequest) {
    manager->SetPlayerToken("line\r\nbreak");
    auto broken = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    // Changed before any frame runs. The first request still fails, so it must have taken its
    // token during its own call.
    manager->SetPlayerToken("fine");
    auto next = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    Finish(next);
    EXPECT_TRUE(broken.IsCompleted());
    EXPECT_THROW(Rethrow(broken), NetErrorException);
    Rethrow(next);
    // The refused request never reaches the server, and the queue still goes on to the next one.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ServerManagerTest, CallsInFlightFinishAfterTheManagerIsGone) {
    server.Hold("user/save");
    auto queued = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    auto waiting = manager->SendRequestQueueAsync<EmptyResponse>("user/save");
    auto direct = manager->SendRequestAsync<EmptyResponse>("user/save");
    // Two is the most that can arrive while the reply is held: the queued and the direct call.
    // "waiting" is still behind "queued", so its request has to go out after the manager has been
    // dropped.
    for (int frame = 0; frame < 20000 && server.Requests().size() < 2; ++frame) Frame();
    DropManager();
    server.Release("user/save");
    Finish(queued);
    Finish(waiting);
    Finish(direct);
    Rethrow(queued);
    Rethrow(waiting);
    Rethrow(direct);
    EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
