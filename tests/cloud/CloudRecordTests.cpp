// The envelope, the configuration and the request records as JSON, and the request facility's
// handler list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/HttpUtility.h"
#include "cloud/VarnelCoreConfig.h"
#include "cloud/VarnelDtos.h"
#include "cloud/VarnelHttpClient.h"
#include "common/Http/HttpClientAbstract.h"
#include "common/IocContainer.h"
#include "support/TestSupport.h"

using namespace Tessik::App::Cloud;
using nlohmann::json;

namespace {

// Parses the body text with json::parse, so malformed text would throw here, in the test, before
// GetResponse saw it. Passing nullopt leaves Body untouched, which is how the tables express an
// answer without a body; the text "null" would be a present JSON null instead.
Tessik::Common::HttpJsonResponse Raw(int status, std::optional<std::string> body,
                                     std::string statusMessage = "") {
    Tessik::Common::HttpJsonResponse raw;
    raw.StatusCode = status;
    raw.StatusMessage = std::move(statusMessage);
    if (body) raw.Body = json::parse(*body);
    return raw;
}

}  // namespace

TEST(CloudEnvelopeTest, GetResponseFollowsTheHttpStatus) {
    struct Case {
        const char* label;
        Tessik::Common::HttpJsonResponse raw;
        int code;
        bool successful;
        std::string message;
        std::string accountId;
    };
    // Code 500 contradicts both HTTP statuses this envelope is paired with, 200 and 404, so each
    // row shows which source wins. Under 200 the result has code 200 and the body's message; under
    // 404 it has code 404, the status line as message and no success, although the body claims
    // isSuccessful.
    const std::string envelope =
        R"({"code":500,"isSuccessful":true,"message":"body says","timestamp":7,
            "data":{"accountId":"a-1"}})";
    // Code -1 covers both a transport failure and a 200 whose body is missing or unusable, so
    // callers need the message to tell them apart. A real error status such as 502 survives even
    // when its body is not an envelope.
    const Case cases[] = {
        {"200 takes the body, code forced", Raw(200, envelope), 200, true, "body says", "a-1"},
        {"200 without a body", Raw(200, std::nullopt, ""), -1, false, "carries no body", ""},
        {"200 that is not an object", Raw(200, "[1]"), -1, false, "expected a JSON object", ""},
        {"200 with data of the wrong shape", Raw(200, R"({"isSuccessful":true,"data":[]})"), -1,
         false, "member \"data\"", ""},
        {"error status keeps the body's data", Raw(404, envelope, "HTTP/1.1 404 Not Found"), 404,
         false, "HTTP/1.1 404 Not Found", "a-1"},
        {"error status with garbage", Raw(502, "\"x\"", "bad gateway"), 502, false, "bad gateway",
         ""},
        {"transport failure", Raw(-1, std::nullopt, "Http request error, URL: u"), -1, false,
         "Http request error", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = HttpUtility::GetResponse<ThirdPartyBindResponseInfo>(c.raw);
        EXPECT_EQ(r.Code, c.code);
        EXPECT_EQ(r.IsSuccessful, c.successful);
        // Matched as a substring, because the produced messages may hold more detail than the
        // table lists. An empty accountId in the table means Data must have stayed at its default.
        EXPECT_NE(r.Message.find(c.message), std::string::npos) << r.Message;
        EXPECT_EQ(r.Data.AccountId, c.accountId);
    }
}

TEST(CloudEnvelopeTest, DataIsOptionalAndTheServerTimeMustBePositive) {
    // A null data member is not an error: the answer is still IsOk, and HasData is what tells an
    // absent value from an empty list. Timestamp 0 counts as no server time, while 5 further down
    // is accepted.
    auto none = HttpUtility::GetResponse<std::vector<std::string>>(
        Raw(200, R"({"isSuccessful":true,"data":null,"timestamp":0})"));
    EXPECT_TRUE(none.IsOk());
    EXPECT_FALSE(none.HasData);
    EXPECT_FALSE(none.HasTimestamp());
    auto ids = HttpUtility::GetResponse<std::vector<std::string>>(
        Raw(200, R"({"isSuccessful":true,"data":["a","b"],"timestamp":5})"));
    EXPECT_EQ(ids.Data, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ids.HasTimestamp());
    // One element of the wrong type fails the whole answer. "a" is valid but 2 is not a string, so
    // the result is code -1 in spite of HTTP 200 and isSuccessful true.
    auto mixed = HttpUtility::GetResponse<std::vector<std::string>>(
        Raw(200, R"({"isSuccessful":true,"data":["a",2]})"));
    EXPECT_EQ(mixed.Code, -1);
}

