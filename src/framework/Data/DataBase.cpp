#include "framework/Data/DataBase.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/Data/SecurityUtils.h"
#include "framework/PDebug.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"

namespace OFramework {
namespace fs = std::filesystem;
namespace {

// ---- settings cache -------------------------------------------------------------------------

std::mutex g_settingsMutex;
// Replaced as a whole under g_settingsMutex and not edited in place, so a caller can go on using
// its pointer after the lock is released.
std::shared_ptr<const DataSettings> g_settings;

// ---- per-file write state -------------------------------------------------------------------

/// What identifies the file we wrote last: any replacement (a new inode), resize or touch
/// changes it.
struct FileStamp {
    std::uintmax_t size = 0;
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

bool StampOf(const fs::path& file, FileStamp& stamp) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    stamp.size = static_cast<std::uintmax_t>(st.st_size);
    stamp.inode = st.st_ino;
    // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2000000005.
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

using SteadyClock = std::chrono::steady_clock;

/// A file written by the background writer is flushed to disk at most this often.
constexpr auto kSyncSpacing = std::chrono::seconds(1);

}  // namespace

/// One save file. Writes and loads of the file hold `mutex`; each write request carries a
/// sequence number taken when its text was built, and a write older than the last one that
/// landed is dropped, so the newest content always wins.
struct detail::SaveFileState {
    explicit SaveFileState(fs::path p) : path(std::move(p)) {}
    const fs::path path;
    std::mutex mutex;
    std::atomic<std::uint64_t> nextSequence{1};
    std::uint64_t lastWritten = 0;
    // The text of the last write, while the file is known to still hold it.
    bool knownText = false;
    std::string lastText;
    FileStamp stamp;
    // Written without a flush since the last one; when the last flush was.
    bool unsynced = false;
    SteadyClock::time_point lastSync{};
};

namespace {

using FileState = detail::SaveFileState;

std::shared_ptr<FileState> StateFor(const fs::path& file) {
    static std::mutex mapMutex;
    static std::map<std::string, std::shared_ptr<FileState>> states;
    std::lock_guard lock(mapMutex);
    auto& state = states[file.lexically_normal().string()];
    if (!state) state = std::make_shared<FileState>(file);
    return state;
}

enum class WriteFlush {
    /// fsync before returning (a synchronous Save).
    Now,
    /// fsync when the file's last one is at least kSyncSpacing old; else leave it to the writer.
    Spaced
};

/// Writes `text` unless a newer write already landed or the file already holds it. True when
/// the file now holds content that still waits for its flush.
bool WriteSave(FileState& state, const std::string& text, std::uint64_t sequence,
               WriteFlush flush) {
    std::lock_guard lock(state.mutex);
    const fs::path& file = state.path;
    if (sequence < state.lastWritten) return state.unsynced;
    FileStamp now;
    if (state.knownText && state.lastText == text && StampOf(file, now) && now == state.stamp) {
        state.lastWritten = sequence;
        return state.unsynced;
    }
    state.knownText = false;
    Engine::FileUtil::CreateDirectory(file.parent_path());
    const auto at = SteadyClock::now();
    const bool durable = flush == WriteFlush::Now || at - state.lastSync >= kSyncSpacing;
    Engine::FileUtil::WriteFileAtomic(
        file, text, durable ? Engine::FileUtil::Flush::Durable : Engine::FileUtil::Flush::Deferred);
    if (durable) {
        state.lastSync = at;
        state.unsynced = false;
    } else {
        state.unsynced = true;
    }
    state.lastWritten = sequence;
    if (StampOf(file, state.stamp)) {
        state.lastText = text;
        state.knownText = true;
    }
    return state.unsynced;
}

/// Flushes the file when it waits for it and `force` is set or its spacing has passed. The time
/// its flush is due when it still waits, else nullopt.
std::optional<SteadyClock::time_point> SyncIfDue(FileState& state, bool force) {
    std::lock_guard lock(state.mutex);
    if (!state.unsynced) return std::nullopt;
    const auto now = SteadyClock::now();
    if (!force && now - state.lastSync < kSyncSpacing) return state.lastSync + kSyncSpacing;
    state.unsynced = false;
    state.lastSync = now;
    try {
        Engine::FileUtil::SyncToDisk(state.path);
    } catch (...) {
        PDebug::LogError("Flushing save {0} to disk failed: {1}", state.path.filename().string(),
                         Engine::ExceptionText(std::current_exception()));
    }
    return std::nullopt;
}

// ---- background writer ----------------------------------------------------------------------

struct AsyncResult {
    std::atomic<bool> done{false};
    std::exception_ptr error;  // written before `done`
};

struct WriteJob {
    std::shared_ptr<FileState> state;
    std::string text;
    std::uint64_t sequence = 0;
    // Null for a save nobody awaits: a newer one of the same file replaces it in the queue,
    // and a failure is logged.
    std::shared_ptr<AsyncResult> result;
    std::string recordName;
};

/// One thread that writes queued saves in order (the Event Queue pattern). Started on first
/// use; at process exit it finishes the queue and flushes every file before it stops. Files are
/// flushed to disk at most once a second each, and all at once on SyncAll.
class SaveWriter {
public:
    static SaveWriter& Instance() {
        static SaveWriter writer;
        return writer;
    }

