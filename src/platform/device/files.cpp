#include "platform/device/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cb {

namespace {
std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error,
                         FileWriteStep fail_at) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    auto refused = [&](FileWriteStep step, int err) {
        if (fail_at != step) return false;
        errno = err;
        return true;
    };
    const std::string temp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = refused(FileWriteStep::Open, EIO)
                       ? -1
                       : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    if (refused(FileWriteStep::Write, ENOSPC)) ok = false;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // a write that makes no progress sets no errno
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && (refused(FileWriteStep::Sync, EIO) || ::fsync(fd) != 0)) ok = false;
    if (!ok) error = ErrnoText(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = ErrnoText(errno);
    }
    if (ok && (refused(FileWriteStep::Rename, EIO) || ::rename(temp.c_str(), path.c_str()) != 0)) {
        ok = false;
        error = ErrnoText(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace cb
