/*
 * Drives the client's account requests against a scripted fake backend: binding the device and a
 * third-party identity, the first login report, the repeating user info report, and what those
 * requests leave in the log. Replies are usually scripted before Init, because Init already sends
 * requests. Time is then moved with Advance, AdvanceUntil or Settle, and the recorded requests,
 * the client's user data and the log are read back. Request counts run on across a Restart until
 * the fake is cleared, so the expected numbers include what Init sent.
 */
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "userdata/UserAsset.h"
#include "userdata/UserBehaviour.h"

using namespace CloudTest;

namespace {

class VarnelAccountTest : public CloudTest {};

}  // namespace

TEST_F(VarnelAccountTest, BindingAnotherTypeBindsTheDeviceFirst) {
    // Failing the bind that Init sends leaves VarnelId empty, which is the state in which
    // ThirdPartyBind has to bind the device before the other type.
    fake->On(kBind, Raw(500, ""));
    Init();
    ASSERT_TRUE(Client()->User().VarnelId.empty());

    // The device bind fails: no second request, the device bind's answer comes back.
    auto failed = Client()->ThirdPartyBind("Facebook", "fb-app", "fb-user");
    Settle();
    ASSERT_TRUE(failed.IsCompleted());
    EXPECT_EQ(failed.Result().Code, 500);
    // Init's bind is the first and the device bind made by ThirdPartyBind the second. A third
    // would mean the Facebook bind went out without an account.
    EXPECT_EQ(fake->Count(kBind), 2);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "Third party bind Device error, response code:500,error message:"));

    // Clearing also forgets the recorded requests, so the two binds expected below are both from
    // the next call.
    fake->Clear();
    fake->On(kBind, Answer(json{{"accountId", "acc-9"}}));
    auto bound = Client()->ThirdPartyBind("Facebook", "fb-app", "fb-user", "fb-2", "tok", "ref",
                                          "Ann", "https://img/ann.png", "ann@example.com", "{}");
    Settle();
    ASSERT_TRUE(bound.IsCompleted());
    EXPECT_TRUE(bound.Result().IsOk());
    auto binds = fake->Requests(kBind);
    ASSERT_EQ(binds.size(), 2u);
    // The whole body is compared, so parameters that were not given have to be sent as null and
    // not left out. The device id fills both userId and deviceId.
    EXPECT_EQ(binds[0].Json(), json::parse(R"({"accountId":null,"type":"Device",
        "appId":")" + Engine::SystemInfo::applicationIdentifier() +
                                           R"(","userId":"device-1","userId2":null,"token":null,
        "refreshToken":null,"boundDevice":"Others","deviceId":"device-1","userName":null,
        "userHeader":null,"userEmail":null,"originalMessage":null})"));
    const json second = binds[1].Json();
    // The id comes from the answer to the device bind, so the second request can only be built
    // after the first has been answered.
    EXPECT_EQ(second["accountId"], "acc-9");
    EXPECT_EQ(second["type"], "Facebook");
    EXPECT_EQ(second["userId2"], "fb-2");
    EXPECT_EQ(second["userEmail"], "ann@example.com");
    EXPECT_EQ(fake->Count(kLogin), 1) << "the new account reports its first login in between";
    ASSERT_EQ(Client()->ThirdPartyUsers().size(), 1u);
    EXPECT_EQ(Client()->ThirdPartyUsers()[0].UserId2, "fb-2");
    EXPECT_EQ(Client()->User().UserName, "Ann");
    EXPECT_EQ(Client()->User().HeadImageUrl, "https://img/ann.png");

    auto again = Client()->ThirdPartyBind("Facebook", "fb-app", "other-user");
    Settle();
    EXPECT_TRUE(again.Result().IsOk());
    EXPECT_EQ(fake->Count(kBind), 3) << "the account exists: one request";
    EXPECT_EQ(Client()->ThirdPartyUsers().size(), 1u) << "one entry per type";
    // The second Facebook bind succeeded with "other-user", yet the entry of the first bind stays:
    // a type already in the list is not overwritten.
    EXPECT_EQ(Client()->ThirdPartyUsers()[0].UserId, "fb-user");
}

