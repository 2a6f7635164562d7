// The cloud client's conversations about the user: binding, the first-login report, the
// user-info report, and the local asset and behaviour records they read.

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "cloud/HttpUtility.h"
#include "cloud/Varnel.h"
#include "cloud/detail/CloudJson.h"
#include "common/TessikApplication.h"
#include "platform/SystemInfo.h"

namespace Tessik::App::Cloud {

namespace {

// Compared exactly with the caller's type and also sent as the request's Type, so a differently
// spelled "device" takes the path of an outside account.
constexpr const char* kDeviceType = "Device";
// The placeholders take the bind type, the response code and the message, in that order. A failed
// preliminary device bind logs "Device" here, not the type the caller asked for.
constexpr const char* kBindError =
    "Third party bind {0} error, response code:{1},error message:{2}";

}  // namespace

// Forwards to the ten-argument overload with the seven optional values absent. With no user name
// or header passed, such a bind leaves the stored UserName and HeadImageUrl as they are.
Engine::Task<Varnel::BindResponse> Varnel::ThirdPartyBind(std::string type, std::string appId,
                                                          std::string userId) {
    return ThirdPartyBind(std::move(type), std::move(appId), std::move(userId), std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt);
}

Engine::Task<Varnel::BindResponse> Varnel::ThirdPartyBind(std::string type, std::string appId,
                                                          std::string userId,
                                                          OptionalString originalMessage) {
    return ThirdPartyBind(std::move(type), std::move(appId), std::move(userId), std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::move(originalMessage));
}

// Turns an otherwise successful answer with an empty AccountId into a failure, in place. It must
// run before the caller's own IsOk() check, or an empty id would be stored as the account id. An
// answer that already failed keeps its message.
void Varnel::RequireAccountId(BindResponse& response) {
    if (response.IsOk() && response.Data.AccountId.empty()) {
        response.IsSuccessful = false;
        response.Message = "The bind answer carries no account id.";
    }
}

Engine::Task<Varnel::BindResponse> Varnel::PostBind(ThirdPartyBindRequestInfo request) {
    // Holding a shared pointer in the coroutine keeps the client alive while the request is
    // pending; the other coroutines here do the same.
    auto self = shared_from_this();
    auto post = HttpUtility::Post<ThirdPartyBindResponseInfo>(
        ThirdPartyBindUrl(), detail::Dump(nlohmann::ordered_json(request)));
    BindResponse response = co_await post;
    co_return response;
}

// Builds the request first, then binds the device if an outside account comes before any cloud
// account, then posts the request itself. The device step calls PostBind directly instead of
// recursing, and both steps report the first login through AppLogin.
Engine::Task<Varnel::BindResponse> Varnel::ThirdPartyBind(
    std::string type, std::string appId, std::string userId, OptionalString userId2,
    OptionalString token, OptionalString refreshToken, OptionalString userName,
    OptionalString userHeader, OptionalString userEmail, OptionalString originalMessage) {
    auto self = shared_from_this();
    auto deviceIdTask = Common::TessikApplication::GetDeviceId();
    const std::string deviceId = co_await deviceIdTask;

    ThirdPartyBindRequestInfo request;
    // An empty id is sent as null, meaning that the device has no account yet. The device step
    // below replaces it once an id is known.
    request.AccountId = detail::NullIfEmpty(user_.VarnelId);
    request.Type = type;
    request.AppId = appId;
    request.UserId = userId;
    request.UserId2 = userId2;
    request.Token = token;
    request.RefreshToken = refreshToken;
    request.UserName = userName;
    request.UserHeader = userHeader;
    request.UserEmail = userEmail;
    request.OriginalMessage = originalMessage;
    request.BoundDevice = Common::TessikApplication::PlatfromName();
    request.DeviceId = deviceId;

    // An outside account is attached to a cloud account, so one must exist first. Type "Device"
    // skips this block because its own request below obtains the id.
    if (type != kDeviceType && user_.VarnelId.empty()) {
        ThirdPartyBindRequestInfo device;
        device.AppId = Engine::SystemInfo::applicationIdentifier();
        device.BoundDevice = Common::TessikApplication::PlatfromName();
        device.DeviceId = deviceId;
        device.UserId = deviceId;
        device.Type = kDeviceType;
        auto deviceBind = PostBind(std::move(device));
        BindResponse deviceResponse = co_await deviceBind;
        RequireAccountId(deviceResponse);
        if (!deviceResponse.IsOk()) {
            Logger()->LogError(kBindError, std::string(kDeviceType), deviceResponse.Code,
                               deviceResponse.Message);
            // The caller gets the device bind's failure as its result, and the outside account's
            // request is not sent.
            co_return deviceResponse;
        }
        user_.VarnelId = deviceResponse.Data.AccountId;
        // The request was filled in while VarnelId was still empty, so the new id has to be copied
        // into it here.
        request.AccountId = user_.VarnelId;
        // Comes after VarnelId is set because AppLogin sends that id. Its outcome is not checked:
        // a failed login report schedules its own retry and the bind goes on.
        auto login = AppLogin();
        co_await login;
    }

    auto bind = PostBind(std::move(request));
    BindResponse response = co_await bind;
    // Only a device bind adopts the returned account id, so only there is a missing one treated as
    // a failure.
    if (type == kDeviceType) RequireAccountId(response);
    if (response.IsOk()) {
        if (response.HasTimestamp()) deltaTimestamp_ = response.DeltaTimestamp();
        if (type == kDeviceType) {
            user_.VarnelId = response.Data.AccountId;
            auto login = AppLogin();
            co_await login;
        } else {
            // Entries are unique by type alone. Binding a second user id of a type already listed
            // succeeds but leaves the first entry unchanged.
            const bool known = std::any_of(thirdPartyUsers_.begin(), thirdPartyUsers_.end(),
                                           [&](const auto& u) { return u.Type == type; });
            if (!known)
                thirdPartyUsers_.push_back({type, appId, userId, userId2.value_or(std::string())});
            // Fills gaps only: a name already present wins over the one from the outside account.
            // The picture below follows the same rule.
            if (user_.UserName.empty() && userName && !userName->empty())
                user_.UserName = *userName;
            if (user_.HeadImageUrl.empty() && userHeader && !userHeader->empty())
                user_.HeadImageUrl = *userHeader;
            SaveVarnelData();
        }
    } else {
        Logger()->LogError(kBindError, type, response.Code, response.Message);
    }
    co_return response;
}

Engine::Task<void> Varnel::AppLogin() {
    auto self = shared_from_this();
    if (firstLoginSuccessed_) co_return;
    // Set before the request goes out so that a second call during the wait returns at the check
    // above. A failure that is to be retried clears it again.
    firstLoginSuccessed_ = true;

    AppLoginInfoDto info;
    info.AppId = appId_;
    info.AccountId = detail::NullIfEmpty(user_.VarnelId);
    info.IsOrganic = attribution_.IsOrganic;
    info.MediaSource = attribution_.MediaSource;
    info.AppVersion = Engine::SystemInfo::applicationVersion();
    auto post = HttpUtility::Post<UserInfoResponseDto>(AppLoginUrl(),
                                                       detail::Dump(nlohmann::ordered_json(info)));
    VarnelHttpResponse<UserInfoResponseDto> response = co_await post;
    if (response.IsOk()) {
        auto logged = LogEvent("first_login");
        co_await logged;
        SaveVarnelData();
        co_return;
    }
    // The counter is raised before the delay is computed: the first failure gives 1 * 5000 = 5000
    // ms. A counter of 30 still passes and gives 31 * 5000 = 155000 ms; at 31 nothing more is
    // scheduled.
    if (appLoginRetryTimes_ <= kMaxAppLoginRetries) {
        ++appLoginRetryTimes_;
        Logger()->LogInformation("App login failed, retry times:{0}", appLoginRetryTimes_);
        // Must be cleared before the retry runs, or that call would return at once. The task's
        // lambda holds the client alive until then.
        firstLoginSuccessed_ = false;
        AddTask(appLoginRetryTimes_ * 5000, 0, 1, [self]() { return self->AppLogin(); });
    }
}

Engine::Task<void> Varnel::ReportUserInfo() {
    auto self = shared_from_this();
    // Taken once, before any waiting, and used both for the online time sent and as the new
    // starting point after success.
    const std::int64_t utcNow = LocalUtcTimestamp();
    Logger()->LogDebug("Start report user info.");

    UserInfoDto info;
    info.AppId = appId_;
    info.AccountId = detail::NullIfEmpty(user_.VarnelId);
    info.IsOrganic = attribution_.IsOrganic;
    info.MediaSource = attribution_.MediaSource;
    info.AppVersion = Engine::SystemInfo::applicationVersion();
    info.InvitationCode = attribution_.InvitationCode;
    // Truncated to 32 bits, as the server takes it.
    info.OnlineTimeIncreased = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(utcNow - lastReportSuccessTime_)));
    info.AbGroups = abGroups_;
    info.Level = user_.Level;

    // The result is the client's shared record, not a copy, so the removal of ended periods
    // further down changes what SetUserAsset stores.
    auto assetsTask = GetUserAsset();
    auto assets = co_await assetsTask;
    for (const auto& asset : assets->Assets) info.Assets.push_back({asset.Code, asset.Value});
    for (const auto& p : assets->PeriodicAssets)
        info.PeriodicAssets.push_back({p.PeriodCode, p.StartTime, p.EndTime, p.AssetCode, p.Income,
                                       p.Consumption, p.AssetDeltaValue, p.IsPeriodEnded});
    auto behavioursTask = GetUserBehaviour();
    auto behaviours = co_await behavioursTask;
    for (const auto& b : behaviours->Behaviours) info.Behaviours.push_back({b.Code, b.Value});

    auto post = HttpUtility::Post<UserInfoResponseDto>(ReportUserInfoUrl(),
                                                       detail::Dump(nlohmann::ordered_json(info)));
    VarnelHttpResponse<UserInfoResponseDto> response = co_await post;
    // The answer's data is copied into the user: without it there is nothing to take.
    if (!response.IsSuccessful || !response.HasData) {
        Logger()->LogError("Report user info error:{0}",
                           response.IsSuccessful ? std::string("the answer carries no user info")
                                                 : response.Message);
        co_return;
    }
    if (response.HasTimestamp()) deltaTimestamp_ = response.DeltaTimestamp();
    // Moved only on success, so a failed report's time is included in the next one: after one miss
    // at a 15 s interval, about 30 s are sent. Using the start time also carries the request's own
    // duration into the next report.
    lastReportSuccessTime_ = utcNow;
    user_.IsNewLogin = response.Data.IsNewLogin;
    user_.LoginDays = response.Data.LoginDays;
    user_.TotalOnlineTime = response.Data.TotalOnlineTime;
    // Unlike a bind, which only fills empty fields, the report overwrites the name and picture
    // with the server's values.
    user_.UserName = response.Data.Name;
    user_.HeadImageUrl = response.Data.HeadImage;
    SaveVarnelData();
    // Ended periods are dropped only after an accepted report; after a failure they remain and are
    // sent again.
    std::erase_if(assets->PeriodicAssets, [](const auto& p) { return p.IsPeriodEnded; });
    auto store = SetUserAsset();
    co_await store;
}

