#include "platform/store/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <bit>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/core/error.h"
#include "platform/core/log.h"

namespace cb {

namespace {

// On-disk layout: one row per key. `value` is typeless: INTEGER for ints, INTEGER holding the
// IEEE-754 bit pattern for floats (a REAL column would turn NaN into NULL and is not
// bit-exact through double), TEXT for strings. The `type` column uses these codes.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// Whether the table is there, as SQLite itself resolves the name: from the parsed schema, so
// letter case and the text of the schema row's name and type columns do not matter. (A probe
// of those columns misses a table SQLite still writes to, and every flush would then land in
// rows no later open reads.)
constexpr const char* kTableProbeSql = "PRAGMA main.table_info(prefs)";
constexpr const char* kSelectSql = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";

// How long a flush waits for a lock another program holds, once the file has been read.
constexpr int kFlushBusyTimeoutMs = 200;

const char* TypeName(int code) {
    switch (code) {
        case kTypeInt:
            return "an int";
        case kTypeFloat:
            return "a float";
        case kTypeString:
            return "a string";
        default:
            return "nothing";
    }
}

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

// The file is there but holds no store of ours: garbage, a damaged database, or a database
// whose "prefs" table has another shape (our fixed statements fail with SQLITE_ERROR).
bool IsUnusable(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

bool HasFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Whether the store could be written: the file (when there) and its folder (for the journal
// files SQLite makes beside it) allow writing. A folder that does not exist yet is left to the
// open to report.
bool CanWrite(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    if (HasFile(path) && ::access(path.c_str(), W_OK) != 0) return false;
    if (HasFile(dir) && ::access(dir.c_str(), W_OK) != 0) return false;
    return true;
}

// A file name as an SQLite URI path: the characters a URI gives meaning to are escaped.
std::string UriPath(std::string_view path) {
    std::string out = "file:";
    static const char* kHex = "0123456789ABCDEF";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || u < 0x21 || u == 0x7f) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

struct PrefStore::Db {
    sqlite3* conn = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Db() {
        for (sqlite3_stmt* s : {upsert, remove, begin, commit, rollback}) sqlite3_finalize(s);
        // The last connection to close checkpoints the WAL into the main file.
        sqlite3_close_v2(conn);
    }

    // Runs a statement without results, noting SQLite's message on failure.
    int Exec(const char* sql, std::string* why) {
        char* err = nullptr;
        const int rc = sqlite3_exec(conn, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK && why) *why = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return rc;
    }

    int Prepare(const char* sql, sqlite3_stmt** out, std::string* why) {
        const int rc = sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
        if (rc != SQLITE_OK && why) *why = sqlite3_errmsg(conn);
        return rc;
    }

    // The statements a flush reuses. Preparing them also checks that an existing "prefs" table
    // has the shape we write to.
    int PrepareWrites(std::string* why) {
        int rc;
        if ((rc = Prepare(kUpsertSql, &upsert, why)) != SQLITE_OK ||
            (rc = Prepare(kDeleteSql, &remove, why)) != SQLITE_OK ||
            (rc = Prepare("BEGIN IMMEDIATE", &begin, why)) != SQLITE_OK ||
            (rc = Prepare("COMMIT", &commit, why)) != SQLITE_OK ||
            (rc = Prepare("ROLLBACK", &rollback, why)) != SQLITE_OK) {
            return rc;
        }
        return SQLITE_OK;
    }

    // Reads every row; rows with an unknown type or an out-of-range value are skipped with a
    // warning and left in the file untouched (a later write of the key replaces them).
    int LoadRows(const PrefStore& owner, std::vector<std::pair<std::string, Entry>>* rows,
                 std::string* why) {
        sqlite3_stmt* select = nullptr;
        int rc = Prepare(kSelectSql, &select, why);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            std::string key = ColumnBytes(select, 0);
            Entry entry;
            const int type = sqlite3_column_int(select, 1);
            const int storage = sqlite3_column_type(select, 2);
            const sqlite3_int64 v = sqlite3_column_int64(select, 2);
            bool ok = false;
            if (type == kTypeInt && storage == SQLITE_INTEGER) {
                ok = v >= std::numeric_limits<int32_t>::min() &&
                     v <= std::numeric_limits<int32_t>::max();
                entry.type = Type::Int;
                entry.i = static_cast<int32_t>(v);
            } else if (type == kTypeFloat && storage == SQLITE_INTEGER) {
                ok = v >= 0 && v <= std::numeric_limits<uint32_t>::max();
                entry.type = Type::Float;
                entry.f = std::bit_cast<float>(static_cast<uint32_t>(v));
            } else if (type == kTypeString && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
                ok = true;
                entry.type = Type::String;
                entry.s = ColumnBytes(select, 2);
            }
            if (ok) {
                rows->emplace_back(std::move(key), std::move(entry));
            } else {
                Warn(owner.log_, "PrefStore: skipping unreadable value of key ", Quoted(key),
                     " in ", Quoted(owner.path_));
            }
        }
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        } else if (why) {
            *why = sqlite3_errmsg(conn);
        }
        sqlite3_finalize(select);
        return rc;
    }

    // SQLite's whole check of the file: every page and tree, the order of the keys (the quick
    // check skips that, and a write into a tree out of order misses its row) and the NOT NULL
    // columns. A store is small, so it costs a few milliseconds at most. SQLITE_CORRUPT with
    // its first complaint in `why` when it finds damage.
    int IntegrityCheck(std::string* why) {
        sqlite3_stmt* check = nullptr;
        int rc = Prepare("PRAGMA integrity_check(1)", &check, why);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const std::string verdict = ColumnBytes(check, 0);
            rc = SQLITE_OK;
            if (verdict != "ok") {
                if (why) *why = "the file is damaged (" + verdict + ")";
                rc = SQLITE_CORRUPT;
            }
        } else if (why) {
            *why = sqlite3_errmsg(conn);
        }
        sqlite3_finalize(check);
        return rc;
    }

