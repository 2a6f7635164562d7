#include "common/Http/HttpTypes.h"

#include <algorithm>

namespace Tessik::Common {

HttpRequestOptions& HttpRequestOptions::UseHandler(const std::string& name) {
    if (std::find(handlerNames.begin(), handlerNames.end(), name) == handlerNames.end())
        handlerNames.push_back(name);
    return *this;
}

// Removing the last name does not switch the handlers off: an empty list makes the request fall
// back to the client's default names.
HttpRequestOptions& HttpRequestOptions::UnuseHandler(const std::string& name) {
    std::erase(handlerNames, name);
    return *this;
}

// The flag wins over handlerNames but leaves the list alone, so the names apply again after
// WithHandlers().
HttpRequestOptions& HttpRequestOptions::WithoutHandlers() {
    RequestWithoutHandlers = true;
    return *this;
}

HttpRequestOptions& HttpRequestOptions::WithHandlers() {
    RequestWithoutHandlers = false;
    return *this;
}

HttpRequestOptions& HttpRequestOptions::AddHeader(const std::string& key,
                                                  const std::string& value) {
    if (!Headers) Headers.emplace();
    (*Headers)[key] = value;
    return *this;
}

std::shared_ptr<HttpRequestOptions> HttpRequestOptions::Clone() const {
    auto copy = std::make_shared<HttpRequestOptions>();
    copy->ResponeType = ResponeType;
    copy->ContentType = ContentType;
    copy->Headers = Headers ? *Headers : HttpHeaders{};
    copy->Timeout = Timeout;
    return copy;
}

std::string BodyExcerpt(std::string_view body) {
    if (body.size() <= kMaxBodyExcerpt) return std::string(body);
    std::size_t cut = kMaxBodyExcerpt;
    // Back to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    return std::string(body.substr(0, cut)) + "\u2026 (" + std::to_string(body.size()) + " bytes)";
}

std::string HttpRequestErrorText(const HttpRequest& request, const std::string& message) {
    return "Http request error, URL: " + request.Url + ", Method: " + request.Method +
           ", Body: " + BodyExcerpt(request.Body.value_or("")) + "\r Error message: " + message;
}

}  // namespace Tessik::Common
