#include "platform/store/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/reporting.h"
#include "support/canned_http_server.h"
#include "support/fault_vfs.h"
#include "support/other_copy.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own folder under /tmp, removed afterwards, and a muted log to inspect.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cb-pref-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::unique_ptr<PrefStore> Open() { return std::make_unique<PrefStore>(path_, &log_); }

    int Warnings() const {
        int n = 0;
        for (const LogLine& line : log_.Lines()) n += line.level == LogLevel::Warning;
        return n;
    }

    std::string dir_;
    std::string path_;
    Log log_;
};

TEST_F(PrefStoreTest, FreshStoreReadsCallerDefaults) {
    for (const std::string& path : {path_, std::string()}) {
        SCOPED_TRACE(path.empty() ? "memory" : "file");
        PrefStore store(path, &log_);
        EXPECT_EQ(store.GetInt("GameScore"), 0);
        EXPECT_EQ(store.GetInt("CurrentMissionIndex", -1), -1);
        EXPECT_EQ(store.GetFloat("Volume"), 0.f);
        EXPECT_EQ(store.GetFloat("Sensitivity", 50.f), 50.f);
        EXPECT_EQ(store.GetString("SceneName"), "");
        EXPECT_EQ(store.GetString("SceneName", "Menu"), "Menu");
        EXPECT_FALSE(store.HasKey("GameScore"));
        EXPECT_EQ(store.DirtyCount(), 0u);
        EXPECT_EQ(store.Path(), path);
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(PrefStoreTest, WritesAreVisibleBeforeAnyFlush) {
    auto store = Open();
    store->SetInt("GameScore", 250);
    store->SetFloat("Volume", 0.25f);
    store->SetString("SceneName", "Level2");
    store->SetInt("GameScore", 300);  // same key again: still one dirty key

    EXPECT_EQ(store->GetInt("GameScore"), 300);
    EXPECT_EQ(store->GetFloat("Volume", 1.f), 0.25f);
    EXPECT_EQ(store->GetString("SceneName", "x"), "Level2");
    EXPECT_TRUE(store->HasKey("GameScore"));
    EXPECT_FALSE(store->HasKey("gamescore"));  // keys are case-sensitive
    EXPECT_EQ(store->DirtyCount(), 3u);
    EXPECT_EQ(Warnings(), 0);
}

// Values that a careless encoding would alter: extremes, signed zero, NaN payloads, empty and
// binary strings, keys that look like SQL.
TEST_F(PrefStoreTest, EveryValueReadsBackExactlyAfterReopen) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"a'); DROP TABLE prefs; --", 7},
        {"", 11},
        {"Schlüssel ✓", -3},
    };
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},
        {"negzero", -0.f},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"max", std::numeric_limits<float>::max()},  // same key as an int above: float wins
        {"inf", -std::numeric_limits<float>::infinity()},
        {"nan", std::bit_cast<float>(uint32_t{0x7fc01234})},
    };
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},       {"date", "2024-05-01 13:45:00"}, {"nul", std::string("a\0b", 3)},
        {"utf8", "Größe ✓"}, {"quote", "it's \"quoted\""},
    };
    {
        auto store = Open();
        for (const auto& [k, v] : ints) store->SetInt(k, v);
        for (const auto& [k, v] : floats) store->SetFloat(k, v);
        for (const auto& [k, v] : strings) store->SetString(k, v);
        ASSERT_TRUE(store->Flush());
        EXPECT_EQ(store->DirtyCount(), 0u);
    }
    auto store = Open();
    for (const auto& [k, v] : ints) {
        if (k == "max") continue;
        EXPECT_EQ(store->GetInt(k, 42), v) << k;
    }
    for (const auto& [k, v] : floats) {
        EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat(k, 42.f)), std::bit_cast<uint32_t>(v))
            << k;
    }
    for (const auto& [k, v] : strings) {
        EXPECT_TRUE(store->HasKey(k)) << k;
        EXPECT_EQ(store->GetString(k, "default"), v) << k;
    }
    EXPECT_EQ(store->DirtyCount(), 0u);
    EXPECT_EQ(Warnings(), 0);
}