TEST_F(VarnelAccountTest, FirstLoginIsRetriedWithGrowingDelaysAndSentOncePerInstallation) {
    // The second reply has status 200 but a body that does not parse. It has to count as a failure
    // too, or the retries would end one request early.
    fake->On(kLogin, Sequence({Raw(500, ""), Raw(200, "not json"), Answer(UserInfoData())}));
    Init();
    ASSERT_EQ(fake->Count(kLogin), 1);
    // Each wait is measured from the request before it: about 5 s, then about 10 s. The tolerance
    // leaves room for a tick of 0.25 s.
    EXPECT_NEAR(AdvanceUntil(kLogin, 2, 20), 5.0, 0.3);
    EXPECT_NEAR(AdvanceUntil(kLogin, 3, 20), 10.0, 0.3);
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "App login failed, retry times:2"));
    EXPECT_TRUE(Client()->FirstLoginSuccessed());
    const json body = fake->Requests(kLogin).back().Json();
    EXPECT_EQ(body, json::parse(std::string(R"({"appId":")") + kAppId +
                                R"(","accountId":"acc-1","isOrganic":true,"mediaSource":"",
                                "appVersion":")" +
                                Engine::SystemInfo::applicationVersion() + "\"}"));
    // A further minute without a request shows that the retries end with the first accepted login.
    Advance(60, 1);
    EXPECT_EQ(fake->Count(kLogin), 3);

    // Init is not called after the restart, so the flag has to come back from storage before it.
    // AppLogin then finds it set and sends nothing.
    Restart();
    EXPECT_TRUE(Client()->FirstLoginSuccessed());
    auto login = Client()->AppLogin();
    Settle();
    EXPECT_EQ(fake->Count(kLogin), 3);
}

TEST_F(VarnelAccountTest, UserInfoIsReportedEveryFifteenSeconds) {
    // Seeded before Init so that the client starts with recorded data. One period has ended and
    // one is still open, which lets the second report show that just the ended one is dropped.
    Engine::PlayerPrefs::SetString(
        "VarnelAssetsLocalStorageKey",
        R"({"userId":"u","assets":[{"code":"coin","value":10}],"periodicAssets":[
            {"periodCode":"week","startTime":1,"endTime":2,"assetCode":"coin","income":5,
             "consumption":1,"assetDeltaValue":4,"isPeriodEnded":true},
            {"periodCode":"day","startTime":3,"endTime":4,"assetCode":"coin","income":0,
             "consumption":0,"assetDeltaValue":0,"isPeriodEnded":false}]})");
    Engine::PlayerPrefs::SetString("VarnelBehavioursLocalStorageKey",
                                   R"({"userId":"u","behaviours":[{"code":"play","value":3}]})");
    // The failure in the middle serves two checks: that the next attempt keeps to the schedule,
    // and that the unreported online time is carried over.
    fake->On(kUserInfo, Sequence({Answer(UserInfoData()), Raw(500, ""), Answer(UserInfoData())}));
    Init();
    EXPECT_EQ(fake->Count(kUserInfo), 0) << "the report starts at the next tick";
    Advance(0.25);
    ASSERT_EQ(fake->Count(kUserInfo), 1);
    EXPECT_NEAR(AdvanceUntil(kUserInfo, 2, 20), 15.0, 0.3);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Report user info error:"));
    EXPECT_NEAR(AdvanceUntil(kUserInfo, 3, 20), 15.0, 0.3) << "a failure waits for the schedule";

    auto reports = fake->Requests(kUserInfo);
    const json first = reports[0].Json();
    EXPECT_EQ(first["accountId"], "acc-1");
    EXPECT_EQ(first["assets"], json::parse(R"([{"code":"coin","value":10}])"));
    EXPECT_EQ(first["behaviours"], json::parse(R"([{"code":"play","value":3}])"));
    EXPECT_EQ(first["periodicAssets"].size(), 2u);
    EXPECT_EQ(first["periodicAssets"][0]["assetDeltaValue"], 4);
    EXPECT_EQ(first["abGroups"], json::array());
    EXPECT_EQ(first["invitationCode"], "");
    EXPECT_EQ(first["level"], 1);
    // Online time is in milliseconds: 0.25 s gives 250, then 15 s gives 15000. That second report
    // fails, so the third covers 15 + 15 s and carries 30000.
    EXPECT_NEAR(first["onlineTimeIncreased"].get<int>(), 250, 20);
    EXPECT_EQ(reports[1].Json()["periodicAssets"].size(), 1u) << "the ended period was dropped";
    EXPECT_EQ(reports[1].Json()["periodicAssets"][0]["periodCode"], "day");
    EXPECT_NEAR(reports[1].Json()["onlineTimeIncreased"].get<int>(), 15000, 300);
    EXPECT_NEAR(reports[2].Json()["onlineTimeIncreased"].get<int>(), 30000, 600)
        << "counted from the last accepted report";

    EXPECT_EQ(Client()->User().LoginDays, 3);
    EXPECT_EQ(Client()->User().UserName, "Player");
    EXPECT_FALSE(Client()->User().IsNewLogin);
    // The ended period has to leave the stored copy as well as the one in memory, or it would be
    // back after a restart.
    const json stored = json::parse(Stored("VarnelAssetsLocalStorageKey"));
    EXPECT_EQ(stored["periodicAssets"].size(), 1u);
}

