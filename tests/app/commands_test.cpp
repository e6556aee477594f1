// The one command table: every entry parses its own example, malformed lines are refused
// with a reason, objects take their rank by the line's length, and the README lists every
// usage line.
#include "app/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay.h"
#include "app/scenario.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

TEST(CommandTable, EveryEntryParsesItsExampleAndHasOneName) {
    std::set<std::string_view> names;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(std::string(c.name));
        // insert() reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(c.name).second) << "two entries of one name";
        EXPECT_FALSE(c.does.empty());
        EXPECT_NE(c.run, nullptr);
        EXPECT_EQ(c.Usage().rfind(std::string(c.name), 0), 0u) << c.Usage();
        ParsedLine parsed;
        // The false lets every command through; true would admit only those marked as events.
        const CommandResult r = ParseCommand(c.example, false, parsed);
        // Has to be an ASSERT, because the next check reads parsed.command, which is only
        // meaningful after a successful parse.
        ASSERT_EQ(r.code, 0) << c.example << ": " << r.why;
        // Compares addresses, not names, so Commands() must hand out the same objects on every
        // call. It catches an example that lands on another entry with the same first word, as the
        // expect commands share.
        EXPECT_EQ(parsed.command, &c) << c.example << " parsed as " << parsed.command->name;
        // Written as i + 1 < size() because size() - 1 would wrap to a huge number for a command
        // with no arguments.
        for (size_t i = 0; i + 1 < c.args.size(); ++i)
            EXPECT_FALSE(c.args[i].optional) << "only the last argument may be optional";
    }
}

TEST(CommandTable, MalformedLinesAreRefusedWithTheReason) {
    struct Case {
        const char* line;
        const char* why;
    };
    // The first four lines fail on the command's name: a wrong first word may get a suggestion,
    // while a known first word with a wrong second one, as in "expect color", lists the commands
    // that share it. The rest have a good name and fail on a missing, surplus or ill-formed
    // argument, or on an open quote. "nan" is refused even though number parsers commonly accept
    // it.
    const Case cases[] = {
        {"frobnicate 3", "unknown command \"frobnicate\""},
        {"lod MainMenu", "unknown command \"lod\"; did you mean load? (--help-script"},
        {"ads", "no such ads command; there are ads fill, ads viewer, ads rewarded"},
        {"expect color Canvas red", "no such expect command; there are expect pref"},
        {"wait", "missing SECONDS; usage: wait SECONDS"},
        {"wait soon", "not seconds"},
        {"wait -1", "not seconds"},
        {"frames 2.5", "not a count"},
        {"online maybe", "\"maybe\" is not true|false"},
        {"ads fill sometimes", "is not on|off"},
        {"expect pref GameScore ~ 3", "unknown comparison ~"},
        {"expect timescale == fast", "not a number: fast"},
        {"axis Horizontal nan 1", "not a number: nan"},
        {"load A B", "too many words"},
        {"echo \"unterminated", "a quote is not closed"},
        {"click \"Canvas/Ok", "a quote is not closed"},
        {"click Panel -1", "is not an object's rank"},
        {"expect report analytics \"start\" level", "\"level\" is not key=value"},
        {"expect report nowhere \"start\"", "is not analytics|revenue|attribution"},
        {"remote body", "usage: remote body JSON"},
    };
    for (const Case& c : cases) {
        ParsedLine parsed;
        const CommandResult r = ParseCommand(c.line, false, parsed);
        // Code 2 marks a line that could not be accepted, the same number a script's refused click
        // returns as its exit code further down.
        EXPECT_EQ(r.code, 2) << c.line;
        EXPECT_NE(r.why.find(c.why), std::string::npos) << c.line << ": " << r.why;
    }
}