    static std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return {bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
    }

    // Steps a statement that returns no rows and resets it for the next use.
    int Run(sqlite3_stmt* stmt, std::string* why) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK && why) *why = sqlite3_errmsg(conn);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }
};

PrefStore::PrefStore(std::string path, Log* log, Access access, int busyTimeoutMs)
    : path_(std::move(path)),
      log_(log),
      busy_timeout_ms_(busyTimeoutMs > 0 ? busyTimeoutMs : kDefaultBusyTimeoutMs) {
    if (path_.empty()) return;
    std::string why;
    if (const std::string link = LinkProblem(); !link.empty()) {
        // Following it would read and write a file somewhere else, outside the data folder.
        read_only_ = true;
        Warn(log_, "Progress will not be saved: ", link, " in place of the progress store; it is not followed.");
        return;
    }
    if (access == Access::Shared) {
        read_only_ = true;
        Warn(log_, "Progress will not be saved: another copy of the game is using the progress store ",
             Quoted(path_), "; this one shows the saved progress and writes nothing in its folder.");
        if (OpenReadOnly(&why) != OpenResult::Ok && HasFile(path_))
            Warn(log_, "PrefStore: cannot read ", Quoted(path_), " (", why,
                 "); starting from an empty store in memory");
        return;
    }
    read_only_ = access == Access::ReadOnly || !CanWrite(path_);
    if (read_only_) {
        Warn(log_, "Progress will not be saved: the progress store ", Quoted(path_),
             " is read-only.");
        if (OpenReadOnly(&why) != OpenResult::Ok && HasFile(path_))
            Warn(log_, "PrefStore: cannot read ", Quoted(path_), " (", why,
                 "); starting from an empty store in memory");
        return;
    }
    struct stat st{};
    const bool there = ::lstat(path_.c_str(), &st) == 0 || errno != ENOENT;
    if (!EnsureOpen(&why)) {
        if (there) {
            // The player's progress may be in it: what this run would write, from reads
            // answered by an empty store, must not replace it.
            read_only_ = true;
            Warn(log_, "Progress will not be saved: the progress store ", Quoted(path_),
                 " cannot be opened (", why, "); the game plays on in memory and leaves the file as it is.");
        } else {
            Warn(log_, "PrefStore: cannot open ", Quoted(path_), " (", why,
                 "); preferences stay in memory until a flush can open it");
        }
    } else if (sqlite3_db_readonly(db_->conn, "main") == 1) {
        // SQLite reads but will not write this file (its header asks for a newer writer): it
        // is a read-only store, said once, rather than a failed flush every time.
        read_only_ = true;
        db_.reset();
        Warn(log_, "Progress will not be saved: the progress store ", Quoted(path_),
             " is in a file format this game can read but not write.");
    }
}

