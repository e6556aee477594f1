#pragma once
// The persistent preference store: one flat map from a case-sensitive key to an int, a float
// or a string, kept in memory and written to one SQLite file on Flush.
//
// Every read and write goes to the in-memory cache (the whole file is loaded when the store
// opens), so a write is visible to the next read at once. Flush writes every key changed since
// the last successful flush in one transaction and is durable (fsynced) when it returns true.
// Nothing here throws; storage trouble is logged as a warning and the in-memory values stay.
//
// When writes reach the file: a write that changes a value asks for a flush (FlushRequested),
// which the World serves at the end of the frame, before the frame is shown, so whatever the
// player is told of is durable with everything else the frame changed, in one transaction.
// Keys named lazy (SetLazyKeys: bookkeeping the player never sees) only wait, and the World
// flushes them within a few seconds. Writing the value a key already holds changes nothing.
//
// Not thread-safe: the game calls it from the main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cb {

class Log;

class PrefStore {
public:
    // Opens or creates the SQLite file at `path`; an empty path keeps the store in memory only
    // (Flush then writes nothing). A file that is not a usable store (garbage, corrupted, one
    // that fails SQLite's integrity check, a foreign table layout) is renamed to `path` +
    // ".corrupt-<n>" (the lowest free n >= 1, its "-wal" file alongside) with a warning, and a
    // fresh file starts in its place. A file that cannot be opened at all (missing folder, no
    // permission) is left alone: the store runs from memory and each Flush tries to open it
    // again. A file that is there but cannot be read (another program holds a lock on it
    // longer than `busyTimeoutMs`, no permission to read it) or a link in the file's place
    // (never followed) is never written in this run: the store plays on in memory, one
    // warning says that progress will not be saved, and Flush writes nothing, so reads
    // answered from an empty store never overwrite the player's progress. A store that can be
    // read but not written (a read-only data folder or file, a file whose header asks for a
    // newer SQLite writer, `Access::ReadOnly`, or `Access::Shared`: another copy of the game
    // has the data folder) is read once and never touched: one warning says that progress
    // will not be saved, writes stay in memory and Flush writes nothing. A file the store
    // creates is readable and writable by its owner only, whatever the umask. `log` may be
    // null; it must outlive the store.
    enum class Access { Auto, ReadOnly, Shared };
    static constexpr int kDefaultBusyTimeoutMs = 2000;
    PrefStore(std::string path, Log* log, Access access = Access::Auto,
              int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // Flushes, then closes the file.
    ~PrefStore();

    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Reads return `def` when the key is absent, or when it holds another type (that also
    // logs a warning, once per key and requested type).
    [[nodiscard]] int GetInt(std::string_view key, int def = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float def = 0.f) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view def = {}) const;

    // Writes replace the key's value and type; they reach the file on the next Flush, and a
    // change of a key that is not lazy asks for one (FlushRequested).
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);  // kept bit-exact, NaN payloads included
    void SetString(std::string_view key, std::string_view value);  // any bytes, NULs included

    // True when the key exists with any type.
    [[nodiscard]] bool HasKey(std::string_view key) const;
    // Removes the key; the removal reaches the file on the next Flush. Absent keys: no-op.
    void DeleteKey(std::string_view key);

    // Writes every dirty key (and applies every pending deletion) in one transaction. Returns
    // true when all of it is durable on disk, or when there was nothing to write. On failure
    // logs a warning and keeps every key dirty for the next attempt. A memory-only store
    // returns true and just forgets its dirty set.
    bool Flush();
    // Whether a write since the last Flush asked for one (a change of a key that is not lazy,
    // or RequestFlush). Flush clears it, whether it succeeds or not: a failed flush is tried
    // again with the lazy ones, not at every frame.
    [[nodiscard]] bool FlushRequested() const { return flush_requested_; }
    void RequestFlush() { flush_requested_ = !dirty_.empty(); }
    // Keys whose changes only wait for the next flush (exact names). Replaces the earlier list.
    void SetLazyKeys(std::vector<std::string> keys);
    // The type a key holds now (None when absent), for tools that print or compare stored
    // values without knowing their type.
    enum class ValueType { None, Int, Float, String };
    [[nodiscard]] ValueType TypeOf(std::string_view key) const;
    // Every key the store holds, sorted (for tools that compare or hash the whole store).
    [[nodiscard]] std::vector<std::string> Keys() const;
    // Keys written or deleted since the last successful Flush.
    [[nodiscard]] size_t DirtyCount() const { return dirty_.size(); }
    [[nodiscard]] const std::string& Path() const { return path_; }
    // True when the file is never written in this run (see the constructor).
    [[nodiscard]] bool readOnly() const { return read_only_; }

private:
    enum class Type : uint8_t { Int = 0, Float = 1, String = 2, Deleted = 3 };

    struct Entry {
        Type type = Type::Deleted;
        bool dirty = false;
        mutable uint8_t warned = 0;  // bit per requested Type already reported as mismatched
        int32_t i = 0;
        float f = 0.f;
        std::string s;
    };

    // Heterogeneous lookup: Get/Set of an existing key with a string_view allocate nothing.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const noexcept {
            return std::hash<std::string_view>{}(k);
        }
    };
    using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    struct Db;  // the SQLite connection and its prepared statements (pref_store.cpp)

    // Ok; Unusable: the file is there but is no store of ours (move it aside); Unavailable:
    // the file cannot be reached at all (leave it alone).
    enum class OpenResult { Ok, Unusable, Unavailable };

    const Entry* Find(std::string_view key, Type wanted) const;
    // The entry at `it` (found for `key`), inserted when it is the end; marked dirty.
    Entry& Slot(Map::iterator it, std::string_view key);
    void MarkDirty(Map::value_type& item);
    bool IsLazy(std::string_view key) const;
    // Why the file must not be opened for writing (a link in its place or beside it), or empty.
    std::string LinkProblem() const;
    void CreateOwnerOnly();  // a missing file made 0600 before SQLite makes it
    bool EnsureOpen(std::string* why);
    OpenResult OpenDatabase(std::string* why);  // on Ok, rows not yet cached join the cache
    bool MoveAside(std::string_view why);
    OpenResult WriteDirty(std::string* why);
    void ForgetDirty();  // after a flush: clear flags, drop flushed deletions
    void WarnFlushFailed(const std::string& why);  // once per reason until a flush works
    [[nodiscard]] bool StillOnDisk() const;         // the path still names the open file

    OpenResult OpenReadOnly(std::string* why);

    std::string path_;
    Log* log_;
    int busy_timeout_ms_;
    bool read_only_ = false;
    bool flush_requested_ = false;
    unsigned long long file_dev_ = 0, file_ino_ = 0;  // the open file's identity
    bool file_lost_ = false;  // the open file went away; the next open is by name
    std::vector<std::string> flush_failures_;  // reasons warned since the last flush that worked
    std::vector<std::string> lazy_keys_;
    Map map_;
    // Nodes of map_ changed since the last flush; unordered_map nodes never move, and a
    // deleted key stays in map_ as a Deleted entry until its deletion has been flushed.
    std::vector<Map::value_type*> dirty_;
    std::unique_ptr<Db> db_;
};

}  // namespace cb