TEST(CloudEnvelopeTest, AnswersBeyondTheLimitsAreNotRead) {
    // Nesting depth is limited to 512: that many brackets parse, one more throws.
    EXPECT_NO_THROW(VarnelHttpClient::ParseAnswer(std::string(512, '[') + std::string(512, ']')));
    EXPECT_THROW(VarnelHttpClient::ParseAnswer(std::string(513, '[') + std::string(513, ']')),
                 std::runtime_error);
    // The text is valid JSON, but the two quotes bring it to kMaxAnswerBytes + 2 bytes, so size
    // alone must reject it.
    EXPECT_THROW(VarnelHttpClient::ParseAnswer(
                     "\"" + std::string(VarnelHttpClient::kMaxAnswerBytes, 'x') + "\""),
                 std::runtime_error);
    // Truncated and empty text must also surface as std::runtime_error. The JSON library's own
    // parse_error does not derive from that type, so ParseAnswer has to convert it for callers
    // that catch only runtime_error.
    EXPECT_THROW(VarnelHttpClient::ParseAnswer("{\"a\":"), std::runtime_error);
    EXPECT_THROW(VarnelHttpClient::ParseAnswer(""), std::runtime_error);
}

TEST(CloudConfigTest, RoundTripsEveryMemberInDeclarationOrder) {
    // The members stand in the order ToJson must write them, because the key checks at the end
    // rely on it. A new configuration member has to be added here at its declared position, or the
    // round trip no longer covers it.
    const std::string text = R"({"id":1,"appId":7300000000000000001,
        "eventCounters":[{"name":"level_start","countList":[1,5]}],
        "abGroupEvents":[{"name":"rv","value":"A","eventNames":["ad_"]}],
        "assetChangedEvents":[{"assetCode":"coin","eventName":"coin_m","values":[100]}],
        "varnelEvents":["x"],"enabledEvents":[{"name":"AppsFlyer","events":["level_"]}],
        "controlData":"cd","controlDataVersion":3,"assetEventParameterName":"assets",
        "userAbGroups":[{"name":"rv","value":"A","abGroupConfigTime":2,"time":3}],
        "abGroups":[{"name":"rv","values":[{"value":"A","strategyValue":"50"}],
                     "defaultValue":"A","strategyName":"ratio","lastModifyTime":9}],
        "abGroupControlDatas":[{"abGroupName":"rv","abGroupValue":"A","controlData":"c"}],
        "invitationCode":"INV","assetStatisticalPeriods":[{"code":"w","description":"week",
            "periodDuration":604800000,"periodStartExpression":"mon"}],
        "countryCode":"NL","isBanned":true})";
    const auto config = VarnelCoreConfig::Parse(text);
    // This id is larger than 2^53, so it would lose its last digits if it ever passed through a
    // double.
    EXPECT_EQ(config.AppId, 7300000000000000001);
    EXPECT_EQ(config.EventCounters[0].CountList, (std::vector<std::int32_t>{1, 5}));
    // Two similar JSON names map to differently named members: "userAbGroups" fills AbGroups,
    // while "abGroups" fills AbGroupConfigurations.
    EXPECT_EQ(config.AbGroups[0].Time, 3);
    EXPECT_EQ(config.AbGroupConfigurations[0].Values[0].StrategyValue, "50");
    EXPECT_EQ(config.GetEnabledEvents("AppsFlyer"), std::vector<std::string>{"level_"});
    // A name without an entry yields an empty list, not an error.
    EXPECT_TRUE(config.GetEnabledEvents("Varnel").empty());
    // nlohmann::json sorts object keys, so this comparison ignores order. Order is checked
    // separately below by parsing the output again as ordered_json, which keeps keys as written.
    EXPECT_EQ(json::parse(config.ToJson()), json::parse(text));
    EXPECT_EQ(VarnelCoreConfig::Parse(config.ToJson()), config);
    std::vector<std::string> keys;
    const auto ordered = nlohmann::ordered_json::parse(config.ToJson());
    for (const auto& [key, value] : ordered.items()) keys.push_back(key);
    EXPECT_EQ(keys.front(), "id");
    // Index 10 is counted from zero: id is 0, appId is 1, and assetEventParameterName, just before
    // this one, is 9. Inserting a member earlier shifts it.
    EXPECT_EQ(keys[10], "userAbGroups");
    EXPECT_EQ(keys.back(), "isBanned");
}