std::string PrefStore::LinkProblem() const {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string name = path_ + suffix;
        struct stat st{};
        if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "a link " + Quoted(name);
    }
    return {};
}

void PrefStore::CreateOwnerOnly() {
    // SQLite makes a new file with the umask's mode and its side files with the main file's:
    // made here first, all of them are the owner's only. O_EXCL|O_NOFOLLOW: a name that
    // appeared meanwhile (a link included) is left to the open to judge.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

PrefStore::~PrefStore() { Flush(); }

// --- reads ----------------------------------------------------------------------------------

PrefStore::ValueType PrefStore::TypeOf(std::string_view key) const {
    const auto it = map_.find(key);
    if (it == map_.end()) return ValueType::None;
    switch (it->second.type) {
        case Type::Int: return ValueType::Int;
        case Type::Float: return ValueType::Float;
        case Type::String: return ValueType::String;
        case Type::Deleted: break;
    }
    return ValueType::None;
}

const PrefStore::Entry* PrefStore::Find(std::string_view key, Type wanted) const {
    const auto it = map_.find(key);
    if (it == map_.end() || it->second.type == Type::Deleted) return nullptr;
    const Entry& e = it->second;
    if (e.type == wanted) return &e;
    const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(wanted));
    if (!(e.warned & bit)) {
        e.warned |= bit;
        Warn(log_, "PrefStore: key ", Quoted(key), " holds ", TypeName(static_cast<int>(e.type)),
             ", read as ", TypeName(static_cast<int>(wanted)), "; returning the default");
    }
    return nullptr;
}

int PrefStore::GetInt(std::string_view key, int def) const {
    const Entry* e = Find(key, Type::Int);
    return e ? e->i : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
    const Entry* e = Find(key, Type::Float);
    return e ? e->f : def;
}

std::string PrefStore::GetString(std::string_view key, std::string_view def) const {
    const Entry* e = Find(key, Type::String);
    return e ? e->s : std::string(def);
}

std::vector<std::string> PrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(map_.size());
    for (const auto& [key, entry] : map_)
        if (entry.type != Type::Deleted) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool PrefStore::HasKey(std::string_view key) const {
    const auto it = map_.find(key);
    return it != map_.end() && it->second.type != Type::Deleted;
}

// --- writes ---------------------------------------------------------------------------------

void PrefStore::SetLazyKeys(std::vector<std::string> keys) { lazy_keys_ = std::move(keys); }

bool PrefStore::IsLazy(std::string_view key) const {
    return std::find(lazy_keys_.begin(), lazy_keys_.end(), key) != lazy_keys_.end();
}


void PrefStore::MarkDirty(Map::value_type& item) {
    if (!flush_requested_ && !IsLazy(item.first)) flush_requested_ = true;
    if (item.second.dirty) return;
    item.second.dirty = true;
    dirty_.push_back(&item);
}

PrefStore::Entry& PrefStore::Slot(Map::iterator it, std::string_view key) {
    if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
    MarkDirty(*it);
    return it->second;
}

void PrefStore::SetInt(std::string_view key, int value) {
    const auto it = map_.find(key);
    if (it != map_.end() && it->second.type == Type::Int && it->second.i == value) return;
    Entry& e = Slot(it, key);
    if (e.type != Type::Int) {
        e.type = Type::Int;
        e.warned = 0;
        std::string().swap(e.s);
    }
    e.i = value;
}

