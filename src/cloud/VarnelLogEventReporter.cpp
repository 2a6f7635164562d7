/*
 * Collects events as records in memory and uploads them in batches, keeping a stored copy of the
 * list. AfterInitialize sets the common parameters, merges the stored records in and starts the
 * repeating upload; LogEventInternal only appends. ReportWaitingList sends the records that have
 * an account id and removes the ones taken. Changes outside an upload set waitingListDirty_, which
 * FlushWaitingList turns into a write. The client is held weakly, and each use has to cope with
 * its absence.
 */
#include "cloud/VarnelLogEventReporter.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "cloud/HttpUtility.h"
#include "cloud/Varnel.h"
#include "cloud/detail/CloudJson.h"
#include "common/TimesTaskManager.h"
#include "platform/Crypto.h"
#include "platform/Debug.h"
#include "platform/SystemInfo.h"

namespace Tessik::App::Cloud {

namespace {

std::string DevicePlatform() {
    const std::string platform = Engine::SystemInfo::platformName();
    if (platform == "iOS" || platform == "Android") return platform;
    return "Other";
}

std::string WaitingListJson(const std::vector<LogEventDto>& records) {
    return detail::Dump(nlohmann::ordered_json(records));
}

}  // namespace

std::shared_ptr<VarnelLogEventReporter> VarnelLogEventReporter::Create(
    std::shared_ptr<Varnel> client, std::vector<std::string> eventNames) {
    auto reporter = std::shared_ptr<VarnelLogEventReporter>(
        new VarnelLogEventReporter(client, std::move(eventNames)));
    if (client) {
        // The callbacks hold the reporter weakly, because the client keeps them and a strong
        // pointer would keep the reporter alive as long as the client. They are added here and not
        // in the constructor, since no shared_ptr to the object exists there yet.
        std::weak_ptr<VarnelLogEventReporter> weak = reporter;
        reporter->initialSubscription_ =
            client->OnInitialSuccessed.Add([weak](const std::string& accountId) {
                if (auto self = weak.lock()) self->OnInitialSuccessed(accountId);
            });
        reporter->configurationSubscription_ =
            client->OnGetConfigurationSuccessed.Add([weak](const VarnelCoreConfig& config) {
                if (auto self = weak.lock()) self->OnGetConfigurationSuccessed(config);
            });
    }
    return reporter;
}

VarnelLogEventReporter::VarnelLogEventReporter(std::shared_ptr<Varnel> client,
                                               std::vector<std::string> eventNames)
    : varnel_(client), eventNames_(std::move(eventNames)) {}

VarnelLogEventReporter::~VarnelLogEventReporter() {
    // If the client is already gone there is nothing to unsubscribe from.
    if (auto client = varnel_.lock()) {
        client->OnInitialSuccessed.Remove(initialSubscription_);
        client->OnGetConfigurationSuccessed.Remove(configurationSubscription_);
    }
}

std::string VarnelLogEventReporter::BaseUrl() const {
    auto client = varnel_.lock();
    return client ? client->BaseUrl() : std::string();
}

void VarnelLogEventReporter::AfterInitialize(const std::vector<std::string>&,
                                             const LogEvents::StringMap&,
                                             const LogEvents::StringMap&) {
    using Engine::SystemInfo;
    auto client = varnel_.lock();
    AddCommonEventParameter("deviceModel", SystemInfo::deviceModel());
    AddCommonEventParameter("deviceName", SystemInfo::deviceName());
    AddCommonEventParameter("deviceType", SystemInfo::deviceType());
    AddCommonEventParameter("devicePlatform", DevicePlatform());
    AddCommonEventParameter("deviceOs", SystemInfo::operatingSystem());
    AddCommonEventParameter("bundleId", SystemInfo::applicationIdentifier());
    AddCommonEventParameter("wifi",
                            SystemInfo::internetReachability() ==
                                    Engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                ? "true"
                                : "false");
    // The device id and country code may not be known yet. They are left out while empty, and the
    // two client callbacks add them later.
    if (client && !client->DeviceId().empty())
        AddCommonEventParameter("deviceId", client->DeviceId());
    if (client && client->Config() && !client->Config()->CountryCode.empty())
        AddCommonEventParameter("countryCode", client->Config()->CountryCode);
    AddCommonEventParameter("appVersion", SystemInfo::applicationVersion());
    AddCommonEventParameter("sdkVersion", Varnel::Version);
    AddCommonEventParameter("language", SystemInfo::systemLanguage());
    AddCommonEventParameter("region", SystemInfo::regionName());

    // The local storage answers at once, so the stored records lead the list before any event
    // is replayed into it.
    GetWaitingList().Forget();

    std::weak_ptr<VarnelLogEventReporter> weak = weak_from_this();
    // The task holds the reporter weakly as well, so the timer does not prolong its life; once it
    // is gone, each run returns an empty task.
    Common::TimesTaskManager::AddTask(0, kReportInterval, 0, [weak]() -> Engine::Task<void> {
        auto self = weak.lock();
        return self ? self->ReportWaitingList() : Engine::Task<void>();
    });
}

Engine::Task<void> VarnelLogEventReporter::LogEventInternal(std::string name,
                                                            LogEvents::StringMap eventParameters) {
    Logger()->LogDebug("Log event to Varnel, event name:" + name);
    // With a client, the event time is its local time plus its server offset: local 1000 with an
    // offset of 250 gives 1250, while LocalTime stays 1000. Without one, the record gets the UTC
    // clock and no app or account id, so it is not uploaded until an account id is filled in.
    auto client = varnel_.lock();
    LogEventDto record;
    if (client) {
        record.AppId = detail::NullIfEmpty(client->AppId());
        record.AccountId = detail::NullIfEmpty(client->User().VarnelId);
        record.EventTime = client->LocalTimestamp() + client->DeltaTimestamp();
        record.LocalTime = client->LocalTimestamp();
    } else {
        record.LocalTime = detail::LocalNowMilliseconds();
        record.EventTime = detail::UtcNowMilliseconds();
    }
    record.EventName = std::move(name);
    record.ParametersJson = detail::Dump(nlohmann::ordered_json(eventParameters));
    // The id is fixed here and stored with the record. Merging, the rejected list and removal
    // after an upload all match records by it, so it must not change on a retry.
    record.Id = Engine::Guid::NewGuid().ToString();
    waitingList_.push_back(std::move(record));
    // Only marks the list; the write waits for FlushWaitingList, so several events logged between
    // two flushes cost one write.
    waitingListDirty_ = true;
    return {};
}

void VarnelLogEventReporter::OnInitialSuccessed(const std::string& accountId) {
    if (auto client = varnel_.lock()) AddCommonEventParameter("deviceId", client->DeviceId());
    if (accountId.empty()) return;
    // Only records without an account are filled in. Those that already have one keep it, even if
    // the new account differs.
    for (auto& record : waitingList_) {
        if (record.AccountId && !record.AccountId->empty()) continue;
        record.AccountId = accountId;
        waitingListDirty_ = true;
    }
}

void VarnelLogEventReporter::OnGetConfigurationSuccessed(const VarnelCoreConfig& config) {
    if (!config.CountryCode.empty()) AddCommonEventParameter("countryCode", config.CountryCode);
}

Engine::Task<void> VarnelLogEventReporter::GetWaitingList() {
    // Keeps the reporter alive across the wait, as in the other coroutines here.
    auto self = shared_from_this();
    auto read = LocalStorage()->Get<std::vector<LogEventDto>>(logEventWaitingListKey);
    std::optional<std::vector<LogEventDto>> stored = co_await read;
    if (!stored || stored->empty()) co_return;
    // Stored records go first, then those logged in the meantime, and the first record with a
    // given id wins. Stored a, b and in memory b, c give a, b, c, so calling this again does not
    // duplicate anything.
    std::unordered_set<std::string> ids;
    std::vector<LogEventDto> merged;
    for (auto& record : *stored)
        if (ids.insert(record.Id).second) merged.push_back(std::move(record));
    for (auto& record : waitingList_)
        if (ids.insert(record.Id).second) merged.push_back(std::move(record));
    waitingList_ = std::move(merged);
}

Engine::Task<void> VarnelLogEventReporter::SaveWaitingList() {
    auto self = shared_from_this();
    // Cleared before the wait, and the list is turned into text before it too. An event logged
    // while the write is pending sets the flag again and so gets its own write; clearing it
    // afterwards would lose that mark.
    waitingListDirty_ = false;
    auto write =
        LocalStorage()->SetObjectJson(logEventWaitingListKey, WaitingListJson(waitingList_));
    co_await write;
}

void VarnelLogEventReporter::FlushWaitingList() {
    if (!waitingListDirty_) return;
    SaveWaitingList().Forget();
}

Engine::Task<void> VarnelLogEventReporter::ReportWaitingList() {
    auto self = shared_from_this();
    if (waitingList_.empty()) co_return;
    Logger()->LogInformation("Retry log event.");
    // The batch is a copy, because waitingList_ can grow or be replaced while the upload is
    // waiting. Records without an account stay behind in the list.
    std::vector<LogEventDto> batch;
    for (const auto& record : waitingList_)
        if (record.AccountId && !record.AccountId->empty()) batch.push_back(record);
    if (batch.empty()) co_return;
    try {
        auto post =
            HttpUtility::Post<std::vector<std::string>>(LogEventUrl(), WaitingListJson(batch));
        VarnelHttpResponse<std::vector<std::string>> response = co_await post;
        if (!response.IsOk()) {
            Logger()->LogWarning("Log event error, code:{0}, message:{1}", response.Code,
                                 response.Message);
            // Nothing has been removed at this point, so the whole batch goes again with the next
            // upload.
            co_return;
        }
        // The answer lists the records the backend did not take; without the list nothing is
        // known to be taken.
        if (!response.HasData)
            throw std::runtime_error("the answer carries no list of rejected records");
        const std::unordered_set<std::string> rejected(response.Data.begin(), response.Data.end());
        // Works out what was taken from the batch, not from the current list. With a, b, c sent, b
        // rejected and d logged meanwhile, a and c are accepted and b and d remain. An empty
        // rejected list means the whole batch was taken.
        std::unordered_set<std::string> accepted;
        for (const auto& record : batch)
            if (!rejected.count(record.Id)) accepted.insert(record.Id);
        std::erase_if(waitingList_,
                      [&](const LogEventDto& record) { return accepted.count(record.Id) > 0; });
        // Saved at once so that a restart does not load and send the accepted records again.
        auto save = SaveWaitingList();
        co_await save;
    } catch (const Engine::OperationCanceledException&) {
        // Cancellation goes on to the caller; other failures are logged and end this run only,
        // leaving the timer to try again.
        throw;
    } catch (...) {
        Logger()->LogError("Log event error:{0}", Engine::ExceptionText(std::current_exception()));
    }
}

}  // namespace Tessik::App::Cloud
