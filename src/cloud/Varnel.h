#pragma once
/// The cloud client: the app's single connection to the maker's cloud backend.
///
/// Used as `Varnel::Application()`, created on first access: the service container (engine
/// logger, preference-backed local storage), the persisted client data ("varnelData"), the
/// cached remote configuration (file "VarnelCoreConfigKey.dat" in the persistent data folder),
/// the analytics pipeline, and the start events "app_start" (once per client) and "first_open"
/// (until the client data was first saved). The deployment settings (VarnelSettings::Current())
/// give the base URLs, the sandbox switch and the signing key prefix.
///
/// Init(appId, appKey, defaultConfig, commonEventParameters) then installs the request signer,
/// applies the cached (or default) configuration, fetches the remote one (retried after 500 ms,
/// at most three times per run), binds the device to a cloud account when it has none (the
/// whole Init retried after 10 s, 20 s, … 310 s), starts the user-info report every 15 s and
/// raises OnInitialSuccessed with the account id.
///
/// Every timed job runs from the repeating-task service, ticked every 0.02 s of game time by the
/// global tick object (VarnelGlobalBehaviour) on the main thread. Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/Assets/AssetChangedEventGenerator.h"
#include "analytics/PendingEvent.h"
#include "analytics/StringMap.h"
#include "cloud/VarnelCoreConfig.h"
#include "cloud/VarnelData.h"
#include "cloud/VarnelDtos.h"
#include "cloud/VarnelHttpResponse.h"
#include "common/TessikBase.h"
#include "common/TimesTaskManager.h"
#include "platform/Crypto.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "userdata/AttributionData.h"
#include "userdata/ThirdPartyUser.h"
#include "userdata/UserAsset.h"
#include "userdata/UserBehaviour.h"

namespace Tessik::App::Cloud {

class VarnelLogEventReporter;

class Varnel : public Common::TessikBase, public std::enable_shared_from_this<Varnel> {
public:
    static constexpr const char* AssetsLocalStoragePrefixKey = "VarnelAssetsLocalStorageKey";
    static constexpr const char* BehavioursLocalStoragePrefixKey =
        "VarnelBehavioursLocalStorageKey";
    static constexpr const char* varnelCoreConfigKey = "VarnelCoreConfigKey";
    static constexpr const char* varnelDataKey = "varnelData";
    /// The client SDK version, sent with signed requests and events.
    static constexpr const char* Version = "0.6.1";
    static constexpr int getConfigMaxRetyTimes = 3;
    static constexpr int maxRetryTimes = 30;
    static constexpr int kMaxAppLoginRetries = 30;
    /// The user-info report's interval, ms.
    static constexpr int kReportUserInfoInterval = 15000;

    /// The shared client, created on first access; also hands it to the tick object.
    static std::shared_ptr<Varnel> Application();
    /// The shared client, or null before the first access. Creates nothing.
    static std::shared_ptr<Varnel> Current();
    /// Drops the shared client and resets what it set up process-wide (the repeating-task
    /// service, the analytics pipeline, the request facility, the service container), so the
    /// next Application() starts over as a new process would. For tests; the game never calls
    /// it.
    static void ResetForTests();

    // Start-up ------------------------------------------------------------------------------

    /// Parses `configJson` as the default configuration (a failure is logged, "Read config from
    /// local file error:…", and the default is then absent) and continues with the other Init.
    Engine::Task<void> Init(
        std::string appId, std::string appDevKey, std::string configJson,
        std::shared_ptr<LogEvents::CommonEventParameter> commonEventParameters = nullptr);
    Engine::Task<void> Init(
        std::string appId, std::string appDevKey, std::optional<VarnelCoreConfig> defaultConfig,
        std::shared_ptr<LogEvents::CommonEventParameter> commonEventParameters = nullptr);
    /// Init with the app id and key of the deployment settings.
    Engine::Task<void> InitWithSettings(
        std::optional<VarnelCoreConfig> defaultConfig,
        std::shared_ptr<LogEvents::CommonEventParameter> commonEventParameters = nullptr);

    /// The cached configuration (or the default when there is none or it is older by its
    /// ControlDataVersion) becomes Config and is applied; then the remote one is fetched.
    Engine::Task<void> InitConfiguration(std::optional<VarnelCoreConfig> defaultConfig);
    /// Fetches the remote configuration; on success it becomes Config (cached, applied,
    /// OnGetConfigurationSuccessed); on failure a retry is scheduled after 500 ms while fewer
    /// than four attempts failed in this run.
    Engine::Task<void> GetConfig();
    /// Applies Config to analytics; nothing happens without one.
    void InitByConfig();
    /// The cached configuration; none (logged) when the file is missing or unreadable.
    std::optional<VarnelCoreConfig> GetConfigFromFile();
    /// Replaces the cache file; a failure is logged.
    void SaveConfigToFile(const VarnelCoreConfig& config);
    std::filesystem::path ConfigFilePath() const;
    /// BaseUrl + "application/config?appId=" + AppId + "&appVersion=" + the app's version.
    std::string ConfigUrl() const;

