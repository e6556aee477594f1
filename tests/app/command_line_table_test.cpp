// The flag table itself: what it parses into, the nearest names it suggests and the help it
// prints. The executable's refusals, run for real, are in command_line_test.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Takes the list by value because the program name has to go in front, as in a real argv, while
// callers such as the refusal cases pass a const list they keep using.
bool Parse(std::vector<const char*> words, cb::CommandLine& line, std::string& error) {
    words.insert(words.begin(), "cellbreak");
    return cb::ParseCommandLine(static_cast<int>(words.size()), words.data(), line, error);
}

TEST(CommandLineTable, ValuesLandInTheirFieldsInEitherForm) {
    cb::CommandLine line;
    std::string error;
    // Mixes "--flag=value", "--flag value" and the bare switch --fresh, so a parser that took the
    // wrong number of words would shift the later values. The seed is 2^64 - 1, the largest an
    // unsigned 64-bit field holds, and the capital X in 800X600 must split the size just as x
    // does.
    ASSERT_TRUE(Parse({"--seed=18446744073709551615", "--frames", "7", "--size", "800X600",
                       "--soak", "2.5", "--mode=npc", "--fresh", "--script", "a b.scn"},
                      line, error))
        << error;
    EXPECT_EQ(line.seed, 18446744073709551615ull);
    EXPECT_EQ(line.frames, 7);
    EXPECT_EQ(line.width, 800);
    EXPECT_EQ(line.height, 600);
    EXPECT_DOUBLE_EQ(line.soakSeconds, 2.5);
    EXPECT_EQ(line.soakMode, "npc");
    EXPECT_TRUE(line.fresh);
    EXPECT_EQ(line.script, "a b.scn");
    // Given() tells a flag that was typed from one that merely holds its default.
    EXPECT_TRUE(line.Given("--mode"));
    EXPECT_FALSE(line.Given("--scene"));
    // What was not given keeps the table's defaults.
    cb::CommandLine plain;
    ASSERT_TRUE(Parse({}, plain, error));
    EXPECT_EQ(plain.seed, 1u);
    EXPECT_EQ(plain.frames, 120);
    EXPECT_EQ(plain.soakMode, "all");
}