void PrefStore::SetFloat(std::string_view key, float value) {
    const auto it = map_.find(key);
    if (it != map_.end() && it->second.type == Type::Float &&
        std::bit_cast<uint32_t>(it->second.f) == std::bit_cast<uint32_t>(value))
        return;
    Entry& e = Slot(it, key);
    if (e.type != Type::Float) {
        e.type = Type::Float;
        e.warned = 0;
        std::string().swap(e.s);
    }
    e.f = value;
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
    const auto it = map_.find(key);
    if (it != map_.end() && it->second.type == Type::String && it->second.s == value) return;
    Entry& e = Slot(it, key);
    if (e.type != Type::String) {
        e.type = Type::String;
        e.warned = 0;
    }
    e.s.assign(value.data(), value.size());
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) {
        // The file could not be read yet, so it may still hold this key: remember the
        // deletion so the first flush that reaches the file removes it there too.
        if (!path_.empty() && !db_) {
            it = map_.emplace(std::string(key), Entry{}).first;
            MarkDirty(*it);
        }
        return;
    }
    Entry& e = it->second;
    if (e.type == Type::Deleted) return;
    e.type = Type::Deleted;
    e.warned = 0;
    std::string().swap(e.s);
    MarkDirty(*it);
}

// --- flush ----------------------------------------------------------------------------------

bool PrefStore::Flush() {
    flush_requested_ = false;
    if (read_only_) return dirty_.empty();  // said once when the store opened
    if (path_.empty()) {
        ForgetDirty();
        return true;
    }
    if (dirty_.empty()) return true;

    if (db_ && !StillOnDisk()) {
        // The file went away while open (its folder removed) or another took its name: SQLite
        // would go on writing into the removed file and report success. It is opened again by
        // name, and a file made anew gets the whole cache, not only what changed.
        db_.reset();
        file_lost_ = true;
    }
    const bool existed = file_lost_ && HasFile(path_);
    std::string why;
    if (!EnsureOpen(&why)) {
        WarnFlushFailed(file_lost_ ? "the file was removed during play; " + why : why);
        return false;
    }
    if (file_lost_) {
        file_lost_ = false;
        if (!existed)
            for (auto& item : map_)
                if (item.second.type != Type::Deleted) MarkDirty(item);
    }
    OpenResult result = WriteDirty(&why);
    if (result == OpenResult::Unusable) {
        // The file went bad under us. Start a fresh one and write the whole cache into it,
        // not only the dirty keys, since the old file no longer holds the rest.
        const std::string cause = why;
        db_.reset();
        if (MoveAside(cause) && EnsureOpen(&why)) {
            for (auto& item : map_)
                if (item.second.type != Type::Deleted) MarkDirty(item);
            result = WriteDirty(&why);
        } else {
            result = OpenResult::Unavailable;
        }
    }
    if (result != OpenResult::Ok) {
        WarnFlushFailed(why);
        return false;
    }
    ForgetDirty();
    if (!flush_failures_.empty()) {
        flush_failures_.clear();
        if (log_) log_->Info(Concat("PrefStore: flush to ", Quoted(path_), " works again; the kept keys are saved"));
    }
    return true;
}

bool PrefStore::StillOnDisk() const {
    struct stat st{};
    return ::stat(path_.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_dev) == file_dev_ &&
           static_cast<unsigned long long>(st.st_ino) == file_ino_;
}

void PrefStore::WarnFlushFailed(const std::string& why) {
    // The lazy flush tries again every few seconds while the file stays out of reach (its
    // folder removed, a full disk): each reason is said once, the retries are quiet.
    if (std::find(flush_failures_.begin(), flush_failures_.end(), why) != flush_failures_.end())
        return;
    flush_failures_.push_back(why);
    Warn(log_, "PrefStore: flush to ", Quoted(path_), " failed (", why,
         "); unsaved keys kept in memory and tried again: ", dirty_.size());
}

