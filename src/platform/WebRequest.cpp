/*
 * Runs HTTP requests on libcurl's multi interface without blocking the game loop. SendWebRequest
 * checks the URL, configures an easy handle and gives it to the current Runtime's engine, which
 * holds a reference to the request while the transfer is active. The engine's Tick, run in
 * PreUpdate or through PumpNetwork, moves data, during which the callbacks fill in text, headers
 * and progress. A finished transfer leaves the engine first, then OnTransferDone picks the result
 * and Finish completes the task. Abort reaches Finish by a shorter way, while engine shutdown
 * drops the task without completing it.
 */
#include "platform/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/Debug.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"

namespace Engine {
namespace {

constexpr const char* kAborted = "Request aborted";
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;

// Read once per request, when it is sent, so a later change does not affect transfers already
// under way.
std::atomic<std::size_t> g_maxResponseBytes{WebRequest::kDefaultMaxResponseBytes};

// If start-up throws, call_once does not count the call as done, so the next request tries again.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK)
            throw std::runtime_error(std::string("libcurl start-up failed: ") +
                                     curl_easy_strerror(rc));
    });
}

// Accepts the characters HTTP allows in a method or header name: "X-Id" passes, while "X Id",
// "X:Id" and an empty string fail. This keeps separators and line breaks out of the request line
// and header names.
bool IsToken(std::string_view s) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || kSymbols.find(c) != std::string_view::npos;
    });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns a view into the caller's characters, so the result must be copied if it is to outlive
// them. Header lines arrive from libcurl with their line ending, which is removed here too.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// An unknown or zero total gives 0 rather than a division by zero; 50 of 200 gives 0.25, and a
// count past the total is held at 1.
float Ratio(long long now, long long total) {
    if (total <= 0) return 0.0f;
    return static_cast<float>(std::clamp(static_cast<double>(now) / total, 0.0, 1.0));
}

}  // namespace

// ---------------------------------------------------------------- transfer engine

namespace detail {

/// One libcurl multi handle per Runtime. Owned only by its PreUpdate hook, so it goes away with
/// the Runtime's Game Loop, after every scene object and suspended coroutine is gone.
class WebTransferEngine {
public:
    explicit WebTransferEngine(Runtime* runtime) : runtime_(runtime), multi_(curl_multi_init()) {
        if (!multi_) throw std::runtime_error("libcurl could not create a transfer engine");
    }

    // The order matters. The list is moved out and each request is detached from the engine before
    // any of them is abandoned, so code run by that clean-up finds an empty engine and no pointer
    // back to it. Easy handles leave the multi handle before they are freed, and the multi handle
    // goes last. current_ is cleared only if it still names this engine, as one for another
    // Runtime may have replaced it.
    ~WebTransferEngine() {
        if (current_ == this) current_ = nullptr;
        auto active = std::move(active_);
        active_.clear();
        for (auto& [easy, request] : active) {
            curl_multi_remove_handle(multi_, easy);
            request->engine_ = nullptr;
        }
        for (auto& entry : active) entry.second->AbandonAtShutdown();
        active.clear();
        curl_multi_cleanup(multi_);
    }

    WebTransferEngine(const WebTransferEngine&) = delete;
    WebTransferEngine& operator=(const WebTransferEngine&) = delete;

    // Creates the engine on the first request of a Runtime. The hook's lambda holds the owning
    // pointer and current_ is just a shortcut to it, so dropping the hook destroys the engine.
    static WebTransferEngine& ForCurrentRuntime() {
        Runtime& runtime = Runtime::Current();
        if (current_ && current_->runtime_ == &runtime) return *current_;
        GlobalInit();
        auto engine = std::make_shared<WebTransferEngine>(&runtime);
        runtime.loop().AddHook(PlayerLoopTiming::PreUpdate, [engine] { engine->Tick(); });
        current_ = engine.get();
        return *current_;
    }