// Loads the record from local storage on first use and afterwards returns the same object, never
// null. When nothing is stored, an empty record is created and written at once.
Engine::Task<std::shared_ptr<Assets::UserAsset>> Varnel::GetUserAsset() {
    auto self = shared_from_this();
    if (userAsset_) co_return userAsset_;
    auto storage = LocalStorage();
    auto read = storage->Get<Assets::UserAsset>(AssetsLocalStoragePrefixKey);
    std::optional<Assets::UserAsset> stored = co_await read;
    if (userAsset_) co_return userAsset_;  // loaded meanwhile by another caller
    if (stored) {
        userAsset_ = std::make_shared<Assets::UserAsset>(std::move(*stored));
    } else {
        // Assigned before the write is awaited, so a caller arriving during the write gets this
        // same object.
        userAsset_ = std::make_shared<Assets::UserAsset>();
        auto write = storage->SetObjectJson(AssetsLocalStoragePrefixKey,
                                            detail::Dump(nlohmann::ordered_json(*userAsset_)));
        co_await write;
    }
    co_return userAsset_;
}

Engine::Task<void> Varnel::SetUserAsset() {
    auto self = shared_from_this();
    // Without a loaded record there is nothing to write, and whatever is stored stays untouched.
    if (!userAsset_) co_return;
    // The text is fixed before the wait, so changes made to the record during the write need
    // another call to be stored.
    const std::string text = detail::Dump(nlohmann::ordered_json(*userAsset_));
    Logger()->LogDebug(std::string("set userAssets:Key:") + AssetsLocalStoragePrefixKey + "," +
                       text);
    auto write = LocalStorage()->SetObjectJson(AssetsLocalStoragePrefixKey, text);
    co_await write;
}

// Works like GetUserAsset, with its own key and cached object.
Engine::Task<std::shared_ptr<Users::UserBehaviour>> Varnel::GetUserBehaviour() {
    auto self = shared_from_this();
    if (userBehaviour_) co_return userBehaviour_;
    auto storage = LocalStorage();
    auto read = storage->Get<Users::UserBehaviour>(BehavioursLocalStoragePrefixKey);
    std::optional<Users::UserBehaviour> stored = co_await read;
    // Another caller may have finished loading during the read. Replacing its object would leave
    // that caller changing a record the client no longer uses.
    if (userBehaviour_) co_return userBehaviour_;
    if (stored) {
        userBehaviour_ = std::make_shared<Users::UserBehaviour>(std::move(*stored));
    } else {
        userBehaviour_ = std::make_shared<Users::UserBehaviour>();
        auto write = storage->SetObjectJson(BehavioursLocalStoragePrefixKey,
                                            detail::Dump(nlohmann::ordered_json(*userBehaviour_)));
        co_await write;
    }
    co_return userBehaviour_;
}

}  // namespace Tessik::App::Cloud