    // Analytics -----------------------------------------------------------------------------

    void InitLogEventReporter(std::shared_ptr<LogEvents::CommonEventParameter> params);
    void AddCommonEventParameter(const std::string& parameterName, const std::string& value);
    /// A null set becomes an empty one; never fails.
    Engine::Task<void> LogEvent(std::string name,
                                LogEvents::ParameterSet eventParameters = nullptr);
    /// Registers the cloud reporter the first time; later calls change its enabled names (when
    /// given) and set its rename maps (absent maps: empty).
    void UseVarnelEventReporter(std::optional<std::vector<std::string>> eventNames,
                                std::optional<LogEvents::StringMap> eventNameMap,
                                std::optional<LogEvents::StringMap> eventParameterNameMap);
    void EnableAbGroup(std::vector<LogEvents::Intercepts::AbGroupEvent> abGroupEvents);
    void EnableEventCounter(
        std::vector<LogEvents::Intercepts::EventCounterConfiguration> eventCounterConfigurations);
    /// Replaces the asset-changed generator; the new one is subscribed once the user asset
    /// record is loaded.
    void EnableAssetChangedEvent(
        std::vector<Assets::EventIntercepts::AssetChangedEventConfiguration> configurations);
    void EnableAssetEventParameter(std::string assetEventParameterName);

    /// Records the install attribution: the organic flag once per installation, the media
    /// source on every call; saves the client data.
    void SetAttribution(bool organic, std::string mediaSource);

    // Persisted client data -----------------------------------------------------------------

    /// Reads "varnelData" (nothing stored, or unreadable: a new VarnelData) into the client.
    Engine::Task<void> GetVarnelData();
    /// Stores the client data (IsFirstOpen false) and asks the storage to save; detached.
    void SaveVarnelData();

    // Timers --------------------------------------------------------------------------------

    /// Runs `func(args...)` after `delay` ms, then every `interval` ms, at most `maxTimes` times
    /// (0: without limit), from the repeating-task service.
    template <class F, class... A>
    Engine::Guid AddTask(int delay, int interval, int maxTimes, F&& func, A&&... args) {
        return Common::TimesTaskManager::AddTask(delay, interval, maxTimes, std::forward<F>(func),
                                                 std::forward<A>(args)...);
    }

    // Clocks (Unix milliseconds) ------------------------------------------------------------

    /// The device's UTC time.
    std::int64_t LocalUtcTimestamp() const;
    /// The device's local wall clock counted as if it were UTC.
    std::int64_t LocalTimestamp() const;
    /// LocalTimestamp + deltaTimestamp: the server's time as far as the client knows it.
    std::int64_t RemoteUtcTimestamp() const;
    std::int64_t DeltaTimestamp() const { return deltaTimestamp_; }
    /// A refused request's answer carried the server's time `serverTime`: when the client's
    /// clock is kClockRecoveryThresholdMs or more off it, the server's time is adopted (as a
    /// successful answer's would be) and true says the request is worth sending again.
    bool AdoptRefusalTime(std::int64_t serverTime);
    /// Well inside the backend's window of five minutes: a smaller difference did not make the
    /// request stale.
    static constexpr std::int64_t kClockRecoveryThresholdMs = 60 * 1000;

    // Account, user info and asset sync -----------------------------------------------------

    using BindResponse = VarnelHttpResponse<ThirdPartyBindResponseInfo>;
    Engine::Task<BindResponse> ThirdPartyBind(std::string type, std::string appId,
                                              std::string userId);
    Engine::Task<BindResponse> ThirdPartyBind(std::string type, std::string appId,
                                              std::string userId, OptionalString originalMessage);
    /// Binds an account of an outside service (or, with type "Device", the device) to the
    /// cloud account. Another type while the device has no account binds the device first.
    Engine::Task<BindResponse> ThirdPartyBind(std::string type, std::string appId,
                                              std::string userId, OptionalString userId2,
                                              OptionalString token, OptionalString refreshToken,
                                              OptionalString userName, OptionalString userHeader,
                                              OptionalString userEmail,
                                              OptionalString originalMessage);
    /// The first-login report, once per installation; retried after 5 s, 10 s, … 155 s.
    Engine::Task<void> AppLogin();
    /// The user-info report (every 15 s once Init succeeded).
    Engine::Task<void> ReportUserInfo();
    Engine::Task<std::shared_ptr<Assets::UserAsset>> GetUserAsset();
    Engine::Task<void> SetUserAsset();
    Engine::Task<std::shared_ptr<Users::UserBehaviour>> GetUserBehaviour();

    // Settings and state --------------------------------------------------------------------

