// The leftovers of atomic writes: which files beside a target count as an interrupted write's
// temporary file and are removed, and everything else that is left alone.
#include "platform/device/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace cb {
namespace {

namespace fs = std::filesystem;

// The stream flushes and closes on return, so the next call sees the whole text. It makes no
// folders, so the parent must be there already, and binary mode keeps the bytes exactly as given.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Gives each test a folder tree of its own, named by process id and test name, so that runs side
// by side don't disturb each other. The target lives one level down in data/, which leaves root_
// for things that must lie outside the target's folder.
class StaleTempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("cellbreak-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown could have left the same path behind, and its files
        // would upset the counts taken below.
        fs::remove_all(root_);
        fs::create_directories(dir());
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path dir() const { return root_ / "data"; }
    // Only the path is built here. Each test decides whether a file, a link or nothing stands
    // there.
    std::string target() const { return (dir() / "save.xml").string(); }

    fs::path root_;
};

// A process id no process has: beyond the largest the system hands out.
const std::string kGone = std::to_string(INT_MAX);

TEST_F(StaleTempFiles, OnlyRegularFilesOfTheExactNameWhoseWriterIsGoneAreRemoved) {
    const std::string own = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());  // the test runner: alive
    // A name counts as a temporary file when the target's name is followed by ".tmp.", a process
    // id in digits, a dot and a counter in digits. The refused rows each break one part of that,
    // except the one whose writer is alive. The row built by AtomicWriteTempName ties the sweep to
    // the writer: change one format alone and it fails.
    const struct {
        std::string name;
        bool removed;
    } files[] = {
        {"save.xml.tmp." + kGone + ".0", true},
        {"save.xml.tmp." + own + ".3", true},  // this process writes nothing while it sweeps
        {"save.xml.tmp.99999999999999999999.1", true},  // no process has such an id
        {fs::path(AtomicWriteTempName(target(), INT_MAX - 1, 7)).filename().string(), true},  // the writer's own name
        {"save.xml.tmp." + running + ".0", false},  // its writer may still rename it
        {"save.xml", false},
        {"save.xml.corrupt-1", false},
        {"save.xml.tmp." + kGone, false},
        {"save.xml.tmp." + kGone + ".0.bak", false},
        {"save.xml.tmp." + kGone + ".x", false},
        {"save.xml.tmp..0", false},
        {"save.xml.tmp.-5.0", false},
        {"save.xml.tmp.+5.0", false},
        {"xsave.xml.tmp." + kGone + ".0", false},
        {"other.xml.tmp." + kGone + ".0", false},
        {"save.xml.TMP." + kGone + ".0", false},
    };
    for (const auto& f : files) WriteAll(dir() / f.name, "x");
    // A folder and a link with a stale name, a stale name one level down.
    fs::create_directory(dir() / ("save.xml.tmp." + kGone + ".1"));
    WriteAll(root_ / "elsewhere", "keep");
    fs::create_symlink(root_ / "elsewhere", dir() / ("save.xml.tmp." + kGone + ".2"));
    fs::create_directory(dir() / "sub");
    WriteAll(dir() / "sub" / ("save.xml.tmp." + kGone + ".0"), "x");

    const StaleTempSweep sweep = RemoveStaleTempFiles(target());

    // The folder and the link with stale names have to be passed over, not tried and reported as
    // failures.
    EXPECT_TRUE(sweep.failed.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(!fs::exists(dir() / f.name), f.removed);
        // The sweep reports full paths, so the bare name from the table is joined to the folder
        // before the search.
        const bool listed = std::find(sweep.removed.begin(), sweep.removed.end(), (dir() / f.name).string()) !=
                            sweep.removed.end();
        EXPECT_EQ(listed, f.removed);
    }
    // Four is the number of rows marked true. The count also catches an extra entry the loop never
    // looks up, such as the folder or the link.
    EXPECT_EQ(sweep.removed.size(), 4u);
    EXPECT_TRUE(fs::is_directory(dir() / ("save.xml.tmp." + kGone + ".1")));
    EXPECT_TRUE(fs::is_symlink(dir() / ("save.xml.tmp." + kGone + ".2")));
    EXPECT_TRUE(fs::exists(root_ / "elsewhere")) << "a link is never followed";
    EXPECT_TRUE(fs::exists(dir() / "sub" / ("save.xml.tmp." + kGone + ".0")));
}