    /// The engine of the running Runtime, or null when it has none yet.
    static WebTransferEngine* Existing() {
        Runtime* runtime = Runtime::TryCurrent();
        return runtime && current_ && current_->runtime_ == runtime ? current_ : nullptr;
    }

    // On failure nothing is recorded and engine_ stays unset, so the caller must finish the
    // request itself. On success the map's reference keeps the request alive even if the caller
    // drops its own.
    bool Add(std::shared_ptr<WebRequest> request, CURL* easy, std::string& failure) {
        const CURLMcode mc = curl_multi_add_handle(multi_, easy);
        if (mc != CURLM_OK) {
            failure = curl_multi_strerror(mc);
            return false;
        }
        request->engine_ = this;
        active_.emplace(easy, std::move(request));
        return true;
    }

    /// Takes a transfer off without completing it; returns the reference it held.
    std::shared_ptr<WebRequest> Remove(CURL* easy) {
        auto it = active_.find(easy);
        if (it == active_.end()) return nullptr;
        // Moved out before the erase, so that erasing the entry cannot destroy the request while
        // it is still being detached.
        auto request = std::move(it->second);
        active_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        request->engine_ = nullptr;
        return request;
    }

    // One step of all transfers: libcurl does what it can without waiting, then the finished ones
    // are completed. Completion code runs inside this call.
    void Tick() {
        if (active_.empty()) return;
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi_, &running);
        if (mc != CURLM_OK)
            Debug::LogError(std::string("Web requests: ") + curl_multi_strerror(mc));
        // Completions resume awaiters, which may start or abort other requests meanwhile;
        // libcurl drops the messages of handles removed that way.
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The handle and result are copied first, because removing the handle from the multi
            // handle invalidates the message.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            std::shared_ptr<WebRequest> request = Remove(easy);
            // The local reference keeps the request alive through its completion, now that the map
            // has let go of it.
            if (request) request->OnTransferDone(code);
        }
    }

    // Sleeps until there is socket activity or the time is up, but completes nothing: a Tick must
    // follow. The result says whether transfers remain, not whether data arrived. A negative time
    // counts as 0.
    bool Wait(int maxMilliseconds) {
        if (active_.empty()) return false;
        curl_multi_poll(multi_, nullptr, 0, std::max(0, maxMilliseconds), nullptr);
        return !active_.empty();
    }

    int count() const { return static_cast<int>(active_.size()); }

private:
    static inline WebTransferEngine* current_ = nullptr;

    Runtime* runtime_;
    CURLM* multi_;
    std::unordered_map<CURL*, std::shared_ptr<WebRequest>> active_;
};

}  // namespace detail

// ---------------------------------------------------------------- one transfer

struct WebRequest::Transfer {
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes to this buffer during the transfer, so it must live as long as the easy
    // handle does.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    /// Set by a callback that had to stop the transfer; becomes the DataProcessingError text.
    std::string dataError;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle is freed first because it still refers to the header list and the URL
    // handle.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        if (url) curl_url_cleanup(url);
    }

    // libcurl callbacks: C code is on the stack, so nothing may be thrown through them.

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        const std::size_t bytes = size * count;
        std::string& text = request->text_;
        // Compares with the room left, so neither side can wrap around. With a cap of 10 and 8
        // bytes held, 2 more fit but 3 stop the transfer; the min keeps the room at 0 or above.
        if (bytes > request->bodyCap_ - std::min(text.size(), request->bodyCap_)) {
            request->transfer_->dataError = "Response body exceeds the limit of " +
                                            std::to_string(request->bodyCap_) + " bytes";
            return CURL_WRITEFUNC_ERROR;
        }
        try {
            text.append(data, bytes);
        } catch (...) {
            request->transfer_->dataError = "Out of memory while receiving the response body";
            return CURL_WRITEFUNC_ERROR;
        }
        return bytes;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        const std::size_t bytes = size * count;
        const std::string_view line(data, bytes);
        try {
            if (line.starts_with("HTTP/")) {
                // A new response begins (after a redirect or an interim 1xx): only the last counts.
                request->statusLine_ = Trim(line);
                request->responseHeaders_.clear();
            } else if (const auto colon = line.find(':');
                       colon != std::string_view::npos && colon > 0) {
                request->responseHeaders_.emplace_back(Trim(line.substr(0, colon)),
                                                       Trim(line.substr(colon + 1)));
            }
        } catch (...) {
            request->transfer_->dataError = "Out of memory while receiving the response headers";
            // A count other than the one received tells libcurl to stop the transfer, and header
            // lines are not empty, so 0 is enough.
            return 0;
        }
        return bytes;
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow) {
        auto* request = static_cast<WebRequest*>(user);
        request->dlTotal_ = dlTotal;
        request->dlNow_ = dlNow;
        request->ulTotal_ = ulTotal;
        request->ulNow_ = ulNow;
        // Any value other than 0 would make libcurl abort the transfer.
        return 0;
    }
};