TEST(CloudConfigTest, MissingMembersKeepDefaultsWrongTypesFail) {
    // An explicit null is treated like a missing member, so the result equals a
    // default-constructed configuration.
    const auto empty = VarnelCoreConfig::Parse(R"({"controlData":null})");
    EXPECT_EQ(empty, VarnelCoreConfig{});
    // Values are not coerced: "3" is not taken as a number, nor 1 as a boolean, and a bad element
    // deep inside a list fails the whole parse. 3000000000 is a proper integer but exceeds the
    // 32-bit maximum of 2147483647, so it must throw instead of wrapping.
    for (const char* bad : {R"({"controlDataVersion":"3"})", R"({"userAbGroups":{}})",
                            R"({"eventCounters":[{"countList":["1"]}]})", R"({"isBanned":1})",
                            R"({"controlDataVersion":3000000000})", "[]", "{"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(VarnelCoreConfig::Parse(bad));
    }
}

TEST(CloudRecordTest, RequestsWriteEveryMemberWithNullsForUnsetText) {
    ThirdPartyBindRequestInfo bind;
    bind.Type = "Device";
    // Assigning to a plain json drops the key order, so this half checks only the member count and
    // values. Unset text must appear as null, not be left out, which is why the count stays 13
    // with only Type set.
    const json b = nlohmann::ordered_json(bind);
    EXPECT_EQ(b.size(), 13u);
    EXPECT_TRUE(b["accountId"].is_null());
    EXPECT_EQ(b["type"], "Device");

    UserInfoDto info;
    info.AppId = "app";
    info.Assets.push_back({"coin", 5});
    // The initializer is positional, so -1 lands in assetDeltaValue only while the record's fields
    // keep their order; the last check of this test reads it back by name.
    info.PeriodicAssets.push_back({"week", 1, 2, "coin", 3, 4, -1, true});
    std::vector<std::string> keys;
    const nlohmann::ordered_json written = info;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"appId", "accountId", "isOrganic", "mediaSource",
                                        "appVersion", "assets", "behaviours", "onlineTimeIncreased",
                                        "abGroups", "invitationCode", "level", "periodicAssets"}));
    EXPECT_EQ(written["periodicAssets"][0]["assetDeltaValue"], -1);
}

TEST(CloudRecordTest, EventRecordsRoundTripWithAnAbsentAccount) {
    LogEventDto record{"app", std::nullopt, "round_start", R"({"a":"1"})", 10, 20, "id-1"};
    const nlohmann::ordered_json j = record;
    EXPECT_TRUE(j["accountId"].is_null());
    // The exact text is compared, which pins key order as well. parametersJson is a string that
    // contains JSON, not a nested object, so its quotes must come out escaped.
    EXPECT_EQ(j.dump(),
              R"({"appId":"app","accountId":null,"eventName":"round_start",)"
              R"("parametersJson":"{\"a\":\"1\"}","eventTime":10,"localTime":20,"id":"id-1"})");
    EXPECT_EQ(json::parse(j.dump()).get<LogEventDto>(), record);
}

namespace {

// Leaves requests unchanged; only its name matters, since that is what the handler list compares.
class NamedHandler : public Tessik::Common::IHttpRequestHandler {
public:
    explicit NamedHandler(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    int Order() const override { return 1; }
    void PrepareRequest(Tessik::Common::HttpRequest&) override {}

private:
    std::string name_;
};

class RegisteredClient : public Tessik::Common::HttpClientAbstract {
public:
    RegisteredClient() : HttpClientAbstract("", {}, nullptr) {}

protected:
    // Completes at once with a default response, so no test here reaches the network through this
    // client.
    Engine::Task<Tessik::Common::HttpJsonResponse> RequestInternal(
        Tessik::Common::HttpRequest) override {
        return Engine::Task<Tessik::Common::HttpJsonResponse>::FromResult({});
    }
};

class HttpUtilityTest : public TestSupport::QuietLogTest {
protected:
    // The handler list and the container are static state shared by the whole process. They are
    // cleared before and after each test, so neither an earlier test's leftovers nor this one's
    // registrations carry over.
    void SetUp() override {
        QuietLogTest::SetUp();
        HttpUtility::ResetForTests();
        Tessik::Common::IocContainer::SetContainer(nullptr);
    }
    void TearDown() override {
        HttpUtility::ResetForTests();
        Tessik::Common::IocContainer::SetContainer(nullptr);
        QuietLogTest::TearDown();
    }
};

}  // namespace

TEST_F(HttpUtilityTest, HandlersAreListedOnceAndBecomeDefaultsOfTheClientInUse) {
    using namespace Tessik::Common;
    // Null is ignored, and the second "Sign" is dropped although it is a different object, because
    // the name decides. Three calls therefore leave one handler.
    HttpUtility::AddHttpRequestHandler(nullptr);
    HttpUtility::AddHttpRequestHandler(std::make_shared<NamedHandler>("Sign"));
    HttpUtility::AddHttpRequestHandler(std::make_shared<NamedHandler>("Sign"));
    EXPECT_EQ(HttpUtility::HttpRequestHandlers().size(), 1u);
    // With no container set, HttpUtility supplies a client of its own, which already carries the
    // handlers listed so far.
    auto fallback = std::dynamic_pointer_cast<HttpClientAbstract>(HttpUtility::HttpClient());
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->DefaultHandlerNames(), std::vector<std::string>{"Sign"});

    // A client registered later receives every listed handler on first use.
    IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
    IocContainer::Build();
    auto registered = std::make_shared<RegisteredClient>();
    IocContainer::RegisterInstance<IHttpClient>(registered);
    // This call is what hands the listed handlers to the registered client, so it must come before
    // the handler count is checked.
    EXPECT_EQ(HttpUtility::HttpClient(), registered);
    EXPECT_EQ(registered->Handlers().size(), 1u);
    // Once a client is in use, a newly added handler reaches it directly, without another
    // HttpClient() call.
    HttpUtility::AddHttpRequestHandler(std::make_shared<NamedHandler>("Trace"));
    EXPECT_EQ(registered->DefaultHandlerNames(), (std::vector<std::string>{"Sign", "Trace"}));
}
