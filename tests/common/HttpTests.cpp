/*
 * Checks the HTTP client layer in three steps: the request options alone, the handler pipeline
 * without any network, and whole requests over a loopback server. The request tests are
 * parameterized, so each body runs once per transport, and IsDefault selects the expectation where
 * the two transports differ. Requests complete only while frames are stepped, which is why the
 * tests pass their tasks through Await or AwaitFailure. A gate shared by the fixture and the
 * server's slow handler holds one answer back until a test or TearDown opens it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/Http/EngineHttpClient.h"
#include "common/Http/HttpClientDefault.h"
#include "common/IocContainer.h"
#include "common/Logging.h"
#include "platform/Runtime.h"
#include "platform/WebRequest.h"
#include "support/Ports.h"
#include "support/TestSupport.h"

using namespace Tessik::Common;
using nlohmann::json;

namespace {

constexpr const char* kErrorPrefix = "Http request error, URL: ";

using TestSupport::ClosedPort;

/// Records its runs and stamps the request with its name.
class RecordingHandler : public IHttpRequestHandler {
public:
    // Keeps a reference to the caller's vector, so that vector has to outlive every request the
    // handler prepares.
    RecordingHandler(std::string name, int order, std::vector<std::string>& runs)
        : name_(std::move(name)), order_(order), runs_(runs) {}
    std::string Name() const override { return name_; }
    int Order() const override { return order_; }
    void PrepareRequest(HttpRequest& request) override {
        runs_.push_back(name_);
        // Writes into the options carried by the request, replacing an X-Custom value already
        // there. Tests use this to tell whether the handler ran after the caller's headers were
        // set.
        request.Options->AddHeader("X-Custom", name_);
    }

private:
    std::string name_;
    int order_;
    std::vector<std::string>& runs_;
};

struct Echo {
    std::string method;
    std::string body;
};
// The generated from_json requires both keys and throws when one is absent, so a body can be read
// as an Echo only if it has method and body.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Echo, method, body)

void RunPipeline(HttpClientAbstract& client, std::shared_ptr<HttpRequestOptions> options) {
    // Only the preparation step runs, so the URL is never contacted and can be a dummy.
    HttpRequest request{std::move(options), std::nullopt, "http://x/", "GET"};
    client.PrepareRequest(request);
}

}  // namespace

TEST(HttpRequestOptionsTest, BuilderAndClone) {
    HttpRequestOptions options;
    EXPECT_FALSE(options.Headers.has_value());
    EXPECT_EQ(options.Timeout, 30);
    options.UseHandler("a").UseHandler("b").UseHandler("a").UnuseHandler("b").UseHandler("c");
    // A repeated name is ignored and keeps its first position: a, b, a leaves [a, b], removing b
    // leaves [a], and adding c gives [a, c].
    EXPECT_EQ(options.handlerNames, (std::vector<std::string>{"a", "c"}));
    options.AddHeader("K", "1").AddHeader("K", "2").WithoutHandlers();
    EXPECT_EQ(options.Headers->at("K"), "2");
    EXPECT_TRUE(options.RequestWithoutHandlers);
    options.ContentType = "text/plain";
    options.ResponeType = "json";
    options.Timeout = 7;

    // A clone keeps the content type, response type, timeout and headers, but drops the handler
    // names and the flag that turns handlers off.
    auto copy = options.Clone();
    EXPECT_TRUE(copy->handlerNames.empty());
    EXPECT_FALSE(copy->RequestWithoutHandlers);
    EXPECT_EQ(copy->ContentType, "text/plain");
    EXPECT_EQ(copy->ResponeType, "json");
    EXPECT_EQ(copy->Timeout, 7);
    copy->AddHeader("K", "3");
    EXPECT_EQ(options.Headers->at("K"), "2");  // the copy's map is its own
    // Cloning options that never had headers yields an empty map instead of no value.
    EXPECT_EQ(HttpRequestOptions().Clone()->Headers, HttpHeaders{});
}

// Runs the handler selection and ordering without a server. Handlers made here all write into the
// fixture's runs vector, which Run clears before each pass, so a result holds the names from that
// pass alone.
class HttpPipelineTest : public TestSupport::QuietLogTest {
protected:
    std::vector<std::string> runs;
    std::shared_ptr<IHttpRequestHandler> Handler(const std::string& name, int order) {
        return std::make_shared<RecordingHandler>(name, order, runs);
    }
    std::vector<std::string> Run(HttpClientAbstract& client,
                                 std::shared_ptr<HttpRequestOptions> options) {
        runs.clear();
        RunPipeline(client, std::move(options));
        return runs;
    }
};

TEST_F(HttpPipelineTest, DefaultHandlersRunByOrderThenInsertion) {
    EngineHttpClient client("agent", {Handler("late", 1000), Handler("early", 10),
                                      Handler("tieA", 500), Handler("tieB", 500)});
    EXPECT_EQ(client.UserAgent(), "agent");
    EXPECT_EQ(client.DefaultHandlerNames(),
              (std::vector<std::string>{"late", "early", "tieA", "tieB"}));
    // Execution sorts by ascending order, 10, 500, 500, 1000, and the tie keeps insertion order.
    // The list of default names above stays in insertion order, so sorting must not alter it.
    EXPECT_EQ(Run(client, std::make_shared<HttpRequestOptions>()),
              (std::vector<std::string>{"early", "tieA", "tieB", "late"}));
}

TEST_F(HttpPipelineTest, SelectionByNamesDefaultsAndWithoutHandlers) {
    EngineHttpClient client("", {Handler("base", 5)});
    client.AddHttpRequestHandler(Handler("added", 1));
    // Adding a handler after construction only registers it. It runs once it is named in the
    // options or made a default.
    EXPECT_EQ(client.DefaultHandlerNames(), (std::vector<std::string>{"base"}));

    EXPECT_EQ(Run(client, std::make_shared<HttpRequestOptions>()),
              (std::vector<std::string>{"base"}));
    auto named = std::make_shared<HttpRequestOptions>();
    named->UseHandler("added");
    // Names in the options replace the defaults rather than extend them, so base does not run.
    EXPECT_EQ(Run(client, named), (std::vector<std::string>{"added"}));
    // The options still name "added" at this point, which shows that turning handlers off wins
    // over an explicit selection.
    named->WithoutHandlers();
    EXPECT_TRUE(Run(client, named).empty());

    client.SetDefaultHandlers({"added", "base", "added"});
    // The duplicate "added" is dropped, and the first mention decides the position.
    EXPECT_EQ(client.DefaultHandlerNames(), (std::vector<std::string>{"added", "base"}));
    EXPECT_EQ(Run(client, std::make_shared<HttpRequestOptions>()),
              (std::vector<std::string>{"added", "base"}));
}

/// A server on 127.0.0.1 and a manual-clock engine; each test runs against both transports.
class HttpClientTest : public TestSupport::QuietLogTest,
                       public ::testing::WithParamInterface<bool> {
protected:
    // Order matters here: the logger is registered and the server is listening before the runtime
    // and the client under test are created.
    void SetUp() override {
        QuietLogTest::SetUp();
        // Writing to a socket whose peer has closed raises SIGPIPE, which would end the whole test
        // process by default.
        std::signal(SIGPIPE, SIG_IGN);
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
        // One request per connection, so an idle kept-alive connection does not occupy a server
        // worker.
        server.set_keep_alive_max_count(1);
        // Several workers let other requests be answered while the slow handler blocks one of
        // them.
        server.new_task_queue = [] { return new httplib::ThreadPool(8); };
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            json j = {{"method", req.method},
                      {"body", req.body},
                      {"path", req.path},
                      {"query", req.get_param_value("q")},
                      {"contentType", req.get_header_value("Content-Type")},
                      {"accept", req.get_header_value("Accept")},
                      {"custom", req.get_header_value("X-Custom")}};
            res.set_content(j.dump(), "application/json");
        };
        server.Get(R"(/echo.*)", echo);
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Patch("/echo", echo);
        server.Delete("/echo", echo);
        server.Options("/echo", echo);
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"gone\":true}", "application/json");
        });
        server.Get("/created", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content("{\"method\":\"made\",\"body\":\"\"}", "application/json");
        });
        server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not json", "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks the worker thread until OpenGate is called, so the answer cannot arrive
            // before a test allows it.
            gate.wait();
            res.set_content("{}", "application/json");
        });
        // Binding happens before the thread starts, so the system-chosen port is known to Url by
        // the time a test builds an address.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        rt = std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
        if (GetParam())
            client = std::make_unique<HttpClientDefault>();
        else
            client = std::make_unique<EngineHttpClient>();
    }

    // The gate opens first because stopping the server waits for its workers, and one still
    // blocked in the slow handler would make the join hang. The client is destroyed while the
    // runtime still exists.
    void TearDown() override {
        OpenGate();
        client.reset();
        rt.reset();
        server.stop();
        // The thread is not joinable if SetUp stopped at the port assertion, since gtest still
        // calls TearDown then.
        if (serverThread.joinable()) serverThread.join();
        IocContainer::SetContainer(nullptr);
        QuietLogTest::TearDown();
    }

    bool IsDefault() const { return GetParam(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // Setting a promise twice throws, so the flag makes repeated calls harmless; the timeout test
    // and TearDown both call this.
    void OpenGate() {
        if (!gateOpen) {
            gateOpen = true;
            release.set_value();
        }
    }

    /// Runs frames until the task completes, for at most ten seconds of real time.
    template <class T>
    T Await(const Engine::Task<T>& task) {
        // The deadline uses the real clock, because the engine's manual clock advances only
        // through the Step call below and says nothing about how long the network takes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            Engine::WebRequest::WaitForNetwork(5);
            rt->Step(0.016);
        }
        EXPECT_TRUE(task.IsCompleted());
        // For a failed task this rethrows its exception, which AwaitFailure relies on.
        return task.Result();
    }
    /// The failure text of a task that must fail.
    template <class T>
    std::string AwaitFailure(const Engine::Task<T>& task) {
        // Only HttpRequestException is accepted. Another exception type leaves this method and
        // gtest reports it as a failure of the test.
        try {
            Await(task);
        } catch (const HttpRequestException& e) {
            return e.what();
        }
        ADD_FAILURE() << "the request did not fail with HttpRequestException";
        return {};
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    // Has to be declared before gate, whose initializer takes its future from this promise. The
    // future is shared so that more than one handler thread can wait on it.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    bool gateOpen = false;
    std::unique_ptr<Engine::Runtime> rt;
    std::unique_ptr<HttpClientAbstract> client;
};

// The parameter becomes a readable suffix, so a failing test name ends in Engine or Default.
INSTANTIATE_TEST_SUITE_P(Transports, HttpClientTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Default" : "Engine"; });

TEST_P(HttpClientTest, GetParsesJsonIntoTheRequestedType) {
    auto response = Await(client->Get<Echo>(Url("/echo?q=1")));
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Body.method, "GET");
    EXPECT_TRUE(response.StatusMessage.empty());

    auto raw = Await(client->Get<json>(Url("/echo?q=a%20b")));
    // The escaped %20 reaches the server as a space, and the path it reports excludes the query.
    EXPECT_EQ(raw.Body["query"], "a b");
    EXPECT_EQ(raw.Body["path"], "/echo");
}

// Each case lists what the server should see from each transport. Bodies survive only for POST and
// PUT. For PATCH the engine transport keeps the method but sends no body, while the default one
// sends an empty PUT.
TEST_P(HttpClientTest, MethodsAndBodies) {
    struct Case {
        const char* method;
        std::optional<std::string> body;
        const char* engineMethod;
        const char* engineBody;
        const char* defaultMethod;
        const char* defaultBody;
    };
    const Case cases[] = {
        {"POST", std::string("{\"a\":1}"), "POST", "{\"a\":1}", "POST", "{\"a\":1}"},
        {"POST", std::string(), "POST", "", "POST", ""},
        {"PUT", std::string("[1]"), "PUT", "[1]", "PUT", "[1]"},
        {"PATCH", std::string("[2]"), "PATCH", "", "PUT", ""},
        {"DELETE", std::string("x"), "DELETE", "", "DELETE", ""},
        {"OPTIONS", std::nullopt, "OPTIONS", "", "OPTIONS", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto r = Await(client->Request<json>(c.method, Url("/echo"), c.body));
        EXPECT_EQ(r.Body["method"], IsDefault() ? c.defaultMethod : c.engineMethod);
        EXPECT_EQ(r.Body["body"], IsDefault() ? c.defaultBody : c.engineBody);
    }
    if (IsDefault()) {  // an unknown method falls back to GET
        auto r = Await(client->Request<json>("BREW", Url("/echo"), std::nullopt));
        EXPECT_EQ(r.Body["method"], "GET");
    }
}

// Follows one header, X-Custom, through its possible sources: the handler, the request's own
// options, the client's defaults and additional headers.
TEST_P(HttpClientTest, HeadersContentTypeAndHandlers) {
    std::vector<std::string> runs;
    client->AddHttpRequestHandler(std::make_shared<RecordingHandler>("sign", 1, runs));
    client->SetDefaultHandlers({"sign"});
    auto r = Await(client->Post<json>(Url("/echo"), std::string("{}")));
    EXPECT_EQ(runs, (std::vector<std::string>{"sign"}));
    EXPECT_EQ(r.Body["custom"], "sign");
    EXPECT_EQ(r.Body["contentType"], "application/json");
    if (IsDefault()) {
        EXPECT_EQ(r.Body["accept"], "application/json");
    }

    auto options = std::make_shared<HttpRequestOptions>();
    options->WithoutHandlers().AddHeader("X-Custom", "mine").ContentType = "text/plain";
    r = Await(client->Post<json>(Url("/echo"), std::string("hi"), options));
    // Still one run, from the first request: this one turned handlers off, so the caller's "mine"
    // was not overwritten.
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(r.Body["custom"], "mine");
    EXPECT_EQ(r.Body["contentType"], "text/plain");
    if (IsDefault()) {
        // The default transport accepts JSON and also the request's own content type. In the first
        // request both were application/json, and it was listed once.
        EXPECT_EQ(r.Body["accept"], "application/json, text/plain");
    }

    // Additional headers go on a clone of the client's defaults, which stay untouched.
    client->RequestOptions()->AddHeader("X-Custom", "default");
    r = Await(client->Get<json>(Url("/echo"), HttpHeaders{{"X-Custom", "extra"}}));
    EXPECT_EQ(r.Body["custom"], "sign");  // the handler still runs and sets its header last
    EXPECT_EQ(client->RequestOptions()->Headers->at("X-Custom"), "default");
}

TEST_P(HttpClientTest, StatusCodes) {
    auto missing = Await(client->Get<Echo>(Url("/missing")));
    EXPECT_EQ(missing.StatusCode, 404);
    // An HTTP error status completes the task instead of failing it. The transports word the
    // message differently: the bare reason phrase or the full status line.
    EXPECT_EQ(missing.StatusMessage, IsDefault() ? "Not Found" : "HTTP/1.1 404 Not Found");
    // The body {"gone":true} lacks Echo's keys, so converting it would throw. An empty Echo
    // therefore shows that an error body is not converted.
    EXPECT_TRUE(missing.Body.method.empty());

    auto created = Await(client->Get<Echo>(Url("/created")));
    // The engine transport reports 200 for a 201 answer, while the default one passes the real
    // status on. Both parse the body.
    EXPECT_EQ(created.StatusCode, IsDefault() ? 201 : 200);
    EXPECT_EQ(created.Body.method, "made");
}

TEST_P(HttpClientTest, ParseFailureFailsTheTask) {
    const auto text = AwaitFailure(client->Get<json>(Url("/text")));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix. The same check is used in the tests below.
    EXPECT_EQ(text.rfind(kErrorPrefix + Url("/text") + ", Method: GET", 0), 0u) << text;
}

TEST_P(HttpClientTest, HeaderThatSplitsTheRequestFailsAtOnceAndIsLogged) {
    auto task = client->Get<json>(Url("/echo"), HttpHeaders{{"X-Custom", "a\r\nInjected: 1"}});
    // Checked before any frame is stepped: a header value containing a line break has to be
    // rejected during the call itself, not after a round trip.
    ASSERT_TRUE(task.IsFaulted());
    const auto text = AwaitFailure(task);
    // With no request body the text after "Body: " is empty, and the carriage return before "Error
    // message" is part of the expected format.
    EXPECT_EQ(
        text.rfind(kErrorPrefix + Url("/echo") + ", Method: GET, Body: \r Error message: ", 0), 0u)
        << text;
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, kErrorPrefix + Url("/echo")));
}

// The transports report an unsupported scheme differently: the default client returns an already
// faulted task, while the engine client completes with status 0 and a message.
TEST_P(HttpClientTest, OnlyHttpAndHttps) {
    auto task = client->Get<json>("file:///etc/passwd");
    if (IsDefault()) {
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_EQ(AwaitFailure(task).rfind(kErrorPrefix + std::string("file:///etc/passwd"), 0),
                  0u);
    } else {
        auto r = Await(task);
        EXPECT_EQ(r.StatusCode, 0);
        EXPECT_FALSE(r.StatusMessage.empty());
    }
}

TEST_P(HttpClientTest, RefusedConnection) {
    // Uses a port with no listener rather than the fixture's server, so the connection itself is
    // refused. As with other transport errors, only the default client throws.
    const int closed = ClosedPort();
    ASSERT_GT(closed, 0);
    const auto url = "http://127.0.0.1:" + std::to_string(closed) + "/echo";
    auto task = client->Get<json>(url);
    if (IsDefault()) {
        EXPECT_EQ(AwaitFailure(task).rfind(kErrorPrefix + url, 0), 0u);
    } else {
        auto r = Await(task);
        EXPECT_EQ(r.StatusCode, 0);
        EXPECT_FALSE(r.StatusMessage.empty());
    }
}

TEST_P(HttpClientTest, TimeOut) {
    auto options = std::make_shared<HttpRequestOptions>();
    options->Timeout = 1;
    // The handler cannot answer while the gate is shut, so the request can end only through its
    // timeout.
    auto task = client->Get<json>(Url("/slow"), options);
    if (IsDefault()) {
        EXPECT_EQ(AwaitFailure(task).rfind(kErrorPrefix + Url("/slow"), 0), 0u);
    } else {
        auto r = Await(task);
        EXPECT_EQ(r.StatusCode, 0);
        EXPECT_NE(r.StatusMessage.find("timed out"), std::string::npos) << r.StatusMessage;
    }
    // Frees the server worker still waiting on the gate; the later call in TearDown then does
    // nothing.
    OpenGate();
}