// ---------------------------------------------------------------- WebRequest

WebRequest::WebRequest(std::string method, std::string url)
    : method_(std::move(method)),
      url_(std::move(url)),
      completion_(std::make_unique<TaskCompletionSource<void>>()),
      task_(completion_->GetTask()) {}

// Defined here because destroying transfer_ needs the complete Transfer type.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Create("GET", std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
    auto request = Create("POST", std::move(url));
    request->body_ = std::move(body);
    // With an empty content type no header is set here, and libcurl sends its own form default for
    // a POST.
    if (!contentType.empty()) request->SetRequestHeader("Content-Type", contentType);
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Create(std::string method, std::string url) {
    if (!IsToken(method)) throw std::invalid_argument("Invalid HTTP method: " + method);
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(method), std::move(url)));
}

// Guards the setters: once sent, libcurl reads straight from body_, so changing it would pull
// memory from under a running transfer. done_ also covers a request aborted before it was sent.
void WebRequest::ThrowIfSent(const char* what) const {
    if (sent_ || done_)
        throw std::logic_error(std::string(what) + ": the request was already sent or aborted");
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    ThrowIfSent("SetRequestHeader");
    if (!IsToken(name)) throw std::invalid_argument("Invalid request header name: " + name);
    // The length is given explicitly because the NUL would otherwise end the set. A line break in
    // the value could start another header.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw std::invalid_argument("Request header " + name + " holds a line break or NUL");
    // Names are unique without regard to case: setting "accept" after "Accept" replaces the value
    // and keeps the first spelling.
    for (auto& [key, existing] : requestHeaders_) {
        if (EqualsNoCase(key, name)) {
            existing = value;
            return;
        }
    }
    requestHeaders_.emplace_back(name, value);
}

std::string WebRequest::GetRequestHeader(const std::string& name) const {
    for (const auto& [key, value] : requestHeaders_)
        if (EqualsNoCase(key, name)) return value;
    return {};
}

void WebRequest::SetBody(std::string body) {
    ThrowIfSent("SetBody");
    body_ = std::move(body);
}

void WebRequest::SetTimeout(int seconds) {
    ThrowIfSent("SetTimeout");
    timeoutSeconds_ = std::max(0, seconds);
}

Task<void> WebRequest::SendWebRequest() {
    // A second call returns the same task and sends nothing; after an early Abort that task is
    // already complete.
    if (sent_ || done_) {
        sent_ = true;
        return task_;
    }
    // Fetched before sent_ is set, so if no engine can be made and this throws, the request still
    // counts as unsent.
    auto& engine = detail::WebTransferEngine::ForCurrentRuntime();
    sent_ = true;
    bodyCap_ = g_maxResponseBytes.load();
    transfer_ = std::make_unique<Transfer>();
    std::string failure;
    // The steps run in order and stop at the first failure, which is reported through the result
    // and an already completed task instead of an exception. shared_from_this requires the request
    // to be owned by a shared_ptr, as Create ensures.
    if (!CheckUrl(failure) || !Configure(failure) ||
        !engine.Add(shared_from_this(), transfer_->easy, failure))
        Finish(WebRequestResult::ConnectionError, std::move(failure));
    return task_;
}

