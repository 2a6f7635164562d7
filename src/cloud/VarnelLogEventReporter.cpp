/*
 * Queues log events, keeps them in the VarnelEventStore file and uploads them in batches. Each
 * event becomes a record at the end of waitingList_ and, through WriteLine, a finished line in
 * unsavedText_; FlushWaitingList later appends those lines or rewrites the whole file. The last
 * unsaved_ records of the list are the ones still to be written, and rewrite_ says that appending
 * is not enough. ReportWaitingList sends the records that have an account and removes the accepted
 * ones. GetWaitingList puts what earlier runs stored in front of what was logged since.
 */
#include "cloud/VarnelLogEventReporter.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "analytics/detail/Completed.h"
#include "cloud/HttpUtility.h"
#include "cloud/Varnel.h"
#include "cloud/detail/CloudJson.h"
#include "common/LocalStorage.h"
#include "common/TimesTaskManager.h"
#include "platform/Application.h"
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

// The upload body reuses the store's line format, so a record has the same JSON in the file and on
// the wire. A text longer than the opening bracket means a record came before, hence the comma.
std::string WaitingListJson(const std::vector<LogEventDto>& records) {
    std::string text = "[";
    for (const auto& record : records) {
        if (text.size() > 1) text.push_back(',');
        VarnelEventStore::AppendLine(text, record);
    }
    text.push_back(']');
    return text;
}

/// Appends the members "name":"value" of `parameters`, a comma before each but the first.
void AppendMembers(std::string& out, const LogEvents::StringMap& parameters, bool& first) {
    for (const auto& [key, value] : parameters) {
        if (!first) out.push_back(',');
        first = false;
        detail::AppendJsonString(out, key);
        out.push_back(':');
        detail::AppendJsonString(out, value);
    }
}

/// An older version's stored list may be larger than the local storage reads today: it is
/// read here with a limit of its own, so an installed base keeps its queued events.
constexpr std::size_t kMaxLegacyBytes = 64u * 1024u * 1024u;

/// The records of an older version's stored list; entries that are not records are dropped.
std::vector<LogEventDto> ParseLegacy(const std::string& text, std::size_t& damaged) {
    std::vector<LogEventDto> records;
    // A text that is too large or too deep is refused before parsing and counts as one damaged
    // part, however many records it held.
    if (text.size() > kMaxLegacyBytes || Common::detail::JsonNestingDepth(text, 3) > 3) {
        damaged = 1;
        return records;
    }
    // With exceptions switched off, a syntax error yields a discarded value, which is not an array
    // either, so the next check covers both cases.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array()) {
        damaged = 1;
        return records;
    }
    for (const auto& entry : json) {
        try {
            LogEventDto record = entry.get<LogEventDto>();
            // The merge in GetWaitingList keeps one record per id, so records without an id would
            // collapse into a single one. The throw is caught just below and counts the entry as
            // damaged.
            if (record.Id.empty()) throw std::runtime_error("no id");
            records.push_back(std::move(record));
        } catch (const std::exception&) {
            ++damaged;
        }
    }
    return records;
}

}  // namespace