    void Enqueue(WriteJob job) {
        std::lock_guard lock(_mutex);
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
        if (!job.result) {
            // The latest wins: an unawaited save of the same file still queued takes the new
            // text in its place.
            for (auto& queued : _queue)
                if (!queued.result && queued.state == job.state) {
                    queued.text.swap(job.text);
                    queued.sequence = job.sequence;
                    return;
                }
        }
        _queue.push_back(std::move(job));
        _wake.notify_one();
    }

    /// Flushes every file written without a flush, once the queue ahead is written.
    void SyncAll() {
        std::lock_guard lock(_mutex);
        if (!_thread.joinable()) return;  // nothing was ever written here
        _syncAll = true;
        _wake.notify_one();
    }

    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        if (!_thread.joinable()) return true;
        _syncAll = true;
        _wake.notify_one();
        return _idle.wait_for(lock, timeout, [this] {
            return _queue.empty() && !_busy && !_syncAll && _unsynced.empty();
        });
    }

    ~SaveWriter() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
            _wake.notify_one();
        }
        if (_thread.joinable()) _thread.join();
    }

private:
    SaveWriter() = default;

    void Run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            const auto wakeUp = [this] { return _stop || _syncAll || !_queue.empty(); };
            if (_unsynced.empty()) {
                _wake.wait(lock, wakeUp);
            } else {
                _wake.wait_until(lock, _nextDue, wakeUp);
            }
            if (!_queue.empty()) {
                WriteJob job = std::move(_queue.front());
                _queue.pop_front();
                _busy = true;
                lock.unlock();
                Write(job);
                job = WriteJob{};
                lock.lock();
                _busy = false;
                continue;  // the queue first; flushes when it is empty
            }
            const bool force = _syncAll || _stop;
            SyncPending(lock, force);
            if (force) _syncAll = false;
            if (_queue.empty() && _unsynced.empty()) _idle.notify_all();
            if (_stop && _queue.empty()) return;
        }
    }

    void Write(WriteJob& job) {
        bool unsynced = false;
        try {
            unsynced = WriteSave(*job.state, job.text, job.sequence, WriteFlush::Spaced);
        } catch (...) {
            if (job.result) {
                job.result->error = std::current_exception();
            } else {
                PDebug::LogError("Save {0} failed: {1}", job.recordName,
                                 Engine::ExceptionText(std::current_exception()));
            }
        }
        if (job.result) job.result->done.store(true, std::memory_order_release);
        if (unsynced &&
            std::find(_unsynced.begin(), _unsynced.end(), job.state) == _unsynced.end()) {
            std::lock_guard lock(_mutex);
            _unsynced.push_back(job.state);
            _nextDue = SteadyClock::now();  // recomputed on the next pass
        }
    }

    /// Flushes the files that are due (all of them with `force`); keeps the others for later.
    /// Only this thread adds to `_unsynced`; others read it under the lock.
    void SyncPending(std::unique_lock<std::mutex>& lock, bool force) {
        auto pending = std::move(_unsynced);
        _unsynced.clear();
        _busy = true;
        lock.unlock();
        auto next = SteadyClock::time_point::max();
        std::erase_if(pending, [&](const std::shared_ptr<FileState>& state) {
            auto due = SyncIfDue(*state, force);
            if (due) next = std::min(next, *due);
            return !due;
        });
        lock.lock();
        _unsynced = std::move(pending);
        _nextDue = next;
        _busy = false;
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<WriteJob> _queue;
    std::vector<std::shared_ptr<FileState>> _unsynced;
    SteadyClock::time_point _nextDue{};
    bool _busy = false;
    bool _syncAll = false;
    bool _stop = false;
    std::thread _thread;
};

