/*
 * Posts one signed request through EngineHttpClient to a local httplib server, which rebuilds the
 * canonical text from what it received, computes the HMAC and compares it with the
 * X-Varnel-Signature header. The server answers on its own thread while the test thread steps the
 * engine runtime, and the two meet in the atomic verified flag. The port must be bound and the
 * server running before the request is made.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "cloud/VarnelSignatureHttpRequestHandler.h"
#include "common/Http/EngineHttpClient.h"
#include "platform/Crypto.h"
#include "platform/Runtime.h"
#include "platform/WebRequest.h"
#include "support/TestSupport.h"

using namespace Tessik::App::Cloud;
using namespace Tessik::Common;

namespace {

class SignedRequestTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the
        // process; ignored, the write returns an error instead.
        std::signal(SIGPIPE, SIG_IGN);
        VarnelSignatureHttpRequestHandler::SetKeyPrefix("ZXCVBN");
        server.set_keep_alive_max_count(1);
        server.Post(
            "/logEvent/logEvent", [this](const httplib::Request& req, httplib::Response& res) {
                std::string canonical = "post\n/logEvent/logEvent\n\n";
                // The order is part of the signature: it must match the semicolon-separated list
                // appended below.
                for (const char* name : {"Content-Type", "Host", "X-Varnel-AppId", "X-Varnel-Nonce",
                                         "X-Varnel-Timestamp", "X-Varnel-Version"}) {
                    std::string value = req.get_header_value(name);
                    if (std::string(name) == "Host") value = value.substr(0, value.find(':'));
                    std::string lower = name;
                    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
                    canonical += lower + ":" + value + "\n";
                }
                canonical +=
                    "\ncontent-type;host;x-varnel-appid;x-varnel-nonce;x-varnel-timestamp;"
                    "x-varnel-version\n" +
                    Engine::Crypto::ToHex(Engine::Crypto::Sha256(req.body));
                const auto expected =
                    Engine::Crypto::ToHex(Engine::Crypto::HmacSha256("ZXCVBN" + appKey, canonical));
                verified = expected == req.get_header_value("X-Varnel-Signature");
                res.set_content("{\"code\":0}", "application/json");
            });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind blocks until stop(), so it needs its own thread.
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        rt = std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
    }
    void TearDown() override {
        rt.reset();
        server.stop();
        // TearDown also runs after the port assertion in SetUp has failed, when no thread was
        // started to join.
        if (serverThread.joinable()) serverThread.join();
        QuietLogTest::TearDown();
    }

    std::string appKey = "aaaa1111-bbbb2222-cccc3333-dddd4444";
    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::atomic<bool> verified{false};
    std::unique_ptr<Engine::Runtime> rt;
};

}  // namespace

TEST_F(SignedRequestTest, TheServerCanCheckTheSignature) {
    EngineHttpClient client("", {std::make_shared<VarnelSignatureHttpRequestHandler>(
                                    "1111111111111111111", appKey, "0.6.1")});
    auto task = client.Post<nlohmann::json>(
        "http://127.0.0.1:" + std::to_string(port) + "/logEvent/logEvent",
        std::string("[{\"name\":\"round_start\"}]"));
    // The runtime's clock is manual, so the limit comes from the real one; a request that never
    // completes fails the assertion below instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        Engine::WebRequest::WaitForNetwork(5);
        rt->Step(0.016);
    }
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result().StatusCode, 200);
    EXPECT_TRUE(verified.load());
}
