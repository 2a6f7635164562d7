// Answers of the backend that are not what the client expects never crash it: each is handled
// as a failure, logged, and retried where the operation retries.

#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "cloud/VarnelHttpClient.h"
#include "cloud/VarnelLogEventReporter.h"

using namespace CloudTest;

namespace {

// Runs the client against a backend whose answers are malformed, oversized or absent, and checks
// request counts, log lines and kept records. The table below feeds one parameterized test, which
// installs the bad answer before Init and then moves the manual clock, so retries fall at known
// seconds. loginAccepts switches the expectations for the one answer that the first-login report
// takes as a success.
struct BadAnswer {
    // Also becomes the test's name, so labels must stay distinct once other characters turn into
    // underscores.
    const char* label;
    int status;
    std::string body;
    /// A well-formed success without data: the first-login report, which uses no data, takes it.
    bool loginAccepts = false;
};

// Deep(2) gives "[[]]": balanced and valid, so depth alone is the trouble. The parentheses matter,
// as braces would pick the constructor that takes a list of characters.
std::string Deep(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::vector<BadAnswer> BadAnswers() {
    return {
        {"empty", 200, ""},
        {"not json", 200, "<html>oops</html>"},
        {"cut off", 200, R"({"code":200,"isSuccessful":tr)"},
        {"null", 200, "null"},
        {"array", 200, "[]"},
        {"number", 200, "42"},
        {"string", 200, "\"ok\""},
        {"code as text", 200, R"({"code":"200","isSuccessful":true,"data":{}})"},
        {"success as text", 200, R"({"isSuccessful":"yes","data":{}})"},
        {"timestamp as text", 200, R"({"isSuccessful":true,"timestamp":"now","data":{}})"},
        {"huge timestamp", 200, R"({"isSuccessful":true,"timestamp":1e300,"data":{}})"},
        {"data as number", 200, R"({"isSuccessful":true,"data":5})"},
        {"data members of the wrong types", 200,
         R"({"isSuccessful":true,"data":{"accountId":7,"controlDataVersion":"x",
             "isNewLogin":3,"userAbGroups":{},"eventCounters":[1]}})"},
        {"list of numbers", 200, R"({"isSuccessful":true,"data":[1,2,3]})"},
        {"success without data", 200, R"({"code":200,"isSuccessful":true})", true},
        {"not utf-8", 200, "{\"isSuccessful\":true,\"message\":\"\xff\xfe\"}"},
        {"deep nesting", 200, R"({"isSuccessful":true,"data":)" + Deep(100000) + "}"},
        {"error status with an envelope", 500, Envelope(json{{"accountId", "acc-x"}})},
        {"error status with garbage", 404, "{{{{"},
    };
}

class CloudBadAnswerTest : public CloudTest, public ::testing::WithParamInterface<BadAnswer> {};

}  // namespace

TEST_P(CloudBadAnswerTest, EveryOperationSurvivesTheAnswer) {
    const auto bad = Raw(GetParam().status, GetParam().body);
    // With the device bound, the configuration, login, user-info and upload answers are bad.
    for (const char* path : {kConfig, kLogin, kUserInfo, kLogEvent}) fake->On(path, bad);
    Init(Tessik::App::Cloud::VarnelCoreConfig{});
    // The retries after 5, 10 and 15 s add up to 30 s, so 31 s covers the last one.
    Advance(31, 1);
    auto client = Client();
    EXPECT_EQ(client->User().VarnelId, "acc-1");
    EXPECT_EQ(fake->Count(kConfig), 4) << "retried three times";
    EXPECT_EQ(client->Config()->ControlDataVersion, 0) << "the default stays in force";
    const bool loggedIn = GetParam().loginAccepts;
    EXPECT_EQ(fake->Count(kLogin), loggedIn ? 1 : 4) << "retried after 5, 10 and 15 s";
    EXPECT_EQ(client->FirstLoginSuccessed(), loggedIn);
    EXPECT_EQ(fake->Count(kUserInfo), 3);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Report user info error:"));
    // A good answer from the fake would carry 3 login days.
    EXPECT_EQ(client->User().LoginDays, 0) << "nothing taken from a bad answer";
    EXPECT_EQ(fake->Count(kLogEvent), 2);
    // app_start, first_open (and first_login) stay.
    const std::size_t waiting = loggedIn ? 3u : 2u;
    EXPECT_EQ(client->VarnelReporter()->WaitingList().size(), waiting) << "every record stays";
    EXPECT_EQ(StoredEvents().size(), waiting);

    // Unbound, the device bind's answer is bad too: Init is retried.
    Restart();
    // Wiping the preferences drops the stored account, so the new client has to bind again.
    Engine::PlayerPrefs::DeleteAll();
    // Clears the recorded requests, not the responders: the other paths keep their bad answer and
    // the bind count starts at zero.
    fake->Clear();
    fake->On(kBind, bad);
    Init();
    Advance(11, 1);
    EXPECT_TRUE(Client()->User().VarnelId.empty());
    EXPECT_EQ(fake->Count(kBind), 2);
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "Init method retry, times:$1"));
}

INSTANTIATE_TEST_SUITE_P(Answers, CloudBadAnswerTest, ::testing::ValuesIn(BadAnswers()),
                         [](const auto& info) {
                             std::string name;
                             // A test name may hold letters, digits and underscores, so "not
                             // utf-8" becomes "not_utf_8". The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (const char* c = info.param.label; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

namespace {

class CloudOutageTest : public CloudTest {};

}  // namespace

TEST_F(CloudOutageTest, NoBackendAtAllIsRetriedOnTheTimers) {
    // With `fake` null its Count can't be asked, so the checks below read the log instead; the
    // second reset in TearDown does nothing.
    fake.reset();  // the settings still point at its port, where nothing listens now
    Init();
    Advance(31, 1);
    auto client = Client();
    EXPECT_TRUE(client->User().VarnelId.empty());
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Retry get config, times:4"));
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "Init method retry, times:$2"));
    EXPECT_TRUE(client->VarnelReporter());
    EXPECT_EQ(client->VarnelReporter()->WaitingList().size(), 2u) << "app_start, first_open";
}

TEST_F(CloudOutageTest, AnAnswerOverTheSizeLimitIsAFailedRequest) {
    // The message alone is one byte over the limit; the code and success flag are good, so size is
    // the sole reason to fail.
    const std::string huge(Tessik::App::Cloud::VarnelHttpClient::kMaxAnswerBytes + 1, 'x');
    fake->On(kLogEvent, Raw(200, Envelope(json::array(), 200, true, huge)));
    Init();
    Advance(15.25);
    EXPECT_EQ(fake->Count(kLogEvent), 1);
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "Log event error, code:-1"));
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "exceeds the limit"));
    // The login answer was good here, so first_login waits beside app_start and first_open.
    EXPECT_EQ(Client()->VarnelReporter()->WaitingList().size(), 3u);
}
