#pragma once
// Helpers for the cloud client's tests: a small fake of the cloud backend on 127.0.0.1 that
// answers the configuration GET and the four POSTs with envelopes, refuses unsigned requests
// and can answer anything on demand; and a fixture with a private data folder, deployment
// settings pointing at the fake, a manual clock, and helpers that step frames until the
// network is quiet.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/Varnel.h"
#include "cloud/VarnelEventStore.h"
#include "cloud/VarnelSettings.h"
#include "common/TessikApplication.h"
#include "platform/Application.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SystemInfo.h"
#include "platform/WebRequest.h"
#include "support/NetworkSettle.h"
#include "support/TestSupport.h"

namespace CloudTest {

using nlohmann::json;

inline constexpr const char* kConfig = "application/config";
inline constexpr const char* kBind = "thirdPartyUser/bind";
inline constexpr const char* kLogin = "account/appLogin";
inline constexpr const char* kUserInfo = "application/userInfo";
inline constexpr const char* kLogEvent = "logEvent/logEvent";

inline constexpr const char* kAppId = "7300000000000000001";
inline constexpr const char* kAppKey = "0a1b2c3d-4e5f6a7b-8c9d0e1f-2a3b4c5d";

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> params;
    std::string body;
    std::map<std::string, std::string> headers;
    json Json() const { return json::parse(body); }
};

struct Reply {
    int status = 200;
    std::string body;
};

using Responder = std::function<Reply(const Request&)>;

/// The server's clock as it reports it: 2026-01-01T00:00:05Z.
inline constexpr std::int64_t kServerTime = 1767225605000;

inline std::string Envelope(const json& data, int code = 200, bool ok = true,
                            const std::string& message = "") {
    json body = {{"code", code},
                 {"isSuccessful", ok},
                 {"message", message},
                 {"timestamp", kServerTime},
                 {"data", data}};
    return body.dump();
}

/// Every request answered with a successful envelope carrying `data`.
inline Responder Answer(json data) {
    return [data = std::move(data)](const Request&) { return Reply{200, Envelope(data)}; };
}
/// Every request answered with this status and body.
inline Responder Raw(int status, std::string body) {
    return [status, body = std::move(body)](const Request&) { return Reply{status, body}; };
}
/// The n-th request gets the n-th responder; the last one answers every later request.
inline Responder Sequence(std::vector<Responder> responders) {
    auto next = std::make_shared<std::size_t>(0);
    return [responders = std::move(responders), next](const Request& r) {
        auto& responder = responders[std::min(*next, responders.size() - 1)];
        ++*next;
        return responder(r);
    };
}

inline json UserInfoData() {
    return {{"isNewLogin", false},
            {"loginDays", 3},
            {"totalOnlineTime", 12345},
            {"name", "Player"},
            {"headImage", "https://img.example/p.png"}};
}

class FakeCloud {
public:
    FakeCloud() {
        std::signal(SIGPIPE, SIG_IGN);
        On(kConfig, Answer(json{{"controlDataVersion", 1}}));
        On(kBind, Answer(json{{"accountId", "acc-1"}}));
        On(kLogin, Answer(UserInfoData()));
        On(kUserInfo, Answer(UserInfoData()));
        On(kLogEvent, Answer(json::array()));
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        };
        server_.Get(R"(/(.*))", handler);
        server_.Post(R"(/(.*))", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeCloud() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    /// How `path` (without the leading "/") is answered from now on.
    void On(const std::string& path, Responder responder) {
        std::lock_guard lock(mutex_);
        responders_[path] = std::move(responder);
    }
    std::vector<Request> Requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::vector<Request> out;
        for (const auto& r : requests_)
            if (r.path == path) out.push_back(r);
        return out;
    }
    int Count(const std::string& path) const { return static_cast<int>(Requests(path).size()); }
    int Unsigned() const { return unsigned_.load(); }
    void Clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path.substr(1);
        for (const auto& [k, v] : req.params) r.params[k] = v;
        r.body = req.body;
        for (const auto& [k, v] : req.headers) r.headers[k] = v;
        for (const char* h : {"X-Varnel-AppId", "X-Varnel-Version", "X-Varnel-Timestamp",
                              "X-Varnel-Nonce", "X-Varnel-Signature"}) {
            if (!req.has_header(h)) {
                ++unsigned_;
                res.status = 401;
                res.set_content(Envelope(nullptr, 401, false, std::string("missing ") + h),
                                "application/json");
                return;
            }
        }
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
            auto it = responders_.find(r.path);
            if (it != responders_.end()) responder = it->second;
        }
        Reply reply = responder ? responder(r) : Reply{404, ""};
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    }

    mutable std::mutex mutex_;
    std::map<std::string, Responder> responders_;
    std::vector<Request> requests_;
    std::atomic<int> unsigned_{0};
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

