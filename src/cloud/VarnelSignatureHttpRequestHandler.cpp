#include "cloud/VarnelSignatureHttpRequestHandler.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/Crypto.h"
#include "platform/Time.h"
#include "platform/TimeUtil.h"

namespace Tessik::App::Cloud {

namespace {

constexpr const char* kContentType = "Content-Type";
constexpr const char* kAppId = "X-Varnel-AppId";
constexpr const char* kVersion = "X-Varnel-Version";
constexpr const char* kTimestamp = "X-Varnel-Timestamp";
constexpr const char* kNonce = "X-Varnel-Nonce";
constexpr const char* kSignature = "X-Varnel-Signature";

// Held in a function-local static, so it exists at first use whatever order other static objects
// start in. One value serves all handler instances, and an empty one means that no prefix has been
// set.
std::string& KeyPrefixSetting() {
    static std::string prefix;
    return prefix;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A blank run is only remembered, then written as one space when a further character follows.
// Leading blanks meet an empty output and trailing ones have no successor, so both vanish: "  a
// b " becomes "a b".
std::string FoldWhitespace(const std::string& value) {
    std::string out;
    bool pendingSpace = false;
    for (const char c : value) {
        if (IsSpace(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

struct ParsedUrl {
    std::string host;
    std::string path;
    std::string query;
};

ParsedUrl ParseUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) throw std::runtime_error("Invalid URL: no scheme");
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(hostStart, hostEnd - hostStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    // A bracketed IPv6 host has colons of its own, so it is cut after "]" and not at the first
    // colon: "[::1]:80" gives "[::1]". With no "]" the search returns npos, npos + 1 wraps to 0,
    // and the empty host is refused below.
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    if (host.empty()) throw std::runtime_error("Invalid URL: no host");
    ParsedUrl parsed;
    parsed.host = Lower(host);
    std::string rest = hostEnd == std::string::npos ? std::string() : url.substr(hostEnd);
    // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
    if (const auto fragment = rest.find('#'); fragment != std::string::npos) rest.resize(fragment);
    const auto question = rest.find('?');
    parsed.path = VarnelSignatureHttpRequestHandler::EscapeLikeUrlParser(rest.substr(0, question));
    if (question != std::string::npos)
        parsed.query =
            VarnelSignatureHttpRequestHandler::EscapeLikeUrlParser(rest.substr(question + 1));
    return parsed;
}

}  // namespace

const std::vector<std::string> VarnelSignatureHttpRequestHandler::signableHeaders = {
    kContentType, "Host", kAppId, kVersion, kNonce, kTimestamp};

VarnelSignatureHttpRequestHandler::VarnelSignatureHttpRequestHandler(
    std::string appId, std::string appKey, std::string version, TimestampSource remoteUtcTimestamp)
    : appId_(std::move(appId)),
      appKey_(std::move(appKey)),
      version_(std::move(version)),
      timestamp_(std::move(remoteUtcTimestamp)) {
    if (!timestamp_)
        timestamp_ = [] {
            return Engine::TimeUtil::DateTimeToUnixMillisecondsTimeStamp(Engine::Time::UtcNow());
        };
}

void VarnelSignatureHttpRequestHandler::SetKeyPrefix(std::string prefix) {
    // Checked before the assignment, so a refused prefix leaves the earlier one in force.
    if (prefix.size() != 6 ||
        !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        throw std::invalid_argument("The key prefix must be six upper-case letters");
    KeyPrefixSetting() = std::move(prefix);
}

bool VarnelSignatureHttpRequestHandler::HasKeyPrefix() {
    return !KeyPrefixSetting().empty();
}

// Splits at "&" and lets the map sort by name, case-sensitively: "b=2&a=1&c" becomes "a=1&b=2&c=".
// An empty piece counts as a pair with an empty name, so "a=1&" yields "=&a=1", and two empty
// pieces are refused as a repeat.
std::string VarnelSignatureHttpRequestHandler::CanonicalQuery(const std::string& query) {
    if (query.empty()) return {};
    std::map<std::string, std::string> pairs;  // ordinal order
    std::size_t start = 0;
    while (true) {
        const auto end = query.find('&', start);
        const std::string piece = query.substr(start, end - start);
        const auto eq = piece.find('=');
        std::string name = piece.substr(0, eq);
        std::string value;
        if (eq != std::string::npos) {
            const auto second = piece.find('=', eq + 1);
            value = piece.substr(eq + 1,
                                 second == std::string::npos ? std::string::npos : second - eq - 1);
        }
        if (!pairs.emplace(std::move(name), std::move(value)).second)
            throw std::runtime_error("The query repeats a parameter name");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return out;
}

// The names must come out in the same order as the lines of CanonicalHeaderLines, which is why
// both lower-case before they sort.
std::string VarnelSignatureHttpRequestHandler::CanonicalizeHeaderNames(
    const std::map<std::string, std::string>& headers) {
    std::vector<std::string> names;
    for (const auto& entry : headers) names.push_back(Lower(entry.first));
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ';';
        out += name;
    }
    return out;
}

std::string VarnelSignatureHttpRequestHandler::CanonicalizeHeaders(
    const std::map<std::string, std::string>& headers) {
    return CanonicalHeaderLines(headers);
}

std::string VarnelSignatureHttpRequestHandler::CanonicalHeaderLines(
    const std::map<std::string, std::string>& headers) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [name, value] : headers)
        lines.emplace_back(Lower(name), FoldWhitespace(value));
    // The map is ordered by the original spelling, where upper case sorts before lower case, so
    // the lowered names need sorting again: "X-B" precedes "a" in the map, but "x-b" follows it. A
    // stable sort keeps names that differ only in case in map order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [name, value] : lines) out += name + ":" + value + "\n";
    return out;
}

std::string VarnelSignatureHttpRequestHandler::EscapeLikeUrlParser(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative; the unsigned copy keeps the
        // range tests and the kHex indexes valid. Its halves are 12 and 3, which gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool escape = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' ||
                            c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
        if (escape) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string VarnelSignatureHttpRequestHandler::BodyHash(std::string_view body) {
    const auto digest = Engine::Crypto::Sha256(body);
    return ToHexString({digest.begin(), digest.end()}, true);
}

std::string VarnelSignatureHttpRequestHandler::CanonicalizeRequest(
    const std::string& method, const std::string& resourcePath, const std::string& query,
    const std::string& canonicalHeaders, const std::string& signedHeaderNames,
    const std::string& bodyHash) {
    // An empty query still takes up its line, so the later fields keep their places.
    return Lower(method) + "\n" + resourcePath + "\n" + query + "\n" + canonicalHeaders + "\n" +
           signedHeaderNames + "\n" + bodyHash;
}

std::string VarnelSignatureHttpRequestHandler::CanonicalResourcePath(
    const std::string& absolutePath) {
    // The path from ParseUrl is already escaped once, and UrlEncode does not keep "%", so escapes
    // are encoded again: "/a b" is "/a%20b" after the first pass and "/a%2520b" after this one. A
    // verifier has to apply both passes in that order.
    return UrlEncode(absolutePath.empty() ? "/" : absolutePath, true);
}

std::string VarnelSignatureHttpRequestHandler::UrlEncode(std::string_view data, bool isPath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                          (isPath && (c == '/' || c == ':'));
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

// Writes two digits per byte, high half first, and keeps leading zeros: 0x0F gives "0f" in lower
// case.
std::string VarnelSignatureHttpRequestHandler::ToHexString(const std::vector<std::uint8_t>& data,
                                                           bool lowercase) {
    const char* digits = lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (const auto b : data) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

std::vector<std::uint8_t> VarnelSignatureHttpRequestHandler::ComputeKeyedHash(
    const std::string& algorithm, std::string_view key, std::string_view data) {
    if (algorithm != "HMACSHA256") throw std::invalid_argument("Unsupported keyed hash");
    const auto mac = Engine::Crypto::HmacSha256(key, data);
    return {mac.begin(), mac.end()};
}

std::string VarnelSignatureHttpRequestHandler::CreateSignature(const std::string& algorithm,
                                                               std::string_view key,
                                                               std::string_view value) {
    return ToHexString(ComputeKeyedHash(algorithm, key, value), true);
}

void VarnelSignatureHttpRequestHandler::PrepareRequest(Common::HttpRequest& request) {
    if (!HasKeyPrefix()) throw std::runtime_error("Request signing has no key prefix set");
    const ParsedUrl url = ParseUrl(request.Url);
    if (!request.Options) request.Options = std::make_shared<Common::HttpRequestOptions>();
    auto& options = *request.Options;
    if (!options.Headers) options.Headers.emplace();
    auto& headers = *options.Headers;
    // Everything that can refuse the request is checked before the request is changed.
    for (const char* name : {kContentType, kAppId, kVersion, kTimestamp, kNonce, kSignature})
        if (headers.count(name))
            throw std::runtime_error(std::string("The request already has the header ") + name);
    const std::string query = CanonicalQuery(url.query);

    if (options.ContentType.empty()) options.ContentType = "application/json";
    headers[kContentType] = options.ContentType;
    headers[kAppId] = appId_;
    headers[kVersion] = version_;
    headers[kTimestamp] = std::to_string(timestamp_());
    headers[kNonce] = Engine::Guid::NewGuid().ToString();

    std::map<std::string, std::string> signedSet;
    for (const auto& [name, value] : headers)
        if (std::find(signableHeaders.begin(), signableHeaders.end(), name) !=
            signableHeaders.end())
            signedSet[name] = value;
    signedSet["Host"] = url.host;

    if (!request.Body) request.Body = std::string();
    const std::string bodyHash = BodyHash(*request.Body);

    const std::string canonical = CanonicalizeRequest(
        request.Method, CanonicalResourcePath(url.path), query, CanonicalizeHeaders(signedSet),
        CanonicalizeHeaderNames(signedSet), bodyHash);
    // The app id is a credential: the logged copy carries a placeholder.
    std::string logged = canonical;
    const std::string idLine = "x-varnel-appid:" + FoldWhitespace(appId_) + "\n";
    if (const auto at = logged.find(idLine); at != std::string::npos)
        logged.replace(at, idLine.size(), "x-varnel-appid:***\n");
    // The query carries it too (the configuration request's "appId=").
    if (!appId_.empty()) {
        const std::string encoded = UrlEncode(appId_, false);
        for (auto at = logged.find(encoded); at != std::string::npos;
             at = logged.find(encoded, at + 3))
            logged.replace(at, encoded.size(), "***");
    }
    Logger()->LogDebug("\ncanonicalizedRequest:{0}", logged);

    const std::string signature =
        CreateSignature("HMACSHA256", KeyPrefixSetting() + appKey_, canonical);
    headers[kSignature] = signature;
    Logger()->LogDebug("signature:{0}", signature);
}

}  // namespace Tessik::App::Cloud