// The subscriptions are made here and not in the constructor because they need a weak pointer to
// an object already owned by a shared_ptr. Being weak, they do not let the client's events keep
// the reporter alive.
std::shared_ptr<VarnelLogEventReporter> VarnelLogEventReporter::Create(
    std::shared_ptr<Varnel> client, std::vector<std::string> eventNames) {
    auto reporter = std::shared_ptr<VarnelLogEventReporter>(
        new VarnelLogEventReporter(client, std::move(eventNames)));
    if (client) {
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
    : varnel_(client), eventNames_(std::move(eventNames)) {
    deliversCommonApart = true;
}

VarnelLogEventReporter::~VarnelLogEventReporter() {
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
    // The device id and country code may not be known yet; OnInitialSuccessed and
    // OnGetConfigurationSuccessed add them when they arrive.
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
    // The task holds the reporter weakly, so the timer does not extend its life; once it is gone,
    // the callback returns an empty task.
    Common::TimesTaskManager::AddTask(0, kReportInterval, 0, [weak]() -> Engine::Task<void> {
        auto self = weak.lock();
        return self ? self->ReportWaitingList() : Engine::Task<void>();
    });
}

Engine::Task<void> VarnelLogEventReporter::LogEventInternal(std::string name,
                                                            LogEvents::StringMap eventParameters) {
    std::string parameters = "{";
    bool first = true;
    AppendMembers(parameters, eventParameters, first);
    parameters.push_back('}');
    // The reference points into waitingList_, so nothing may add to the list before WriteLine is
    // done with it. The parameters are built first, so a failure there leaves no record behind.
    LogEventDto& record = NewRecord(std::move(name));
    record.ParametersJson = std::move(parameters);
    // ParametersJson is itself JSON text stored as a string, so it is escaped once more in the
    // line: {"a":"1"} is written as "{\"a\":\"1\"}".
    WriteLine(record, [&record](std::string& line) {
        detail::AppendJsonString(line, record.ParametersJson);
    });
    return LogEvents::detail::Completed();
}

Engine::Task<void> VarnelLogEventReporter::LogEventApartInternal(std::string name,
                                                                 const MappedCommon& common,
                                                                 const LogEvents::StringMap& own) {
    // The common parameters are encoded again only when their version changes. The fragment holds
    // the members without braces, and its second form is escaped for use inside a JSON string. The
    // version is stored last, so a rebuild cut short by an exception is repeated by the next
    // event.
    if (commonFragmentVersion_ != common.version) {
        commonFragment_.clear();
        bool first = true;
        AppendMembers(commonFragment_, common.parameters, first);
        commonFragmentString_.clear();
        detail::AppendJsonStringContent(commonFragmentString_, commonFragment_);
        commonFragmentVersion_ = common.version;
    }
    LogEventDto& record = NewRecord(std::move(name));
    // The record's line carries the parameters once more, as a string: both forms are written
    // side by side, the common part of each ready, the string form straight into the line.
    std::string& parameters = record.ParametersJson;
    WriteLine(record, [&](std::string& line) {
        std::size_t size = commonFragment_.size() + 2;
        // Six extra bytes per member cover the comma, the colon and two pairs of quotes: level
        // with value 12 gives ,"level":"12", which is 5 + 2 + 6 = 13. For long values this pass
        // also fills the memo that the writing loop below asks for.
        for (const auto& [key, value] : own)
            size += key.size() + 6 +
                    (value.size() < kMemoMinBytes ? value.size() : Memo(key, value).json.size());
        parameters.reserve(size + 16);  // a few escapes
        parameters.push_back('{');
        parameters += commonFragment_;
        line += "\"{";
        line += commonFragmentString_;
        bool first = commonFragment_.empty();
        for (const auto& [key, value] : own) {
            const std::size_t from = parameters.size();
            if (!first) parameters.push_back(',');
            first = false;
            detail::AppendJsonString(parameters, key);
            parameters.push_back(':');
            if (value.size() < kMemoMinBytes) {
                detail::AppendJsonString(parameters, value);
                // Escapes just what this member added to the plain form, its comma and name
                // included, so ,"level":"12" enters the line as ,\"level\":\"12\".
                detail::AppendJsonStringContent(line, std::string_view(parameters).substr(from));
                continue;
            }
            // This must come before the memo's value is added to the parameters: only the comma,
            // name and colon are escaped here, and the value follows from the memo in its ready
            // escaped form.
            detail::AppendJsonStringContent(line, std::string_view(parameters).substr(from));
            // The reference is good only until the next Memo call, which may overwrite or move the
            // entry.
            const ValueMemo& memo = Memo(key, value);
            parameters += memo.json;
            line += memo.jsonString;
        }
        parameters.push_back('}');
        line += "}\"";
    });
    return LogEvents::detail::Completed();
}

// Remembers the two encoded forms of the last long value seen under each parameter name, so a
// value that repeats from event to event is copied instead of escaped again. An entry matches only
// when both name and value are equal; a changed value is encoded anew in the same entry.
const VarnelLogEventReporter::ValueMemo& VarnelLogEventReporter::Memo(const std::string& name,
                                                                      const std::string& value) {
    auto it = std::find_if(memos_.begin(), memos_.end(),
                           [&](const ValueMemo& memo) { return memo.name == name; });
    if (it == memos_.end()) {
        if (memos_.size() < kMaxMemos) {
            it = memos_.emplace(memos_.end());
        } else {
            // With the memo full, entries are replaced in turn, wrapping round to the first,
            // whatever their recent use.
            it = memos_.begin() + static_cast<std::ptrdiff_t>(nextMemo_++ % kMaxMemos);
        }
        it->name = name;
    } else if (it->value == value) {
        return *it;
    }
    it->value = value;
    it->json.clear();
    detail::AppendJsonString(it->json, value);
    it->jsonString.clear();
    detail::AppendJsonStringContent(it->jsonString, it->json);
    return *it;
}

// Makes ids from one random GUID per kIdsPerDraw records: the first 24 characters stay fixed and
// the last group counts up, which saves a GUID draw for each event. The drawn GUID itself is not
// used as an id, because the counter is raised before writing.
void VarnelLogEventReporter::WriteNextId(std::string& id) {
    if (idsLeft_ == 0) {
        // "xxxxxxxx-xxxx-4xxx-yxxx-" and the last group, 12 hex digits.
        const std::string drawn = Engine::Guid::NewGuid().ToString();
        idPrefix_ = drawn.substr(0, 24);
        idNode_ = std::stoull(drawn.substr(24), nullptr, 16);
        idsLeft_ = kIdsPerDraw;
    }
    --idsLeft_;
    // The mask keeps the counter at 48 bits, the 12 hex digits of the last group: ffffffffffff is
    // followed by 000000000000 and does not spill into the prefix.
    idNode_ = (idNode_ + 1) & ((std::uint64_t{1} << 48) - 1);
    static constexpr char kHex[] = "0123456789abcdef";
    id.resize(36);
    idPrefix_.copy(id.data(), 24);
    // Writes the highest digit first: i = 0 shifts by 44 bits and i = 11 by 0, so a counter of
    // 0x1f ends in the digits 1 and f, with zeros before them.
    for (int i = 0; i < 12; ++i) id[24 + i] = kHex[(idNode_ >> (44 - 4 * i)) & 0xF];
}

// Adds a record at the end of the list with everything but its parameters and returns it in place.
// The caller must pass it to WriteLine next: until then neither unsaved_ nor waitingBytes_ counts
// it.
LogEventDto& VarnelLogEventReporter::NewRecord(std::string name) {
    if (auto& log = EventLogger(); log.EnableLogLevel() <= Common::LogLevel::Debug)
        log.LogDebug("Log event to Varnel, event name:" + name);
    auto client = varnel_.lock();
    LogEventDto& record = waitingList_.emplace_back();
    if (client) {
        record.AppId = detail::NullIfEmpty(client->AppId());
        // An event logged before the account is known carries no account; ReportWaitingList passes
        // over it until OnInitialSuccessed fills one in.
        record.AccountId = detail::NullIfEmpty(client->User().VarnelId);
        // One reading of the clock for both: they differ by exactly the server offset.
        const std::int64_t local = client->LocalTimestamp();
        // With a local clock of 1000 and a server offset of 250, EventTime is 1250 and LocalTime
        // 1000.
        record.EventTime = local + client->DeltaTimestamp();
        record.LocalTime = local;
    } else {
        const auto now = detail::NowMilliseconds();
        record.LocalTime = now.local;
        record.EventTime = now.utc;
    }
    record.EventName = std::move(name);
    WriteNextId(record.Id);
    return record;
}

// Adds the newest record's line to unsavedText_ and counts the record as unsaved. `write` supplies
// the value of the parameters between the line's head and tail, and may fill the record's own
// ParametersJson on the way.
template <class WriteParameters>
void VarnelLogEventReporter::WriteLine(const LogEventDto& record, WriteParameters&& write) {
    // Once the counts differ, for example 3 unsaved records with 2 lines of text, they stay apart:
    // each event starts the text again with one line while unsaved_ grows. FlushWaitingList then
    // writes from the records themselves, and its success sets both counts to zero.
    if (unsavedTextLines_ != unsaved_) {  // the text no longer matches: start it again
        unsavedText_.clear();
        unsavedTextLines_ = 0;
    }
    const std::size_t before = unsavedText_.size();
    try {
        VarnelEventStore::AppendLineHead(unsavedText_, record);
        write(unsavedText_);
        VarnelEventStore::AppendLineTail(unsavedText_, record);
        unsavedText_.push_back('\n');
    } catch (...) {
        // Neither a half line nor a record without one stays behind.
        unsavedText_.resize(before);
        waitingList_.pop_back();
        throw;
    }
    // The growth of the text is the record's size in the file, line feed included, the same
    // measure as RecordBytes, so the total stays right without encoding the record twice.
    waitingBytes_ += unsavedText_.size() - before;
    ++unsaved_;
    ++unsavedTextLines_;
}

void VarnelLogEventReporter::OnInitialSuccessed(const std::string& accountId) {
    if (auto client = varnel_.lock()) AddCommonEventParameter("deviceId", client->DeviceId());
    if (accountId.empty()) return;
    // Records that already name an account keep it, so stored events of an earlier account are not
    // moved to this one. The change reaches the file with the next flush.
    for (auto& record : waitingList_) {
        if (record.AccountId && !record.AccountId->empty()) continue;
        record.AccountId = accountId;
        rewrite_ = true;  // once per run: the stored lines still lack the account
    }
}

void VarnelLogEventReporter::OnGetConfigurationSuccessed(const VarnelCoreConfig& config) {
    if (!config.CountryCode.empty()) AddCommonEventParameter("countryCode", config.CountryCode);
}

// The store takes a copy of these limits when Store() first creates it, so a change made after
// that does not affect the existing store.
VarnelEventStore::Limits& VarnelLogEventReporter::StoreLimits() {
    static VarnelEventStore::Limits limits;
    return limits;
}

VarnelEventStore& VarnelLogEventReporter::Store() {
    if (!store_)
        store_ = std::make_unique<VarnelEventStore>(
            Engine::Application::persistentDataPath() / VarnelEventStore::kFileName, StoreLimits());
    return *store_;
}

// Tests the same condition by which ReportWaitingList picks records: a list holding only records
// without an account has nothing to send.
bool VarnelLogEventReporter::HasRecordsToSend() const {
    return std::any_of(waitingList_.begin(), waitingList_.end(), [](const LogEventDto& record) {
        return record.AccountId && !record.AccountId->empty();
    });
}

// Reads the old list but leaves its key in the local storage; GetWaitingList deletes it after the
// records have reached the file.
Engine::Task<std::vector<LogEventDto>> VarnelLogEventReporter::TakeLegacyWaitingList() {
    auto self = shared_from_this();
    auto read = LocalStorage()->GetObjectJson(logEventWaitingListKey);
    std::optional<std::string> text = co_await read;
    if (!text || text->empty()) co_return std::vector<LogEventDto>{};
    std::size_t damaged = 0;
    auto records = ParseLegacy(*text, damaged);
    if (damaged > 0)
        Logger()->LogWarning("The stored event list of an older version had {0} unreadable part(s)",
                             damaged);
    Logger()->LogInformation("Moved {0} waiting event record(s) from the local storage to {1}",
                             records.size(), Store().FilePath().filename().string());
    co_return records;
}

// Loads the stored records and merges them in front of the list. Events can be logged while it
// waits for the local storage, so the current waitingList_ is read only after that wait, as the
// last part of the merge.
Engine::Task<void> VarnelLogEventReporter::GetWaitingList() {
    auto self = shared_from_this();
    auto loaded = Store().Load();
    if (loaded.damagedLines > 0)
        Logger()->LogWarning("Dropped {0} unreadable line(s) of {1}", loaded.damagedLines,
                             Store().FilePath().filename().string());
    auto legacyTask = TakeLegacyWaitingList();
    std::vector<LogEventDto> legacy = co_await legacyTask;
    const bool migrated = !legacy.empty();

    // Older first: the other version's list, the file, then what was logged meanwhile.
    std::unordered_set<std::string> ids;
    std::vector<LogEventDto> merged;
    std::size_t fresh = 0;
    // The first record with an id wins. An old list of A and B, a file of B and C and a new event
    // D give A, B, C, D, with `fresh` at 1.
    for (auto* part : {&legacy, &loaded.records, &waitingList_}) {
        for (auto& record : *part) {
            if (!ids.insert(record.Id).second) continue;
            merged.push_back(std::move(record));
            if (part == &waitingList_) ++fresh;
        }
    }
    waitingList_ = std::move(merged);
    waitingBytes_ = 0;
    for (const auto& record : waitingList_) waitingBytes_ += VarnelEventStore::RecordBytes(record);
    // The new events were merged last, so they are the tail of the list, as FlushWaitingList
    // expects of unsaved records.
    unsaved_ = fresh;
    // In each of these cases the file differs from the list in more than its missing tail: it
    // lacks the migrated records or still holds damaged or dropped lines.
    if (migrated || loaded.damagedLines > 0 || loaded.droppedRecords > 0) rewrite_ = true;
    if (loaded.droppedRecords > 0)
        Logger()->LogWarning("The event waiting list is full: dropped the {0} oldest record(s)",
                             loaded.droppedRecords);
    // A successful write clears rewrite_. If it is still set afterwards, the write failed, and the
    // old key is kept so that the next run can read it again.
    FlushWaitingList();
    // Removed only once the records are in the file: an end in between reads both again,
    // and the ids keep every record once.
    if (migrated && !rewrite_) {
        auto storage = LocalStorage();
        auto remove = storage->DeleteKey(logEventWaitingListKey);
        co_await remove;
        auto save = storage->Save();
        co_await save;
    }
}

// Forces a rewrite, since records removed from the list can't be taken out of the file by
// appending. The work is done before the task is returned; a failed write is not reported to the
// caller but leaves rewrite_ set for the next flush.
Engine::Task<void> VarnelLogEventReporter::SaveWaitingList() {
    rewrite_ = true;
    FlushWaitingList();
    return Engine::Task<void>::CompletedTask();
}

void VarnelLogEventReporter::TrimToLimits() {
    const std::size_t dropped =
        VarnelEventStore::Trim(waitingList_, waitingBytes_, Store().limits());
    if (dropped == 0) return;
    // Trimming takes the oldest records, and the unsaved ones are the newest, so they shrink only
    // when the cut reaches them: 5 records with 4 unsaved, cut to 3, leave 3 unsaved. The count
    // then no longer matches unsavedText_, which rules out writing that text.
    unsaved_ = std::min(unsaved_, waitingList_.size());
    Logger()->LogWarning("The event waiting list is full: dropped the {0} oldest record(s)",
                         dropped);
}

// Brings the file up to date in one of three ways: a full rewrite, the ready text, or the unsaved
// records encoded again. It trims first, because that can change which of the last two applies.
void VarnelLogEventReporter::FlushWaitingList() {
    if (unsaved_ == 0 && !rewrite_) return;
    auto& store = Store();
    TrimToLimits();
    // Lines of dropped or sent records stay in the file until it is compacted: when it holds
    // twice what the limits allow, it is rewritten.
    const auto& limits = store.limits();
    // With the default limit of 10000 records, 19990 lines in the file and 11 unsaved make 20001
    // and cause a rewrite, while exactly 20000 are still appended. The list is already trimmed, so
    // the rewrite leaves at most 10000 lines.
    if (store.FileLines() + unsaved_ > 2 * limits.maxRecords ||
        store.FileBytes() > 2 * limits.maxBytes)
        rewrite_ = true;
    try {
        if (rewrite_) {
            store.Rewrite(waitingList_);
        } else if (unsavedTextLines_ == unsaved_) {
            store.AppendText(unsavedText_, unsaved_);
        } else {
            // The iterator arithmetic relies on unsaved_ not exceeding the list's size, which is
            // why it is clamped wherever records are removed.
            const std::vector<LogEventDto> tail(
                waitingList_.end() - static_cast<std::ptrdiff_t>(unsaved_), waitingList_.end());
            store.Append(tail);
        }
        // Reached only when the write did not throw. A rewrite stores the whole list, the unsaved
        // tail included, so the same reset fits all three ways.
        unsaved_ = 0;
        unsavedText_.clear();
        unsavedTextLines_ = 0;
        rewrite_ = false;
        writeFailing_ = false;
    } catch (const std::exception& e) {
        // Kept pending for the next tick; said once until a write succeeds again.
        if (!writeFailing_)
            Logger()->LogError("Store event waiting list error:{0}", std::string(e.what()));
        writeFailing_ = true;
    }
}

// The flush has to come first: Sync only makes durable what has already been written to the file.
// A write error is logged inside the flush, so Sync still runs after it.
void VarnelLogEventReporter::FlushForExit() {
    FlushWaitingList();
    Store().Sync();
}

Engine::Task<void> VarnelLogEventReporter::ReportWaitingList() {
    auto self = shared_from_this();
    // While an upload waits for its answer its records are still in the list, so a second run at
    // that time would send them again.
    if (waitingList_.empty() || uploading_) co_return;
    Logger()->LogInformation("Retry log event.");
    std::vector<LogEventDto> batch;
    std::size_t batchBytes = 0;
    for (const auto& record : waitingList_) {
        // Records without an account are passed over and do not end the batch, so later ones that
        // have an account still go out.
        if (!record.AccountId || record.AccountId->empty()) continue;
        const std::size_t bytes = VarnelEventStore::RecordBytes(record);
        // The first record is taken whatever its size; otherwise one larger than kMaxBatchBytes
        // would keep itself and everything behind it from being sent.
        if (!batch.empty() &&
            (batch.size() >= kMaxBatchRecords || batchBytes + bytes > kMaxBatchBytes))
            break;
        // The batch holds copies, because waitingList_ can grow, move its elements or be trimmed
        // while the upload is waiting.
        batch.push_back(record);
        batchBytes += bytes;
    }
    if (batch.empty()) co_return;
    uploading_ = true;
    // Clears the flag on every way out, early returns and exceptions included; a flag left set
    // would stop all later uploads. `self` is declared earlier and so destroyed later, which keeps
    // the owner alive for this.
    struct Clear {
        VarnelLogEventReporter* owner;
        ~Clear() { owner->uploading_ = false; }
    } clear{this};
    try {
        auto post =
            HttpUtility::Post<std::vector<std::string>>(LogEventUrl(), WaitingListJson(batch));
        VarnelHttpResponse<std::vector<std::string>> response = co_await post;
        // The list is untouched here, so the same records are sent again by a later run.
        if (!response.IsOk()) {
            Logger()->LogWarning("Log event error, code:{0}, message:{1}", response.Code,
                                 response.Message);
            co_return;
        }
        // The answer lists the records the backend did not take; without the list nothing is
        // known to be taken.
        if (!response.HasData)
            throw std::runtime_error("the answer carries no list of rejected records");
        const std::unordered_set<std::string> rejected(response.Data.begin(), response.Data.end());
        // Accepted means sent and not rejected: after sending A, B and C, an answer listing B
        // removes A and C and keeps B for another try. An id in the answer that was not in the
        // batch has no effect.
        std::unordered_set<std::string> accepted;
        for (const auto& record : batch)
            if (!rejected.count(record.Id)) accepted.insert(record.Id);
        // Matches by id and not by position, since records may have been added or trimmed during
        // the wait.
        std::erase_if(waitingList_,
                      [&](const LogEventDto& record) { return accepted.count(record.Id) > 0; });
        waitingBytes_ = 0;
        for (const auto& record : waitingList_)
            waitingBytes_ += VarnelEventStore::RecordBytes(record);
        // Keeps unsaved_ within the shortened list even if the rewrite that follows fails and the
        // count is not reset.
        unsaved_ = std::min(unsaved_, waitingList_.size());
        auto save = SaveWaitingList();
        co_await save;
    } catch (const Engine::OperationCanceledException&) {
        // Cancellation is passed on to whoever awaits the task and is not logged as an upload
        // error.
        throw;
    } catch (...) {
        // A failure before the accepted records are erased leaves the whole batch in the list for
        // a later run.
        Logger()->LogError("Log event error:{0}", Engine::ExceptionText(std::current_exception()));
    }
}

}  // namespace Tessik::App::Cloud
