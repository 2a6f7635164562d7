#pragma once
// A small stand-in for the game server on 127.0.0.1: records every request in arrival order,
// answers each path with a scripted reply, and can hold a path's answer until the test
// releases it (to see what else arrives meanwhile).

#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace GameServerTest {

struct Request {
    std::string method;
    std::string path;  // without the leading "/"
    std::string body;
    httplib::Headers headers;  // names compare case-insensitively
    bool Has(const std::string& name) const { return headers.count(name) > 0; }
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    int status = 200;
    std::string body = R"({"code": 0, "message": "", "data": {}})";
};

class FakeGameServer {
public:
    FakeGameServer() {
        std::signal(SIGPIPE, SIG_IGN);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        };
        server_.Get(R"(/(.*))", handler);
        server_.Post(R"(/(.*))", handler);
        // One request per connection: a kept-alive idle connection would hold stop() for the
        // keep-alive time-out.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeGameServer() {
        {
            std::lock_guard lock(mutex_);
            held_.clear();
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    void On(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    /// Answers to `path` wait until Release(path).
    void Hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void Release(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            held_.erase(path);
        }
        wake_.notify_all();
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> Arrivals() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> paths;
        for (const auto& r : requests_) paths.push_back(r.path);
        return paths;
    }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        Request r{req.method, req.path.substr(1), req.body, req.headers};
        Reply reply;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(r);
            wake_.wait(lock, [&] { return stopping_ || !held_.count(r.path); });
            if (auto it = replies_.find(r.path); it != replies_.end()) reply = it->second;
        }
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Reply> replies_;
    std::set<std::string> held_;
    std::vector<Request> requests_;
    bool stopping_ = false;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace GameServerTest
