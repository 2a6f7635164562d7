#pragma once
/// The analytics destination of the cloud backend (reporter Name "Varnel"). Each event becomes
/// an event record (LogEventDto) in a waiting list; every 15 s the records that have a cloud
/// account id are uploaded in one batch to BaseUrl + "logEvent/logEvent", and the ones the
/// backend accepted (all but the ids its answer lists) leave the list. Records logged before the
/// device has an account wait until OnInitialSuccessed gives them one. Failed uploads keep
/// their records, which go again, with the same ids, with the next upload.
///
/// The waiting list lives in memory and in its own file in the data folder (VarnelEventStore,
/// one record a line). What was added since the last write is appended once per tick of the
/// tick object (FlushWaitingList), never rewriting the whole list; the file is compacted after
/// an accepted upload, after records were dropped and when it has grown to twice the limits.
/// The list holds at most the store's limits (records and bytes): beyond them the oldest
/// records are dropped, with one warning naming how many. An upload sends at most
/// kMaxBatchRecords records (kMaxBatchBytes of them), oldest first, so a long outage drains
/// in bounded requests. Record ids are version-4 UUIDs: each reporter draws one at random and
/// counts up in its last group (48 bits), drawing anew after kIdsPerDraw ids, so ids stay
/// unique across runs without a random draw per event. A list stored under
/// "VarnelLogEventWaitingListKey" by an older version is read once, moved into the file, and
/// removed. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/EventReporterAbstract.h"
#include "cloud/VarnelCoreConfig.h"
#include "cloud/VarnelDtos.h"
#include "cloud/VarnelEventStore.h"

namespace Tessik::App::Cloud {

class Varnel;

class VarnelLogEventReporter : public LogEvents::EventReporterAbstract,
                               public std::enable_shared_from_this<VarnelLogEventReporter> {
public:
    static constexpr const char* kName = "Varnel";
    static constexpr const char* logEventWaitingListKey = "VarnelLogEventWaitingListKey";
    /// Upload interval, ms.
    static constexpr int kReportInterval = 15000;
    /// The most records, and about the most bytes, one upload carries.
    static constexpr std::size_t kMaxBatchRecords = 1000;
    static constexpr std::size_t kMaxBatchBytes = 1024u * 1024u;

    /// A reporter for `client`, subscribed to its OnInitialSuccessed and
    /// OnGetConfigurationSuccessed. `eventNames` are kept, not used for filtering.
    static std::shared_ptr<VarnelLogEventReporter> Create(std::shared_ptr<Varnel> client,
                                                          std::vector<std::string> eventNames = {});
    ~VarnelLogEventReporter() override;

    std::string Name() const override { return kName; }
    /// The client's base URL (its sandbox one when the client's IsSandbox is set).
    std::string BaseUrl() const;
    std::string LogEventUrl() const { return BaseUrl() + "logEvent/logEvent"; }

    /// Loads the stored list (and, once, the one an older version kept in the local storage);
    /// records already in memory are kept after the loaded ones.
    Engine::Task<void> GetWaitingList();
    /// Replaces the stored list with the one in memory.
    Engine::Task<void> SaveWaitingList();
    /// One upload (see above).
    Engine::Task<void> ReportWaitingList();
    /// Writes what changed since the last write: appends the new records, or compacts the file.
    void FlushWaitingList();
    /// FlushWaitingList, then makes the file durable; for the exit path.
    void FlushForExit();

    /// An upload is waiting for its answer.
    bool IsUploading() const { return uploading_; }
    /// Some waiting record has an account id, so an upload would send something.
    bool HasRecordsToSend() const;

    /// The store, made on first use in the persistent data folder unless one was set.
    VarnelEventStore& Store();
    /// Ids a reporter counts from one random draw before it draws again.
    static constexpr std::uint64_t kIdsPerDraw = std::uint64_t{1} << 32;

    /// The limits of the store a reporter makes; for tests, which set small ones.
    static VarnelEventStore::Limits& StoreLimits();

    const std::vector<LogEventDto>& WaitingList() const { return waitingList_; }
    const std::vector<std::string>& EventNames() const { return eventNames_; }

protected:
    void AfterInitialize(const std::vector<std::string>& enabledEventNames,
                         const LogEvents::StringMap& eventNameMap,
                         const LogEvents::StringMap& eventParameterNameMap) override;
    Engine::Task<void> LogEventInternal(std::string name,
                                        LogEvents::StringMap eventParameters) override;
    /// The device parameters are the common ones: their JSON is kept as one ready fragment,
    /// written again only when they change.
    Engine::Task<void> LogEventApartInternal(std::string name, const MappedCommon& common,
                                             const LogEvents::StringMap& own) override;

private:
    VarnelLogEventReporter(std::shared_ptr<Varnel> client, std::vector<std::string> eventNames);
    void OnInitialSuccessed(const std::string& accountId);
    void OnGetConfigurationSuccessed(const VarnelCoreConfig& config);

    std::weak_ptr<Varnel> varnel_;
    std::vector<std::string> eventNames_;
    /// Drops the oldest records beyond the limits, with one warning naming how many.
    void TrimToLimits();
    /// Reads the list an older version stored in the local storage; none when there is none.
    Engine::Task<std::vector<LogEventDto>> TakeLegacyWaitingList();

    /// Adds the record of one event to the waiting list, all but its parameters filled in.
    LogEventDto& NewRecord(std::string name);
    /// Adds the line of the newest record to the unsaved text; `write` appends ParametersJson
    /// as a JSON string (and may fill it in as it goes). A failure takes the record back out.
    template <class WriteParameters>
    void WriteLine(const LogEventDto& record, WriteParameters&& write);
    /// A fresh record id (see above), written over `id`.
    void WriteNextId(std::string& id);

    /// The JSON members of the common parameters ("k":"v",…) and the version they are of.
    std::string commonFragment_;
    /// commonFragment_ as the inside of a JSON string.
    std::string commonFragmentString_;
    /// A long event parameter (an asset list, say) is mostly the same from one event to the
    /// next: its last value is kept with both its written forms.
    struct ValueMemo {
        std::string name;
        std::string value;
        std::string json;        // as a JSON string
        std::string jsonString;  // that, inside a JSON string
    };
    static constexpr std::size_t kMemoMinBytes = 64;
    static constexpr std::size_t kMaxMemos = 8;
    const ValueMemo& Memo(const std::string& name, const std::string& value);
    std::vector<ValueMemo> memos_;
    std::size_t nextMemo_ = 0;
    std::uint64_t commonFragmentVersion_ = 0;
    /// The random version-4 UUID ids count up from, as text up to its last group, and that
    /// group's value; redrawn after kIdsPerDraw ids.
    std::string idPrefix_;
    std::uint64_t idNode_ = 0;
    std::uint64_t idsLeft_ = 0;

    std::vector<LogEventDto> waitingList_;
    /// RecordBytes total of waitingList_.
    std::size_t waitingBytes_ = 0;
    /// The newest records not yet in the file.
    std::size_t unsaved_ = 0;
    /// The lines of the newest unsavedTextLines_ records, written as they were logged: the
    /// next append when they are still exactly the unsaved ones.
    std::string unsavedText_;
    std::size_t unsavedTextLines_ = 0;
    /// The file no longer matches the list in memory: rewrite it at the next write.
    bool rewrite_ = false;
    bool writeFailing_ = false;
    bool uploading_ = false;
    std::unique_ptr<VarnelEventStore> store_;
    int initialSubscription_ = 0;
    int configurationSubscription_ = 0;
};

}  // namespace Tessik::App::Cloud
