#pragma once
/// File helpers. WriteFileAtomic is the one to use for anything the player would miss: it never
/// leaves a half-written file behind, whatever moment the process dies at.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class FileUtil {
public:
    /// Creates the folder (and its parents) only if missing.
    static void CreateDirectory(const std::filesystem::path& path);
    /// Makes sure `path` is a folder files can be written in: creates it (and its parents) when
    /// missing, then writes and removes a small file. False with `error` saying why (a file in
    /// the way, no permission, a read-only disk).
    static bool PrepareWritableDirectory(const std::filesystem::path& path, std::string& error);
    /// Deletes the folder's files, then its sub-folders recursively; the folder itself stays.
    /// A missing folder is left alone; an entry that cannot be deleted throws.
    static void ClearDirectory(const std::filesystem::path& path);
    /// Creates or truncates the file, writes everything, closes it. Throws on failure.
    static void WriteFile(const std::filesystem::path& path, std::string_view bytes);
    /// Whether WriteFileAtomic waits for the disk.
    enum class Flush {
        /// fsync the file before the rename and the folder after it: the new content survives
        /// a power loss once the call returns.
        Durable,
        /// No fsync: the replacement is still atomic against a killed process (the kernel holds
        /// the data), and SyncToDisk makes it durable later.
        Deferred
    };
    /// Writes a temporary file in the same folder and renames it over `path`, so readers see
    /// either the old content or the new, never a mix, whatever moment the process dies at.
    /// Throws on failure.
    static void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                Flush flush = Flush::Durable);
    /// Flushes the file's content and its folder entry to disk (after a Deferred write). Throws
    /// when the file cannot be opened or flushed.
    static void SyncToDisk(const std::filesystem::path& path);
    /// Deletes the temporary files WriteFileAtomic left beside `path` when a process died
    /// mid-write ("<name>.tmp<pid>-<n>"), except those of a process still running that is not
    /// this one (it may be writing). Nothing else is touched. Returns how many went.
    static int RemoveStaleTempFiles(const std::filesystem::path& path);
    /// The whole file, or nothing when it cannot be read (missing, a folder, an I/O error).
    static std::optional<std::string> ReadFile(const std::filesystem::path& path);
};

}  // namespace Engine
