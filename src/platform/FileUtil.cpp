/*
 * File operations over std::filesystem and POSIX calls: creating, probing and clearing folders,
 * and reading, writing and flushing files. The atomic write fills a temporary file beside the
 * target and renames it into place, so a reader of the target finds either the old content or the
 * new. A process that dies midway leaves its temporary file behind, and RemoveStaleTempFiles later
 * finds it by its name, so both must agree on the name pattern. The temporary names and the write
 * probe draw on one process-wide counter.
 */
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Engine {
namespace fs = std::filesystem;
namespace {

// Reads errno itself, so it must be called before anything else that can change errno, such as
// closing or unlinking a file.
[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// write() may take only part of the buffer, so the loop moves on by what was accepted until
// nothing is left. A call interrupted by a signal before writing anything is repeated.
void WriteAll(int fd, std::string_view bytes, const fs::path& path) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", path);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Together with the process id this keeps names apart between threads and between processes
// running at the same time.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

void FileUtil::CreateDirectory(const fs::path& path) {
    std::error_code ec;
    // An error in this check is not final: creation is tried next, and its own error is the one
    // reported.
    if (fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    if (ec) throw std::system_error(ec, "cannot create folder " + path.string());
}

// Creates the folder, parents included, if it is missing. On failure `error` receives a phrase
// about the folder for the caller to build a message from; on success it is left untouched.
bool FileUtil::PrepareWritableDirectory(const fs::path& path, std::string& error) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
        error = "it is a file, not a folder";
        return false;
    }
    fs::create_directories(path, ec);
    if (ec) {
        error = "it cannot be created (" + ec.message() + ")";
        return false;
    }
    // Permissions alone do not tell (a read-only mount, a full disk): write a file and remove it.
    const fs::path probe = path / (".bvb-write-test-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(g_tempCounter.fetch_add(1)));
    // O_EXCL makes the open fail if the name already exists, so the probe can never open, and then
    // delete, a file that was there before.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("nothing can be written in it (") + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Empties the folder but keeps the folder itself; a path that is not a folder is left alone. The
// first entry that cannot be deleted ends the work with an exception, and what was deleted before
// it stays deleted.
void FileUtil::ClearDirectory(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return;
    // List first, delete after: what a listing shows of entries removed meanwhile is not defined.
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        // A link to a folder is removed as a link, never followed.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
        else
            files.push_back(it->path());
    }
    if (ec) throw std::system_error(ec, "cannot list folder " + path.string());
    // An entry that has vanished since the listing is no failure: remove then returns false with
    // no error set.
    for (const auto& f : files)
        if (!fs::remove(f, ec) && ec) throw std::system_error(ec, "cannot delete " + f.string());
    for (const auto& d : folders)
        if (fs::remove_all(d, ec) == static_cast<std::uintmax_t>(-1) || ec)
            throw std::system_error(ec, "cannot delete " + d.string());
}

// Truncates the target in place, so a failure midway leaves it empty or partly written. Use
// WriteFileAtomic where the old content must survive.
void FileUtil::WriteFile(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno("cannot open", path);
    try {
        WriteAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a delayed write error only at close, so its result counts as part
    // of the write.
    if (::close(fd) != 0) ThrowErrno("cannot close", path);
}

namespace {

// Flushes the folder entry, which fsync on the file alone does not guarantee. Failures are
// ignored. A bare name such as "save.dat" has no parent path, so the current folder is used.
void SyncFolderOf(const fs::path& path) {
    fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

void FileUtil::WriteFileAtomic(const fs::path& path, std::string_view bytes, Flush flush) {
    fs::path temp = path;
    // For "save.dat" in process 1234 this gives, say, "save.dat.tmp1234-0". It lies in the
    // target's own folder because rename cannot move a file across file systems.
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno("cannot open", temp);
    try {
        WriteAll(fd, bytes, temp);
        // The data must reach the disk before the rename; otherwise a power loss could leave the
        // new name pointing at incomplete content.
        if (flush == Flush::Durable && ::fsync(fd) != 0) ThrowErrno("cannot flush", temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        ThrowErrno("cannot close", temp);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // unlink may overwrite errno, so the rename's error is kept for the exception.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        ThrowErrno("cannot replace", path);
    }
    // Make the rename itself durable.
    if (flush == Flush::Durable) SyncFolderOf(path);
}

// Makes an already written file durable, for instance one written without Flush::Durable: first
// its content, then its folder entry.
void FileUtil::SyncToDisk(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("cannot open", path);
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        ThrowErrno("cannot flush", path);
    }
    ::close(fd);
    SyncFolderOf(path);
}

// The target itself need not exist, only its name matters. A folder that cannot be listed raises
// no error, and the return value counts the files actually deleted.
int FileUtil::RemoveStaleTempFiles(const fs::path& path) {
    const std::string prefix = path.filename().string() + ".tmp";
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // Our own pattern only: digits (the writer's process id), '-', digits.
        const std::string rest = name.substr(prefix.size());
        // For "save.dat.tmp1234-0" the rest is "1234-0", split into "1234" and "0". A second dash
        // would land in the latter part and fail the digit test.
        const auto dash = rest.find('-');
        const auto digits = [](std::string_view t) {
            return !t.empty() && t.size() <= 19 &&
                   t.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
            !digits(std::string_view(rest).substr(dash + 1)))
            continue;
        const long long pid = std::stoll(rest.substr(0, dash));
        // Another process that still runs may be in the middle of its write.
        if (pid != ::getpid() && pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) stale.push_back(it->path());
    }
    int removed = 0;
    for (const auto& file : stale)
        if (fs::remove(file, ec)) ++removed;
    return removed;
}

// Returns nullopt when the file cannot be opened or read, while an empty file gives an empty
// string. A read error partway discards what was already collected.
std::optional<std::string> FileUtil::ReadFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;  // a folder, an I/O error
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace Engine
