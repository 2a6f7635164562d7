#pragma once
/// The cloud reporter's offline store: the event records waiting for the backend, in a file of
/// their own in the data folder, one record (compact JSON of LogEventDto) a line.
///
/// - Append() adds lines at the end with one write and no flush to disk: the text is in the
///   system's file cache at once, so it survives the process being killed; Sync() (the exit
///   path) and Rewrite() also make it durable against a power loss.
/// - Rewrite() replaces the file atomically (temp file, fsync, rename) with exactly the given
///   records: the compaction after an accepted upload, after records were dropped, or after a
///   damaged file was read.
/// - Load() checks each line on its own: a line that is not a whole record (a torn last line
///   of a write cut short, any damaged line) is dropped alone and counted, and an id seen
///   before is skipped. At most Limits are kept, the newest.
///
/// The store holds no records itself; the reporter owns the list. Not thread-safe: one owner
/// on the main thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/VarnelDtos.h"

namespace Tessik::App::Cloud {

class VarnelEventStore {
public:
    /// The file name in the data folder.
    static constexpr const char* kFileName = "VarnelLogEventWaitingList.jsonl";

    struct Limits {
        std::size_t maxRecords = 10000;
        std::size_t maxBytes = 8u * 1024u * 1024u;
    };

    struct LoadResult {
        std::vector<LogEventDto> records;
        /// Lines that did not read as a record (a torn last line included).
        std::size_t damagedLines = 0;
        /// Records left out to stay within the limits (the oldest).
        std::size_t droppedRecords = 0;
    };

    explicit VarnelEventStore(std::filesystem::path file);
    VarnelEventStore(std::filesystem::path file, Limits limits);

    const std::filesystem::path& FilePath() const { return file_; }
    const Limits& limits() const { return limits_; }

    /// The stored records, oldest first; none when the file is missing or unreadable.
    LoadResult Load();
    /// Adds `records` at the end of the file. Throws std::system_error when it cannot write.
    void Append(const std::vector<LogEventDto>& records);
    /// Adds `count` lines already written (each Line and a line feed) at the end of the file.
    /// Throws std::system_error when it cannot write.
    void AppendText(std::string_view lines, std::size_t count);
    /// Replaces the file with exactly `records` (an empty list leaves an empty file). Throws
    /// std::system_error when it cannot write.
    void Rewrite(const std::vector<LogEventDto>& records);
    /// Flushes what was appended to the disk.
    void Sync();

    /// The size of the file as this store last wrote or read it, in bytes.
    std::size_t FileBytes() const { return fileBytes_; }
    /// Lines in the file as this store last wrote or read it.
    std::size_t FileLines() const { return fileLines_; }

    /// One record's line, without the line feed.
    static std::string Line(const LogEventDto& record);
    /// Appends one record's line, without the line feed.
    static void AppendLine(std::string& out, const LogEventDto& record);
    /// The line in two parts, for a writer that has ParametersJson as a JSON string at hand:
    /// the members before its value ("parametersJson": included), and those after it.
    static void AppendLineHead(std::string& out, const LogEventDto& record);
    static void AppendLineTail(std::string& out, const LogEventDto& record);
    /// The bytes a record takes in the file, its line feed included.
    static std::size_t RecordBytes(const LogEventDto& record);
    /// Drops the oldest records from the front of `records` until at most `limits` remain and
    /// returns how many went. `bytes` is the records' RecordBytes total, kept in step.
    static std::size_t Trim(std::vector<LogEventDto>& records, std::size_t& bytes,
                            const Limits& limits);

private:
    std::filesystem::path file_;
    Limits limits_;
    std::size_t fileBytes_ = 0;
    std::size_t fileLines_ = 0;
    /// The file ends in the middle of a line (a torn write): the next append starts a new one.
    bool tornTail_ = false;
};

}  // namespace Tessik::App::Cloud
