#pragma once
// Whole files in the data folder, written so that a crash never leaves half of one.
//
//   std::string error;
//   if (!WriteFileAtomically(path, text, error)) log.Error(...);  // the old file is intact
//
// The text goes to a temporary file beside `path`, is flushed to disk (fsync), and the
// temporary file is renamed over `path`; the folder is synced after the rename. A reader, or
// a crash at any point, sees the old content or the new, never a mix. On failure the
// temporary file is removed and `error` says why (the system's reason). A crash between the
// write and the rename leaves the temporary file behind; RemoveStaleTempFiles clears those.

#include <string>
#include <string_view>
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

}  // namespace cb