bool WebRequest::CheckUrl(std::string& failure) {
    // Outside input must never reach local files or other protocols: only http(s) URLs pass.
    if (url_.find('\0') != std::string::npos) {
        failure = "Invalid URL: it holds a NUL character";
        return false;
    }
    Transfer& t = *transfer_;
    t.url = curl_url();
    if (!t.url) {
        failure = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return false;
    }
    // Without flags no scheme is guessed, so "example.com/a" fails here. Configure passes on this
    // same parsed handle, so the URL checked is the URL fetched.
    if (const CURLUcode uc = curl_url_set(t.url, CURLUPART_URL, url_.c_str(), 0); uc != CURLUE_OK) {
        failure = std::string("Invalid URL: ") + curl_url_strerror(uc);
        return false;
    }
    char* raw = nullptr;
    if (curl_url_get(t.url, CURLUPART_SCHEME, &raw, 0) != CURLUE_OK || !raw) {
        failure = "Invalid URL: no scheme";
        return false;
    }
    std::string scheme(raw);
    curl_free(raw);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) {
        failure = "Unsupported protocol: " + scheme + " (only http and https are allowed)";
        return false;
    }
    return true;
}

bool WebRequest::Configure(std::string& failure) {
    Transfer& t = *transfer_;
    t.easy = curl_easy_init();
    if (!t.easy) {
        failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    CURLcode rc = CURLE_OK;
    // The first error sticks and turns later calls into no-ops, so a single check at the end is
    // enough.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(t.easy, option, value);
    };
    set(CURLOPT_CURLU, t.url);
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, t.errorBuffer);
    set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode; the cap counts decoded
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    // The limit covers the whole transfer, not just connecting; with 0 the option is left unset.
    if (timeoutSeconds_ > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds_) * 1000L);

    // POST, PUT and PATCH send a body even when it is empty, so a length of 0 is stated; HEAD
    // never sends one; other methods do so only if one was set. A GET with a body takes the
    // custom-request branch, as the body options would otherwise turn it into a POST.
    const bool alwaysBody = method_ == "POST" || method_ == "PUT" || method_ == "PATCH";
    const bool sendBody = method_ != "HEAD" && (alwaysBody || !body_.empty());
    if (method_ == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (method_ == "GET" && !sendBody) {
        set(CURLOPT_HTTPGET, 1L);
    } else if (method_ != "POST") {
        set(CURLOPT_CUSTOMREQUEST, method_.c_str());
    }
    // The size is given because the body may contain NUL bytes. libcurl does not copy the data, so
    // body_ must stay unchanged until the transfer ends.
    if (sendBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        set(CURLOPT_POSTFIELDS, body_.data());
    }

    bool hasExpect = false;
    for (const auto& [name, value] : requestHeaders_) {
        if (EqualsNoCase(name, "Expect")) hasExpect = true;
        // "Name;" is libcurl's way to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // On failure the old list is still intact, so t.headers keeps it and ~Transfer frees it.
        curl_slist* next = curl_slist_append(t.headers, line.c_str());
        if (!next)
            rc = CURLE_OUT_OF_MEMORY;
        else
            t.headers = next;
    }
    // No "Expect: 100-continue" round trip unless the caller asks for one.
    if (!hasExpect) {
        if (curl_slist* next = curl_slist_append(t.headers, "Expect:"))
            t.headers = next;
        else
            rc = CURLE_OUT_OF_MEMORY;
    }
    set(CURLOPT_HTTPHEADER, t.headers);

    if (rc != CURLE_OK) {
        failure = curl_easy_strerror(rc);
        return false;
    }
    return true;
}