    /// SandboxUrl when IsSandbox, else Url.
    std::string BaseUrl() const { return isSandbox_ ? sandboxUrl_ : url_; }
    std::string ThirdPartyBindUrl() const { return BaseUrl() + "thirdPartyUser/bind"; }
    std::string AppLoginUrl() const { return BaseUrl() + "account/appLogin"; }
    std::string ReportUserInfoUrl() const { return BaseUrl() + "application/userInfo"; }
    const std::string& Url() const { return url_; }
    void SetUrl(std::string url) { url_ = std::move(url); }
    const std::string& SandboxUrl() const { return sandboxUrl_; }
    void SetSandboxUrl(std::string url) { sandboxUrl_ = std::move(url); }
    bool IsSandbox() const { return isSandbox_; }
    void SetIsSandbox(bool value) { isSandbox_ = value; }
    Common::LogLevel LogLevel() const { return logLevel_; }
    void SetLogLevel(Common::LogLevel level) { logLevel_ = level; }

    const std::string& AppId() const { return appId_; }
    const std::string& DeviceId() const { return deviceId_; }
    bool IsFirstOpen() const { return isFirstOpen_; }
    bool FirstLoginSuccessed() const { return firstLoginSuccessed_; }
    const std::string& ControlData() const { return controlData_; }
    UserInfo& User() { return user_; }
    Users::AttributionData& Attribution() { return attribution_; }
    std::vector<Users::ThirdPartyUser>& ThirdPartyUsers() { return thirdPartyUsers_; }
    const std::vector<AbGroupDto>& AbGroups() const { return abGroups_; }
    const std::optional<VarnelCoreConfig>& Config() const { return config_; }
    /// The cloud reporter once registered.
    std::shared_ptr<VarnelLogEventReporter> VarnelReporter() const { return varnelReporter_; }

    /// With the cloud account id, when Init succeeds.
    Engine::Signal<const std::string&> OnInitialSuccessed;
    /// With the new configuration, after one was fetched and applied.
    Engine::Signal<const VarnelCoreConfig&> OnGetConfigurationSuccessed;

    /// Called by the tick object on every tick, also while a previous tick still runs: writes
    /// what is waiting to be stored (the cloud reporter's waiting list).
    void FlushPendingWrites();

    /// The orderly end of a run (window closed, simulation finished, SIGTERM or SIGINT): the
    /// cloud reporter's waiting list is written and made durable; then, within `budget` of real
    /// time, an upload in flight is waited for, or one last upload is sent, the network being
    /// pumped here, outside the frame loop; the list is written again after it. Records an
    /// unfinished upload carried stay stored and go with the next run (same ids). Does nothing
    /// before the client exists. Main thread, outside any frame.
    static void FinishForExit(std::chrono::milliseconds budget);
    /// The last upload's budget at an orderly end.
    static constexpr std::chrono::milliseconds kExitUploadBudget{1000};

private:
    Varnel();
    void Start();
    void ScheduleUserInfoReport();
    void AdoptAbGroups(const std::vector<AbGroupDto>& groups);
    /// The device bind answered a success without an account id: a failure for the caller.
    static void RequireAccountId(BindResponse& response);
    Engine::Task<BindResponse> PostBind(ThirdPartyBindRequestInfo request);
    static Engine::Task<void> SubscribeGenerator(
        std::shared_ptr<Varnel> self,
        std::shared_ptr<Assets::EventIntercepts::AssetChangedEventGenerator> generator);

    std::string url_;
    std::string sandboxUrl_;
    bool isSandbox_ = false;
    Common::LogLevel logLevel_ = Common::LogLevel::Debug;
    std::string appId_;
    std::string appDevKey_;

    int getConfigRetyTimes_ = 0;
    int initRetryTimes_ = 0;
    int appLoginRetryTimes_ = 0;
    std::vector<AbGroupDto> abGroups_;
    std::optional<VarnelCoreConfig> config_;
    std::string controlData_;
    std::int64_t deltaTimestamp_ = 0;
    bool varnelSignatureHttpRequestHandlerAdded_ = false;
    std::int64_t gameStartTime_ = 0;
    std::int64_t lastReportSuccessTime_ = 0;
    UserInfo user_;
    Users::AttributionData attribution_;
    std::vector<Users::ThirdPartyUser> thirdPartyUsers_;
    bool isFirstOpen_ = true;
    bool firstLoginSuccessed_ = false;
    std::string deviceId_;
    bool appStartReported_ = false;
    bool userInfoReportScheduled_ = false;
    std::string varnelReporterName_;
    bool varnelLogEventReporterAdded_ = false;
    std::shared_ptr<VarnelLogEventReporter> varnelReporter_;

    std::shared_ptr<Assets::UserAsset> userAsset_;
    std::shared_ptr<Users::UserBehaviour> userBehaviour_;
    std::shared_ptr<Assets::EventIntercepts::AssetChangedEventGenerator> assetChangedGenerator_;
};

}  // namespace Tessik::App::Cloud
