#include "platform/device/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace cb {

namespace {
std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

constexpr std::string_view kTempInfix = ".tmp.";

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id of a temporary file named "<base>.tmp.<pid>.<n>"; none for any other
// name. A pid too large to be one is returned as -1 (no process has it).
std::optional<long long> TempWriter(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return std::nullopt;
    name.remove_prefix(base.size());
    if (!name.starts_with(kTempInfix)) return std::nullopt;
    name.remove_prefix(kTempInfix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view pid = name.substr(0, dot);
    if (!AllDigits(pid) || !AllDigits(name.substr(dot + 1))) return std::nullopt;
    long long v = -1;
    if (std::from_chars(pid.data(), pid.data() + pid.size(), v).ec != std::errc()) return -1;
    return v;
}

// Whether a process with this id may still be writing: it runs (kill with no signal finds it,
// or it exists but belongs to someone else). Our own writes are finished when we sweep.
bool WriterMayRun(long long pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    if (pid != static_cast<pid_t>(pid)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

std::string AtomicWriteTempName(const std::string& path, long long pid, unsigned n) {
    return path + std::string(kTempInfix) + std::to_string(pid) + "." + std::to_string(n);
}

StaleTempSweep RemoveStaleTempFiles(const std::string& path) {
    namespace fs = std::filesystem;
    StaleTempSweep sweep;
    const fs::path target(path);
    const std::string base = target.filename().string();
    if (base.empty()) return sweep;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        const auto writer = TempWriter(file.filename().string(), base);
        if (!writer || WriterMayRun(*writer)) continue;
        // symlink_status: a link is judged as itself, never by what it points at.
        std::error_code kind_ec;
        if (!fs::is_regular_file(fs::symlink_status(file, kind_ec)) || kind_ec) continue;
        // unlink, not remove: should the name turn into a folder meanwhile, it stays.
        if (::unlink(file.c_str()) == 0) sweep.removed.push_back(file.string());
        else if (errno != ENOENT) sweep.failed.push_back(file.string() + ": " + ErrnoText(errno));
    }
    return sweep;
}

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
    // The rename would replace a link with the file, which is safe, but the player (or a
    // tool) put it there for a reason: say so and leave it.
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        error = "a link is in its place (not followed)";
        return false;
    }
    const std::string temp = AtomicWriteTempName(path, ::getpid(), counter.fetch_add(1));
    // O_EXCL|O_NOFOLLOW: a name planted in advance (a link to somewhere else) is never written
    // through; 0600 and fchmod: the owner's only, whatever the umask.
    const int fd = refused(FileWriteStep::Open, EIO)
                       ? -1
                       : ::open(temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    ::fchmod(fd, 0600);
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

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string& out,
                   std::string& error, Links links) {
    out.clear();
    const bool refuse_links = links == Links::Refuse;
    // O_NONBLOCK: a FIFO in the file's place must not hang the game; it is refused below.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (refuse_links ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int err = errno;
        struct stat st{};
        if (refuse_links &&
            (err == ELOOP || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))))
            error = "is a link (not followed)";
        else if (err == ENOENT)
            error = "not found";
        else
            error = ErrnoText(err);
        return false;
    }
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = ErrnoText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = "is a folder";
        ok = false;
    } else if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        error = "is larger than " + std::to_string(max_bytes) + " bytes";
        ok = false;
    }
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // The size may change while reading: read until the end, up to one byte past the cap.
        while (ok) {
            if (got == out.size()) {
                if (out.size() > max_bytes) break;
                out.resize(std::min(max_bytes + 1, std::max<size_t>(out.size() * 2, 4096)));
            }
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = ErrnoText(errno);
                ok = false;
            } else if (n == 0) {
                break;
            } else {
                got += static_cast<size_t>(n);
            }
        }
        out.resize(got);
        if (ok && got > max_bytes) {
            error = "is larger than " + std::to_string(max_bytes) + " bytes";
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

int OpenAppendNoFollow(const std::string& path, std::string& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == ELOOP ? "a link is in its place (not followed)" : ErrnoText(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool MakeOwnerFolder(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    const fs::path folder(path);
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        fs::create_directories(folder.parent_path(), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrnoText(errno);
        return false;
    }
    if (!fs::is_directory(path, ec)) {
        error = "is not a folder";
        return false;
    }
    ::chmod(path.c_str(), 0700);  // the umask may have taken more than the group's and others'
    return true;
}

namespace {
// The folders this process holds, by identity: a lock is taken once per process and shared by
// its worlds (tests make many), released when the last of them goes.
struct HeldFolder {
    int fd = -1;
    int users = 0;
};
std::mutex& HeldFoldersMutex() {
    static std::mutex m;
    return m;
}
std::map<std::pair<unsigned long, unsigned long>, HeldFolder>& HeldFolders() {
    static std::map<std::pair<unsigned long, unsigned long>, HeldFolder> held;
    return held;
}
}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    // The folder itself is locked (flock on its descriptor): no file of its own in it, and the
    // lock goes with the process however it ends.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why_ = ErrnoText(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> guard(HeldFoldersMutex());
    HeldFolder& held = HeldFolders()[{static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)}];
    if (held.users > 0) {
        ::close(fd);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held.fd = fd;
    } else {
        const int err = errno;
        ::close(fd);
        HeldFolders().erase({static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)});
        if (err == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
        } else {
            why_ = ErrnoText(err);
        }
        return;
    }
    ++held.users;
    key_ = {static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)};
    state_ = State::Held;
}

FolderLock::~FolderLock() {
    if (state_ != State::Held) return;
    std::lock_guard<std::mutex> guard(HeldFoldersMutex());
    auto it = HeldFolders().find(key_);
    if (it == HeldFolders().end() || --it->second.users > 0) return;
    ::close(it->second.fd);
    HeldFolders().erase(it);
}

}  // namespace cb