// A missing folder is an ordinary case: nothing to remove, and no failure to report either.
TEST_F(StaleTempFiles, AFolderThatIsNotThereGivesNothing) {
    const StaleTempSweep sweep = RemoveStaleTempFiles((root_ / "missing" / "save.xml").string());
    EXPECT_TRUE(sweep.removed.empty());
    EXPECT_TRUE(sweep.failed.empty());
}

// --- owner-only files, never through a link -----------------------------------------------------

// Sets the umask for one scope: the game's files must not depend on it.
struct Umask {
    // umask returns the mask it replaces, which is the only copy of the old value. The mask
    // belongs to the whole process, so the destructor puts it back even when an ASSERT leaves the
    // test early.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

// symlink_status looks at the entry itself, not at what a link points to. The mask drops the
// set-id and sticky bits, so only the read, write and execute bits are compared.
fs::perms Mode(const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::all; }

constexpr fs::perms kOwnerRW = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(StaleTempFiles, WrittenFilesAndMadeFoldersAreTheOwnersOnlyWhateverTheUmask) {
    // A mask of 0 takes nothing away, so the modes seen below are the ones the code asked for. A
    // file requested as 0666 would show up as 0666 here.
    const Umask open_mask(0);
    const fs::path data = root_ / "made" / "data";
    std::string error;
    ASSERT_TRUE(MakeOwnerFolder(data.string(), error)) << error;
    EXPECT_EQ(Mode(data), fs::perms::owner_all);
    // Widened to 0750, so a second call that reset the folder to 0700 would be noticed.
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(MakeOwnerFolder(data.string(), error));
    EXPECT_EQ(Mode(data), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec)
        << "a folder that is there is the player's to keep as it is";
    // A plain file in the folder's place must give false, not pass as a folder that already
    // exists.
    WriteAll(root_ / "file", "x");
    EXPECT_FALSE(MakeOwnerFolder((root_ / "file").string(), error));

    ASSERT_TRUE(WriteFileAtomically(target(), "<gen/>", error)) << error;
    EXPECT_EQ(Mode(target()), kOwnerRW);
    const int fd = OpenAppendNoFollow((dir() / "report.jsonl").string(), error);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(Mode(dir() / "report.jsonl"), kOwnerRW);
}

TEST_F(StaleTempFiles, ALinkInAFilesPlaceIsNeitherFollowedNorReplaced) {
    const fs::path elsewhere = root_ / "elsewhere";
    WriteAll(elsewhere, "not the game's");
    // The link leads to a real file, so a call that followed it would succeed and be caught.
    fs::create_symlink(elsewhere, target());
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target(), "<gen/>", error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    // A rename onto the target would have swapped the link for a regular file.
    EXPECT_TRUE(fs::is_symlink(target()));

    std::string text;
    // The cap is 1 MiB against 14 bytes of text, so size cannot be the reason for the refusal.
    EXPECT_FALSE(ReadWholeFile(target(), 1 << 20, text, error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_EQ(OpenAppendNoFollow(target(), error), -1);
    EXPECT_NE(error.find("link"), std::string::npos) << error;

    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not the game's");
    // The one entry is the link itself, since the file it points to lies in root_.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(StaleTempFiles, AWholeFileIsReadUpToItsCap) {
    WriteAll(dir() / "small", "12345");
    WriteAll(dir() / "big", std::string(2000, 'x'));
    fs::create_directory(dir() / "folder");
    fs::create_symlink(dir() / "small", dir() / "link");
    // The cap is 1024 bytes: "small" has 5 and "big" has 2000. The error texts are compared whole,
    // so rewording one means changing it here too.
    const struct {
        const char* name;
        bool ok;
        const char* error;
    } cases[] = {
        {"small", true, ""},
        {"big", false, "is larger than 1024 bytes"},
        {"folder", false, "is a folder"},
        {"link", false, "is a link (not followed)"},
        {"missing", false, "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty to show that a failed read clears the text and doesn't leave the caller
        // with old contents.
        std::string text = "stale";
        std::string error;
        EXPECT_EQ(ReadWholeFile((dir() / c.name).string(), 1024, text, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, c.ok ? "12345" : "");
    }
}

}  // namespace
}  // namespace cb
