#include "platform/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Engine {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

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

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

void FileUtil::CreateDirectory(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    if (ec) throw std::system_error(ec, "cannot create folder " + path.string());
}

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
    for (const auto& f : files)
        if (!fs::remove(f, ec) && ec) throw std::system_error(ec, "cannot delete " + f.string());
    for (const auto& d : folders)
        if (fs::remove_all(d, ec) == static_cast<std::uintmax_t>(-1) || ec)
            throw std::system_error(ec, "cannot delete " + d.string());
}

void FileUtil::WriteFile(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno("cannot open", path);
    try {
        WriteAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) ThrowErrno("cannot close", path);
}

namespace {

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
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno("cannot open", temp);
    try {
        WriteAll(fd, bytes, temp);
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
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        ThrowErrno("cannot replace", path);
    }
    // Make the rename itself durable.
    if (flush == Flush::Durable) SyncFolderOf(path);
}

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
