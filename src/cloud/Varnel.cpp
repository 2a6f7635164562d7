/*
 * Holds the one cloud client of the process and carries it from creation to exit. Start loads the
 * stored client data and the configuration file and begins analytics; Init later sets up request
 * signing, fetches the configuration and binds the device to an account unless one is already
 * stored. InitConfiguration and GetConfig each put a configuration into config_ and have
 * InitByConfig apply it. Signing uses the clock correction in deltaTimestamp_, which server
 * answers can replace. The client data is stored as one record, so a changed member survives a
 * restart only after SaveVarnelData.
 */
#include "cloud/Varnel.h"

#include <exception>

#include "analytics/Assets/AssetEventIntercept.h"
#include "analytics/Intercepts/AbGroupEventIntercept.h"
#include "analytics/Intercepts/EventCounterIntercept.h"
#include "analytics/LogEventReporter.h"
#include "cloud/HttpUtility.h"
#include "cloud/VarnelAssetAccessor.h"
#include "cloud/VarnelGlobalBehaviour.h"
#include "cloud/VarnelLogEventReporter.h"
#include "cloud/VarnelSettings.h"
#include "cloud/VarnelSignatureHttpRequestHandler.h"
#include "cloud/detail/CloudJson.h"
#include "common/IocContainer.h"
#include "common/PrefsLocalStorage.h"
#include "common/TessikApplication.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/Runtime.h"
#include "platform/SystemInfo.h"
#include "platform/WebRequest.h"

