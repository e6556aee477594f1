// Every built-in scenario and every scenario script plays without calling a name that no
// operation resolves: the delayed calls, button bindings and code calls a whole play-through
// makes, beyond what loading the scenes shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

class ScenarioOperationsTest : public ::testing::TestWithParam<Play> {};

TEST_P(ScenarioOperationsTest, NoCallNamesAnOperationThatDoesNotExist) {
    const Play& play = GetParam();
    // With the shipped settings, as the game plays: the adverts need their identifiers.
    World world(WorldOptions{.settingsPath = ShippedSettingsPath()});
    RegisterContent(world);
    std::ostringstream out;
    ScenarioRunner runner(world, out);
    ScenarioResult result;
    if (play.script.empty()) {
        for (const BuiltinScenario& s : BuiltinScenarios())
            if (s.name == play.name) result = s.run(runner);
    } else {
        result = runner.RunScript(play.script, play.name);
    }
    ASSERT_EQ(result.exitCode, 0) << result.message;
    EXPECT_EQ(world.unresolvedOps(), std::vector<std::string>{});
}

std::string PlayName(const ::testing::TestParamInfo<Play>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPlay, ScenarioOperationsTest, ::testing::ValuesIn(Plays()),
                         PlayName);

}  // namespace
}  // namespace cb