// A commit appends to a write-ahead log instead of rewriting the file's pages in place; the
// header's read and write versions (bytes 18 and 19) are 2 for such a file.
TEST_F(PrefStoreTest, TheFileKeepsAWriteAheadLog) {
    auto store = Open();
    store->SetInt("GameScore", 10);
    ASSERT_TRUE(store->Flush());
    EXPECT_TRUE(fs::exists(path_ + "-wal"));
    const std::string header = ReadFile(path_).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST_F(PrefStoreTest, DestructorFlushes) {
    Open()->SetInt("Firsttime", 1);
    EXPECT_EQ(Open()->GetInt("Firsttime"), 1);
}

TEST_F(PrefStoreTest, WritesAfterAFlushJoinTheNextOne) {
    {
        auto store = Open();
        for (int i = 0; i < 500; ++i) store->SetInt("k" + std::to_string(i), i);
        ASSERT_TRUE(store->Flush());
        store->SetInt("k7", 700);
        store->SetString("new", "v");
        EXPECT_EQ(store->DirtyCount(), 2u);
        ASSERT_TRUE(store->Flush());
        EXPECT_TRUE(store->Flush());  // nothing left to write
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt("k0"), 0);
    EXPECT_EQ(store->GetInt("k7"), 700);
    EXPECT_EQ(store->GetInt("k499"), 499);
    EXPECT_EQ(store->GetString("new"), "v");
}

TEST_F(PrefStoreTest, MismatchedTypeReadsDefaultAndWarnsOncePerType) {
    auto store = Open();
    store->SetInt("SelectMode", 2);

    EXPECT_EQ(store->GetFloat("SelectMode", 1.5f), 1.5f);
    EXPECT_EQ(store->GetFloat("SelectMode", 1.5f), 1.5f);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(store->GetString("SelectMode", "d"), "d");
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(store->GetInt("SelectMode"), 2);  // the value itself is untouched
    EXPECT_TRUE(store->HasKey("SelectMode"));
    EXPECT_EQ(Warnings(), 2);
}

TEST_F(PrefStoreTest, WritingAnotherTypeReplacesTheValue) {
    {
        auto store = Open();
        store->SetInt("Reward", 3);
        ASSERT_TRUE(store->Flush());
        store->SetString("Reward", "coins");
        EXPECT_EQ(store->GetString("Reward"), "coins");
        EXPECT_EQ(store->GetInt("Reward", -1), -1);
    }
    log_.Clear();
    auto store = Open();
    EXPECT_EQ(store->GetString("Reward"), "coins");
    EXPECT_EQ(store->GetInt("Reward", -1), -1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(PrefStoreTest, DeleteKeyRemovesItAtOnceAndFromTheFileOnFlush) {
    {
        auto store = Open();
        store->SetInt("reward_claimed_1", 1);
        store->SetInt("reward_claimed_2", 1);
        store->SetString("sign_up_time", "2024-05-01 10:00:00");
        ASSERT_TRUE(store->Flush());

        store->DeleteKey("reward_claimed_1");
        store->DeleteKey("reward_claimed_2");
        store->DeleteKey("sign_up_time");
        store->DeleteKey("never_written");  // absent: nothing to do
        EXPECT_FALSE(store->HasKey("reward_claimed_1"));
        EXPECT_EQ(store->GetInt("reward_claimed_1", 9), 9);
        EXPECT_EQ(store->GetString("sign_up_time", "none"), "none");
        EXPECT_EQ(store->DirtyCount(), 3u);

        store->SetInt("reward_claimed_2", 5);  // written again before the flush: it stays
        store->SetInt("fleeting", 1);
        store->DeleteKey("fleeting");  // never reached the file
        ASSERT_TRUE(store->Flush());
        EXPECT_FALSE(store->HasKey("fleeting"));
    }
    auto store = Open();
    EXPECT_FALSE(store->HasKey("reward_claimed_1"));
    EXPECT_FALSE(store->HasKey("sign_up_time"));
    EXPECT_FALSE(store->HasKey("fleeting"));
    EXPECT_EQ(store->GetInt("reward_claimed_2"), 5);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(PrefStoreTest, MemoryStoreWritesNoFile) {
    PrefStore store("", &log_);
    store.SetInt("GameScore", 10);
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.DirtyCount(), 0u);
    EXPECT_EQ(store.GetInt("GameScore"), 10);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(Warnings(), 0);
}

// A store file damaged by hand, by a disk or by another program.
struct DamagedFile {
    const char* name;
    std::string (*make)(const std::string& path);
};

std::string NotADatabase(const std::string&) { return "this is not a database\n"; }

std::string RandomBytes(const std::string&) {
    std::string bytes(4096, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

std::string MagicThenJunk(const std::string& path) {
    return std::string("SQLite format 3\0", 16) + RandomBytes(path);
}

// A real store whose first table page is overwritten: the header is fine, the rows are not.
std::string BrokenTablePage(const std::string& path) {
    {
        PrefStore store(path, nullptr);
        for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), "value");
    }
    std::string bytes = ReadFile(path);
    const std::string junk = RandomBytes(path);
    bytes.replace(4096, junk.size(), junk);
    return bytes;
}

// A valid SQLite database of someone else's that happens to have a "prefs" table.
std::string ForeignTable(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, n REAL); INSERT INTO prefs VALUES ('a', 1)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadFile(path);
}

// Stores damaged where SQLite still reads and writes them (found by fuzzing). In the first a
// write of "GameScore" missed its row and added a second one, and the next open read the old
// value; in the second the schema lost its table, the store made a new one on pages the file's
// header does not count, and the next open found no table at all.
std::string DamagedTree(const std::string&) {
    return ReadFile(CELLBREAK_SOURCE_DIR "/tests/fuzz/corpus/pref_store/found-damaged-tree.db");
}
std::string UnreachableTable(const std::string&) {
    return ReadFile(CELLBREAK_SOURCE_DIR
                    "/tests/fuzz/corpus/pref_store/found-unreachable-table.db");
}
// In the third the keys are out of order: a write of "GameScore" missed its row again.
std::string KeysOutOfOrder(const std::string&) {
    return ReadFile(CELLBREAK_SOURCE_DIR
                    "/tests/fuzz/corpus/pref_store/found-keys-out-of-order.db");
}

class PrefStoreDamagedFileTest : public PrefStoreTest,
                                 public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(PrefStoreDamagedFileTest, IsMovedAsideAndAFreshStoreStarts) {
    const std::string bytes = GetParam().make(path_);
    ASSERT_FALSE(bytes.empty());
    WriteFile(path_, bytes);
    {
        auto store = Open();
        EXPECT_EQ(Warnings(), 1);
        EXPECT_TRUE(ReadFile(path_ + ".corrupt-1") == bytes) << "the copy aside differs";
        EXPECT_FALSE(store->HasKey("key0"));
        EXPECT_EQ(store->GetInt("GameScore", 4), 4);
        store->SetInt("GameScore", 99);
        EXPECT_TRUE(store->Flush());
    }
    log_.Clear();
    EXPECT_EQ(Open()->GetInt("GameScore"), 99);
    EXPECT_EQ(Warnings(), 0);

    // A second damaged file does not overwrite the first one kept aside.
    WriteFile(path_,
              "garbage again, long enough to be read as a header....................."
              "..............................................................");
    Open();
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(ReadFile(path_ + ".corrupt-1") == bytes) << "the copy aside differs";
    EXPECT_TRUE(fs::exists(path_ + ".corrupt-2"));
}

INSTANTIATE_TEST_SUITE_P(Files, PrefStoreDamagedFileTest,
                         ::testing::Values(DamagedFile{"NotADatabase", NotADatabase},
                                           DamagedFile{"RandomBytes", RandomBytes},
                                           DamagedFile{"MagicThenJunk", MagicThenJunk},
                                           DamagedFile{"BrokenTablePage", BrokenTablePage},
                                           DamagedFile{"ForeignTable", ForeignTable},
                                           DamagedFile{"DamagedTree", DamagedTree},
                                           DamagedFile{"UnreachableTable", UnreachableTable},
                                           DamagedFile{"KeysOutOfOrder", KeysOutOfOrder}),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite finds its tables by the schema's own text, whatever the type column of the schema row
// says and however the name is written; the store must find the same table, or it writes into
// rows that no later open reads.
TEST_F(PrefStoreTest, TheTableIsFoundAsSqliteFindsIt) {
    const char* rewrites[] = {
        "UPDATE sqlite_master SET type = 'taBle' WHERE name = 'prefs'",
        "UPDATE sqlite_master SET name = 'PREFS', tbl_name = 'PREFS', "
        "sql = replace(sql, 'TABLE prefs', 'TABLE PREFS') WHERE name = 'prefs'",
    };
    for (const char* rewrite : rewrites) {
        SCOPED_TRACE(rewrite);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.Clear();
        { PrefStore(path_, nullptr).SetInt("GameScore", 40); }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("PRAGMA writable_schema = ON; ") + rewrite;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        {
            PrefStore store(path_, &log_);
            EXPECT_EQ(store.GetInt("GameScore"), 40);
            store.SetInt("GameScore", 41);
            EXPECT_TRUE(store.Flush());
        }
        EXPECT_EQ(PrefStore(path_, &log_).GetInt("GameScore"), 41);
        EXPECT_EQ(Warnings(), 0);
    }
}

// The file is damaged while the store has it open. The store must be bigger than SQLite's page
// cache (2 MiB by default) so that the flush reads the damaged pages back from disk.
TEST_F(PrefStoreTest, FileDamagedWhileOpenIsReplacedByTheWholeCache) {
    constexpr int kKeys = 1200;
    const auto key = [](int i) { return "key" + std::to_string(10000 + i); };
    {
        PrefStore store(path_, nullptr);
        for (int i = 0; i < kKeys; ++i) store.SetString(key(i), std::string(2500, 'a' + i % 26));
    }
    {
        auto store = Open();
        const auto size = fs::file_size(path_);
        {
            std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(8192);  // keep the header and the schema, spoil the rows
            const std::string junk(size - 8192, 'Z');
            f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        }
        store->SetString(key(0), "new");
        EXPECT_TRUE(store->Flush());
        EXPECT_EQ(store->DirtyCount(), 0u);
        EXPECT_EQ(Warnings(), 1);  // moved aside
        EXPECT_TRUE(fs::exists(path_ + ".corrupt-1"));
    }
    auto store = Open();
    EXPECT_EQ(store->GetString(key(0)), "new");
    for (int i = 1; i < kKeys; ++i) {
        ASSERT_EQ(store->GetString(key(i)), std::string(2500, 'a' + i % 26)) << key(i);
    }
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(PrefStoreTest, UnreachableFileKeepsEverythingInMemoryUntilAFlushReachesIt) {
    const std::string path = dir_ + "/later/prefs.db";  // the folder does not exist yet
    PrefStore store(path, &log_);
    EXPECT_EQ(Warnings(), 1);
    store.SetInt("Tool3", 1);
    store.DeleteKey("Tool4");  // may be in the file once it can be read

    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(store.DirtyCount(), 2u);
    EXPECT_EQ(store.GetInt("Tool3"), 1);

    fs::create_directory(dir_ + "/later");
    {
        PrefStore other(path, nullptr);  // the file appears, with keys of its own
        other.SetInt("Tool4", 1);
        other.SetInt("Tool5", 1);
        other.SetInt("Tool3", 0);
    }
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.DirtyCount(), 0u);
    EXPECT_EQ(store.GetInt("Tool5"), 1);  // the file's keys join the cache
    EXPECT_FALSE(store.HasKey("Tool4"));  // the pending deletion won
    EXPECT_EQ(store.GetInt("Tool3"), 1);  // the newer value in memory won

    PrefStore reopened(path, &log_);
    EXPECT_EQ(reopened.GetInt("Tool3"), 1);
    EXPECT_FALSE(reopened.HasKey("Tool4"));
    EXPECT_EQ(reopened.GetInt("Tool5"), 1);
    EXPECT_EQ(Warnings(), 2);
}

// A store that can be read but not written: what was saved shows, one warning says progress
// will not be saved, and no file in the folder changes, however much the game writes.
TEST_F(PrefStoreTest, ReadOnlyStoreShowsSavedProgressAndTouchesNoFile) {
    {
        PrefStore saved(path_, nullptr);
        saved.SetInt("GameScore", 1770);
        saved.SetString("sign_up_time", "2026-12-24");
    }
    auto listing = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(dir_))
            files.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = listing();
    {
        PrefStore store(path_, &log_, PrefStore::Access::ReadOnly);
        EXPECT_TRUE(store.readOnly());
        EXPECT_EQ(store.GetInt("GameScore"), 1770);
        EXPECT_EQ(store.GetString("sign_up_time"), "2026-12-24");
        store.SetInt("GameScore", 5);
        store.DeleteKey("sign_up_time");
        EXPECT_EQ(store.GetInt("GameScore"), 5);  // the run itself still sees its writes
        EXPECT_FALSE(store.Flush());
        EXPECT_FALSE(store.Flush());
        ASSERT_EQ(Warnings(), 1);
        EXPECT_EQ(log_.Lines()[0].text,
                  "Progress will not be saved: the progress store \"" + path_ + "\" is read-only.");
    }
    EXPECT_EQ(listing(), before);
    PrefStore again(path_, nullptr);
    EXPECT_EQ(again.GetInt("GameScore"), 1770);
}

// A header that asks for a newer writer (byte 18, the write version, past 2): SQLite reads the
// file but refuses every write. The store says so once and leaves the file as it was, whether
// the file was last written with a write-ahead log (read version 2) or without (1).
TEST_F(PrefStoreTest, AFileOfANewerFormatIsReadButNeverWritten) {
    for (const char read_version : {2, 1}) {
        SCOPED_TRACE(static_cast<int>(read_version));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.Clear();
        { PrefStore(path_, nullptr).SetInt("GameScore", 40); }
        std::string bytes = ReadFile(path_);
        ASSERT_GT(bytes.size(), 19u);
        bytes[18] = 3;
        bytes[19] = read_version;
        WriteFile(path_, bytes);
        {
            PrefStore store(path_, &log_);
            EXPECT_TRUE(store.readOnly());
            EXPECT_EQ(store.GetInt("GameScore"), 40);
            EXPECT_EQ(Warnings(), 1);
            store.SetInt("GameScore", 41);
            EXPECT_FALSE(store.Flush());
            EXPECT_EQ(Warnings(), 1);
        }
        EXPECT_TRUE(ReadFile(path_) == bytes);
    }
}

TEST_F(PrefStoreTest, AReadOnlyFolderIsFoundWithoutBeingTold) {
    { PrefStore(path_, nullptr).SetInt("GameScore", 40); }
    const std::string before = ReadFile(path_);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes to any folder whatever its mode, but not to an immutable one (where the
    // file system has the attribute).
    const std::string immutable = "chattr +i '" + dir_ + "' '" + path_ + "' 2>/dev/null";
    const bool made_immutable =
        ::access(dir_.c_str(), W_OK) == 0 && std::system(immutable.c_str()) == 0;
    const bool writable = ::access(dir_.c_str(), W_OK) == 0;
    if (!writable) {
        PrefStore store(path_, &log_);
        EXPECT_TRUE(store.readOnly());
        EXPECT_EQ(store.GetInt("GameScore"), 40);
        store.SetInt("GameScore", 7);
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(Warnings(), 1);
    }
    if (made_immutable) {
        EXPECT_EQ(std::system(("chattr -i '" + dir_ + "' '" + path_ + "'").c_str()), 0);
    }
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(path_), before);
    if (writable) GTEST_SKIP() << "this user can write to a read-only folder";
}

// A crash right after a flush: the child flushes twice and kills itself without running any
// destructor; everything flushed must be in the file.
TEST_F(PrefStoreTest, FlushedValuesSurviveAKill) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto* store = new PrefStore(path_, nullptr);  // never destroyed: no exit-time flush
        store->SetInt("GameScore", 1200);
        store->SetFloat("Sensitivity", 63.5f);
        store->SetString("next_reward_time", "2024-05-02 10:00:00");
        store->SetInt("Unlockedshovel_2", 1);
        if (!store->Flush()) _exit(1);
        store->SetInt("GameScore", 1500);
        store->DeleteKey("Unlockedshovel_2");
        if (!store->Flush()) _exit(1);
        store->SetInt("unflushed", 1);
        kill(getpid(), SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    auto store = Open();
    EXPECT_EQ(store->GetInt("GameScore"), 1500);
    EXPECT_EQ(store->GetFloat("Sensitivity"), 63.5f);
    EXPECT_EQ(store->GetString("next_reward_time"), "2024-05-02 10:00:00");
    EXPECT_FALSE(store->HasKey("Unlockedshovel_2"));
    EXPECT_EQ(Warnings(), 0);
}

// The application sent to the background may be killed there without another word: leaving
// it makes every write so far durable, including what the behaviours write as they hear of it.
class WritesOnLeaving : public GameBehaviour {
    CB_BEHAVIOUR(WritesOnLeaving)
public:
    void OnApplicationFocus(bool hasFocus) override {
        if (!hasFocus) prefs().SetInt("LeftAt", 7);
    }
};

TEST_F(PrefStoreTest, TheWorldFlushesWhenTheApplicationIsLeft) {
    WorldOptions options;
    options.dataDir = dir_;
    World world(options);
    world.CreateObject("Listener")->AddComponent<WritesOnLeaving>();
    world.prefs().SetInt("GameScore", 640);
    world.SetApplicationFocus(false);
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);

    // A second reader of the file, while the game still runs, finds both.
    PrefStore reader(world.prefs().Path(), &log_);
    EXPECT_EQ(reader.GetInt("GameScore"), 640);
    EXPECT_EQ(reader.GetInt("LeftAt"), 7);
    EXPECT_EQ(Warnings(), 0);
}

// --- the disk under the store -----------------------------------------------------------------

// A power cut keeps only what reached the disk through a sync (a kill, above, keeps the page
// cache too). Every flush that returned true must be there, and nothing written after it.
TEST_F(PrefStoreTest, FlushedValuesSurviveAPowerCut) {
    testsupport::FaultVfs disk;
    const std::string after = dir_ + "/after-the-cut";
    fs::create_directory(after);
    {
        PrefStore store(path_, &log_);
        store.SetInt("GameScore", 1200);
        store.SetString("next_reward_time", "2024-05-02 10:00:00");
        store.SetInt("Unlockedshovel_2", 1);
        ASSERT_TRUE(store.Flush());
        const int syncs = disk.syncs;
        store.SetInt("GameScore", 1500);
        store.DeleteKey("Unlockedshovel_2");
        ASSERT_TRUE(store.Flush());
        EXPECT_GT(disk.syncs, syncs);  // every flush syncs before it returns
        store.SetInt("unflushed", 1);
        disk.CutPowerInto(after);
    }
    PrefStore store(after + "/prefs.db", &log_);
    EXPECT_EQ(store.GetInt("GameScore"), 1500);
    EXPECT_EQ(store.GetString("next_reward_time"), "2024-05-02 10:00:00");
    EXPECT_FALSE(store.HasKey("Unlockedshovel_2"));
    EXPECT_FALSE(store.HasKey("unflushed"));
    EXPECT_EQ(Warnings(), 0);
}

// The disk refuses a flush: it reports failure with a warning and keeps every key dirty (a
// deletion too), so the next flush that the disk takes writes all of them.
struct DiskFault {
    const char* name;
    int write_error;
    int sync_error;
};
void PrintTo(const DiskFault& f, std::ostream* os) { *os << f.name; }

class PrefStoreDiskFaultTest : public PrefStoreTest,
                               public ::testing::WithParamInterface<DiskFault> {};

TEST_P(PrefStoreDiskFaultTest, FailedFlushKeepsEveryKeyDirtyForTheNextOne) {
    testsupport::FaultVfs disk;
    {
        PrefStore store(path_, &log_);
        store.SetInt("GameScore", 1200);
        store.SetInt("Unlockedshovel_2", 1);
        ASSERT_TRUE(store.Flush());

        store.SetInt("GameScore", 1500);
        store.SetString("SceneName", "GamePlayPrionDig");
        store.DeleteKey("Unlockedshovel_2");
        disk.failWrites = GetParam().write_error;
        disk.failSyncs = GetParam().sync_error;
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(store.DirtyCount(), 3u);
        EXPECT_EQ(Warnings(), 1);
        EXPECT_EQ(store.GetInt("GameScore"), 1500);
        EXPECT_FALSE(store.HasKey("Unlockedshovel_2"));

        disk.failWrites = SQLITE_OK;
        disk.failSyncs = SQLITE_OK;
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(store.DirtyCount(), 0u);
    }
    PrefStore store(path_, &log_);
    EXPECT_EQ(store.GetInt("GameScore"), 1500);
    EXPECT_EQ(store.GetString("SceneName"), "GamePlayPrionDig");
    EXPECT_FALSE(store.HasKey("Unlockedshovel_2"));
    EXPECT_EQ(Warnings(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PrefStoreDiskFaultTest,
    ::testing::Values(DiskFault{"DiskFull", SQLITE_FULL, SQLITE_OK},
                      DiskFault{"WriteError", SQLITE_IOERR_WRITE, SQLITE_OK},
                      DiskFault{"SyncError", SQLITE_OK, SQLITE_IOERR_FSYNC}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a store the game cannot have -------------------------------------------------------------

// Another program holds the file's lock past the busy timeout. The game must not play on from
// an empty store and later write that over the player's progress.
TEST_F(PrefStoreTest, AStoreLockedByAnotherConnectionIsNeverOverwritten) {
    {
        PrefStore saved(path_, &log_);
        saved.SetFloat("Volume", 0.25f);
        saved.SetInt("GameScore", 5000);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        PrefStore store(path_, &log_, PrefStore::Access::Auto, 50);
        EXPECT_TRUE(store.readOnly());
        ASSERT_EQ(Warnings(), 1);
        EXPECT_TRUE(log_.Lines().back().text.starts_with("Progress will not be saved"))
            << log_.Lines().back().text;
        EXPECT_NE(log_.Lines().back().text.find("locked"), std::string::npos);
        // What the menus write from the defaults they read, and a claim on top of them.
        EXPECT_EQ(store.GetFloat("Volume", 1.f), 1.f);
        store.SetFloat("Volume", 1.f);
        store.SetInt("GameScore", store.GetInt("GameScore") + 100);
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(store.GetInt("GameScore"), 100);  // play goes on in memory
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(holder);
        holder = nullptr;
        EXPECT_FALSE(store.Flush()) << "the lock is gone, but this run read nothing of the file";
    }
    PrefStore reopened(path_, &log_);
    EXPECT_EQ(reopened.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(reopened.GetInt("GameScore"), 5000);
    EXPECT_EQ(Warnings(), 1);
}

// A lock taken after the file was read only holds a flush back: it fails, keeps its keys, and
// the next one after the lock is gone writes them.
TEST_F(PrefStoreTest, ALockTakenDuringPlayHoldsAFlushBackAndLosesNothing) {
    PrefStore store(path_, &log_);
    store.SetInt("GameScore", 10);
    ASSERT_TRUE(store.Flush());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("GameScore", 20);
    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.readOnly()) << "the file was read: it is still the game's to write";
    EXPECT_EQ(store.DirtyCount(), 1u);
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    EXPECT_TRUE(store.Flush());
    PrefStore reader(path_, nullptr, PrefStore::Access::ReadOnly);
    EXPECT_EQ(reader.GetInt("GameScore"), 20);
}

// A link named like the store (or one of its side files) is never followed: the file it points
// at, inside or outside the folder, is neither read nor made, and the link stays.
TEST_F(PrefStoreTest, ALinkInThePlaceOfTheStoreIsNotFollowed) {
    for (const char* suffix : {"", "-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        const std::string outside = dir_ + "/outside";
        fs::remove_all(outside);
        fs::create_directory(outside);
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(path_ + side);
        fs::create_symlink(outside + "/target.db", path_ + suffix);
        const int before = Warnings();
        {
            PrefStore store(path_, &log_);
            EXPECT_TRUE(store.readOnly());
            store.SetInt("GameScore", 10);
            EXPECT_FALSE(store.Flush());
        }
        EXPECT_EQ(Warnings(), before + 1);
        EXPECT_NE(log_.Lines().back().text.find("link"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(outside)) << "nothing made at the link's target";
        EXPECT_TRUE(fs::is_symlink(path_ + suffix));
    }
}

// Whatever the umask, the store and its side files are the owner's only.
TEST_F(PrefStoreTest, TheStoreFilesAreTheOwnersOnly) {
    const mode_t old = ::umask(0);
    {
        PrefStore store(path_, &log_);
        store.SetInt("GameScore", 1);
        ASSERT_TRUE(store.Flush());
        for (const char* side : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(side);
            ASSERT_TRUE(fs::exists(path_ + side));
            EXPECT_EQ(fs::status(path_ + side).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    ::umask(old);
}

// --- when writes reach the file -----------------------------------------------------------------

TEST_F(PrefStoreTest, AChangeAsksForAFlushButALazyKeyOrTheSameValueDoesNot) {
    auto store = Open();
    store->SetLazyKeys({"SaleCount"});
    store->SetInt("GameScore", 10);
    store->SetFloat("Volume", 0.5f);
    store->SetString("sign_up_time", "01/02/2024 10:00:00");
    ASSERT_TRUE(store->Flush());
    EXPECT_FALSE(store->FlushRequested());

    store->SetInt("GameScore", 10);
    store->SetFloat("Volume", 0.5f);
    store->SetString("sign_up_time", "01/02/2024 10:00:00");
    EXPECT_EQ(store->DirtyCount(), 0u) << "writing the value held changes nothing";
    EXPECT_FALSE(store->FlushRequested());

    store->SetInt("SaleCount", 0);
    EXPECT_EQ(store->DirtyCount(), 1u);
    EXPECT_FALSE(store->FlushRequested()) << "a lazy key only waits";

    store->SetInt("GameScore", 11);
    EXPECT_TRUE(store->FlushRequested());
    store->DeleteKey("sign_up_time");
    EXPECT_EQ(store->DirtyCount(), 3u);
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(store->FlushRequested());

    // Another type is a change, however equal the bits.
    store->SetFloat("GameScore", 11.f);
    EXPECT_TRUE(store->FlushRequested());
}

// The World makes a requested flush at the end of the frame that asked for it, a lazy change
// within a few seconds, and no flush at all while nothing changes.
TEST_F(PrefStoreTest, TheWorldFlushesAChangeAtTheEndOfItsFrameAndALazyOneSoonAfter) {
    WorldOptions options;
    options.dataDir = dir_;
    World world(options);
    world.prefs().SetLazyKeys({"SaleCount"});
    auto on_disk = [&](const char* key) {
        PrefStore reader(world.prefs().Path(), nullptr, PrefStore::Access::ReadOnly);
        return reader.GetInt(key, -1);
    };
    world.Step();
    world.prefs().SetInt("GameScore", 1770);
    world.prefs().SetInt("SaleCount", 3);
    EXPECT_EQ(on_disk("GameScore"), -1);
    world.Step();
    EXPECT_EQ(on_disk("GameScore"), 1770) << "durable before the frame is shown";
    EXPECT_EQ(on_disk("SaleCount"), 3) << "a flush takes every dirty key with it";

    world.prefs().SetInt("SaleCount", 4);
    world.RunFor(2.f);
    EXPECT_EQ(on_disk("SaleCount"), 3);
    EXPECT_EQ(world.prefs().DirtyCount(), 1u);
    world.RunFor(1.5f);
    EXPECT_EQ(on_disk("SaleCount"), 4);
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
}

// A second copy of the game on the same data folder shows the saved progress and saves nothing;
// worlds of one process share the folder.
TEST_F(PrefStoreTest, ASecondCopyOfTheGameOnTheFolderRunsWithoutSaving) {
    WorldOptions options;
    options.dataDir = dir_;
    {
        World first(options);
        first.prefs().SetInt("GameScore", 300);
        ASSERT_TRUE(first.prefs().Flush());
        World same_process(options);
        EXPECT_FALSE(same_process.prefs().readOnly());
    }
    testsupport::OtherCopy other(dir_);  // the other copy, still running
    ASSERT_TRUE(other.held());
    {
        World second(options);
        EXPECT_TRUE(second.prefs().readOnly());
        EXPECT_EQ(second.prefs().GetInt("GameScore"), 300);
        bool said = false;
        for (const LogLine& line : second.log().Lines())
            said |= line.text.starts_with("Progress will not be saved: another copy of the game");
        EXPECT_TRUE(said);
        second.prefs().SetInt("GameScore", 0);
    }
    ASSERT_TRUE(other.End());
    {
        World after(options);
        EXPECT_FALSE(after.prefs().readOnly()) << "the lock went with the other copy";
        EXPECT_EQ(after.prefs().GetInt("GameScore"), 300);
    }
}

// A second copy writes nothing in the data folder: not the store, not the remote
// configuration's cache, not the reports. It says so once.
TEST_F(PrefStoreTest, ASecondCopyWritesNothingInTheDataFolder) {
    testsupport::CannedHttpServer server(testsupport::Http(200, R"({"policemin": 90})"), 2);
    WorldOptions options;
    options.dataDir = dir_;
    options.settingsJson = R"({"remote_config_url": ")" + server.Url() + R"("})";
    // What a run does to the folder: a confirmed gain, a fetched configuration, a report.
    auto play = [](World& world) {
        world.prefs().SetInt("GameScore", world.prefs().GetInt("GameScore") + 100);
        world.remoteConfig().Fetch();
        for (int i = 0; i < 2000 && world.remoteConfig().Busy(); ++i) {
            world.Step();
            ::usleep(1000);
        }
        world.reports().revenue().ReportAdRevenue({"AppLovin", "AppLovin", 0.01, "USD", {}, "imp-1"});
        world.Step();
    };
    auto folder = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir_))
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    };
    {
        World first(options);
        play(first);
    }
    const auto before = folder();
    ASSERT_TRUE(before.count("remote_config_cache.json")) << "the first copy caches";
    ASSERT_TRUE(before.count("ad_revenue.jsonl")) << "the first copy reports";

    testsupport::OtherCopy other(dir_);
    ASSERT_TRUE(other.held());
    {
        World second(options);
        play(second);
        EXPECT_EQ(second.remoteConfig().Busy(), false);
        EXPECT_EQ(second.prefs().GetInt("GameScore"), 200) << "it plays on in memory";
        std::vector<std::string> warnings;
        for (const LogLine& line : second.log().Lines())
            if (line.level == LogLevel::Warning) warnings.emplace_back(line.text);
        ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "none" : warnings.back());
        EXPECT_TRUE(warnings[0].starts_with("Progress will not be saved: another copy of the game"))
            << warnings[0];
        EXPECT_FALSE(second.writesDataFolder());
    }
    EXPECT_EQ(folder(), before) << "every file as the first copy left it";
    ASSERT_TRUE(other.End());
}

// A data folder removed during play: the flush fails at each retry, but each reason is said
// once; the keys stay in memory and land once the folder is back.
TEST_F(PrefStoreTest, AFlushThatKeepsFailingWarnsOncePerReason) {
    WorldOptions options;
    options.dataDir = dir_;
    World world(options);
    world.prefs().SetLazyKeys({"SaleCount"});
    world.prefs().SetInt("GameScore", 1);
    world.Step();
    ASSERT_EQ(world.prefs().DirtyCount(), 0u);

    fs::remove_all(dir_);
    auto flush_warnings = [&] {
        int n = 0;
        for (const LogLine& line : world.log().Lines())
            n += line.level == LogLevel::Warning && line.text.starts_with("PrefStore: flush to ");
        return n;
    };
    // Changes keep coming (the dirty count in the warning changes with them) while the lazy
    // flush tries again every few seconds.
    for (int i = 0; i < 6; ++i) {
        world.prefs().SetInt("SaleCount", i);
        world.prefs().SetInt("GameScore", 10 + i);
        world.RunFor(4.f);
    }
    EXPECT_EQ(flush_warnings(), 1);
    EXPECT_GT(world.prefs().DirtyCount(), 0u) << "kept for a later flush";

    fs::create_directories(dir_);
    world.prefs().SetInt("GameScore", 99);
    world.RunFor(4.f);
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    {
        PrefStore reader(world.prefs().Path(), nullptr, PrefStore::Access::ReadOnly);
        EXPECT_EQ(reader.GetInt("GameScore", -1), 99);
        EXPECT_EQ(reader.GetInt("SaleCount", -1), 5);
    }
    // A later outage is said again.
    fs::remove_all(dir_);
    world.prefs().SetInt("GameScore", 100);
    world.RunFor(4.f);
    EXPECT_EQ(flush_warnings(), 2);
}

}  // namespace
}  // namespace cb