namespace Tessik::App::Cloud {

namespace {

using LogEvents::LogEventReporter;

// Returns a reference, so Application can fill the slot and ResetForTests can empty it.
std::shared_ptr<Varnel>& Shared() {
    static std::shared_ptr<Varnel> application;
    return application;
}

std::string ErrorText(const std::exception_ptr& error) {
    return Engine::ExceptionText(error);
}

}  // namespace

// ------------------------------------------------------------------------ creation

Varnel::Varnel() {
    const auto& settings = VarnelSettings::Current();
    url_ = settings.Url;
    sandboxUrl_ = settings.SandboxUrl;
    isSandbox_ = settings.IsSandbox;
    // The amount to add to local time to get UTC. With a local clock two hours ahead of UTC this
    // is -7200000, so RemoteUtcTimestamp equals the device's own UTC time until a server time is
    // adopted.
    deltaTimestamp_ = LocalUtcTimestamp() - LocalTimestamp();
    gameStartTime_ = LocalUtcTimestamp();
    lastReportSuccessTime_ = gameStartTime_;
}

std::shared_ptr<Varnel> Varnel::Application() {
    auto& shared = Shared();
    if (!shared) {
        // The slot is filled before Start runs, so code reached from Start that asks for the
        // client gets this one and does not create a second.
        shared = std::shared_ptr<Varnel>(new Varnel());
        // Cannot move into the constructor: Start calls methods that use shared_from_this, which
        // throws until a shared_ptr owns the object.
        shared->Start();
    }
    auto client = shared;  // a test may reset the slot while the tick object is made
    VarnelGlobalBehaviour::SetVarnel(client);
    return client;
}

// Never creates the client; null until Application has been called.
std::shared_ptr<Varnel> Varnel::Current() {
    return Shared();
}

// Clears the static state around the client as well as the client itself, since handlers,
// intercept counters and registrations would otherwise carry over into the next test.
void Varnel::ResetForTests() {
    Shared().reset();
    VarnelGlobalBehaviour::SetVarnel(nullptr);
    Common::TimesTaskManager::Reset();
    LogEventReporter::ResetForTesting();
    LogEvents::Intercepts::EventCounterIntercept::ForgetCachedCounters();
    HttpUtility::ResetForTests();
    Common::IocContainer::SetContainer(nullptr);
}

void Varnel::Start() {
    using namespace Common;
    // The container and its registrations come first, before the first log line and the first read
    // of the client data below.
    IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
    IocContainer::Build();
    IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    IocContainer::RegisterInstance<ILocalStorage>(std::make_shared<PrefsLocalStorage>());

    const auto& settings = VarnelSettings::Current();
    if (!settings.KeyPrefix.empty()) {
        try {
            // A prefix that is refused is logged and the start goes on, so a bad setting does not
            // keep the game from running.
            VarnelSignatureHttpRequestHandler::SetKeyPrefix(settings.KeyPrefix);
        } catch (const std::exception&) {
            Logger()->LogError("The signing key prefix of the cloud settings is not valid.");
        }
    }
    Logger()->LogInformation("Cloud settings: {0}", settings.Describe());

    // The local storage answers at once, so the client data is in place before anything below
    // runs; a storage that answers later fills it in when it does.
    GetVarnelData().Forget();
    // Stays empty when the file is missing or unreadable; InitLogEventReporter then leaves out the
    // parameters taken from the configuration.
    config_ = GetConfigFromFile();
    InitLogEventReporter(nullptr);
    // Depends on GetVarnelData having filled isFirstOpen_. SaveVarnelData stores false for it, so
    // the event stops with the first start that follows a save.
    if (isFirstOpen_) LogEvent("first_open").Forget();
}

// ------------------------------------------------------------------------ clocks

std::int64_t Varnel::LocalUtcTimestamp() const {
    return detail::UtcNowMilliseconds();
}

std::int64_t Varnel::LocalTimestamp() const {
    return detail::LocalNowMilliseconds();
}

std::int64_t Varnel::RemoteUtcTimestamp() const {
    return LocalTimestamp() + deltaTimestamp_;
}

// Compares the server's time with the client's estimate of it. If the estimate is 1000000 and the
// server says 1600000, the drift is 600000 ms, logged as 600 s. A drift inside the threshold on
// either side returns false, which keeps HttpUtility from sending the request again; a drift equal
// to the threshold is adopted.
bool Varnel::AdoptRefusalTime(std::int64_t serverTime) {
    const std::int64_t drift = serverTime - RemoteUtcTimestamp();
    if (drift > -kClockRecoveryThresholdMs && drift < kClockRecoveryThresholdMs) return false;
    // Measured against LocalTimestamp because RemoteUtcTimestamp adds it to that same clock; a
    // difference from UTC would bring the time zone offset in twice.
    deltaTimestamp_ = serverTime - LocalTimestamp();
    Logger()->LogWarning(
        "A request was refused while the clock was {0} s off the server's; "
        "the server's time is taken and the request sent again",
        drift / 1000);
    return true;
}

// ------------------------------------------------------------------------ Init

Engine::Task<void> Varnel::Init(std::string appId, std::string appDevKey, std::string configJson,
                                std::shared_ptr<LogEvents::CommonEventParameter> params) {
    std::optional<VarnelCoreConfig> defaultConfig;
    try {
        defaultConfig = VarnelCoreConfig::Parse(configJson);
    } catch (const std::exception& e) {
        // Unreadable text does not stop Init: it goes on without a default, and InitConfiguration
        // falls back to an empty configuration.
        Logger()->LogError("Read config from local file error:{0}", std::string(e.what()));
    }
    return Init(std::move(appId), std::move(appDevKey), std::move(defaultConfig),
                std::move(params));
}

Engine::Task<void> Varnel::InitWithSettings(
    std::optional<VarnelCoreConfig> defaultConfig,
    std::shared_ptr<LogEvents::CommonEventParameter> params) {
    const auto& settings = VarnelSettings::Current();
    return Init(settings.AppId, settings.AppKey, std::move(defaultConfig), std::move(params));
}

Engine::Task<void> Varnel::Init(std::string appId, std::string appDevKey,
                                std::optional<VarnelCoreConfig> defaultConfig,
                                std::shared_ptr<LogEvents::CommonEventParameter> params) {
    // Keeps the client alive across the awaits below, even if the shared slot is emptied
    // meanwhile.
    auto self = shared_from_this();
    Logger()->SetEnableLogLevel(logLevel_);
    appId_ = appId;
    appDevKey_ = appDevKey;

    auto deviceIdTask = Common::TessikApplication::GetDeviceId();
    const std::string deviceId = co_await deviceIdTask;
    // An id from the stored client data wins over the one just read, so the analytics parameter
    // stays the same between starts.
    if (deviceId_.empty()) deviceId_ = deviceId;
    AddCommonEventParameter("deviceId", deviceId_);

    // Init runs again on every retry, and the flag keeps it from building another signer. This has
    // to happen before InitConfiguration, whose request already needs the signature.
    if (!varnelSignatureHttpRequestHandlerAdded_) {
        // HttpUtility keeps the signer and the refusal clock in static state, so a strong pointer
        // in them would hold the client for as long as they stay registered.
        std::weak_ptr<Varnel> weak = self;
        auto signer = std::make_shared<VarnelSignatureHttpRequestHandler>(
            appId_, appDevKey_, Version, [weak]() -> std::int64_t {
                auto client = weak.lock();
                // Once the client is gone, requests are still signed, with the device's UTC time.
                return client ? client->RemoteUtcTimestamp() : detail::UtcNowMilliseconds();
            });
        HttpUtility::AddHttpRequestHandler(signer);
        HttpUtility::SetRefusalClock([weak](std::int64_t serverTime) {
            auto client = weak.lock();
            return client && client->AdoptRefusalTime(serverTime);
        });
        varnelSignatureHttpRequestHandlerAdded_ = true;
    }

    if (params)
        for (const auto& [name, value] : *params) AddCommonEventParameter(name, value);

    auto configuration = InitConfiguration(defaultConfig);
    co_await configuration;

    // An account id from the stored data makes the bind unnecessary. This path is taken even if
    // fetching the configuration failed, since GetConfig schedules its own retries.
    if (!user_.VarnelId.empty()) {
        SaveVarnelData();
        ScheduleUserInfoReport();
        Logger()->LogInformation("Varnel init finished (cached).");
        OnInitialSuccessed.Invoke(user_.VarnelId);
        co_return;
    }

    auto bind = ThirdPartyBind("Device", Common::TessikApplication::PlatfromName(), deviceId);
    BindResponse response = co_await bind;
    // Success needs the account as well as the status: a 200 that carries a failure, or no
    // account id, leaves the device unbound and is retried like any other failure.
    if (response.IsOk() && !user_.VarnelId.empty()) {
        // Without a timestamp in the answer, the correction in use so far is kept.
        if (response.HasTimestamp()) deltaTimestamp_ = response.DeltaTimestamp();
        ScheduleUserInfoReport();
        // Saved before the event is raised, so the account is already handed to storage when a
        // handler runs.
        SaveVarnelData();
        Logger()->LogInformation("Varnel init finished.");
        OnInitialSuccessed.Invoke(user_.VarnelId);
    } else if (initRetryTimes_ <= maxRetryTimes) {
        // Raised before use, so the wait grows with each failure: 10000 for the first retry, 20000
        // for the second.
        ++initRetryTimes_;
        Logger()->LogWarning("Init method retry, times:${0}", initRetryTimes_);
        // Captures copies of the arguments and a strong pointer, so the retry can run after this
        // call has ended.
        AddTask(initRetryTimes_ * 10000, 0, 1, [self, appId, appDevKey, defaultConfig, params]() {
            return self->Init(appId, appDevKey, defaultConfig, params);
        });
    }
}

void Varnel::ScheduleUserInfoReport() {
    // Init can reach this point more than once; a second schedule would send each report twice.
    if (userInfoReportScheduled_) return;
    userInfoReportScheduled_ = true;
    // The report repeats, so a strong pointer in the task would keep the client alive with it.
    std::weak_ptr<Varnel> weak = shared_from_this();
    AddTask(0, kReportUserInfoInterval, 0, [weak]() -> Engine::Task<void> {
        auto client = weak.lock();
        return client ? client->ReportUserInfo() : Engine::Task<void>();
    });
}

// ------------------------------------------------------------------------ configuration

std::filesystem::path Varnel::ConfigFilePath() const {
    return Engine::Application::persistentDataPath() / (std::string(varnelCoreConfigKey) + ".dat");
}

// The path is appended without a separator, so BaseUrl has to end with a slash. GetConfig adds a
// further "&" parameter, which relies on the query begun here.
std::string Varnel::ConfigUrl() const {
    using Handler = VarnelSignatureHttpRequestHandler;
    return BaseUrl() + "application/config?appId=" + Handler::UrlEncode(appId_, false) +
           "&appVersion=" + Handler::UrlEncode(Engine::SystemInfo::applicationVersion(), false);
}

// A missing file, a failed read and text that does not parse all give an empty result; the last
// two are logged as errors.
std::optional<VarnelCoreConfig> Varnel::GetConfigFromFile() {
    const auto path = ConfigFilePath();
    Engine::FileUtil::RemoveStaleTempFiles(path);  // writes cut short by an earlier end
    std::error_code ec;
    // The error code form does not throw; if the check itself fails, the file counts as missing.
    if (!std::filesystem::exists(path, ec)) {
        Logger()->LogInformation("The file " + path.string() + " is not exist.");
        return std::nullopt;
    }
    try {
        auto text = Engine::FileUtil::ReadFile(path);
        if (!text) throw std::runtime_error("the file cannot be read");
        return VarnelCoreConfig::Parse(*text);
    } catch (const std::exception& e) {
        Logger()->LogError("Read config from file error, file:{0}\nmessge:{1}", path.string(),
                           std::string(e.what()));
    }
    return std::nullopt;
}

void Varnel::SaveConfigToFile(const VarnelCoreConfig& config) {
    const auto path = ConfigFilePath();
    try {
        Engine::FileUtil::WriteFileAtomic(path, config.ToJson());
    } catch (const std::exception& e) {
        // Only logged: the configuration in memory stays in use, and the next start works with
        // whatever file is there.
        Logger()->LogError("Save config to file error,file:{0}\nmessage:{1}", path.string(),
                           std::string(e.what()));
    }
}

// Picks the newer of the cached file and the default by ControlDataVersion. Cached 3 against
// default 5 takes the default and overwrites the file; cached 5 against default 5, or cached 7,
// keeps the file.
Engine::Task<void> Varnel::InitConfiguration(std::optional<VarnelCoreConfig> defaultConfig) {
    auto self = shared_from_this();
    const VarnelCoreConfig fallback = defaultConfig.value_or(VarnelCoreConfig{});
    auto cached = GetConfigFromFile();
    VarnelCoreConfig result;
    if (!cached) {
        result = fallback;
        SaveConfigToFile(result);
    } else if (cached->ControlDataVersion < fallback.ControlDataVersion) {
        SaveConfigToFile(fallback);
        result = fallback;
    } else {
        result = std::move(*cached);
    }
    config_ = std::move(result);
    // Applied before the fetch, so the client has working settings while the request runs and also
    // if it fails.
    InitByConfig();
    auto fetch = GetConfig();
    co_await fetch;
}

// Merges by name: a group with a known name replaces the old entry and moves to the end, while
// groups not named in the input stay. If the input repeats a name, the last one wins.
void Varnel::AdoptAbGroups(const std::vector<AbGroupDto>& groups) {
    for (const auto& group : groups) {
        std::erase_if(abGroups_, [&](const AbGroupDto& g) { return g.Name == group.Name; });
        abGroups_.push_back(group);
    }
}

Engine::Task<void> Varnel::GetConfig() {
    auto self = shared_from_this();
    std::string url = ConfigUrl();
    if (!abGroups_.empty())
        url += "&abGroups=" +
               VarnelSignatureHttpRequestHandler::UrlEncode(AbGroupsJson(abGroups_), false);
    auto request = HttpUtility::Get<VarnelCoreConfig>(url);
    VarnelHttpResponse<VarnelCoreConfig> response = co_await request;
    // A successful answer without a configuration has nothing to apply: a failure like others.
    if (response.IsSuccessful && response.HasData) {
        config_ = std::move(response.Data);
        SaveConfigToFile(*config_);
        // Once the client has groups it keeps them; the server sees them with every request.
        if (abGroups_.empty()) AdoptAbGroups(config_->AbGroups);
        controlData_ = config_->ControlData;
        // The first invitation code received is kept; later configurations do not change it.
        if (attribution_.InvitationCode.empty())
            attribution_.InvitationCode = config_->InvitationCode;
        // Comes after the groups, control data and invitation code are set, because it stores
        // these members as they are now.
        SaveVarnelData();
        InitByConfig();
        const VarnelCoreConfig applied = *config_;  // a handler may fetch again
        OnGetConfigurationSuccessed.Invoke(applied);
        Logger()->LogDebug("Config:" + applied.ToJson());
        co_return;
    }
    ++getConfigRetyTimes_;
    Logger()->LogWarning("Get config failed, code:{0}, message:{1}", response.Code,
                         response.IsSuccessful ? std::string("the answer carries no configuration")
                                               : response.Message);
    Logger()->LogInformation("Retry get config, times:{0}", getConfigRetyTimes_);
    if (getConfigRetyTimes_ <= getConfigMaxRetyTimes) {
        // The strong pointer keeps the client alive until the retry has run.
        AddTask(500, 0, 1, [self]() { return self->GetConfig(); });
    }
}

void Varnel::InitByConfig() {
    if (!config_) return;
    // Works on a copy, so the lists stay valid even if one of the calls below leads to config_
    // being replaced.
    const VarnelCoreConfig config = *config_;
    EnableAbGroup(config.AbGroupEvents);
    EnableEventCounter(config.EventCounters);
    EnableAssetChangedEvent(config.AssetChangedEvents);
    EnableAssetEventParameter(config.AssetEventParameterName);
    UseVarnelEventReporter(std::nullopt, std::nullopt, std::nullopt);
    AddCommonEventParameter("controlDataVersion", std::to_string(config.ControlDataVersion));
    AddCommonEventParameter("abGroups", AbGroupsJson(config.AbGroups));
    AddCommonEventParameter("isOrganic", attribution_.IsOrganic ? "True" : "False");
}

// ------------------------------------------------------------------------ analytics

void Varnel::InitLogEventReporter(std::shared_ptr<LogEvents::CommonEventParameter> params) {
    LogEventReporter::Initialize(std::move(params));
    if (config_) {
        AddCommonEventParameter("controlDataVersion", std::to_string(config_->ControlDataVersion));
        AddCommonEventParameter("abGroups", AbGroupsJson(config_->AbGroups));
    }
    // This method can run again with new parameters, but app_start is logged once per client. It
    // comes after the configuration parameters are added, so the event can carry them.
    if (!appStartReported_) {
        LogEvent("app_start").Forget();
        appStartReported_ = true;
    }
}

void Varnel::AddCommonEventParameter(const std::string& parameterName, const std::string& value) {
    LogEventReporter::AddCommonEventParameter(parameterName, value);
}

Engine::Task<void> Varnel::LogEvent(std::string name, LogEvents::ParameterSet eventParameters) {
    // Null is accepted from callers; the reporters are handed a real, empty set instead.
    if (!eventParameters) eventParameters = LogEvents::MakeParameters();
    return LogEventReporter::LogEvent(std::move(name), std::move(eventParameters));
}

void Varnel::UseVarnelEventReporter(std::optional<std::vector<std::string>> eventNames,
                                    std::optional<LogEvents::StringMap> eventNameMap,
                                    std::optional<LogEvents::StringMap> eventParameterNameMap) {
    if (!varnelLogEventReporterAdded_) {
        varnelReporter_ = VarnelLogEventReporter::Create(
            shared_from_this(), eventNames.value_or(std::vector<std::string>{}));
        // The Change calls below find the reporter by this name.
        varnelReporterName_ = varnelReporter_->Name();
        LogEventReporter::AddEventReporter(varnelReporter_,
                                           eventNames.value_or(std::vector<std::string>{}));
        varnelLogEventReporterAdded_ = true;
        return;
    }
    // Absent event names leave the enabled list as it is, whereas an absent map counts as empty
    // and replaces the current one.
    if (eventNames) LogEventReporter::ChangeEnabledEventNames(varnelReporterName_, *eventNames);
    LogEventReporter::ChangeEventNameMap(varnelReporterName_,
                                         eventNameMap.value_or(LogEvents::StringMap{}));
    LogEventReporter::ChangeEventParameterNameMap(
        varnelReporterName_, eventParameterNameMap.value_or(LogEvents::StringMap{}));
}

void Varnel::EnableAbGroup(std::vector<LogEvents::Intercepts::AbGroupEvent> abGroupEvents) {
    LogEventReporter::AddIntercept(
        std::make_shared<LogEvents::Intercepts::AbGroupEventIntercept>(std::move(abGroupEvents)));
}

void Varnel::EnableEventCounter(
    std::vector<LogEvents::Intercepts::EventCounterConfiguration> eventCounterConfigurations) {
    LogEventReporter::AddIntercept(std::make_shared<LogEvents::Intercepts::EventCounterIntercept>(
        std::move(eventCounterConfigurations)));
}

void Varnel::EnableAssetChangedEvent(
    std::vector<Assets::EventIntercepts::AssetChangedEventConfiguration> configurations) {
    // The old generator must let go of the record before it is replaced, or both would react to
    // the same asset change. With no record loaded yet, the check in SubscribeGenerator drops the
    // old one instead.
    if (assetChangedGenerator_ && userAsset_) assetChangedGenerator_->Unsubscribe(*userAsset_);
    assetChangedGenerator_ = std::make_shared<Assets::EventIntercepts::AssetChangedEventGenerator>(
        std::move(configurations));
    SubscribeGenerator(shared_from_this(), assetChangedGenerator_).Forget();
}

// Takes the client as a parameter so the coroutine itself keeps it alive while the record loads.
// Without a record nothing is subscribed.
Engine::Task<void> Varnel::SubscribeGenerator(
    std::shared_ptr<Varnel> self,
    std::shared_ptr<Assets::EventIntercepts::AssetChangedEventGenerator> generator) {
    auto load = self->GetUserAsset();
    auto record = co_await load;
    // A later configuration may have replaced this generator while the record was loading.
    if (record && self->assetChangedGenerator_ == generator) generator->Subscribe(*record);
}

void Varnel::EnableAssetEventParameter(std::string assetEventParameterName) {
    LogEventReporter::AddIntercept(std::make_shared<Assets::EventIntercepts::AssetEventIntercept>(
        std::make_shared<VarnelAssetAccessor>(weak_from_this()),
        std::move(assetEventParameterName)));
}

void Varnel::SetAttribution(bool organic, std::string mediaSource) {
    // Zero marks an attribution not yet decided. The first call fixes organic or not and sets the
    // time; if a later call says otherwise, only the media source changes.
    if (attribution_.LastModifiedTime == 0) {
        attribution_.IsOrganic = organic;
        attribution_.LastModifiedTime = LocalTimestamp() + deltaTimestamp_;
        AddCommonEventParameter("isOrganic", organic ? "true" : "false");
    }
    attribution_.MediaSource = std::move(mediaSource);
    SaveVarnelData();
}

// ------------------------------------------------------------------------ client data

Engine::Task<void> Varnel::GetVarnelData() {
    auto self = shared_from_this();
    auto read = LocalStorage()->Get<VarnelData>(varnelDataKey);
    std::optional<VarnelData> stored = co_await read;
    // With nothing stored, the members take the defaults of an empty record.
    VarnelData data = stored.value_or(VarnelData{});
    isFirstOpen_ = data.IsFirstOpen;
    firstLoginSuccessed_ = data.FirstLoginSuccessed;
    user_ = std::move(data.User);
    thirdPartyUsers_ = std::move(data.ThirdPartyUsers);
    attribution_ = std::move(data.Attribution);
    deviceId_ = std::move(data.DeviceId);
    controlData_ = std::move(data.ControlData);
    abGroups_ = std::move(data.AbGroups);
}

// The counterpart of GetVarnelData: a member added to the record has to be handled in both, or it
// is lost at the next start.
void Varnel::SaveVarnelData() {
    VarnelData data;
    // Any save ends the first-open state, whatever isFirstOpen_ holds in this run.
    data.IsFirstOpen = false;
    data.FirstLoginSuccessed = firstLoginSuccessed_;
    data.AbGroups = abGroups_;
    data.Attribution = attribution_;
    data.ControlData = controlData_;
    data.DeviceId = deviceId_;
    data.User = user_;
    data.ThirdPartyUsers = thirdPartyUsers_;
    auto storage = LocalStorage();
    try {
        // Turning the record into text can throw as well, so it happens inside the try block and a
        // failure is logged rather than reaching the caller.
        storage->SetObjectJson(varnelDataKey, detail::Dump(nlohmann::ordered_json(data))).Forget();
        storage->Save().Forget();
    } catch (...) {
        Logger()->LogError("Save varnel data error:{0}", ErrorText(std::current_exception()));
    }
}

void Varnel::FlushPendingWrites() {
    // The reporter is null until a configuration has been applied or UseVarnelEventReporter has
    // been called.
    if (varnelReporter_) varnelReporter_->FlushWaitingList();
}

void Varnel::FinishForExit(std::chrono::milliseconds budget) {
    auto client = Current();
    auto reporter = client ? client->varnelReporter_ : nullptr;
    if (!reporter) return;
    // Done before any waiting, so it happens even with no budget or without a running engine.
    reporter->FlushForExit();
    if (budget.count() <= 0 || !Engine::Runtime::TryCurrent()) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + budget;
    // Pumps the transfers until `done`; false when the budget ran out or nothing is left that
    // could get it done (no frame runs here).
    const auto pumpUntil = [&](const auto& done) {
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            // Waits in steps of at most 50 ms and never past the deadline: with 120 ms left and no
            // traffic the waits are about 50, 50 and 20.
            Engine::WebRequest::WaitForNetwork(
                static_cast<int>(std::min<long long>(left.count(), 50)));
            Engine::WebRequest::PumpNetwork();
            // Tested again after the pump, which may just have finished the last transfer; only an
            // unfinished goal with no active request is hopeless.
            if (!done() && Engine::WebRequest::ActiveRequestCount() == 0) return false;
        }
        return true;
    };
    // A running upload has to end before another is started; if it does not end in time, the rest
    // is skipped.
    if (reporter->IsUploading() && !pumpUntil([&] { return !reporter->IsUploading(); })) return;
    if (reporter->HasRecordsToSend()) {
        auto upload = reporter->ReportWaitingList();
        // The result is not used, because the flush below follows whether the upload completed or
        // the budget ran out.
        pumpUntil([&] { return upload.IsCompleted(); });
    }
    // Repeated because the upload may have changed what is still waiting since the first flush.
    reporter->FlushForExit();
}

}  // namespace Tessik::App::Cloud
