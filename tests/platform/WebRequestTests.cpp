/*
 * Exercises WebRequest against a real HTTP server that runs on its own thread on the loopback
 * address. The server works in the background, while the client side advances when a test runs
 * frames, which Pump does until a condition holds. Atomic counters tell the test thread what
 * reached the server, and a gate keeps the /slow handler waiting so that time-outs, aborts and
 * engine tear-down can be tested with a request in flight. The size cap and the reachability
 * override are static settings, so they are put back after use. The closing test covers
 * reachability without a server.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Debug.h"
#include "platform/Network.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/WebRequest.h"
#include "support/Ports.h"

using namespace Engine;

namespace {

using TestSupport::ClosedPort;

// Gives each test its own server, port and Runtime. The server is listening before the Runtime
// exists and outlives it in TearDown, so requests never lose their peer by accident.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        std::signal(SIGPIPE, SIG_IGN);  // the server may answer a client that already hung up
        // One request per connection and enough workers that concurrent clients never queue
        // behind idle keep-alive connections.
        server.set_keep_alive_max_count(1);
        // The largest batch in these tests is 20 requests at once, which 32 workers can serve
        // without queueing.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        // Counted before routing: a logger runs after the reply, racing the client's checks.
        server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++hits;
            // Unhandled passes the request on to the normal routes; any claim to have handled it
            // here would skip them.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        AddRoutes();
        // Binding happens on the test thread so that the port is known before Url builds an
        // address from it. Listening blocks until stop is called, hence the separate thread below.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        rt = std::make_unique<Runtime>(std::make_shared<ManualClock>());
    }

    void TearDown() override {
        // The gate must open first: a worker still waiting in /slow would keep the server from
        // finishing, and the join below would hang.
        OpenGate();
        // Destroying the Runtime aborts whatever is still in flight while the server is up to see
        // the connections close.
        rt.reset();
        server.stop();
        // If binding failed, SetUp returned before starting the thread, and joining a thread that
        // was never started would throw.
        if (serverThread.joinable()) serverThread.join();
        // The cap and the override are static, so a value left behind would leak into the next
        // test.
        WebRequest::SetMaxResponseBytes(WebRequest::kDefaultMaxResponseBytes);
        Network::SetReachableOverride(std::nullopt);
        Debug::SetStderrEnabled(true);
    }

    // The handlers run on the server's worker threads, so the fixture state they touch is limited
    // to atomics and the shared future.
    void AddRoutes() {
        server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_header("X-Multi", "a");
            // The header map allows repeated names, so this adds a second X-Multi line beside the
            // first. The client is expected to join them as "a, b".
            res.headers.emplace("X-Multi", "b");
            res.set_content("hello " + req.get_param_value("who"), "text/plain");
        });
        // Sends back as JSON what actually arrived, so a test can check the request from the
        // server's side. Absent headers show up as empty strings.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json j = {{"method", req.method},
                                {"body", req.body},
                                {"contentType", req.get_header_value("Content-Type")},
                                {"custom", req.get_header_value("X-Custom")},
                                {"expect", req.get_header_value("Expect")}};
            res.set_content(j.dump(), "application/json");
        };
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Patch("/echo", echo);
        server.Delete("/echo", echo);
        server.Options("/echo", echo);
        server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body " + std::string(req.matches[1]), "text/plain");
        });
        server.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_header("X-Hop", "yes");
            // The number in the path is the count of redirects that follow: /redirect/3 leads to
            // /redirect/2, then /redirect/1, then /hello, which makes three.
            res.set_redirect(left <= 1 ? "/hello?who=redirected"
                                       : "/redirect/" + std::to_string(left - 1));
        });
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        server.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test that sees the counter rise knows its request is
            // being held inside the handler.
            ++slowEntered;
            gate.wait();
            res.set_content("late", "text/plain");
        });
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    /// Runs frames until `done` holds, waiting briefly on the sockets between frames.
    bool Pump(const std::function<bool()>& done, int maxIterations = 2000) {
        // The condition is checked before each frame, so nothing runs if it already holds. The
        // bound turns a stalled transfer into a failed test instead of a hang.
        for (int i = 0; i < maxIterations && !done(); ++i) {
            WebRequest::WaitForNetwork(5);
            rt->Step(0.016);
        }
        // Asks once more, so a condition met by the very last frame still counts.
        return done();
    }
    bool PumpUntilDone(const std::shared_ptr<WebRequest>& request) {
        return Pump([&] { return request->isDone(); });
    }

    // Safe to repeat, which matters because TearDown calls it after tests that opened the gate
    // themselves, and setting a promise twice throws. The flag is a plain bool because the test
    // thread alone uses it.
    void OpenGate() {
        if (!gateOpen) {
            gateOpen = true;
            release.set_value();
        }
    }

    httplib::Server server;
    std::thread serverThread;
    int port = -1;
    // Both counters are written by server workers and read by the test thread, hence atomic.
    std::atomic<int> hits{0};
    std::atomic<int> slowEntered{0};
    std::promise<void> release;
    // A shared future lets several handlers wait on the same release. It is initialised from the
    // promise, so it must stay declared after it.
    std::shared_future<void> gate = release.get_future().share();
    bool gateOpen = false;
    LogCapture log;
    std::unique_ptr<Runtime> rt;
};

// What a coroutine observed at the moment it continued after its request: whether it did, on which
// thread and in which phase of the frame.
struct Resumption {
    bool resumed = false;
    bool onMainThread = false;
    PlayerLoopTiming timing = PlayerLoopTiming::Update;
};

// Takes the request by value so that the coroutine frame keeps it alive across the wait. The
// record behind out is not owned and must outlive the coroutine.
Task<void> SendAndRecord(std::shared_ptr<WebRequest> request, Resumption* out) {
    co_await request->SendWebRequest();
    out->resumed = true;
    out->onMainThread = Runtime::IsMainThread();
    out->timing = Runtime::Current().currentTiming();
}

/// Flags `*destroyed` when the coroutine frame holding it goes away.
struct FrameMarker {
    bool* destroyed;
    ~FrameMarker() { *destroyed = true; }
};

// The marker lives in the coroutine frame, so destroyed is set both on a normal finish and when a
// suspended frame is thrown away. Destroyed without resumed therefore means the wait was dropped.
Task<void> SendAndMark(std::shared_ptr<WebRequest> request, bool* resumed, bool* destroyed) {
    FrameMarker marker{destroyed};
    co_await request->SendWebRequest();
    *resumed = true;
}

// ---------------------------------------------------------------- successful exchanges

TEST_F(WebRequestTest, GetDeliversBodyAndHeadersOnTheMainThreadInPreUpdate) {
    auto request = WebRequest::Get(Url("/hello?who=world"));
    EXPECT_FALSE(request->isDone());
    // InProgress also covers a request that has not been sent yet; isDone is what separates it
    // from a finished one.
    EXPECT_EQ(request->result(), WebRequestResult::InProgress);
    EXPECT_EQ(request->downloadProgress(), 0.0f);

    Resumption resumption;
    SendAndRecord(request, &resumption).Forget();
    // The coroutine runs up to its wait as soon as it is called, so the request is active before
    // any frame has run.
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 1);
    ASSERT_TRUE(PumpUntilDone(request));

    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "hello world");
    EXPECT_EQ(request->error(), "");
    // Header lookup ignores case: the server sent X-Reply. A header that is absent gives an empty
    // string rather than an error.
    EXPECT_EQ(request->GetResponseHeader("x-reply"), "yes");
    EXPECT_EQ(request->GetResponseHeader("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(request->GetResponseHeader("X-Multi"), "a, b");
    EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
    EXPECT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_EQ(request->uploadProgress(), 1.0f);
    EXPECT_EQ(request->method(), "GET");
    EXPECT_EQ(request->url(), Url("/hello?who=world"));
    // Pump stops at the first frame after which the request is done, so the waiting coroutine must
    // have continued within that same frame.
    EXPECT_TRUE(resumption.resumed);
    EXPECT_TRUE(resumption.onMainThread);
    EXPECT_EQ(resumption.timing, PlayerLoopTiming::PreUpdate);
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
}

TEST_F(WebRequestTest, MethodsBodiesAndHeadersReachTheServer) {
    struct Case {
        const char* method;
        std::string body;
        std::string contentType;
    };
    const std::vector<Case> cases = {
        {"POST", R"({"a":1})", "application/json"},
        {"POST", "", "application/json"},
        {"PUT", "put body", "text/plain"},
        {"PATCH", "patch body", "text/plain"},
        {"DELETE", "", ""},
        {"OPTIONS", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " '" + c.body + "'");
        auto request = std::string(c.method) == "POST"
                           ? WebRequest::Post(Url("/echo"), c.body, c.contentType)
                           : WebRequest::Create(c.method, Url("/echo"));
        // Create takes no body or content type, so the other methods set them by hand, while Post
        // receives them as arguments.
        if (std::string(c.method) != "POST") {
            request->SetBody(c.body);
            if (!c.contentType.empty()) request->SetRequestHeader("Content-Type", c.contentType);
        }
        request->SetRequestHeader("x-custom", "first");
        request->SetRequestHeader("X-Custom", "42");  // replaces, whatever the case
        EXPECT_EQ(request->GetRequestHeader("X-CUSTOM"), "42");
        request->SendWebRequest().Forget();
        ASSERT_TRUE(PumpUntilDone(request));
        ASSERT_EQ(request->result(), WebRequestResult::Success) << request->error();
        const auto echoed = nlohmann::json::parse(request->text());
        EXPECT_EQ(echoed["method"], c.method);
        EXPECT_EQ(echoed["body"], c.body);
        // An empty content type means the case sets none, so what the server saw is not checked.
        if (!c.contentType.empty()) {
            EXPECT_EQ(echoed["contentType"], c.contentType);
        }
        EXPECT_EQ(echoed["custom"], "42");
        // No Expect header may reach the server: a client that sends one can hold back the body
        // while it waits for an interim reply.
        EXPECT_EQ(echoed["expect"], "");
    }
}

// The server answers HEAD through its GET route, so the headers of /hello arrive although the body
// is left out.
TEST_F(WebRequestTest, HeadReceivesHeadersWithoutBody) {
    auto request = WebRequest::Create("HEAD", Url("/hello?who=head"));
    request->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "");
    EXPECT_EQ(request->GetResponseHeader("X-Reply"), "yes");
}

TEST_F(WebRequestTest, ManyConcurrentRequestsAllComplete) {
    constexpr int kCount = 20;
    std::vector<std::shared_ptr<WebRequest>> requests;
    std::vector<Task<void>> tasks;
    for (int i = 0; i < kCount; ++i) {
        requests.push_back(WebRequest::Get(Url("/hello?who=" + std::to_string(i))));
        tasks.push_back(requests.back()->SendWebRequest());
    }
    // No frame has run yet, so all 20 must count as active at the same time rather than one after
    // another.
    EXPECT_EQ(WebRequest::ActiveRequestCount(), kCount);
    Task<void> all = WhenAll(tasks);
    ASSERT_TRUE(Pump([&] { return all.IsCompleted(); }));
    all.Result();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i]->result(), WebRequestResult::Success) << requests[i]->error();
        // Each request asks for a different number, so a reply delivered to the wrong request
        // would show.
        EXPECT_EQ(requests[i]->text(), "hello " + std::to_string(i));
    }
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
}

TEST_F(WebRequestTest, DroppedHandleStillCompletes) {
    Resumption resumption;
    // The test keeps no pointer to the request, so it waits for the coroutine's record instead of
    // isDone.
    SendAndRecord(WebRequest::Get(Url("/hello")), &resumption).Forget();
    ASSERT_TRUE(Pump([&] { return resumption.resumed; }));
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
}

// ---------------------------------------------------------------- failures

TEST_F(WebRequestTest, ErrorStatusIsProtocolErrorWithStatusAndBody) {
    struct Case {
        int status;
        const char* error;
    };
    for (const Case c :
         {Case{404, "HTTP/1.1 404 Not Found"}, Case{500, "HTTP/1.1 500 Internal Server Error"}}) {
        SCOPED_TRACE(c.status);
        auto request = WebRequest::Get(Url("/status/" + std::to_string(c.status)));
        request->SendWebRequest().Forget();
        ASSERT_TRUE(PumpUntilDone(request));
        // The exchange itself worked, so the reply stays readable: error carries the status line,
        // and code and body are those the server sent.
        EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
        EXPECT_EQ(request->responseCode(), c.status);
        EXPECT_EQ(request->error(), c.error);
        EXPECT_EQ(request->text(), "status body " + std::to_string(c.status));
    }
}

TEST_F(WebRequestTest, StatusBelow400IsSuccess) {
    auto request = WebRequest::Get(Url("/status/201"));
    request->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 201);
    EXPECT_EQ(request->error(), "");
}

// No reply ever arrives, so the response code stays 0 and the text empty, while error still has to
// say something.
TEST_F(WebRequestTest, RefusedConnectionIsConnectionError) {
    const int closed = ClosedPort();
    ASSERT_GT(closed, 0);
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(closed) + "/");
    request->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(request->text(), "");
}

TEST_F(WebRequestTest, TimeOutIsConnectionError) {
    auto request = WebRequest::Get(Url("/slow"));
    request->SetTimeout(1);
    EXPECT_EQ(request->timeout(), 1);
    request->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(request));
    // Opened after the request has ended, so the late reply cannot decide the outcome.
    OpenGate();
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
    EXPECT_EQ(request->responseCode(), 0);
    // One entry shows that the request did reach the handler, so the time ran out waiting for the
    // reply, and that it was not sent again.
    EXPECT_EQ(slowEntered.load(), 1);
}

TEST_F(WebRequestTest, AbortInFlightCompletesAtOnce) {
    auto request = WebRequest::Get(Url("/slow"));
    Resumption resumption;
    SendAndRecord(request, &resumption).Forget();
    // Waiting for the handler to be entered makes sure the abort hits a live transfer, not one
    // that has yet to connect.
    ASSERT_TRUE(Pump([&] { return slowEntered.load() > 0; }));

    request->Abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    // Abort finishes the request inside the call and continues the waiting coroutine there too; no
    // frame runs in between.
    EXPECT_TRUE(resumption.resumed);
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);

    request->Abort();  // no-op once done
    EXPECT_EQ(request->error(), "Request aborted");
    OpenGate();
    // The held reply can now leave the server. A few frames give it the chance to arrive, and it
    // must not replace the aborted result.
    rt->StepFrames(3, 0.016);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
}

TEST_F(WebRequestTest, AbortBeforeSendingCompletesTheLaterSend) {
    auto request = WebRequest::Get(Url("/hello"));
    request->Abort();
    EXPECT_TRUE(request->isDone());
    // Sending after an abort does not throw; it returns a task that is already complete, and no
    // request reaches the server.
    Task<void> task = request->SendWebRequest();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(request->error(), "Request aborted");
    rt->StepFrames(3, 0.016);
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(WebRequestTest, AbortAfterCompletionChangesNothing) {
    auto request = WebRequest::Get(Url("/hello?who=x"));
    request->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(request));
    request->Abort();
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), "hello x");
}

// ---------------------------------------------------------------- safe forms

TEST_F(WebRequestTest, OnlyHttpAndHttpsUrlsAreSent) {
    // The address without a scheme points at the live server, so a client that assumed http would
    // raise hits. The explicit length of 20 keeps the embedded NUL: 17 characters, the NUL, the x
    // and the literal's closing NUL.
    const std::vector<std::string> urls = {
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + std::to_string(port) + "/",
        "gopher://127.0.0.1:" + std::to_string(port) + "/",
        "dict://127.0.0.1:" + std::to_string(port) + "/",
        "127.0.0.1:" + std::to_string(port) + "/hello",
        "not a url",
        "",
        std::string("http://127.0.0.1/\0x", 20),
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        Task<void> task = request->SendWebRequest();
        // Refused before any transfer starts: no frame needed.
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
        EXPECT_FALSE(request->error().empty());
        EXPECT_EQ(request->text(), "");
        EXPECT_EQ(request->responseCode(), 0);
    }
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
    // Runs a few frames before checking hits, so that a transfer started late would be noticed.
    rt->StepFrames(3, 0.016);
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(WebRequestTest, RedirectsAreFollowedWithinHttpOnly) {
    struct Case {
        const char* path;
        WebRequestResult result;
        const char* text;
    };
    // The limit counts redirects, not requests: /redirect/5 takes five hops to reach /hello and
    // passes, while /redirect/6 needs a sixth and fails.
    const std::vector<Case> cases = {
        {"/redirect/1", WebRequestResult::Success, "hello redirected"},
        {"/redirect/5", WebRequestResult::Success, "hello redirected"},
        {"/redirect/6", WebRequestResult::ConnectionError, ""},  // past the limit of 5
        {"/to-file", WebRequestResult::ConnectionError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = WebRequest::Get(Url(c.path));
        request->SendWebRequest().Forget();
        ASSERT_TRUE(PumpUntilDone(request));
        EXPECT_EQ(request->result(), c.result) << request->error();
        EXPECT_EQ(request->text(), c.text);
        if (c.result == WebRequestResult::Success) {
            EXPECT_EQ(request->responseCode(), 200);
            // The redirecting responses set X-Hop and /hello does not, so an empty value shows
            // that headers of earlier hops were discarded.
            EXPECT_EQ(request->GetResponseHeader("X-Hop"), "");  // the final response's only
        } else {
            EXPECT_FALSE(request->error().empty());
        }
    }
}

TEST_F(WebRequestTest, HeaderAndMethodInjectionIsRejected) {
    auto request = WebRequest::Get(Url("/hello"));
    // A CR or LF would end the header line early and let the rest pass as another header. The last
    // value needs its length of 3 to keep the NUL between a and b.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"X-Bad\r\nX-Evil", "1"},
        {"X-Bad", "1\r\nX-Evil: 2"},
        {"X-Bad", "1\nX-Evil: 2"},
        {"X-Bad", "1\r"},
        {"X-Bad:", "1"},
        {"", "1"},
        {"X Bad", "1"},
        {"X-Bad", std::string("a\0b", 3)},
    };
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name + " = " + value);
        EXPECT_THROW(request->SetRequestHeader(name, value), std::invalid_argument);
    }
    EXPECT_NO_THROW(request->SetRequestHeader("X-Fine", "tab\tand spaces are fine"));
    // The method goes into the request line, so it is checked in Create, before there is a request
    // to send.
    for (const char* method : {"GET\r\nX-Evil: 1", "G ET", "", "GET\n"}) {
        EXPECT_THROW(WebRequest::Create(method, Url("/hello")), std::invalid_argument);
    }
}

TEST_F(WebRequestTest, RequestCannotChangeOnceSent) {
    auto request = WebRequest::Get(Url("/hello?who=a"));
    Task<void> first = request->SendWebRequest();
    // Changing a sent request is a logic_error, unlike the invalid_argument for malformed input:
    // the values here are fine, the moment is not.
    EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), std::logic_error);
    EXPECT_THROW(request->SetBody("late"), std::logic_error);
    EXPECT_THROW(request->SetTimeout(3), std::logic_error);
    // A second send joins the exchange already under way instead of starting another, which is why
    // hits ends at 1.
    Task<void> second = request->SendWebRequest();
    EXPECT_EQ(first.state(), second.state());
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(WebRequestTest, ResponseBodyIsCapped) {
    WebRequest::SetMaxResponseBytes(1024);
    EXPECT_EQ(WebRequest::maxResponseBytes(), 1024u);
    struct Case {
        int bytes;
        WebRequestResult result;
    };
    // The cap is inclusive: 1024 bytes pass and 1025 is the smallest failure. The last case,
    // 1048576 bytes, goes far beyond it.
    for (const Case c :
         {Case{1024, WebRequestResult::Success}, Case{1025, WebRequestResult::DataProcessingError},
          Case{1 << 20, WebRequestResult::DataProcessingError}}) {
        SCOPED_TRACE(c.bytes);
        auto request = WebRequest::Get(Url("/bytes/" + std::to_string(c.bytes)));
        request->SendWebRequest().Forget();
        ASSERT_TRUE(PumpUntilDone(request));
        EXPECT_EQ(request->result(), c.result) << request->error();
        if (c.result == WebRequestResult::Success) {
            EXPECT_EQ(request->text().size(), 1024u);
        } else {
            // A body over the cap is dropped entirely, not cut to fit, and the error names the
            // limit.
            EXPECT_EQ(request->text(), "");
            EXPECT_NE(request->error().find("1024"), std::string::npos) << request->error();
        }
    }
}

// ---------------------------------------------------------------- engine tear-down

TEST_F(WebRequestTest, RuntimeDestroyedInFlightAbortsCleanly) {
    auto request = WebRequest::Get(Url("/slow"));
    bool resumed = false;
    bool frameDestroyed = false;
    bool callbackRan = false;
    Task<void> waiting = SendAndMark(request, &resumed, &frameDestroyed);
    // Sending again attaches a plain callback to the same exchange, so both ways of waiting are
    // covered by one tear-down.
    request->SendWebRequest().OnCompleted([&callbackRan] { callbackRan = true; });
    ASSERT_TRUE(Pump([&] { return slowEntered.load() > 0; }));

    // Tear-down destroys the suspended coroutine without continuing it and skips the callback. The
    // request object survives because the test holds a pointer, and it reads as aborted.
    rt.reset();
    EXPECT_TRUE(frameDestroyed);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(callbackRan);
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    OpenGate();

    // A new engine gets a fresh transfer engine.
    rt = std::make_unique<Runtime>(std::make_shared<ManualClock>());
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
    auto next = WebRequest::Get(Url("/hello?who=again"));
    next->SendWebRequest().Forget();
    ASSERT_TRUE(PumpUntilDone(next));
    EXPECT_EQ(next->text(), "hello again");
}

TEST_F(WebRequestTest, SendingNeedsARunningEngine) {
    rt.reset();
    auto request = WebRequest::Get(Url("/hello"));
    // The refusal is an exception and leaves the request unsent, so isDone stays false instead of
    // reporting a failed exchange.
    EXPECT_THROW((void)request->SendWebRequest(), std::logic_error);
    EXPECT_FALSE(request->isDone());
    // Without an engine there is nothing to wait on, so the call reports false.
    EXPECT_FALSE(WebRequest::WaitForNetwork(5));
    EXPECT_EQ(WebRequest::ActiveRequestCount(), 0);
}

// ---------------------------------------------------------------- reachability

TEST(NetworkTest, ReachableUnlessOverridden) {
    EXPECT_TRUE(Network::InternetReachable());
    Network::SetReachableOverride(false);
    EXPECT_FALSE(Network::InternetReachable());
    Network::SetReachableOverride(true);
    EXPECT_TRUE(Network::InternetReachable());
    // An empty optional removes the override, which differs from forcing true even though both
    // read as reachable here. It also keeps the setting from reaching later tests.
    Network::SetReachableOverride(std::nullopt);
    EXPECT_TRUE(Network::InternetReachable());
}

}  // namespace
