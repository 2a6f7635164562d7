/*
 * Sends each request through the blocking cpp-httplib client without holding up the main thread.
 * RequestInternal() checks the request on the calling thread and gathers what is to be sent in a
 * Plan; Perform() makes the call on a new worker thread and returns an Outcome; Complete(), posted
 * to the main thread, turns that into a result or an exception. Workers stay in workers_, guarded
 * by mutex_, until a later request reaps them or the destructor joins them.
 */
#include "common/Http/HttpClientDefault.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>

#include "platform/Runtime.h"

namespace Tessik::Common {

// `done` is shared because the thread holds its own copy of the flag and so needs no pointer to
// its Worker. A std::thread that is still joinable when destroyed ends the process, so a Worker
// may be dropped only after a join.
struct HttpClientDefault::Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

namespace {

enum class Verb { Get, Delete, Options, Put, Post };

// The comparison is exact: "post" in lower case ends up as Get.
Verb MapMethod(const std::string& method) {
    if (method == HttpMethods::Delete) return Verb::Delete;
    if (method == HttpMethods::Options) return Verb::Options;
    if (method == HttpMethods::Patch || method == HttpMethods::Put) return Verb::Put;
    if (method == HttpMethods::Post) return Verb::Post;
    return Verb::Get;
}

/// Splits an http or https URL into "scheme://authority" and the path with its query.
void SplitUrl(const std::string& url, std::string& origin, std::string& path) {
    // Raw bytes go on the request line as they stand: refuse anything that could break it.
    for (const unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) throw std::invalid_argument("URL contains a blank or control");
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) throw std::invalid_argument("URL has no scheme");
    std::string scheme = url.substr(0, schemeEnd);
    // Schemes are case-insensitive, so "HTTPS" has to pass the test below. The lambda takes
    // unsigned char because std::tolower is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https")
        throw std::invalid_argument("Only http and https URLs are supported");
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    // Without a path, query or fragment hostEnd is npos; the count is then far too large and
    // substr stops at the end of the URL.
    const std::string authority = url.substr(hostStart, hostEnd - hostStart);
    // An '@' would mean user information before the host, which is refused here.
    if (authority.empty() || authority.find('@') != std::string::npos)
        throw std::invalid_argument("URL has no usable host");
    origin = scheme + "://" + authority;
    path = hostEnd == std::string::npos ? std::string() : url.substr(hostEnd);
    // A fragment is not part of an HTTP request. With "?q=1#top" after the host, this line leaves
    // "?q=1" and the next one makes it "/?q=1".
    if (const auto fragment = path.find('#'); fragment != std::string::npos) path.resize(fragment);
    if (path.empty() || path.front() != '/') path.insert(0, "/");
}

void CheckHeader(const std::string& name, const std::string& value) {
    const auto splits = [](const std::string& s) {
        // The length 3 is given because the literal contains a NUL, at which a plain C string
        // would end.
        return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
    };
    // The text names the header but not its value, since RequestJson() writes it to the log.
    if (name.empty() || splits(name) || splits(value))
        throw std::invalid_argument("Invalid header: " + name);
}

// `responded` means that the server answered, whatever the status; when it is false, only `error`
// is of use.
struct Outcome {
    bool responded = false;
    int status = 0;
    std::string reason;
    std::string body;
    std::string error;
};

// Holds its own copies, so Perform() never reads the options object, which other owners may still
// change.
struct Plan {
    std::string origin;
    std::string path;
    Verb verb = Verb::Get;
    httplib::Headers headers;
    std::string body;
    std::string contentType;
    int timeout = 0;
};

// Runs on the worker thread. Exceptions become `error` because one that left the thread function
// would end the process.
Outcome Perform(const Plan& plan) {
    Outcome outcome;
    try {
        httplib::Client client(plan.origin);
        // Zero or a negative value keeps the library's own limits. The three limits are separate:
        // with 30, connecting may take up to 30 seconds and a read may then wait as long again.
        if (plan.timeout > 0) {
            client.set_connection_timeout(plan.timeout);
            client.set_read_timeout(plan.timeout);
            client.set_write_timeout(plan.timeout);
        }
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        client.enable_server_certificate_verification(true);
#endif
        // A start value without a response; each case below replaces it.
        httplib::Result result(nullptr, httplib::Error::Unknown);
        switch (plan.verb) {
            case Verb::Get:
                result = client.Get(plan.path, plan.headers);
                break;
            case Verb::Delete:
                result = client.Delete(plan.path, plan.headers);
                break;
            case Verb::Options:
                result = client.Options(plan.path, plan.headers);
                break;
            case Verb::Put:
                result = client.Put(plan.path, plan.headers, plan.body, plan.contentType);
                break;
            case Verb::Post:
                result = client.Post(plan.path, plan.headers, plan.body, plan.contentType);
                break;
        }
        // True for any HTTP answer, a 404 included; Complete() judges the status.
        if (result) {
            outcome.responded = true;
            outcome.status = result->status;
            outcome.reason = result->reason;
            outcome.body = result->body;
        } else {
            outcome.error = httplib::to_string(result.error());
        }
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

void Complete(Engine::TaskCompletionSource<HttpJsonResponse>& completion,
              const HttpRequest& request, Outcome& outcome) {
    if (!outcome.responded) {
        completion.TrySetException(std::make_exception_ptr(
            HttpRequestException(HttpRequestErrorText(request, outcome.error))));
        return;
    }
    HttpJsonResponse response;
    response.StatusCode = outcome.status;
    // An error status is a result, not an exception: a 404 gives StatusCode 404, the reason phrase
    // and an absent Body.
    if (outcome.status < 200 || outcome.status > 299) {
        response.StatusMessage = outcome.reason;
        completion.TrySetResult(std::move(response));
        return;
    }
    try {
        // A success status must come with JSON; any other body, an empty one included, fails the
        // task.
        response.Body = nlohmann::json::parse(outcome.body);
    } catch (const nlohmann::json::exception& e) {
        completion.TrySetException(
            std::make_exception_ptr(HttpRequestException(HttpRequestErrorText(request, e.what()))));
        return;
    }
    completion.TrySetResult(std::move(response));
}

}  // namespace

HttpClientDefault::HttpClientDefault(std::string userAgent,
                                     std::vector<std::shared_ptr<IHttpRequestHandler>> handlers,
                                     std::shared_ptr<HttpRequestOptions> requestOptions)
    : HttpClientAbstract(std::move(userAgent), std::move(handlers), std::move(requestOptions)) {}

// The list is taken out under the lock and joined after it is released, so mutex_ is not held
// while requests run to their end.
HttpClientDefault::~HttpClientDefault() {
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        if (worker->thread.joinable()) worker->thread.join();
}

// Runs at each new request so that finished threads do not pile up. It locks mutex_ itself, and
// std::mutex is not recursive, so the caller must not hold it.
void HttpClientDefault::ReapFinished() {
    std::lock_guard lock(mutex_);
    std::erase_if(workers_, [](const std::shared_ptr<Worker>& worker) {
        if (!worker->done->load()) return false;
        // Does not wait for the network: `done` is set as the thread's last step.
        worker->thread.join();
        return true;
    });
}

Engine::Task<HttpJsonResponse> HttpClientDefault::RequestInternal(HttpRequest request) {
    // A handler may have cleared the options.
    if (!request.Options) request.Options = std::make_shared<HttpRequestOptions>();
    const auto& options = *request.Options;
    Plan plan;
    SplitUrl(request.Url, plan.origin, plan.path);
    plan.verb = MapMethod(request.Method);
    plan.timeout = options.Timeout;
    // A ContentType of "text/plain" gives "application/json, text/plain".
    plan.headers.emplace("Accept", options.ContentType.empty()
                                       ? std::string("application/json")
                                       : "application/json, " + options.ContentType);
    if (options.Headers)
        for (const auto& [name, value] : *options.Headers) {
            CheckHeader(name, value);
            plan.headers.emplace(name, value);
        }
    CheckHeader("Accept", plan.headers.find("Accept")->second);
    if (request.Body && !request.Body->empty() &&
        (request.Method == HttpMethods::Post || request.Method == HttpMethods::Put)) {
        plan.body = *request.Body;
        plan.contentType = options.ContentType.empty() ? "application/json" : options.ContentType;
    }
    // The worker needs the Runtime to post its result. Like the checks above, this throws before a
    // thread exists, and RequestJson() turns it into a failed task.
    if (!Engine::Runtime::TryCurrent()) throw std::logic_error("No running engine");

    ReapFinished();
    Engine::TaskCompletionSource<HttpJsonResponse> completion;
    // Taken before `completion` is moved into the thread.
    auto task = completion.GetTask();
    auto worker = std::make_shared<Worker>();
    worker->thread =
        std::thread([plan = std::move(plan), request = std::move(request),
                     completion = std::move(completion), done = worker->done]() mutable {
            auto outcome = std::make_shared<Outcome>(Perform(plan));
            Engine::Runtime::PostToMainThread(
                [completion = std::move(completion), request = std::move(request),
                 outcome]() mutable { Complete(completion, request, *outcome); });
            // Set after the result is posted, so a worker that reads as done has nothing left to
            // deliver.
            done->store(true);
        });
    // The thread may have finished before it is listed; the next ReapFinished() then picks it up.
    std::lock_guard lock(mutex_);
    workers_.push_back(std::move(worker));
    return task;
}

}  // namespace Tessik::Common
