/*
 * Keeps event records in a file as one JSON object per line, so new records can be added at the
 * end without touching older ones. Load reads the file back, skips damaged lines and repeated ids,
 * and trims the oldest records to the limits. Append encodes records and passes the text to
 * AppendText, while Rewrite replaces the whole file with a given list. These share the byte and
 * line counts and the torn-tail flag, which describe the file on disk, so Load has to run before
 * the first append for an existing file's cut last line to be noticed. Writes reach the disk for
 * certain through Sync, not through an append.
 */
#include "cloud/VarnelEventStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include "cloud/detail/CloudJson.h"
#include "common/LocalStorage.h"
#include "platform/FileUtil.h"

namespace Tessik::App::Cloud {

namespace fs = std::filesystem;

namespace {

// Reads errno, so nothing that may change it can run between the failed call and this one.
[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

/// One line as a record; none when it is not a whole, well-formed one.
std::optional<LogEventDto> ReadLine(std::string_view line) {
    // A record is one flat object: anything nesting deeper is damage, not worth parsing.
    if (line.empty() || Common::detail::JsonNestingDepth(line, 2) > 2) return std::nullopt;
    try {
        const auto json = nlohmann::json::parse(line);
        LogEventDto record = json.get<LogEventDto>();
        // A missing "id" leaves the default empty string, and without an id Load could not
        // recognise duplicates.
        if (record.Id.empty()) return std::nullopt;
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

VarnelEventStore::VarnelEventStore(fs::path file) : VarnelEventStore(std::move(file), Limits()) {}

VarnelEventStore::VarnelEventStore(fs::path file, Limits limits)
    : file_(std::move(file)), limits_(limits) {}

namespace {

void AppendOptional(std::string& out, const OptionalString& text) {
    if (text) {
        detail::AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

void AppendNumber(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

// Written straight in the record's member order: the same text as its JSON's Dump.
void VarnelEventStore::AppendLineHead(std::string& out, const LogEventDto& record) {
    out += "{\"appId\":";
    AppendOptional(out, record.AppId);
    out += ",\"accountId\":";
    AppendOptional(out, record.AccountId);
    out += ",\"eventName\":";
    detail::AppendJsonString(out, record.EventName);
    out += ",\"parametersJson\":";
}

void VarnelEventStore::AppendLineTail(std::string& out, const LogEventDto& record) {
    out += ",\"eventTime\":";
    AppendNumber(out, record.EventTime);
    out += ",\"localTime\":";
    AppendNumber(out, record.LocalTime);
    out += ",\"id\":";
    detail::AppendJsonString(out, record.Id);
    out.push_back('}');
}

void VarnelEventStore::AppendLine(std::string& out, const LogEventDto& record) {
    AppendLineHead(out, record);
    // The parameters are JSON text themselves and go in as an escaped string: {"a":1} becomes
    // "{\"a\":1}". The record therefore stays one flat object, as ReadLine's depth check requires.
    detail::AppendJsonString(out, record.ParametersJson);
    AppendLineTail(out, record);
}

std::string VarnelEventStore::Line(const LogEventDto& record) {
    std::string line;
    AppendLine(line, record);
    return line;
}

std::size_t VarnelEventStore::RecordBytes(const LogEventDto& record) {
    // Counted often (each logged, trimmed and batched record): one buffer, kept.
    thread_local std::string scratch;
    scratch.clear();
    AppendLine(scratch, record);
    // The extra byte is the line feed that follows the record in the file.
    return scratch.size() + 1;
}

// Drops from the front, where the oldest records are, until both limits hold. With maxRecords 3
// and five small records, the first two go. A single record larger than maxBytes is dropped as
// well, leaving the list empty.
std::size_t VarnelEventStore::Trim(std::vector<LogEventDto>& records, std::size_t& bytes,
                                   const Limits& limits) {
    std::size_t drop = 0;
    std::size_t kept = bytes;
    while (drop < records.size() &&
           (records.size() - drop > limits.maxRecords || kept > limits.maxBytes)) {
        // Load counts raw line lengths, which can differ from the re-encoded size, so the
        // subtraction is capped to keep the unsigned total from wrapping.
        kept -= std::min(kept, RecordBytes(records[drop]));
        ++drop;
    }
    if (drop == 0) return 0;
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
    bytes = kept;
    return drop;
}

VarnelEventStore::LoadResult VarnelEventStore::Load() {
    LoadResult result;
    fileBytes_ = 0;
    fileLines_ = 0;
    tornTail_ = false;
    Engine::FileUtil::RemoveStaleTempFiles(file_);  // compactions cut short by an earlier end
    std::ifstream in(file_, std::ios::binary);
    if (!in) return result;
    std::unordered_set<std::string> ids;
    std::size_t bytes = 0;
    std::string line;
    while (std::getline(in, line)) {
        // The last line has no line feed to count when the read hit the end of the file: "ab\ncd"
        // gives 3 + 2 = 5 bytes.
        fileBytes_ += line.size() + (in.eof() ? 0 : 1);
        ++fileLines_;
        if (in.eof()) tornTail_ = !line.empty();  // no line feed after it: cut short
        if (line.empty()) continue;
        auto record = ReadLine(line);
        if (!record) {
            ++result.damagedLines;
            continue;
        }
        // The first record with an id wins. Ids of records trimmed meanwhile stay in the set, so a
        // later copy does not bring them back.
        if (!ids.insert(record->Id).second) continue;
        bytes += line.size() + 1;
        result.records.push_back(std::move(*record));
        // Trimmed as it goes, so a huge file never costs more memory than the limits.
        if (result.records.size() > 2 * limits_.maxRecords || bytes > 2 * limits_.maxBytes)
            result.droppedRecords += Trim(result.records, bytes, limits_);
    }
    // The loop lets the list grow to twice the limits to avoid erasing the front for each record;
    // this brings it down to the limits themselves.
    result.droppedRecords += Trim(result.records, bytes, limits_);
    return result;
}

void VarnelEventStore::Append(const std::vector<LogEventDto>& records) {
    if (records.empty()) return;
    std::string text;
    for (const auto& record : records) {
        AppendLine(text, record);
        text.push_back('\n');
    }
    AppendText(text, records.size());
}

// `lines` must hold `count` records, each ended by a line feed, because the flag and the counts
// are updated on that basis.
void VarnelEventStore::AppendText(std::string_view lines, std::size_t count) {
    if (lines.empty()) return;
    std::string_view text = lines;
    std::string mended;
    // A line feed first closes the cut line; otherwise the first new record would be glued to it
    // and both would be unreadable. Load already counted that line, so `count` needs no
    // correction.
    if (tornTail_) {
        mended.reserve(lines.size() + 1);
        mended.push_back('\n');
        mended.append(lines);
        text = mended;
    }
    constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = ::open(file_.c_str(), kAppend, 0644);
    if (fd < 0 && errno == ENOENT) {  // the folder is missing: made, then opened again
        Engine::FileUtil::CreateDirectory(file_.parent_path());
        fd = ::open(file_.c_str(), kAppend, 0644);
    }
    if (fd < 0) ThrowErrno("cannot open", file_);
    const char* p = text.data();
    std::size_t left = text.size();
    // write may take just part of the text, so the loop carries on from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close can overwrite errno, which ThrowErrno still needs.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            ThrowErrno("cannot write", file_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    tornTail_ = false;
    fileBytes_ += text.size();
    fileLines_ += count;
}

void VarnelEventStore::Rewrite(const std::vector<LogEventDto>& records) {
    std::string text;
    for (const auto& record : records) {
        AppendLine(text, record);
        text.push_back('\n');
    }
    Engine::FileUtil::CreateDirectory(file_.parent_path());
    Engine::FileUtil::WriteFileAtomic(file_, text);
    tornTail_ = false;
    // The old contents are gone, so the counts are set here rather than added to.
    fileBytes_ = text.size();
    fileLines_ = records.size();
}

void VarnelEventStore::Sync() {
    // Opened without O_CREAT, so a missing file is not created. fsync covers the file's data,
    // including what earlier, already closed descriptors wrote.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace Tessik::App::Cloud
