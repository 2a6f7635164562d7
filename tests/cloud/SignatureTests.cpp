/*
 * Checks how a request is signed before it is sent. The signer gets fixed credentials and a fixed
 * clock, prepares a request, and the tests compare its headers with a canonical text and HMAC
 * built independently here. The nonce differs per request, so it is read back from the headers
 * before the expected text is assembled. Other checks read the canonical text from the captured
 * log, which needs the signer to log at debug level. Table tests cover the encoding helpers, and
 * the last test covers requests that must be refused unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "cloud/VarnelSignatureHttpRequestHandler.h"
#include "common/Logging.h"
#include "platform/Crypto.h"
#include "support/TestSupport.h"

using namespace Tessik::App::Cloud;
using Tessik::Common::HttpRequest;
using Tessik::Common::HttpRequestOptions;

namespace {

constexpr const char* kAppId = "1234567890123456789";
constexpr const char* kAppKey = "0a1b2c3d-4e5f6a7b-8c9d0e1f-2a3b4c5d";
// Must be exactly the kind of prefix SetKeyPrefix accepts: five letters or lower-case letters are
// rejected in the last test.
constexpr const char* kPrefix = "QWERTY";
constexpr std::int64_t kTimestamp = 1700000000123;
// The body hash expected at the end of the canonical text when a request has an empty body.
constexpr const char* kEmptyHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

/// Opens the header step and logs at debug level to the engine log.
class TestSigner : public VarnelSignatureHttpRequestHandler {
public:
    // The clock is a lambda returning a constant, so the timestamp header can be matched exactly.
    // Without the debug level the canonical text would not reach the log, and LoggedCanonical
    // would find nothing.
    TestSigner()
        : VarnelSignatureHttpRequestHandler(kAppId, kAppKey, "0.6.1", [] { return kTimestamp; }) {
        auto engineLogger = std::make_shared<Tessik::Common::EngineLogger>();
        engineLogger->SetEnableLogLevel(Tessik::Common::LogLevel::Debug);
        logger = engineLogger;
    }
    using VarnelSignatureHttpRequestHandler::CanonicalizeHeaders;
};

// Body starts unset, not empty. Signing turns it into an empty string, so a body that is still
// unset shows that a refused request was not touched.
HttpRequest MakeRequest(std::string url, std::string method = "GET") {
    return HttpRequest{std::make_shared<HttpRequestOptions>(), std::nullopt, std::move(url),
                       std::move(method)};
}

// The key is the prefix directly followed by the app key, with no separator.
std::string Hmac(const std::string& canonical) {
    return Engine::Crypto::ToHex(
        Engine::Crypto::HmacSha256(std::string(kPrefix) + kAppKey, canonical));
}

class SignatureTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        VarnelSignatureHttpRequestHandler::SetKeyPrefix(kPrefix);
    }

    /// The canonical request as logged (app id masked).
    std::string LoggedCanonical() {
        // Returns the first match, so a test that signs twice must clear the log in between or it
        // reads the earlier request again.
        for (const auto& entry : log.Entries()) {
            const auto at = entry.message.find("canonicalizedRequest:");
            // 21 is the length of the marker "canonicalizedRequest:" including its colon.
            if (at != std::string::npos) return entry.message.substr(at + 21);
        }
        return {};
    }

    // Constructed before SetUp sets the key prefix, so the signer has to read the prefix when it
    // signs, not in its constructor.
    TestSigner signer;
};

}  // namespace

TEST_F(SignatureTest, SignsTheCanonicalRequest) {
    // The URL is deliberately not canonical: the host has capitals and a port, and appVersion
    // precedes appId. The signed form has api.example.com without the port and the query sorted by
    // name.
    auto request =
        MakeRequest("https://Api.Example.com:8443/application/config?appVersion=1.2&appId=" +
                    std::string(kAppId));
    signer.PrepareRequest(request);
    auto& headers = *request.Options->Headers;
    EXPECT_EQ(request.Options->ContentType, "application/json");
    EXPECT_EQ(headers.at("Content-Type"), "application/json");
    EXPECT_EQ(headers.at("X-Varnel-AppId"), kAppId);
    EXPECT_EQ(headers.at("X-Varnel-Version"), "0.6.1");
    EXPECT_EQ(headers.at("X-Varnel-Timestamp"), "1700000000123");
    const std::string nonce = headers.at("X-Varnel-Nonce");
    EXPECT_TRUE(Engine::Guid::Parse(nonce).has_value());
    EXPECT_EQ(nonce.size(), 36u);
    // Host takes part in the signature but is not added to the request's headers.
    EXPECT_EQ(headers.count("Host"), 0u);
    EXPECT_EQ(request.Body, std::string());

    // The parts are the lower-case method, path, query, headers, header names and body hash,
    // joined by newlines. The header block already ends each header with a newline, so the joining
    // one produces the blank line before the names.
    const std::string canonical =
        "get\n/application/config\nappId=" + std::string(kAppId) +
        "&appVersion=1.2\n"
        "content-type:application/json\nhost:api.example.com\nx-varnel-appid:" +
        kAppId + "\nx-varnel-nonce:" + nonce +
        "\nx-varnel-timestamp:1700000000123\nx-varnel-version:0.6.1\n\n"
        "content-type;host;x-varnel-appid;x-varnel-nonce;x-varnel-timestamp;x-varnel-version\n" +
        kEmptyHash;
    EXPECT_EQ(headers.at("X-Varnel-Signature"), Hmac(canonical));
    EXPECT_EQ(headers.at("X-Varnel-Signature").size(), 64u);

    // The log shows the canonical text but never the credentials.
    const std::string logged = LoggedCanonical();
    EXPECT_NE(logged.find("x-varnel-appid:***\n"), std::string::npos) << logged;
    // Every entry is searched, not just the canonical one, so a new log line that prints the key
    // or prefix fails here too.
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find(kAppKey), std::string::npos);
        EXPECT_EQ(entry.message.find(kPrefix), std::string::npos);
        EXPECT_EQ(entry.message.find(std::string("appid:") + kAppId), std::string::npos);
    }
    bool signatureLogged = false;
    for (const auto& entry : log.Entries())
        signatureLogged |= entry.message.find("signature:" + headers.at("X-Varnel-Signature")) !=
                           std::string::npos;
    EXPECT_TRUE(signatureLogged);
}

TEST_F(SignatureTest, BodyPathAndEmptyQuery) {
    // The path is encoded as it stands: the percent sign of an existing %20 becomes %25, giving
    // %2520, and so does the raw space once... escaped.
    auto request = MakeRequest("http://h/log%20Event/a b", "POST");
    request.Body = "[1]";
    request.Options->ContentType = "text/plain";
    signer.PrepareRequest(request);
    const std::string logged = LoggedCanonical();
    const auto bodyHash = Engine::Crypto::ToHex(Engine::Crypto::Sha256("[1]"));
    // rfind with position 0 matches only at the start of the text. The empty line after the path
    // is the empty query, which keeps its place in the layout.
    EXPECT_EQ(logged.rfind("post\n/log%2520Event/a%2520b\n\ncontent-type:text/plain\n", 0), 0u)
        << logged;
    EXPECT_EQ(logged.substr(logged.size() - 64), bodyHash);
    EXPECT_EQ(request.Options->Headers->at("Content-Type"), "text/plain");

    // A URL without a path is signed as "/".
    auto root = MakeRequest("http://h");
    log.Clear();
    signer.PrepareRequest(root);
    EXPECT_EQ(LoggedCanonical().rfind("get\n/\n\n", 0), 0u);
}

TEST_F(SignatureTest, CanonicalQuery) {
    struct Case {
        const char* query;
        const char* canonical;
    };
    // Names sort by byte value, so "B" comes before "a", and a bare "flag" gains an equals sign.
    // An escaped value such as a%20b is not escaped a second time, unlike in a path.
    for (const auto& c :
         {Case{"", ""}, Case{"b=2&a=1", "a=1&b=2"}, Case{"flag&a=", "a=&flag="},
          Case{"x=1=2", "x=1"}, Case{"B=1&a=2", "B=1&a=2"}, Case{"q=a%20b", "q=a%20b"}}) {
        EXPECT_EQ(VarnelSignatureHttpRequestHandler::CanonicalQuery(c.query), c.canonical)
            << c.query;
    }
}

TEST_F(SignatureTest, HeaderCanonicalForms) {
    // Runs of spaces and tabs shrink to one space and the trailing space goes, so "a  b\t c "
    // becomes "a b c".
    const std::map<std::string, std::string> headers = {{"X-Varnel-Nonce", "n"},
                                                        {"Content-Type", "a  b\t c "}};
    EXPECT_EQ(signer.CanonicalizeHeaders(headers), "content-type:a b c\nx-varnel-nonce:n\n");
    EXPECT_EQ(signer.CanonicalizeHeaders({}), "");
    EXPECT_EQ(VarnelSignatureHttpRequestHandler::CanonicalizeHeaderNames(headers),
              "content-type;x-varnel-nonce");
}

TEST_F(SignatureTest, UrlEncode) {
    struct Case {
        const char* data;
        bool isPath;
        const char* encoded;
    };
    // The path flag keeps "/" and ":" readable; otherwise they become %2F and %3A. Encoding works
    // per byte, so a two-byte UTF-8 character gives two escapes.
    for (const auto& c :
         {Case{"Az09-_.~", false, "Az09-_.~"}, Case{"a b/:%", true, "a%20b/:%25"},
          Case{"a b/:%", false, "a%20b%2F%3A%25"}, Case{"\xC3\xA9", true, "%C3%A9"}}) {
        EXPECT_EQ(VarnelSignatureHttpRequestHandler::UrlEncode(c.data, c.isPath), c.encoded)
            << c.data;
    }
    EXPECT_EQ(VarnelSignatureHttpRequestHandler::CanonicalResourcePath(""), "/");
    EXPECT_EQ(VarnelSignatureHttpRequestHandler::ToHexString({0xAB, 0x01}, false), "AB01");
    EXPECT_EQ(VarnelSignatureHttpRequestHandler::ToHexString({0xAB, 0x01}, true), "ab01");
}

TEST_F(SignatureTest, EveryRequestGetsItsOwnNonce) {
    // URL and clock are identical for both requests, so only the nonce can make the signatures
    // differ.
    auto first = MakeRequest("http://h/p");
    auto second = MakeRequest("http://h/p");
    signer.PrepareRequest(first);
    signer.PrepareRequest(second);
    EXPECT_NE(first.Options->Headers->at("X-Varnel-Nonce"),
              second.Options->Headers->at("X-Varnel-Nonce"));
    EXPECT_NE(first.Options->Headers->at("X-Varnel-Signature"),
              second.Options->Headers->at("X-Varnel-Signature"));
    EXPECT_EQ(signer.Name(), "VarnelSignature");
    EXPECT_EQ(signer.Order(), 1000);
}

TEST_F(SignatureTest, RequestsThatCannotBeSignedAreLeftAlone) {
    // A header the signer would set itself must not be present already. The refusal has to come
    // before anything is written: the one header added here remains alone and the body stays
    // unset.
    for (const char* header : {"Content-Type", "X-Varnel-Nonce", "X-Varnel-Signature"}) {
        auto request = MakeRequest("http://h/p");
        request.Options->AddHeader(header, "x");
        EXPECT_THROW(signer.PrepareRequest(request), std::runtime_error) << header;
        EXPECT_EQ(request.Options->Headers->size(), 1u);
        EXPECT_FALSE(request.Body.has_value());
    }
    // A query that repeats a name is refused rather than signed.
    auto repeated = MakeRequest("http://h/p?a=1&a=2");
    EXPECT_THROW(signer.PrepareRequest(repeated), std::runtime_error);
    // Headers may still be null after a refusal, so the pointer is tested before the lookup.
    EXPECT_FALSE(repeated.Options->Headers && repeated.Options->Headers->count("X-Varnel-Nonce"));
    EXPECT_THROW(VarnelSignatureHttpRequestHandler::SetKeyPrefix("abcdef"), std::invalid_argument);
    EXPECT_THROW(VarnelSignatureHttpRequestHandler::SetKeyPrefix("ABCDE"), std::invalid_argument);
}
