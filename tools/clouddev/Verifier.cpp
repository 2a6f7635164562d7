/*
 * Decides whether a received HTTP request may pass, answering with an empty string or the reason
 * for refusal. ReadHeaders gathers the signed headers and checks the timestamp; Check then
 * rebuilds the signed text with the client's own Signer, compares the signatures and finally asks
 * the Store about the nonce. The store is therefore touched only once the signature has matched.
 */
#include "clouddev/Verifier.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <stdexcept>

#include "cloud/VarnelSignatureHttpRequestHandler.h"

namespace CloudDev {

namespace {

using Signer = Tessik::App::Cloud::VarnelSignatureHttpRequestHandler;

// These names also serve as keys of `signedSet`, a case-sensitive map, so their spelling must
// match the signer's header list.
constexpr const char* kSignature = "X-Varnel-Signature";
constexpr const char* kTimestamp = "X-Varnel-Timestamp";
constexpr const char* kNonce = "X-Varnel-Nonce";

/// The host name the client signed: no port, lower case.
std::string HostName(std::string host) {
    // A bracketed IPv6 address has colons of its own: "[::1]:8080" becomes "[::1]". Without a
    // closing bracket the result is empty, as npos + 1 wraps to 0.
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

/// Empty when `name` is present with one value (maybe repeated), which goes to `value`.
std::string SingleValue(const httplib::Request& request, const std::string& name,
                        std::string& value) {
    const auto count = request.get_header_value_count(name);
    if (count == 0) return "Missing header " + name;
    value = request.get_header_value(name);
    for (std::size_t i = 1; i < count; ++i)
        if (request.get_header_value(name, i) != value) return "Repeated header " + name;
    return {};
}

// The whole text must be a number: "123abc", a leading space or plus sign, and values beyond 64
// bits are all refused.
std::optional<std::int64_t> ParseMillis(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

Verifier::Verifier(std::string keyPrefix, std::string appKey) {
    if (keyPrefix.size() != 6 || !std::all_of(keyPrefix.begin(), keyPrefix.end(),
                                              [](char c) { return c >= 'A' && c <= 'Z'; }))
        throw std::invalid_argument("The key prefix must be six upper-case letters");
    if (appKey.empty()) throw std::invalid_argument("The app key is empty");
    key_ = keyPrefix + appKey;
}

std::string Verifier::ReadHeaders(const httplib::Request& request, std::int64_t now, Headers& out) {
    // Every signed header, the signature included, must be there with one value (a transport
    // may repeat a header with the same value).
    for (const auto& name : Signer::signableHeaders) {
        // The map entry is created here and filled by SingleValue through the reference.
        if (auto refused = SingleValue(request, name, out.signedSet[name]); !refused.empty())
            return refused;
    }
    if (auto refused = SingleValue(request, kSignature, out.signature); !refused.empty())
        return refused;
    // Check signs this map, so the host has to be normalised before it is used there.
    out.signedSet["Host"] = HostName(out.signedSet["Host"]);

    const auto timestamp = ParseMillis(out.signedSet[kTimestamp]);
    if (!timestamp) return "Invalid timestamp";
    // Both ends are allowed: with `now` at 1,000,000 the range is 700,000 to 1,300,000. Shifting
    // `now` instead of subtracting the timestamp avoids overflow on extreme values.
    if (*timestamp < now - kWindowMs || *timestamp > now + kWindowMs) return "Stale timestamp";
    out.timestamp = *timestamp;
    return {};
}

// Leaves the nonce alone, so calling it before Check does not use up the request.
std::string Verifier::CheckHeaders(const httplib::Request& request, std::int64_t now) const {
    Headers headers;
    return ReadHeaders(request, now, headers);
}

std::string Verifier::Check(const httplib::Request& request, std::int64_t now, Store& store) const {
    Headers headers;
    if (auto refused = ReadHeaders(request, now, headers); !refused.empty()) return refused;
    auto& signedSet = headers.signedSet;

    const auto question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query =
        question == std::string::npos ? std::string() : request.target.substr(question + 1);
    std::string canonicalQuery;
    try {
        canonicalQuery = Signer::CanonicalQuery(Signer::EscapeLikeUrlParser(query));
    } catch (const std::exception&) {
        return "Repeated query parameter";
    }
    const std::string canonical = Signer::CanonicalizeRequest(
        request.method, Signer::CanonicalResourcePath(Signer::EscapeLikeUrlParser(path)),
        canonicalQuery, Signer::CanonicalHeaderLines(signedSet),
        Signer::CanonicalizeHeaderNames(signedSet), Signer::BodyHash(request.body));
    const std::string expected = Signer::CreateSignature("HMACSHA256", key_, canonical);
    const std::string& signature = headers.signature;
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both.
    if (signature.size() != expected.size() ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
        return "Signature mismatch";

    // Coming after the signature check, this keeps a wrongly signed request from using up a nonce.
    // The expiry is the last moment the timestamp passes, so the record outlives every acceptable
    // repeat.
    if (!store.RememberNonce(signedSet[kNonce], headers.timestamp + kWindowMs, now))
        return "Repeated nonce";
    return {};
}

}  // namespace CloudDev