/// Quiet log, a private data folder, a fake backend the deployment settings point at, the
/// device id "device-1", and a manual clock.
class CloudTest : public TestSupport::QuietLogTest {
protected:
    using Varnel = Tessik::App::Cloud::Varnel;

    void SetUp() override {
        QuietLogTest::SetUp();
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-cloud-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Engine::Application::SetPersistentDataPath(dir_);
        Engine::PlayerPrefs::Reload();
        Tessik::Common::TessikApplication::SetDeviceIdProvider([] { return "device-1"; });
        Engine::SystemInfo::SetInternetReachabilityOverride(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        fake = std::make_unique<FakeCloud>();
        Tessik::App::Cloud::VarnelSettings settings;
        settings.Url = fake->BaseUrl();
        settings.SandboxUrl = fake->BaseUrl();
        settings.AppId = kAppId;
        settings.AppKey = kAppKey;
        settings.KeyPrefix = "TESTKY";
        Tessik::App::Cloud::VarnelSettings::SetCurrent(settings);
        Varnel::ResetForTests();
        // Local time two hours ahead of UTC, so local and UTC readings differ.
        clock->SetLocalOffsetSeconds(2 * 3600);
        rt = std::make_unique<Engine::Runtime>(clock);
    }
    void TearDown() override {
        Varnel::ResetForTests();
        rt.reset();
        fake.reset();
        Tessik::App::Cloud::VarnelSettings::ResetForTests();
        Engine::SystemInfo::SetInternetReachabilityOverride(std::nullopt);
        Tessik::Common::TessikApplication::SetDeviceIdProvider(nullptr);
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        std::filesystem::remove_all(dir_);
        QuietLogTest::TearDown();
    }

    /// The client, created on first access.
    std::shared_ptr<Varnel> Client() { return Varnel::Application(); }

    /// Starts Init with the test's credentials and lets the network settle; the task is kept
    /// in `initTask`.
    void Init(std::optional<Tessik::App::Cloud::VarnelCoreConfig> defaultConfig = std::nullopt) {
        initTask = Client()->Init(kAppId, kAppKey, std::move(defaultConfig));
        Settle();
    }

    /// Runs frames without moving the clock until no request has been in flight for a few
    /// frames. Bounded by a frame count.
    void Settle() { TestSupport::SettleNetwork(*rt); }

    /// Moves the clock by `seconds` in steps of `step`, settling the network after each.
    void Advance(double seconds, double step = 0.25) {
        const int steps = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < steps; ++i) {
            rt->Step(step);
            Settle();
        }
    }

    /// The process ends where it stands (nothing more is written) and a new one starts with
    /// the same data folder: the next Client() is a fresh client.
    void Restart() {
        Varnel::ResetForTests();
        Engine::PlayerPrefs::Reload();
    }

    /// Advances until `path` has been requested `count` times; the seconds that took, or -1
    /// when it did not happen within `maxSeconds`.
    double AdvanceUntil(const std::string& path, int count, double maxSeconds, double step = 0.25) {
        for (double t = 0; t <= maxSeconds; t += step) {
            if (fake->Count(path) >= count) return t;
            rt->Step(step);
            Settle();
        }
        return -1;
    }

    /// The stored text under a preference key, as a new process would read it.
    static std::string Stored(const std::string& key) {
        return Engine::PlayerPrefs::GetString(key, "");
    }

    /// The waiting event records in their file, as a new process would read them.
    std::vector<Tessik::App::Cloud::LogEventDto> StoredEvents() const {
        return Tessik::App::Cloud::VarnelEventStore(dir_ /
                                                    Tessik::App::Cloud::VarnelEventStore::kFileName)
            .Load()
            .records;
    }
    std::filesystem::path EventFile() const {
        return dir_ / Tessik::App::Cloud::VarnelEventStore::kFileName;
    }

    /// Names of the events uploaded so far, in upload order.
    std::vector<std::string> UploadedNames() const {
        std::vector<std::string> names;
        for (const auto& r : fake->Requests(kLogEvent))
            for (const auto& e : r.Json()) names.push_back(e["eventName"].get<std::string>());
        return names;
    }

    std::filesystem::path dir_;
    Engine::Task<void> initTask;
    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<FakeCloud> fake;
    std::unique_ptr<Engine::Runtime> rt;
};

}  // namespace CloudTest
