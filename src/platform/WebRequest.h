#pragma once
/// HTTP requests driven by the frame loop.
///
/// - Each running Runtime has one transfer engine (libcurl's multi interface). A PreUpdate hook
///   advances every transfer without blocking and completes the finished ones there, so awaiters
///   of SendWebRequest() resume on the main thread during PreUpdate.
/// - A request in flight keeps itself alive until it completes; callers may drop their handle.
/// - Only http and https are spoken, for the request URL and for redirects (at most 5 followed).
///   TLS peers and host names are always verified.
/// - SendWebRequest() never fails for network or HTTP errors: it completes, and result(),
///   responseCode(), error() and text() tell what happened.
/// - Destroying the Runtime aborts every request still in flight: each reads as done with
///   ConnectionError and "Request aborted", and its task is abandoned (awaiters are destroyed and
///   completion callbacks dropped, never run), like every other task at engine tear-down.
/// - Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Task.h"

namespace Engine {

enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,
    ProtocolError,
    DataProcessingError
};

namespace detail {
class WebTransferEngine;
}

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    /// The default cap on a response body: 32 MiB.
    static constexpr std::size_t kDefaultMaxResponseBytes = 32u * 1024u * 1024u;

    static std::shared_ptr<WebRequest> Get(std::string url);
    /// A POST carrying `body`, labelled with `contentType`; when that is empty libcurl labels it
    /// "application/x-www-form-urlencoded".
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType = "application/json");
    /// Any method that is a valid HTTP token ("GET", "POST", "PUT", "DELETE", "HEAD", "PATCH",
    /// "OPTIONS" …); throws std::invalid_argument otherwise.
    static std::shared_ptr<WebRequest> Create(std::string method, std::string url);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Sets or replaces (names compare case-insensitively) a request header. Throws
    /// std::invalid_argument for a name that is not an HTTP token or for CR, LF or NUL in the
    /// value, and std::logic_error once the request has been sent.
    void SetRequestHeader(const std::string& name, const std::string& value);
    /// The value set for `name`, or "".
    std::string GetRequestHeader(const std::string& name) const;
    /// The request body. Sent for every method but HEAD; POST, PUT and PATCH always carry a
    /// (possibly empty) body. Throws std::logic_error once sent.
    void SetBody(std::string body);
    /// Whole-transfer time-out in real seconds; 0 or less means none. Throws std::logic_error
    /// once sent.
    void SetTimeout(int seconds);
    int timeout() const { return timeoutSeconds_; }

    /// Starts the transfer on the running Runtime (std::logic_error when none runs). A URL that
    /// does not parse or whose scheme is not http or https fails at once with ConnectionError,
    /// before any network or file access. Calling it again returns the same task.
    Task<void> SendWebRequest();
    /// Stops the transfer and completes its task with ConnectionError and "Request aborted".
    /// Before sending, marks the request so; after completion, does nothing.
    void Abort();

    bool isDone() const { return done_; }
    WebRequestResult result() const { return result_; }
    /// The final HTTP status, 0 when no response arrived.
    long responseCode() const { return responseCode_; }
    /// The response body: kept for Success and ProtocolError, empty for the other results.
    const std::string& text() const { return text_; }
    /// Empty on success. ConnectionError: libcurl's description (a time-out reads
    /// "Operation timed out after … milliseconds …"). ProtocolError (status >= 400): the status
    /// line, e.g. "HTTP/1.1 404 Not Found". DataProcessingError: the body cap was exceeded.
    const std::string& error() const { return error_; }
    /// The final response's header `name` (case-insensitive); repeated headers are joined with
    /// ", "; "" when absent.
    std::string GetResponseHeader(const std::string& name) const;
    /// The final response's headers in arrival order.
    const std::vector<std::pair<std::string, std::string>>& responseHeaders() const {
        return responseHeaders_;
    }
    /// 0 … 1 while running (0 while the size is unknown); 1 once done.
    float downloadProgress() const;
    float uploadProgress() const;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    /// The response body cap in bytes, read when a request is sent; beyond it the transfer stops
    /// with DataProcessingError.
    static std::size_t maxResponseBytes();
    static void SetMaxResponseBytes(std::size_t bytes);

    /// Requests in flight on the running Runtime.
    static int ActiveRequestCount();
    /// Blocks for at most `maxMilliseconds` until a transfer of the running Runtime has network
    /// activity or a libcurl timer is due; returns at once when none is in flight. For headless
    /// tools and tests that run frames back to back; never call it from inside a frame.
    /// Returns whether requests are in flight.
    static bool WaitForNetwork(int maxMilliseconds);
    /// Advances the running Runtime's transfers once and completes the finished ones, as the
    /// PreUpdate hook does each frame, so their awaiters resume here. For exit paths that wait
    /// for a last answer outside the frame loop; never call it from inside PreUpdate.
    static void PumpNetwork();

private:
    friend class detail::WebTransferEngine;
    struct Transfer;

    WebRequest(std::string method, std::string url);

    bool CheckUrl(std::string& failure);
    bool Configure(std::string& failure);
    void OnTransferDone(int curlCode);
    void Finish(WebRequestResult result, std::string error);
    void AbandonAtShutdown();
    void ReleaseTransfer();
    void ThrowIfSent(const char* what) const;

    std::string method_;
    std::string url_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    int timeoutSeconds_ = 0;

    bool sent_ = false;
    bool done_ = false;
    WebRequestResult result_ = WebRequestResult::InProgress;
    long responseCode_ = 0;
    std::string text_;
    std::string error_;
    std::string statusLine_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::size_t bodyCap_ = kDefaultMaxResponseBytes;
    bool bodyTooLarge_ = false;
    long long dlTotal_ = 0, dlNow_ = 0, ulTotal_ = 0, ulNow_ = 0;

    std::unique_ptr<Transfer> transfer_;
    detail::WebTransferEngine* engine_ = nullptr;  // set while in flight
    std::unique_ptr<TaskCompletionSource<void>> completion_;
    Task<void> task_;
};

}  // namespace Engine
