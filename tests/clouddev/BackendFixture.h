/*
 * Runs a real server inside the test process and talks to it over HTTP, with a fresh folder for
 * each test. A test calls StartServer first, then Post or Get, which go through Sign to obtain
 * headers and through Deliver to send them and read the reply into an Answer. A test that needs a
 * damaged or repeated request calls Sign and Deliver itself and changes the Signed value in
 * between. The server's clock and the signer both read `now`, so moving it moves both sides
 * together.
 */
#pragma once
// A local backend on 127.0.0.1 with its own database in a temporary folder, on a clock the test
// sets, and requests signed by the client's own signer and sent with cpp-httplib.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cloud/VarnelSignatureHttpRequestHandler.h"
#include "clouddev/Server.h"
#include "platform/Crypto.h"
#include "support/TestSupport.h"

namespace CloudDevTest {

// Development values, for tests only.
inline constexpr const char* kAppId = "1234567890123456789";
inline constexpr const char* kAppKey = "0f1e2d3c-4b5a6978-8796a5b4-c3d2e1f0";
inline constexpr const char* kPrefix = "TESTKY";

// A request after signing, held as plain data so that a test can alter one part without the
// signature following, or deliver the same one twice.
struct Signed {
    std::string method;
    std::string target;
    std::string body;
    httplib::Headers headers;
};

struct Answer {
    /// -1 when no complete answer arrived.
    int status = -1;
    std::string body;
    /// The parsed body; null when it is not JSON.
    nlohmann::json json;
};

class BackendTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Tessik::App::Cloud::VarnelSignatureHttpRequestHandler::SetKeyPrefix(kPrefix);
        // The new GUID keeps the folders of tests running at the same time apart.
        dir = std::filesystem::temp_directory_path() /
              ("clouddev-" + Engine::Guid::NewGuid().ToString());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The server goes first, so its database is closed before the folder is removed.
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        QuietLogTest::TearDown();
    }

    CloudDev::ServerSettings Settings() {
        CloudDev::ServerSettings settings;
        settings.databasePath = (dir / "backend.db").string();
        settings.appKey = kAppKey;
        settings.keyPrefix = kPrefix;
        // Reads `now` at every call, so a test can move the time while the server runs.
        settings.clock = [this] { return now.load(); };
        return settings;
    }
    void StartServer(CloudDev::ServerSettings settings) {
        server = std::make_unique<CloudDev::Server>(std::move(settings));
        ASSERT_TRUE(server->Start());
    }
    void StartServer() { StartServer(Settings()); }

    /// Signs like the cloud client, with its timestamp `offsetMs` away from the backend's clock.
    Signed Sign(const std::string& method, const std::string& target, std::string body = {},
                std::int64_t offsetMs = 0) {
        const std::int64_t stamp = now.load() + offsetMs;
        Tessik::App::Cloud::VarnelSignatureHttpRequestHandler signer(kAppId, kAppKey, "0.6.1",
                                                                     [stamp] { return stamp; });
        // The leading slash of the target is dropped because Url() already ends in one.
        Tessik::Common::HttpRequest request{std::make_shared<Tessik::Common::HttpRequestOptions>(),
                                            body, server->Url() + target.substr(1), method};
        signer.PrepareRequest(request);
        // The body is taken from the request after signing, so what is sent is what the signer
        // left there.
        Signed out{method, target, *request.Body, {}};
        for (const auto& [name, value] : *request.Options->Headers)
            out.headers.emplace(name, value);
        return out;
    }

    Answer Deliver(const Signed& request) {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(10);
        // The content type argument of Post is empty because the signed headers already carry one.
        auto result = request.method == "GET"
                          ? client.Get(request.target, request.headers)
                          : client.Post(request.target, request.headers, request.body, "");
        Answer answer;
        if (!result) return answer;
        answer.status = result->status;
        answer.body = result->body;
        // With exceptions off, a parse failure gives a discarded value, which the next line turns
        // into null.
        answer.json = nlohmann::json::parse(result->body, nullptr, false);
        if (answer.json.is_discarded()) answer.json = nullptr;
        return answer;
    }

    Answer Post(const std::string& target, const nlohmann::json& body) {
        return Deliver(Sign("POST", target, body.dump()));
    }
    Answer Get(const std::string& target) { return Deliver(Sign("GET", target)); }

    // Sets the server's fault with an unsigned request; `query` is appended as it stands, so it
    // must bring its own question mark.
    Answer Admin(const std::string& fault, const std::string& query = {}) {
        httplib::Client client("127.0.0.1", server->Port());
        auto result = client.Post("/_admin/fault" + query, fault, "text/plain");
        Answer answer;
        if (result) {
            answer.status = result->status;
            answer.body = result->body;
        }
        return answer;
    }

    std::filesystem::path dir;
    // Atomic because the server's threads read it while the test thread changes it.
    std::atomic<std::int64_t> now{1'790'000'000'000};
    std::unique_ptr<CloudDev::Server> server;
};

}  // namespace CloudDevTest
