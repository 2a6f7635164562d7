/*
 * Keeps the process-wide list of request handlers and chooses the HTTP client that requests go out
 * through. The list outlives the choice of client, so a client registered in the container later
 * still receives the handlers added before it. Send passes a request to SendOnce, which turns
 * failures other than cancellation into a raw answer with status -1. Send then shows that answer
 * to ClockWasOff and, if the clock was moved, calls SendOnce a second time.
 */
#include "cloud/HttpUtility.h"

#include <algorithm>
#include <exception>

#include "cloud/VarnelHttpClient.h"
#include "cloud/detail/CloudJson.h"
#include "common/Http/HttpClientAbstract.h"
#include "common/IocContainer.h"
#include "platform/Debug.h"

namespace Tessik::App::Cloud {

namespace {

struct UtilityState {
    std::vector<std::shared_ptr<Common::IHttpRequestHandler>> httpRequestHandlers;
    // Held apart from httpClient, because a filled httpClient ends the search for a registered
    // client while this one does not.
    std::shared_ptr<VarnelHttpClient> defaultHttpClient;
    std::shared_ptr<Common::IHttpClient> httpClient;
    HttpUtility::RefusalClock refusalClock;
};

UtilityState& State() {
    static auto* state = new UtilityState;  // never destroyed: requests may finish at exit
    return *state;
}

std::vector<std::string> HandlerNames(const UtilityState& s) {
    std::vector<std::string> names;
    for (const auto& handler : s.httpRequestHandlers) names.push_back(handler->Name());
    return names;
}

// Other implementations of IHttpClient have no default handler list to set here and are left as
// they are.
void MakeDefaults(Common::IHttpClient& client, const std::vector<std::string>& names) {
    if (auto* pipeline = dynamic_cast<Common::HttpClientAbstract*>(&client))
        pipeline->SetDefaultHandlers(names);
}

// The client's own options are cloned, so the headers of one request do not leak into the next.
std::shared_ptr<Common::HttpRequestOptions> OptionsWith(const Common::IHttpClient& client,
                                                        const Common::HttpHeaders& headers) {
    auto base = client.RequestOptions();
    auto options = base ? base->Clone() : std::make_shared<Common::HttpRequestOptions>();
    for (const auto& [key, value] : headers) options->AddHeader(key, value);
    return options;
}

}  // namespace

namespace detail {
std::int64_t LocalTimestampForDelta() {
    return LocalNowMilliseconds();
}
}  // namespace detail

std::shared_ptr<Common::IHttpClient> HttpUtility::HttpClient() {
    auto& s = State();
    if (s.httpClient) return s.httpClient;
    std::shared_ptr<Common::IHttpClient> registered;
    // Asked again on every call until a client is registered; from then on the default client is
    // no longer handed out.
    if (Common::IocContainer::TryResolve(registered) && registered) {
        for (const auto& handler : s.httpRequestHandlers)
            registered->AddHttpRequestHandler(handler);
        MakeDefaults(*registered, HandlerNames(s));
        s.httpClient = registered;
        return registered;
    }
    // Needs no replay of the handlers: AddHttpRequestHandler adds each one to this client as it
    // arrives.
    if (!s.defaultHttpClient) s.defaultHttpClient = std::make_shared<VarnelHttpClient>("");
    return s.defaultHttpClient;
}

void HttpUtility::AddHttpRequestHandler(std::shared_ptr<Common::IHttpRequestHandler> handler) {
    if (!handler) return;
    auto& s = State();
    const std::string name = handler->Name();
    // Compares names, not objects: a second handler with a name in use is dropped and the first
    // stays in force.
    if (std::any_of(s.httpRequestHandlers.begin(), s.httpRequestHandlers.end(),
                    [&](const auto& h) { return h->Name() == name; }))
        return;
    s.httpRequestHandlers.push_back(handler);
    auto client = HttpClient();
    client->AddHttpRequestHandler(handler);
    MakeDefaults(*client, HandlerNames(s));
}

std::vector<std::shared_ptr<Common::IHttpRequestHandler>> HttpUtility::HttpRequestHandlers() {
    return State().httpRequestHandlers;
}

void HttpUtility::SetRefusalClock(RefusalClock clock) {
    State().refusalClock = std::move(clock);
}

// The container is not touched, so a client still registered there is picked up again by the next
// HttpClient call.
void HttpUtility::ResetForTests() {
    auto& s = State();
    s.refusalClock = nullptr;
    s.httpRequestHandlers.clear();
    s.defaultHttpClient.reset();
    s.httpClient.reset();
}

std::string HttpUtility::NoBodyMessage(const Common::HttpJsonResponse& raw) {
    return raw.StatusMessage.empty() ? "The answer carries no body." : raw.StatusMessage;
}

// The clock is called last, after the answer has passed the other tests, because calling it can
// change the client's time. A timestamp that is missing, a string, a fraction, zero or negative
// never reaches it.
bool HttpUtility::ClockWasOff(const Common::HttpJsonResponse& raw) {
    const auto& clock = State().refusalClock;
    if (raw.StatusCode != Common::HttpStatusCodes::Unauthorized || !clock || !raw.Body ||
        !raw.Body->is_object())
        return false;
    const auto it = raw.Body->find("timestamp");
    if (it == raw.Body->end() || !it->is_number_integer()) return false;
    const auto serverTime = it->get<std::int64_t>();
    return serverTime > 0 && clock(serverTime);
}

Engine::Task<Common::HttpJsonResponse> HttpUtility::Send(std::string method, std::string url,
                                                         std::optional<std::string> data,
                                                         Common::HttpHeaders headers) {
    // Passes copies, since the same arguments may be needed for the second sending.
    auto first = SendOnce(method, url, data, headers);
    Common::HttpJsonResponse raw = co_await first;
    if (ClockWasOff(raw)) {
        // Signed anew, with the server's time and a new nonce.
        auto again =
            SendOnce(std::move(method), std::move(url), std::move(data), std::move(headers));
        // The second answer is not tested again, so a repeated 401 goes back to the caller instead
        // of starting a loop.
        raw = co_await again;
    }
    co_return raw;
}

Engine::Task<Common::HttpJsonResponse> HttpUtility::SendOnce(std::string method, std::string url,
                                                             std::optional<std::string> data,
                                                             Common::HttpHeaders headers) {
    Common::HttpJsonResponse raw;
    raw.StatusCode = -1;
    try {
        // Inside the try block, so a failure to obtain the client or prepare the request also
        // becomes status -1.
        auto client = HttpClient();
        auto request = client->RequestJson(std::move(method), std::move(url), std::move(data),
                                           OptionsWith(*client, headers));
        raw = co_await request;
    } catch (const Engine::OperationCanceledException&) {
        // Must stand before the general handler, or a cancelled request would look like a
        // transport failure.
        throw;
    } catch (...) {
        raw = {};
        raw.StatusCode = -1;
        raw.StatusMessage = Engine::ExceptionText(std::current_exception());
    }
    co_return raw;
}

}  // namespace Tessik::App::Cloud