// A misspelt scene or object is answered with the nearest names, as the command line does.
TEST(CommandTable, MisspeltNamesGetTheNearestOnes) {
    World world;
    // Registered only so that there is a scene name to suggest. The builder is empty because the
    // misspelt load is refused before any scene is built.
    world.RegisterScene("MainMenu", [](World&, Scene&) {});
    SceneObject* canvas = world.CreateObject("Canvas");
    world.CreateObject("PlayBtn")->SetParent(canvas);
    struct Case {
        const char* line;
        const char* why;
    };
    // The suggestion follows the form of what was typed: a bare name is answered with a bare name,
    // a path with the full path.
    const Case cases[] = {
        {"load Mainmenu", "no scene named \"Mainmenu\"; did you mean MainMenu?"},
        {"click Playbtnn", "no object at \"Playbtnn\"; did you mean PlayBtn?"},
        {"click Canvas/PlayBtm", "Canvas/PlayBtn?"},
        {"click Xyzzy", "no object at \"Xyzzy\""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ApplyEvent(world, c.line, why)) << c.line;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.line << ": " << why;
    }
    // The table above can only show that some text is present; this shows that a name far from all
    // others gets no suggestion at all.
    std::string why;
    EXPECT_FALSE(ApplyEvent(world, "click Xyzzy", why));
    EXPECT_EQ(why.find("did you mean"), std::string::npos) << why;
}

TEST(CommandTable, ObjectsTakeARankOnlyWhenTheLineHasAWordToSpare) {
    struct Case {
        const char* line;
        const char* path;
        int rank;
    };
    // A rank of -1 means the line gave none. slide needs a path and a value, so in "slide Volume
    // 0.5" the number is the value, while "slide Volume 1 0.5" has one word too many and the 1
    // becomes the rank. "expect distance" needs four words, here A, B, < and 2; the fifth, 1, goes
    // to the first object.
    const Case cases[] = {
        {"click Ok", "Ok", -1},
        {"click \"Canvas/Main Panel/Ok\" 2", "Canvas/Main Panel/Ok", 2},
        {"slide Volume 0.5", "Volume", -1},
        {"slide Volume 1 0.5", "Volume", 1},
        {"expect text Label 3", "Label", -1},   // 3 is the text
        {"expect text Label 0 3", "Label", 0},
        {"expect distance A 1 B < 2", "A", 1},
    };
    for (const Case& c : cases) {
        ParsedLine parsed;
        const CommandResult r = ParseCommand(c.line, false, parsed);
        ASSERT_EQ(r.code, 0) << c.line << ": " << r.why;
        // args[0] is the object in each of these lines, and its text comes back without the
        // quotes.
        EXPECT_EQ(parsed.args[0].text, c.path) << c.line;
        EXPECT_EQ(parsed.args[0].rank, c.rank) << c.line;
    }
}