PrefStore::OpenResult PrefStore::WriteDirty(std::string* why) {
    Db& db = *db_;
    int rc = db.Run(db.begin, why);
    if (rc == SQLITE_OK) {
        for (const Map::value_type* item : dirty_) {
            const std::string& key = item->first;
            const Entry& e = item->second;
            if (e.type == Type::Deleted) {
                sqlite3_bind_text64(db.remove, 1, key.data(), key.size(), SQLITE_STATIC,
                                    SQLITE_UTF8);
                rc = db.Run(db.remove, why);
            } else {
                sqlite3_stmt* s = db.upsert;
                sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
                switch (e.type) {
                    case Type::Int:
                        sqlite3_bind_int(s, 2, kTypeInt);
                        sqlite3_bind_int64(s, 3, e.i);
                        break;
                    case Type::Float:
                        sqlite3_bind_int(s, 2, kTypeFloat);
                        sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(e.f));
                        break;
                    default:
                        sqlite3_bind_int(s, 2, kTypeString);
                        sqlite3_bind_text64(s, 3, e.s.data(), e.s.size(), SQLITE_STATIC,
                                            SQLITE_UTF8);
                        break;
                }
                rc = db.Run(s, why);
            }
            if (rc != SQLITE_OK) break;
        }
        if (rc == SQLITE_OK) rc = db.Run(db.commit, why);
        // A failed statement or commit leaves the transaction open; nothing of it is kept.
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db.conn)) db.Run(db.rollback, nullptr);
    }
    if (rc == SQLITE_OK) return OpenResult::Ok;
    return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT ? OpenResult::Unusable
                                                                         : OpenResult::Unavailable;
}

void PrefStore::ForgetDirty() {
    for (Map::value_type* item : dirty_) {
        item->second.dirty = false;
        if (item->second.type == Type::Deleted) map_.erase(map_.find(item->first));
    }
    dirty_.clear();
}

// --- the file -------------------------------------------------------------------------------

bool PrefStore::EnsureOpen(std::string* why) {
    if (db_) return true;
    OpenResult result = OpenDatabase(why);
    if (result == OpenResult::Unusable) {
        result = MoveAside(*why) ? OpenDatabase(why) : OpenResult::Unavailable;
    }
    return result == OpenResult::Ok;
}

PrefStore::OpenResult PrefStore::OpenDatabase(std::string* why) {
    if (std::string link = LinkProblem(); !link.empty()) {
        *why = link + " is in its place";
        return OpenResult::Unavailable;
    }
    CreateOwnerOnly();
    auto db = std::make_unique<Db>();
    int rc = sqlite3_open_v2(path_.c_str(), &db->conn,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        *why = db->conn ? sqlite3_errmsg(db->conn) : sqlite3_errstr(rc);
        return OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db->conn, 1);
    // A lock held by another program (a backup tool, a second copy) is waited for this long
    // before the file counts as out of reach.
    sqlite3_busy_timeout(db->conn, busy_timeout_ms_);

    // Everything up to the pragmas only reads, so a file we reject is moved aside exactly as
    // it was. The first read parses the header: garbage fails here with SQLITE_NOTADB.
    sqlite3_stmt* probe = nullptr;
    if ((rc = db->Prepare(kTableProbeSql, &probe, why)) != SQLITE_OK) {
        return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
    }
    rc = sqlite3_step(probe);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) *why = sqlite3_errmsg(db->conn);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
    }
    const bool has_table = rc == SQLITE_ROW;

    // A damaged file can still be read and written, but a write may then miss the key's row
    // and add a second one, or build a table on pages the schema does not reach, so that the
    // next open reads the old value or nothing: every flush would report success and be lost.
    // Such a file is refused like any other damaged one.
    if ((rc = db->IntegrityCheck(why)) != SQLITE_OK) {
        return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
    }

    // Read every row before touching the cache: a file that fails half-way adds nothing.
    std::vector<std::pair<std::string, Entry>> rows;
    if (has_table) {
        if ((rc = db->PrepareWrites(why)) != SQLITE_OK ||
            (rc = db->LoadRows(*this, &rows, why)) != SQLITE_OK) {
            return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
        }
    }

    // A file SQLite reads but will not write (see the constructor) is left as it is: the
    // pragmas and the table would be writes.
    const bool writable = sqlite3_db_readonly(db->conn, "main") != 1;

    // WAL: a commit appends to the log instead of rewriting pages; FULL: the log is fsynced
    // at every commit, so a flush survives a crash or power loss once it has returned.
    if (writable && ((rc = db->Exec("PRAGMA journal_mode = WAL", why)) != SQLITE_OK ||
                     (rc = db->Exec("PRAGMA synchronous = FULL", why)) != SQLITE_OK)) {
        return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
    }
    if (!has_table && writable) {
        if ((rc = db->Exec(kCreateSql, why)) != SQLITE_OK ||
            (rc = db->PrepareWrites(why)) != SQLITE_OK) {
            return IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
        }
    }

    // Keys already in the cache (written, or deleted, while the file was out of reach) are
    // newer than the file's copy and win.
    for (auto& [key, entry] : rows) map_.try_emplace(std::move(key), std::move(entry));
    // The file is read: from now on a flush runs inside a frame, and a lock taken meanwhile by
    // another program fails it soon (it is tried again a few seconds later) instead of
    // holding the frame for the whole wait of the open.
    sqlite3_busy_timeout(db->conn, std::min(busy_timeout_ms_, kFlushBusyTimeoutMs));
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0) {
        file_dev_ = static_cast<unsigned long long>(st.st_dev);
        file_ino_ = static_cast<unsigned long long>(st.st_ino);
    }
    db_ = std::move(db);
    return OpenResult::Ok;
}

