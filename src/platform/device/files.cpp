#include "platform/device/files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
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
    const std::string temp = AtomicWriteTempName(path, ::getpid(), counter.fetch_add(1));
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