TEST_F(VarnelAccountTest, AFirstReportWithNothingRecordedSendsEmptyLists) {
    Init();
    Advance(0.25);
    ASSERT_EQ(fake->Count(kUserInfo), 1);
    const json body = fake->Requests(kUserInfo)[0].Json();
    // Comparing with an empty array makes a null fail, so a client with no data still has to send
    // real lists.
    for (const char* list : {"assets", "behaviours", "periodicAssets", "abGroups"})
        EXPECT_EQ(body[list], json::array()) << list;
    EXPECT_EQ(json::parse(Stored("VarnelAssetsLocalStorageKey")),
              json::parse(R"({"userId":"","assets":[],"periodicAssets":[]})"));
}

TEST_F(VarnelAccountTest, SecretsNeverReachTheLog) {
    // One failed and one accepted bind put both the error path and the success path into the log
    // that is searched below.
    fake->On(kBind, Sequence({Raw(500, ""), Answer(json{{"accountId", "acc-1"}})}));
    Init();
    // 16 s takes the run past the first event upload at 15 s. The assertion after it makes sure
    // that a signed upload was there to be logged.
    Advance(16, 1);
    ASSERT_GT(fake->Count(kLogEvent), 0);
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find(kAppKey), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("TESTKY"), std::string::npos) << entry.message;
        // The app id is masked wherever the signed request is logged, its query included.
        if (entry.message.find("canonicalizedRequest") != std::string::npos) {
            EXPECT_EQ(entry.message.find(kAppId), std::string::npos) << entry.message;
        }
    }
    // Without this check the loop would also pass on a log that never mentioned the app id. The
    // masked form proves that the request was logged.
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "appId=***"));
}

TEST_F(VarnelAccountTest, AFailedRequestLogsAnExcerptOfItsBodyNotAllOfIt) {
    fake->On(kLogEvent, Raw(200, "{{{{ not an envelope"));
    Init();
    // 300 waiting events make the upload body larger than 100000 bytes, far over the 4096 allowed
    // for a log message, so a message holding the whole body would fail.
    for (int i = 0; i < 300; ++i) Client()->LogEvent("filler_" + std::to_string(i)).Forget();
    Advance(15.25);
    ASSERT_GT(fake->Count(kLogEvent), 0);
    ASSERT_GT(fake->Requests(kLogEvent)[0].body.size(), 100000u);
    bool excerpt = false;
    for (const auto& entry : log.Entries()) {
        EXPECT_LT(entry.message.size(), 4096u) << entry.message.substr(0, 200);
        // Both texts must stand in the same entry, so a size note on some other message does not
        // count.
        excerpt |= entry.message.find("Log event error") != std::string::npos &&
                   entry.message.find(" bytes)") != std::string::npos;
    }
    EXPECT_TRUE(excerpt);
}