/// Completes on the main thread, at the first frame check after the write finished.
Engine::Task<void> AwaitWrite(std::shared_ptr<AsyncResult> result) {
    auto written =
        Engine::WaitUntil([result] { return result->done.load(std::memory_order_acquire); },
                          Engine::PlayerLoopTiming::PreUpdate);
    co_await written;
    // Rethrown here, so a failed background write reaches whoever awaits SaveAsync.
    if (result->error) std::rethrow_exception(result->error);
}

// ---- reading --------------------------------------------------------------------------------

enum class ReadStatus { Ok, TooLarge, Failed };

/// Reads at most `cap` bytes; TooLarge when the file holds more.
ReadStatus ReadCapped(const fs::path& file, size_t cap, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return ReadStatus::Failed;
    // On a size error file_size returns the largest value, so `ec` is tested as well and the read
    // goes on to decide.
    if (fs::file_size(file, ec) > cap && !ec) return ReadStatus::TooLarge;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ReadStatus::Failed;
    out.clear();
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last block is usually short and sets the fail state, yet gcount still reports its
        // bytes; they are appended before the loop ends.
        auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        // Checked again while reading, since the file may have grown after its size was taken.
        if (out.size() + got > cap) return ReadStatus::TooLarge;
        out.append(buffer, got);
    }
    if (in.bad()) return ReadStatus::Failed;
    return ReadStatus::Ok;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

