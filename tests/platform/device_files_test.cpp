// The leftovers of atomic writes: which files beside a target count as an interrupted write's
// temporary file and are removed, and everything else that is left alone.
#include "platform/device/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

namespace cb {
namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class StaleTempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("cellbreak-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(dir());
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path dir() const { return root_ / "data"; }
    std::string target() const { return (dir() / "save.xml").string(); }

    fs::path root_;
};

// A process id no process has: beyond the largest the system hands out.
const std::string kGone = std::to_string(INT_MAX);

TEST_F(StaleTempFiles, OnlyRegularFilesOfTheExactNameWhoseWriterIsGoneAreRemoved) {
    const std::string own = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());  // the test runner: alive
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

    EXPECT_TRUE(sweep.failed.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(!fs::exists(dir() / f.name), f.removed);
        const bool listed = std::find(sweep.removed.begin(), sweep.removed.end(), (dir() / f.name).string()) !=
                            sweep.removed.end();
        EXPECT_EQ(listed, f.removed);
    }
    EXPECT_EQ(sweep.removed.size(), 4u);
    EXPECT_TRUE(fs::is_directory(dir() / ("save.xml.tmp." + kGone + ".1")));
    EXPECT_TRUE(fs::is_symlink(dir() / ("save.xml.tmp." + kGone + ".2")));
    EXPECT_TRUE(fs::exists(root_ / "elsewhere")) << "a link is never followed";
    EXPECT_TRUE(fs::exists(dir() / "sub" / ("save.xml.tmp." + kGone + ".0")));
}

TEST_F(StaleTempFiles, AFolderThatIsNotThereGivesNothing) {
    const StaleTempSweep sweep = RemoveStaleTempFiles((root_ / "missing" / "save.xml").string());
    EXPECT_TRUE(sweep.removed.empty());
    EXPECT_TRUE(sweep.failed.empty());
}

}  // namespace
}  // namespace cb