TEST(CommandLineTable, ValuesOutOfReachAreRefusedByTheirFlag) {
    struct Case {
        std::vector<const char*> words;
        const char* error;
    };
    // Each error is a fragment looked up in the message, so some stop before its end. Several
    // values sit just past a limit: 0 and 1000001 around 1 to 1000000, and a seed of 2^64, one
    // more than the field can hold. "nan" needs its own case because it compares false with every
    // bound, and " 5" because C's number parsers skip leading spaces.
    const std::vector<Case> cases = {
        {{"--frames", "0"}, "--frames 0 is not a whole number from 1 to 1000000"},
        {{"--frames", "1000001"}, "--frames 1000001 is not a whole number from 1 to 1000000"},
        {{"--frames", "3.5"}, "--frames 3.5 is not a whole number"},
        {{"--seed", "-1"}, "--seed -1 is not a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed 18446744073709551616 is not a whole number"},
        {{"--soak", "1e8"}, "--soak needs a number of seconds above 0 and at most 10000000 (not 1e8)"},
        {{"--soak", "nan"}, "--soak needs a number of seconds above 0"},
        {{"--soak", " 5"}, "--soak needs a number of seconds above 0"},
        {{"--size", "63x100"}, "--size 63x100 is not WIDTHxHEIGHT"},
        {{"--size", "100x"}, "--size 100x is not WIDTHxHEIGHT"},
        {{"--size", "x100"}, "--size x100 is not WIDTHxHEIGHT"},
        {{"--script="}, "--script needs a value (--script FILE)"},
        {{"--mode", "Horror"}, "--mode Horror is not dig, menus, horror, npc or all; did you mean horror?"},
    };
    for (const Case& c : cases) {
        // "--script=" is a single word, so the second is added to the label only when there is
        // one.
        SCOPED_TRACE(c.words[0] + std::string(" ") + (c.words.size() > 1 ? c.words[1] : ""));
        cb::CommandLine line;
        std::string error;
        EXPECT_FALSE(Parse(c.words, line, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(CommandLineTable, NearestNamesPutTheSameWordInOtherLettersFirst) {
    const std::vector<std::string> names = {"MainMenu_Horror", "MainMenu", "Splash",
                                            "GamePlay_NPC", "RewardsHub"};
    struct Case {
        const char* word;
        std::vector<std::string> nearest;
    };
    const std::vector<Case> cases = {
        {"mainmenu", {"MainMenu", "MainMenu_Horror"}},  // other letters first, then a longer one
        {"Spalsh", {"Splash"}},                          // two letters swapped
        {"RewardHub", {"RewardsHub"}},                   // one left out
        {"gameplay", {"GamePlay_NPC"}},                  // cut short
        {"Cellar", {}},                                  // nothing near
        {"M", {}},                                       // too short to be the start of one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Compares whole vectors, so the order of the suggestions counts as well as their names.
        EXPECT_EQ(cb::NearestNames(c.word, names), c.nearest);
    }
    // The result carries its own "; " so that it can be appended to a message as it is, and is
    // empty when no name is near.
    EXPECT_EQ(cb::DidYouMean("Spalsh", names), "; did you mean Splash?");
    EXPECT_EQ(cb::DidYouMean("Cellar", names), "");
    // The third argument caps the list: the same word gave two names above, and only the nearest
    // remains.
    EXPECT_EQ(cb::NearestNames("mainmenu", names, 1), std::vector<std::string>{"MainMenu"});
}

// Every flag of the table is in the help, once, with its argument; no line runs past the
// width the help wraps at.
TEST(CommandLineTable, HelpShowsEveryFlagOfTheTableWrapped) {
    std::ostringstream out;
    cb::PrintHelp(out);
    const std::string help = out.str();
    for (const cb::Flag& f : cb::Flags()) {
        // The line break and indent tie the match to the start of an entry, and the closing space
        // stops a flag from matching a longer name. For --seed with argument N the text sought is
        // "\n  --seed N ".
        const std::string head = "\n  " + std::string(f.name) +
                                 (f.argument.empty() ? "" : " " + std::string(f.argument)) + " ";
        const size_t at = help.find(head);
        EXPECT_NE(at, std::string::npos) << f.name;
        // Searches again from one past the first hit. If there was no hit, npos + 1 wraps to 0 and
        // this search finds nothing either, so a missing flag fails only the check above.
        EXPECT_EQ(help.find(head, at + 1), std::string::npos) << f.name;
        if (!f.fallback.empty()) {
            // Ten characters at most, since a longer default is more likely to be split where the
            // help wraps.
            EXPECT_NE(help.find(std::string(f.fallback.substr(0, 10))), std::string::npos)
                << f.name;
        }
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 96u) << line;
}

// The README's table of flags (rows `| \`--name\` | ... |` under `| flag | argument | does |`)
// lists every flag of the table, and no other.
TEST(CommandLineTable, TheReadmeListsEveryFlag) {
    std::ifstream in(CELLBREAK_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::set<std::string> listed;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests only the start of the line. Rows count from this header
        // until the first line that does not begin with a bar; the separator row falls out below
        // because it holds no flag.
        if (line.rfind("| flag | argument | does |", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.empty() || line[0] != '|') break;
        const size_t open = line.find("`--");
        if (open == std::string::npos) continue;
        const size_t close = line.find('`', open + 1);
        // For "| `--seed` | N |" open is 2 and close is 9, so six characters from index 3 give
        // "--seed". An argument inside the same backticks would become part of the name and fail
        // the comparison.
        listed.insert(line.substr(open + 1, close - open - 1));
    }
    // Stops here if the header was reworded, rather than reporting every flag as missing.
    ASSERT_FALSE(listed.empty()) << "README.md has no table under | flag | argument | does |";
    std::set<std::string> ours;
    for (const cb::Flag& f : cb::Flags()) ours.emplace(f.name);
    EXPECT_EQ(listed, ours);
}

}  // namespace