TEST(CommandTable, QuotedWordsKeepTheirSpacesAndEscapes) {
    std::vector<std::string> words;
    std::string why;
    // The same vector is passed to each call and compared whole, so a successful split must
    // replace what it held, not add to it.
    ASSERT_TRUE(SplitCommandWords(R"(expect text A/B "2 of 3")", words, why));
    EXPECT_EQ(words, (std::vector<std::string>{"expect", "text", "A/B", "2 of 3"}));
    ASSERT_TRUE(SplitCommandWords(R"(  echo "say \"hi\" \\ now"  )", words, why));
    EXPECT_EQ(words, (std::vector<std::string>{"echo", "say \"hi\" \\ now"}));
    EXPECT_FALSE(SplitCommandWords(R"(echo "open)", words, why));
    // A recorded event line reads back word for word.
    const std::vector<std::string> event = {"click", "Canvas/A \"B\"", "0"};
    // The path holds both a space and quotes, so EventLine must quote and escape it for the split
    // to give back the same three words. Without that a recording could not name such an object.
    ASSERT_TRUE(SplitCommandWords(EventLine(event), words, why));
    EXPECT_EQ(words, event);
}

TEST(CommandTable, EventsAreTheCommandsMarkedSo) {
    for (const Command& c : Commands()) {
        ParsedLine parsed;
        const CommandResult r = ParseCommand(c.example, true, parsed);
        // Checks both directions at once: an event must parse and any other command must be
        // refused. The same examples all parse with false in the first test, so a refusal here
        // comes from the event rule and not from the line's form.
        EXPECT_EQ(r.code == 0, c.event) << c.example << ": " << r.why;
        if (!c.event) {
            EXPECT_NE(r.why.find("is no event"), std::string::npos) << r.why;
        }
    }
}

// One interpreter: a script's click and a replay's click refuse the same buttons.
TEST(CommandTable, ScriptsAndReplaysCheckTheSameWay) {
    World world;
    // The two buttons are unusable for different reasons: Hidden is inactive, and Off is active
    // but not interactable. The builder runs when the scene is loaded, so neither exists before
    // the "load Room" line.
    world.RegisterScene("Room", [](World& w, Scene&) {
        auto* panel = w.CreateObject("Panel");
        auto* hidden = w.CreateObject("Hidden", panel);
        hidden->AddComponent<Button>();
        hidden->SetActive(false);
        w.CreateObject("Off", panel)->AddComponent<Button>()->interactable = false;
    });
    std::ostringstream out;
    ScenarioRunner runner(world, out);
    ASSERT_EQ(runner.RunLine("load Room").exitCode, 0);
    for (const char* path : {"Panel/Hidden", "Panel/Off"}) {
        SCOPED_TRACE(path);
        const ScenarioResult scripted = runner.RunLine(std::string("click ") + path);
        EXPECT_EQ(scripted.exitCode, 2);
        std::string why;
        // The replay line writes the rank out, as recorded clicks do, and rank 0 is the object the
        // script's line reaches without one.
        EXPECT_FALSE(ApplyEvent(world, std::string("click ") + path + " 0", why));
        // The script's message may say more around it, but it must contain the replay's reason
        // word for word.
        EXPECT_NE(scripted.message.find(why), std::string::npos) << scripted.message << " / " << why;
    }
    // A replay's axis is held; the script's form with seconds plays time, which no event may.
    std::string why;
    // Without a third word the axis is simply set, which takes no game time and so may be an
    // event.
    EXPECT_TRUE(ApplyEvent(world, "axis Horizontal 0.5", why)) << why;
    EXPECT_FALSE(ApplyEvent(world, "axis Horizontal 0.5 2", why));
    EXPECT_NE(why.find("plays no time"), std::string::npos) << why;
}

// README's table of script commands (rows `| \`NAME\` | \`ARGUMENTS\` | does |` under the
// header "| command | arguments | does |") is this table: the same usage lines, none missing,
// none left over.
std::vector<std::string> ReadmeUsages(const std::string& readme) {
    std::vector<std::string> usages;
    std::istringstream lines(readme);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        // Everything before the header is ignored, other tables included, and reading stops at the
        // first line after it that is not a row.
        if (line.rfind("| command | arguments | does |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        // The separator row also begins with a bar, so without this it would be returned as a
        // command.
        if (line.rfind("|---", 0) == 0) continue;
        if (line.empty() || line[0] != '|') break;
        // Cells split at the bars that are not escaped; "\|" is a bar inside a cell.
        std::vector<std::string> cells(1);
        // Starts after the leading bar, so cells[0] is the command's name and not an empty cell.
        // The row's closing bar adds one empty cell at the end, which is never read.
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                cells.back() += '|';
                // Steps over the escaped bar so that the next turn does not take it for the end of
                // the cell. A README cell with true\|false thus reads true|false, as the usage
                // line has it.
                ++i;
            } else if (line[i] == '|') {
                cells.emplace_back();
            } else if (line[i] != '`') {
                // Backticks are left out, since Usage() has none.
                cells.back() += line[i];
            }
        }
        auto trim = [](std::string s) {
            while (!s.empty() && s.front() == ' ') s.erase(s.begin());
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        const std::string name = trim(cells[0]), args = cells.size() > 1 ? trim(cells[1]) : "";
        // "| `wait` | `SECONDS` | ... |" becomes "wait SECONDS". A command without arguments gives
        // its name alone, because a trailing space would make it differ from Usage().
        usages.push_back(args.empty() ? name : name + " " + args);
    }
    return usages;
}

// A click or a slide under a modal panel's backdrop still runs (a script drives the game as its
// lines say) but warns, naming the cover; the panel's own controls above it warn of nothing.
TEST(CommandTable, AClickOrSlideUnderACoverRunsWithAWarning) {
    World world;
    world.RegisterScene("Cell", [](World& w, Scene&) {
        SceneObject* hud = w.CreateObject("Hud");
        hud->AddComponent<Canvas>();
        w.CreateObject("Table", hud)->AddComponent<Button>();
        w.CreateObject("Volume", hud)->AddComponent<Slider>();
        SceneObject* modal = w.CreateObject("Modal");
        // The higher sorting order puts this whole canvas above Hud, which keeps the default.
        modal->AddComponent<Canvas>()->sortingOrder = 35;
        auto* backdrop = w.CreateObject("Backdrop", modal)->AddComponent<Image>();
        // As large as the canvas, so it covers the Hud controls without the test having to place
        // them. Its colour is partly transparent and still counts as a cover.
        backdrop->size = {kCanvasWidth, kCanvasHeight};
        backdrop->color = Color{0, 0, 0, 0.6f};
        // Created after Backdrop under the same parent, so it lies above it and a press on it is
        // not covered.
        w.CreateObject("Ok", modal)->AddComponent<Button>();
    });
    // Stops the expected warnings from being printed; they are still stored, which is what
    // warned() reads.
    world.log().SetEcho(LogEcho::Off);
    std::ostringstream out;
    ScenarioRunner runner(world, out);
    ASSERT_EQ(runner.RunLine("load Cell").exitCode, 0);
    int clicks = 0;
    // Added only after the load, since the button does not exist until the builder has run. The
    // listener holds clicks by reference, and the count shows that the press arrived and was not
    // merely reported as run.
    world.FindPath("Hud/Table")->GetComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    auto warned = [&world](const std::string& what) {
        return world.log().Contains(LogLevel::Warning,
                                    what + " is under a cover: \"Modal/Backdrop\" lies over it; a "
                                           "player's press would land on the cover");
    };
    EXPECT_EQ(runner.RunLine("click Hud/Table").exitCode, 0);
    EXPECT_EQ(clicks, 1) << "the line still runs";
    EXPECT_TRUE(warned("button \"Hud/Table\""));
    EXPECT_EQ(runner.RunLine("slide Hud/Volume 0.5").exitCode, 0);
    // The slider must really have moved: a warning alone would not show that the line was carried
    // out.
    EXPECT_FLOAT_EQ(world.FindPath("Hud/Volume")->GetComponent<Slider>()->normalizedValue(), 0.5f);
    EXPECT_TRUE(warned("slider \"Hud/Volume\""));
    std::string why;
    EXPECT_TRUE(ApplyEvent(world, "click Hud/Table", why)) << "a replay plays it as recorded: " << why;
    // One press from the script and one from the replay.
    EXPECT_EQ(clicks, 2);

    // The warnings provoked above would otherwise fail the loop at the end, which expects none in
    // the whole log.
    world.log().Clear();
    EXPECT_EQ(runner.RunLine("click Modal/Ok").exitCode, 0);
    // Hides only the backdrop and leaves the modal canvas active, so the Hud lines that follow
    // show that the warning comes from the covering image and not from the higher canvas.
    world.FindPath("Modal/Backdrop")->SetActive(false);
    EXPECT_EQ(runner.RunLine("click Hud/Table").exitCode, 0);
    EXPECT_EQ(runner.RunLine("slide Hud/Volume 0.25").exitCode, 0);
    for (const auto& line : world.log().Lines())
        EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST(CommandTable, TheReadmeTableIsThisTable) {
    std::ifstream in(CELLBREAK_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> readme = ReadmeUsages(text.str());
    // Without this a changed header would give one failure for every command instead of a single
    // clear one.
    ASSERT_FALSE(readme.empty()) << "README.md has no table under | command | arguments | does |";
    std::set<std::string> ours;
    for (const Command& c : Commands()) {
        ours.insert(c.Usage());
        // This direction finds commands the README lacks; the loop below finds rows that match no
        // command, such as one left behind after a rename.
        EXPECT_NE(std::find(readme.begin(), readme.end(), c.Usage()), readme.end())
            << "README.md's script table lacks " << c.Usage();
    }
    for (const std::string& usage : readme)
        EXPECT_TRUE(ours.count(usage)) << "README.md lists " << usage << ", which is no command";
}

TEST(CommandTable, HelpListsEveryUsageLine) {
    std::ostringstream out;
    PrintCommands(out);
    // Looks for the exact usage text, so a usage line that PrintCommands broke across two lines
    // would fail.
    for (const Command& c : Commands()) EXPECT_NE(out.str().find(c.Usage()), std::string::npos);
}

}  // namespace
}  // namespace cb
