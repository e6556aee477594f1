#pragma once
// Whole files in the data folder, written so that a crash never leaves half of one.
//
//   std::string error;
//   if (!WriteFileAtomically(path, text, error)) log.Error(...);  // the old file is intact
//
// The text goes to a temporary file beside `path`, is flushed to disk (fsync), and the
// temporary file is renamed over `path`; the folder is synced after the rename. A reader, or
// a crash at any point, sees the old content or the new, never a mix. On failure the
// temporary file is removed and `error` says why (the system's reason).

#include <string>
#include <string_view>

namespace cb {

// The steps of an atomic write, for tests that make one of them fail as a full disk or a
// failing rename would.
enum class FileWriteStep { None, Open, Write, Sync, Rename };

// `fail_at`: the step that fails (with ENOSPC for the writes, EIO for the rest) as if the
// system had refused it; None in the game.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error,
                         FileWriteStep fail_at = FileWriteStep::None);

}  // namespace cb