void WebRequest::OnTransferDone(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
    responseCode_ = status;
    // Checked first, because a callback that stops the transfer also yields a libcurl error, whose
    // text would hide the real cause. A 404 that arrives intact gets past the first two checks and
    // becomes a ProtocolError with the status line as its message.
    if (!transfer_->dataError.empty()) {
        Finish(WebRequestResult::DataProcessingError, transfer_->dataError);
    } else if (code != CURLE_OK) {
        std::string message =
            transfer_->errorBuffer[0] ? transfer_->errorBuffer : curl_easy_strerror(code);
        Finish(WebRequestResult::ConnectionError, std::move(message));
    } else if (status >= 400) {
        std::string message = statusLine_.empty() ? "HTTP " + std::to_string(status) : statusLine_;
        Finish(WebRequestResult::ProtocolError, std::move(message));
    } else {
        Finish(WebRequestResult::Success, {});
    }
}

// The state is complete before the task is, because awaiters may resume inside TrySetResult and
// read the result at once. The error is taken by value since callers pass text that lives in
// transfer_, which is freed on the first line.
void WebRequest::Finish(WebRequestResult result, std::string error) {
    transfer_.reset();
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    // A partial body is no answer; keep it only for a complete response.
    if (result != WebRequestResult::Success && result != WebRequestResult::ProtocolError)
        text_.clear();
    if (completion_) completion_->TrySetResult();
}

// Works before sending, when there is no engine to leave, and during a transfer; once done it does
// nothing, so a finished result is not overwritten.
void WebRequest::Abort() {
    if (done_) return;
    std::shared_ptr<WebRequest> keep;  // the engine's reference, until completion has run
    if (engine_ && transfer_) keep = engine_->Remove(transfer_->easy);
    Finish(WebRequestResult::ConnectionError, kAborted);
}

void WebRequest::AbandonAtShutdown() {
    engine_ = nullptr;
    transfer_.reset();
    done_ = true;
    result_ = WebRequestResult::ConnectionError;
    error_ = kAborted;
    text_.clear();
    // The Runtime is gone: nothing may resume. Dropping the source abandons the task.
    completion_.reset();
}

// Repeated headers are joined in order of arrival: "a" and "b" give "a, b". The found flag, rather
// than a test for empty text, keeps the separator after an empty first value. A missing header and
// an empty one both give an empty string.
std::string WebRequest::GetResponseHeader(const std::string& name) const {
    std::string joined;
    bool found = false;
    for (const auto& [key, value] : responseHeaders_) {
        if (!EqualsNoCase(key, name)) continue;
        if (found) joined += ", ";
        joined += value;
        found = true;
    }
    return joined;
}

// Reads 1 once the request is done, even if it failed or was aborted, and 0 while the server has
// not told the size.
float WebRequest::downloadProgress() const {
    return done_ ? 1.0f : Ratio(dlNow_, dlTotal_);
}

float WebRequest::uploadProgress() const {
    return done_ ? 1.0f : Ratio(ulNow_, ulTotal_);
}

std::size_t WebRequest::maxResponseBytes() {
    return g_maxResponseBytes.load();
}

void WebRequest::SetMaxResponseBytes(std::size_t bytes) {
    g_maxResponseBytes.store(bytes);
}

// Uses Existing, so asking for the count does not create an engine.
int WebRequest::ActiveRequestCount() {
    auto* engine = detail::WebTransferEngine::Existing();
    return engine ? engine->count() : 0;
}

// Advances transfers outside the frame hook; awaiters may resume before it returns.
void WebRequest::PumpNetwork() {
    if (auto* engine = detail::WebTransferEngine::Existing()) engine->Tick();
}

// Pair this with PumpNetwork in a loop: waiting alone does not finish any request.
bool WebRequest::WaitForNetwork(int maxMilliseconds) {
    auto* engine = detail::WebTransferEngine::Existing();
    return engine && engine->Wait(maxMilliseconds);
}

}  // namespace Engine
