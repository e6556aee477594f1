// `cellbreak --profile` after a scripted run: the summary follows the play-by-play.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string RunGame(const std::string& args) {
    std::string cmd = "'" CELLBREAK_BIN_DIR "/cellbreak' --headless " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(ProfileFlag, PrintsMeanWorstAndEveryPhaseAfterAScript) {
    // One folder per process: parallel runs of the suite on one machine never share it.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cellbreak-profile-flag-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "walk.scn";
    std::ofstream(script) << "load GamePlayPrionDig\nwait 0.5\naxis Vertical 1 0.5\necho walked\n";
    const std::string out = RunGame("--script '" + script.string() + "' --profile");
    const std::string plain = RunGame("--script '" + script.string() + "'");
    std::filesystem::remove_all(dir);
    const size_t walked = out.find("walked");
    const size_t summary = out.find("Frame profile: ");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_LT(walked, summary) << out;
    EXPECT_NE(out.find(" ms, worst ", summary), std::string::npos) << out;
    for (const char* phase : {"behaviour hooks", "routines", "physics step", "queries",
                              "navigation", "animation", "UI", "engine"})
        EXPECT_NE(out.find(phase, summary), std::string::npos) << phase;
    // Without the flag the same script plays, and no summary follows.
    EXPECT_NE(plain.find("walked"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Frame profile"), std::string::npos) << plain;
}

}  // namespace