// Reads every row of a store that must not be written, leaving every file as it was. A store
// closed cleanly is read as immutable (no locks, no side files made). One with a journal left
// beside it (a crash) needs SQLite's read-only mode to see the journal's commits; where that
// cannot work the main file is read on its own.
PrefStore::OpenResult PrefStore::OpenReadOnly(std::string* why) {
    if (!HasFile(path_)) return OpenResult::Unavailable;
    OpenResult result = OpenResult::Unavailable;
    std::vector<const char*> queries;
    if (HasFile(path_ + "-wal")) queries.push_back("?mode=ro");
    queries.push_back("?mode=ro&immutable=1");
    for (const char* query : queries) {
        auto db = std::make_unique<Db>();
        const std::string uri = UriPath(path_) + query;
        int rc = sqlite3_open_v2(uri.c_str(), &db->conn,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db->conn, 1);
            sqlite3_busy_timeout(db->conn, busy_timeout_ms_);
            std::vector<std::pair<std::string, Entry>> rows;
            sqlite3_stmt* probe = nullptr;
            rc = db->Prepare(kTableProbeSql, &probe, why);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(probe);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) *why = sqlite3_errmsg(db->conn);
                sqlite3_finalize(probe);
                if (rc == SQLITE_ROW) {
                    rc = db->LoadRows(*this, &rows, why);
                } else if (rc == SQLITE_DONE) {
                    rc = SQLITE_OK;
                }
            }
            if (rc == SQLITE_OK) {
                for (auto& [key, entry] : rows) map_.try_emplace(std::move(key), std::move(entry));
                return OpenResult::Ok;  // nothing more is read; the connection closes here
            }
            result = IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Unavailable;
            if (result == OpenResult::Unusable) return result;  // immutable reads no better
        } else {
            *why = db->conn ? sqlite3_errmsg(db->conn) : sqlite3_errstr(rc);
        }
    }
    return result;
}

bool PrefStore::MoveAside(std::string_view why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside;
    for (int n = 1;; ++n) {
        aside = path_ + ".corrupt-" + std::to_string(n);
        if (!fs::exists(aside, ec) && !ec) break;
        if (ec) {
            Warn(log_, "PrefStore: ", Quoted(path_), " is not a usable preference store (", why,
                 ") and cannot be moved aside (", ec.message(), ")");
            return false;
        }
    }
    fs::rename(path_, aside, ec);
    if (ec) {
        Warn(log_, "PrefStore: ", Quoted(path_), " is not a usable preference store (", why,
             ") and cannot be moved aside (", ec.message(), ")");
        return false;
    }
    // The side files belong to the old content: a stale log must not be replayed into the
    // fresh file. They travel with it, so the copy aside still opens as it was.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string side = path_ + suffix;
        if (fs::exists(side, ec)) fs::rename(side, aside + suffix, ec);
    }
    Warn(log_, "PrefStore: ", Quoted(path_), " is not a usable preference store (", why,
         "); moved it to ", Quoted(aside), " and started a fresh store");
    return true;
}

}  // namespace cb