/// False when `text` nests arrays or objects deeper than `limit`. Parsing a few megabytes of
/// "[[[[…" would otherwise cost a gigabyte of memory.
bool NestsWithin(std::string_view text, int limit) {
    // With a limit of 2, `[[1],[2]]` peaks at depth 2 and passes, while `[[[` reaches 3 and fails.
    // Unbalanced closing brackets are left for the parser to report.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string and
                // brackets after it stay text.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

std::shared_ptr<const DataSettings> DataBase::Settings() {
    std::lock_guard lock(g_settingsMutex);
    // A null result is not remembered: the next call loads again, and so does the first call after
    // SetSettings is given null.
    if (!g_settings) g_settings = DataSettings::Load();
    return g_settings;
}

void DataBase::SetSettings(std::shared_ptr<const DataSettings> settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = std::move(settings);
}

// Lets Save and LoadData refuse with a logged reason, where CreateSaveString and SaveAsync report
// the same two conditions as a DataException.
std::shared_ptr<const DataSettings> DataBase::UsableSettings(std::string_view operation) const {
    auto settings = Settings();
    if (!settings) {
        PDebug::LogError("{0} {1} refused: the save settings are missing", operation, ShortName());
        return nullptr;
    }
    if (!settings->IsUsable()) {
        PDebug::LogError("{0} {1} refused: the save key in the save settings is invalid", operation,
                         ShortName());
        return nullptr;
    }
    return settings;
}

// ---- paths ----------------------------------------------------------------------------------

std::string DataBase::DataPath() const {
    return std::string(ShortName());
}

fs::path DataBase::DirectoryPath() const {
    auto settings = Settings();
    // Without settings the default root still gives a path.
    const std::string root = settings ? settings->dataRootPath : DataSettings().dataRootPath;
    return Engine::Application::persistentDataPath() / root;
}

fs::path DataBase::FilePath() const {
    return DirectoryPath() / DataPath();
}

// Takes the settings from the caller, so that one operation uses the same snapshot for its path
// and its encryption even if SetSettings runs in between.
fs::path DataBase::FilePath(const DataSettings& settings) const {
    return Engine::Application::persistentDataPath() / settings.dataRootPath / DataPath();
}

// ---- writing --------------------------------------------------------------------------------

std::string DataBase::ToJsonText() {
    std::string text;
    text.reserve(_lastTextSize);
    AppendJsonText(text);
    _lastTextSize = std::max(_lastTextSize, text.size());
    return text;
}

void DataBase::AppendJsonText(std::string& out) {
    out += DataFields::Write(*this);
}

nlohmann::ordered_json DataBase::ToJson() {
    return nlohmann::ordered_json::parse(ToJsonText());
}

std::string DataBase::CreateSaveString() {
    auto settings = Settings();
    if (!settings) throw DataException("the save settings are missing");
    if (!settings->IsUsable()) throw DataException("the save key in the save settings is invalid");
    return CreateSaveString(*settings);
}

std::string DataBase::CreateSaveString(const DataSettings& settings) {
    std::string json = ToJsonText();
    if (!settings.isAesCrypted) return json;
    try {
        return SecurityUtils::AesEncrypt(json, settings.aesCryptKey);
    } catch (const CryptoException& e) {
        // Turned into DataException, so callers see one exception type for a refused or failed
        // encryption.
        throw DataException(e.what());
    }
}

detail::SaveFileState& DataBase::FileStateFor(const std::shared_ptr<const DataSettings>& settings) {
    const unsigned version = Engine::Application::persistentDataPathVersion();
    if (!_file || _fileSettings != settings || _filePathVersion != version) {
        _file = StateFor(FilePath(*settings));
        _fileSettings = settings;
        _filePathVersion = version;
    }
    return *_file;
}

namespace {

/// Runs one save; a failure is logged naming the record and reported as false.
template <class F>
bool LoggedSave(std::string_view record, F&& save) {
    try {
        save();
        return true;
    } catch (...) {
        PDebug::LogError("Save {0} failed: {1}", record,
                         Engine::ExceptionText(std::current_exception()));
        return false;
    }
}

}  // namespace

bool DataBase::Save() {
    if (!IsChanged()) return true;
    auto settings = UsableSettings("Save");
    if (!settings) return false;
    return LoggedSave(ShortName(), [&] {
        std::string text = CreateSaveString(*settings);
        FileState& state = FileStateFor(settings);
        WriteSave(state, text, state.nextSequence++, WriteFlush::Now);
        _changed = false;
    });
}

bool DataBase::SaveInBackground() {
    if (!IsChanged()) return true;
    if (!Engine::Runtime::TryCurrent()) return Save();
    auto settings = UsableSettings("Save");
    if (!settings) return false;
    return LoggedSave(ShortName(), [&] {
        WriteJob job;
        job.text = CreateSaveString(*settings);
        FileStateFor(settings);
        job.state = _file;
        job.sequence = job.state->nextSequence++;
        job.recordName = ShortName();
        SaveWriter::Instance().Enqueue(std::move(job));
        _changed = false;
    });
}

Engine::Task<void> DataBase::SaveAsync() {
    if (!IsChanged()) return Engine::Task<void>::CompletedTask();
    auto settings = Settings();
    if (!settings)
        return Engine::Task<void>::FromException(
            std::make_exception_ptr(DataException("the save settings are missing")));
    if (!settings->IsUsable())
        return Engine::Task<void>::FromException(
            std::make_exception_ptr(DataException("the save key in the save settings is invalid")));
    try {
        WriteJob job;
        job.text = CreateSaveString(*settings);
        FileStateFor(settings);
        job.state = _file;
        job.sequence = job.state->nextSequence++;
        _changed = false;
        if (!Engine::Runtime::TryCurrent()) {
            WriteSave(*job.state, job.text, job.sequence, WriteFlush::Now);
            return Engine::Task<void>::CompletedTask();
        }
        job.result = std::make_shared<AsyncResult>();
        auto result = job.result;
        SaveWriter::Instance().Enqueue(std::move(job));
        return AwaitWrite(std::move(result));
    } catch (...) {
        return Engine::Task<void>::FromException(std::current_exception());
    }
}

bool DataBase::WaitForPendingWrites(std::chrono::milliseconds timeout) {
    return SaveWriter::Instance().WaitIdle(timeout);
}

void DataBase::SyncToDisk() {
    SaveWriter::Instance().SyncAll();
}

// ---- loading --------------------------------------------------------------------------------

void DataBase::LoadData() {
    _changed = true;  // the fields may now differ from what the last save wrote
    auto settings = UsableSettings("Load");
    if (settings) {
        fs::path file = FilePath(*settings);
        auto state = StateFor(file);
        // Held throughout, so a background write of this file cannot slip in between reading
        // a damaged file and keeping its copy.
        std::lock_guard lock(state->mutex);
        LoadFrom(file, *settings, state->knownText, state->lastText);
    }
    OnLoad();
}

void DataBase::LoadFrom(const fs::path& file, const DataSettings& settings, bool& knownText,
                        const std::string& lastText) {
    try {
        Engine::FileUtil::CreateDirectory(file.parent_path());
        // Writes cut short by an earlier end of the process; the file mutex is held, so none of
        // this process's writes of the file is under way.
        if (const int removed = Engine::FileUtil::RemoveStaleTempFiles(file); removed > 0)
            PDebug::Log("Save {0}: removed {1} temporary file(s) of interrupted writes",
                        ShortName(), removed);
        std::error_code ec;
        if (!fs::exists(file, ec)) Engine::FileUtil::WriteFile(file, "");
    } catch (...) {
        PDebug::LogError("Load {0} failed: {1}", ShortName(),
                         Engine::ExceptionText(std::current_exception()));
    }
    std::string raw;
    ReadStatus status = ReadCapped(file, MaxFileSize, raw);
    // The identical-save check must compare with what the file holds now.
    if (!(status == ReadStatus::Ok && knownText && raw == lastText)) knownText = false;

    if (status == ReadStatus::Failed) {
        PDebug::LogError("Load {0} failed: cannot read {1}", ShortName(), file.string());
        return;
    }
    if (status == ReadStatus::TooLarge) {
        PDebug::LogWarning("直接解析失败，清档:{0}",
                           Engine::Format("the save is larger than {0} bytes",
                                          static_cast<long long>(MaxFileSize)));
        KeepDamagedCopy(file);
        return;
    }

    if (std::string_view(raw).starts_with(kUtf8Bom)) raw.erase(0, kUtf8Bom.size());
    std::string text;
    if (settings.isAesCrypted && !raw.empty()) {
        try {
            text = SecurityUtils::AesDecrypt(raw, settings.aesCryptKey);
        } catch (const CryptoException& e) {
            PDebug::Log("解密失败，使用存档源文件:{0}", e.what());
            text = std::move(raw);
        }
    } else {
        text = std::move(raw);
    }

    if (text.empty()) {
        // A new file: reading the current state back keeps the constructor defaults and runs
        // the same hooks as any load.
        DataFields::Read(ToJson(), *this, ShortName());
        return;
    }
    nlohmann::ordered_json json;
    std::string error;
    if (!NestsWithin(text, MaxNesting)) {
        error = Engine::Format("the save nests deeper than {0} levels", MaxNesting);
    } else {
        try {
            json = nlohmann::ordered_json::parse(text);
            if (!json.is_object()) error = "the save is not a JSON object";
        } catch (const nlohmann::json::exception& e) {
            error = e.what();
        }
    }
    bool damaged;
    if (!error.empty()) {
        PDebug::LogWarning("直接解析失败，清档:{0}", error);
        damaged = true;
    } else {
        damaged = DataFields::Read(json, *this, ShortName()) > 0;
    }
    if (damaged) KeepDamagedCopy(file);
}

void DataBase::KeepDamagedCopy(const fs::path& file) const {
    fs::path copy = file;
    copy += CorruptSuffix;
    fs::path temp = copy;
    temp += ".tmp";
    std::error_code ec;
    // Copies to a temporary name and then renames, so an earlier kept copy is replaced by a
    // complete one and not by half a file.
    if (fs::copy_file(file, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::rename(temp, copy, ec);
    }
    if (ec) {
        fs::remove(temp, ec);
        PDebug::LogError("Save {0} could not be fully read and no copy could be kept: {1}",
                         ShortName(), ec.message());
        return;
    }
    PDebug::LogWarning("Save {0} could not be fully read; the file is kept as {1}", ShortName(),
                       copy.filename().string());
}

}  // namespace OFramework
