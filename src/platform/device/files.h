#pragma once
// Whole files in the data folder, written so that a crash never leaves half of one.
//
//   std::string error;
//   if (!WriteFileAtomically(path, text, error)) log.Error(...);  // the old file is intact
//
// The text goes to a temporary file beside `path` (made new, owner-only 0600, never through a
// link), is flushed to disk (fsync), and the temporary file is renamed over `path`; the folder
// is synced after the rename. A link in `path`'s place is refused, not replaced. A reader, or
// a crash at any point, sees the old content or the new, never a mix. On failure the
// temporary file is removed and `error` says why (the system's reason). A crash between the
// write and the rename leaves the temporary file behind; RemoveStaleTempFiles clears those.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cb {

// The steps of an atomic write, for tests that make one of them fail as a full disk or a
// failing rename would.
enum class FileWriteStep { None, Open, Write, Sync, Rename };

// `fail_at`: the step that fails (with ENOSPC for the writes, EIO for the rest) as if the
// system had refused it; None in the game.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error,
                         FileWriteStep fail_at = FileWriteStep::None);

// The temporary file WriteFileAtomically writes for `path`: "<path>.tmp.<pid>.<n>".
[[nodiscard]] std::string AtomicWriteTempName(const std::string& path, long long pid, unsigned n);

// What one sweep of RemoveStaleTempFiles did: the files it removed, and those it could not
// remove with the system's reason ("<file>: <reason>").
struct StaleTempSweep {
    std::vector<std::string> removed;
    std::vector<std::string> failed;
};

// Removes the temporary files that interrupted atomic writes of `path` left in its folder:
// regular files (not links, not folders; a link is never followed) whose name is exactly
// "<file name>.tmp.<digits>.<digits>", written by this process or by one that no longer runs
// (a writer still running may yet rename its file; call it where this process's own writes of
// `path` are done, on the thread that writes it). Nothing else in the folder is touched.
// A folder that cannot be listed gives an empty result.
StaleTempSweep RemoveStaleTempFiles(const std::string& path);

// Reads a whole regular file, never more than `max_bytes`, and (Links::Refuse) never through a
// link in its place. False with `out` empty and the reason in `error`: "not found", "is a
// folder", "is a link (not followed)", "is larger than N bytes", or the system's reason.
enum class Links { Refuse, Follow };
bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string& out,
                   std::string& error, Links links = Links::Refuse);

// Opens `path` for appending (created owner-only 0600 when missing), never through a link:
// the descriptor, or -1 with the reason in `error`.
int OpenAppendNoFollow(const std::string& path, std::string& error);

// Makes the folder (and its missing parents); a folder it makes is its owner's only (0700),
// whatever the umask. An existing folder is left as it is. False with the reason in `error`.
bool MakeOwnerFolder(const std::string& path, std::string& error);

// A lock of a data folder held for as long as the object lives, so that a second copy of the
// game on the same folder finds out. The lock is the process's own: more worlds of one process
// share it.
class FolderLock {
public:
    enum class State { Held, HeldElsewhere, Unavailable };
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    [[nodiscard]] State state() const { return state_; }
    // Why the lock could not be taken (Unavailable), for a warning.
    [[nodiscard]] const std::string& why() const { return why_; }

private:
    std::pair<unsigned long, unsigned long> key_{};  // the folder's device and inode
    State state_ = State::Unavailable;
    std::string why_;
};

}  // namespace cb
