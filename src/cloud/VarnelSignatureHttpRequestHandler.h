#pragma once
/// Signs cloud requests: adds the identification headers ("X-Varnel-AppId", "X-Varnel-Version",
/// "X-Varnel-Timestamp", "X-Varnel-Nonce"), the "Content-Type" header, and "X-Varnel-Signature",
/// an HMAC-SHA256 (lower-case hex) over a canonical text of the request: lower-case method,
/// encoded resource path, sorted query, canonical signed headers, signed header names and the
/// SHA-256 of the body.
///
/// The HMAC key is the key prefix (six upper-case letters, a deployment setting) followed by
/// the app key. Neither the key, its prefix nor the app id is ever logged. Signing fails
/// (std::runtime_error) while no prefix is set, when the request already carries a header the
/// signer adds, or when its query repeats a parameter name.
///
/// Main thread only (the key prefix is process-wide).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Http/HttpTypes.h"
#include "common/TessikBase.h"

namespace Tessik::App::Cloud {

class VarnelSignatureHttpRequestHandler : public Common::TessikBase,
                                          public Common::IHttpRequestHandler {
public:
    /// Milliseconds since 1970 UTC, as the server counts them.
    using TimestampSource = std::function<std::int64_t()>;

    /// The headers that take part in the signature, in this order; matched case-sensitively.
    static const std::vector<std::string> signableHeaders;
    static constexpr const char* CompressWhitespaceRegex = "\\s+";

    /// Without `remoteUtcTimestamp` the local UTC clock is used.
    VarnelSignatureHttpRequestHandler(std::string appId, std::string appKey, std::string version,
                                      TimestampSource remoteUtcTimestamp = nullptr);

    /// Sets the HMAC key prefix; throws std::invalid_argument unless it is six letters A-Z.
    static void SetKeyPrefix(std::string prefix);
    static bool HasKeyPrefix();

    std::string Name() const override { return "VarnelSignature"; }
    int Order() const override { return 1000; }
    void PrepareRequest(Common::HttpRequest& request) override;

    /// Header names sorted case-insensitively, lower-cased, joined with ";".
    static std::string CanonicalizeHeaderNames(const std::map<std::string, std::string>& headers);
    /// Lower-case method, path, query, headers (then an empty line), header names and body
    /// hash, each on a line of its own (no line feed after the hash).
    static std::string CanonicalizeRequest(const std::string& method,
                                           const std::string& resourcePath,
                                           const std::string& query,
                                           const std::string& canonicalHeaders,
                                           const std::string& signedHeaderNames,
                                           const std::string& bodyHash);
    /// The URL-encoded absolute path ("/" when empty).
    static std::string CanonicalResourcePath(const std::string& absolutePath);
    /// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (and / : when `isPath`).
    static std::string UrlEncode(std::string_view data, bool isPath);
    static std::string ToHexString(const std::vector<std::uint8_t>& data, bool lowercase);
    /// `algorithm` is "HMACSHA256"; throws std::invalid_argument for any other.
    static std::vector<std::uint8_t> ComputeKeyedHash(const std::string& algorithm,
                                                      std::string_view key, std::string_view data);
    static std::string CreateSignature(const std::string& algorithm, std::string_view key,
                                       std::string_view value);
    /// The query without "?", pairs sorted by name; throws on a repeated name.
    static std::string CanonicalQuery(const std::string& query);

    // The pure steps a verifier needs to rebuild the canonical request of a received one.

    /// The default canonical headers: "name:value\n" per header, names lower-cased and sorted,
    /// white-space runs in values folded to one space and trimmed.
    static std::string CanonicalHeaderLines(const std::map<std::string, std::string>& headers);
    /// Escapes what a URL parser would not keep raw (blanks, controls, non-ASCII, a few
    /// delimiters); '%' stays, so escaped text is left as it is. Applied to the path and the
    /// query of the URL before they are canonicalised.
    static std::string EscapeLikeUrlParser(std::string_view text);
    /// SHA-256 of the body, lower-case hex.
    static std::string BodyHash(std::string_view body);

protected:
    /// CanonicalHeaderLines() unless a subclass knows better.
    virtual std::string CanonicalizeHeaders(const std::map<std::string, std::string>& headers);

private:
    std::string appId_;
    std::string appKey_;
    std::string version_;
    TimestampSource timestamp_;
};

}  // namespace Tessik::App::Cloud
