// Every built-in scenario passes, each as a test of its own name (Each/BuiltinScenarioTest.Passes/NAME),
// with the seed CELLBREAK_SEED names (default 1; the seeds label plays each with 1 to 20). And
// every built-in scenario and every scenario script plays without calling a name that no
// operation resolves: the delayed calls, button bindings and code calls a whole play-through
// makes, beyond what loading the scenes shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/scenario.h"
#include "content/content.h"
#include "platform/core/world.h"

namespace cb {
namespace {

struct Play {
    std::string name;
    std::string script;  // empty: the built-in scenario `name`
};

void PrintTo(const Play& play, std::ostream* os) { *os << play.name; }

std::vector<Play> Plays() {
    std::vector<Play> plays;
    for (const BuiltinScenario& s : BuiltinScenarios()) plays.push_back({s.name, {}});
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(CELLBREAK_SOURCE_DIR "/tests/scenarios"))
        if (entry.path().extension() == ".scn") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        plays.push_back({"script " + file.filename().string(), text.str()});
    }
    return plays;
}

struct Outcome {
    ScenarioResult result;
    std::vector<std::string> unresolved;
};

// The seed of the runs: CELLBREAK_SEED, or 1.
uint64_t Seed() {
    const char* text = std::getenv("CELLBREAK_SEED");
    return text && *text ? std::strtoull(text, nullptr, 10) : 1;
}

Outcome PlayIt(const Play& play, uint64_t seed) {
    // A data folder of its own, as a scripted run has, so that a play that saves (the horror
    // kit's save and continue) writes and reads its file; one per process and play, so
    // parallel runs never share it.
    std::string folder_name = "cellbreak-operations-test-" + std::to_string(getpid()) + "-";
    for (char c : play.name) folder_name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / folder_name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // With the shipped settings, as the game plays: the adverts need their identifiers.
    WorldOptions options;
    options.settingsPath = ShippedSettingsPath();
    options.dataDir = folder.string();
    options.memoryPrefs = true;
    options.seed = seed;
    Outcome outcome;
    {
        World world(options);
        RegisterContent(world);
        std::ostringstream out;
        ScenarioRunner runner(world, out);
        if (play.script.empty()) {
            for (const BuiltinScenario& s : BuiltinScenarios())
                if (s.name == play.name) outcome.result = s.run(runner);
        } else {
            outcome.result = runner.RunScript(play.script, play.name);
        }
        outcome.unresolved = world.unresolvedOps();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return outcome;
}

class ScenarioOperationsTest : public ::testing::TestWithParam<Play> {};

TEST_P(ScenarioOperationsTest, NoCallNamesAnOperationThatDoesNotExist) {
    const Outcome outcome = PlayIt(GetParam(), 1);
    EXPECT_EQ(outcome.unresolved, std::vector<std::string>{});
}

class BuiltinScenarioTest : public ::testing::TestWithParam<Play> {};

TEST_P(BuiltinScenarioTest, Passes) {
    const uint64_t seed = Seed();
    const Outcome outcome = PlayIt(GetParam(), seed);
    EXPECT_EQ(outcome.result.exitCode, 0) << "seed " << seed << ": " << outcome.result.message;
}

std::string PlayName(const ::testing::TestParamInfo<Play>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPlay, ScenarioOperationsTest, ::testing::ValuesIn(Plays()),
                         PlayName);

std::vector<Play> Builtins() {
    std::vector<Play> plays;
    for (const cb::BuiltinScenario& s : BuiltinScenarios()) plays.push_back({s.name, {}});
    return plays;
}

INSTANTIATE_TEST_SUITE_P(Each, BuiltinScenarioTest, ::testing::ValuesIn(Builtins()), PlayName);

}  // namespace
}  // namespace cb
