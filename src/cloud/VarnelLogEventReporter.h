#pragma once
/// The analytics destination of the cloud backend (reporter Name "Varnel"). Each event becomes
/// an event record (LogEventDto) in a waiting list; every 15 s the records that have a cloud
/// account id are uploaded in one batch to BaseUrl + "logEvent/logEvent", and the ones the
/// backend accepted (all but the ids its answer lists) leave the list. Records logged before the
/// device has an account wait until OnInitialSuccessed gives them one. Failed uploads keep
/// their records, which go again, with the same ids, with the next upload.
///
/// The waiting list is stored through the local storage under "VarnelLogEventWaitingListKey"
/// (the JSON array of the records) after every successful upload and, besides, whenever records
/// were added or changed, at most once per tick of the tick object: so records logged since the
/// last accepted upload survive an abrupt end and are sent by the next run. A stored list that
/// cannot be read counts as empty. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "analytics/EventReporterAbstract.h"
#include "cloud/VarnelCoreConfig.h"
#include "cloud/VarnelDtos.h"

namespace Tessik::App::Cloud {

class Varnel;

class VarnelLogEventReporter : public LogEvents::EventReporterAbstract,
                               public std::enable_shared_from_this<VarnelLogEventReporter> {
public:
    static constexpr const char* kName = "Varnel";
    static constexpr const char* logEventWaitingListKey = "VarnelLogEventWaitingListKey";
    /// Upload interval, ms.
    static constexpr int kReportInterval = 15000;

    /// A reporter for `client`, subscribed to its OnInitialSuccessed and
    /// OnGetConfigurationSuccessed. `eventNames` are kept, not used for filtering.
    static std::shared_ptr<VarnelLogEventReporter> Create(std::shared_ptr<Varnel> client,
                                                          std::vector<std::string> eventNames = {});
    ~VarnelLogEventReporter() override;

    std::string Name() const override { return kName; }
    /// The client's base URL (its sandbox one when the client's IsSandbox is set).
    std::string BaseUrl() const;
    std::string LogEventUrl() const { return BaseUrl() + "logEvent/logEvent"; }

    /// Loads the stored list; records already in memory are kept after the loaded ones.
    Engine::Task<void> GetWaitingList();
    Engine::Task<void> SaveWaitingList();
    /// One upload (see above).
    Engine::Task<void> ReportWaitingList();
    /// Stores the list if it changed since it was last stored.
    void FlushWaitingList();

    const std::vector<LogEventDto>& WaitingList() const { return waitingList_; }
    const std::vector<std::string>& EventNames() const { return eventNames_; }

protected:
    void AfterInitialize(const std::vector<std::string>& enabledEventNames,
                         const LogEvents::StringMap& eventNameMap,
                         const LogEvents::StringMap& eventParameterNameMap) override;
    Engine::Task<void> LogEventInternal(std::string name,
                                        LogEvents::StringMap eventParameters) override;

private:
    VarnelLogEventReporter(std::shared_ptr<Varnel> client, std::vector<std::string> eventNames);
    void OnInitialSuccessed(const std::string& accountId);
    void OnGetConfigurationSuccessed(const VarnelCoreConfig& config);

    std::weak_ptr<Varnel> varnel_;
    std::vector<std::string> eventNames_;
    std::vector<LogEventDto> waitingList_;
    bool waitingListDirty_ = false;
    int initialSubscription_ = 0;
    int configurationSubscription_ = 0;
};

}  // namespace Tessik::App::Cloud
