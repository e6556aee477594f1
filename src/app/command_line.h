#pragma once
// The executable's command line: one table of flags (name, argument, help line, default and
// what each refuses), parsed into `CommandLine`, and the checks of which flags go together.
// Choosing and running the mode is main's. Adding a flag is one entry in the table (and a
// field here for its value).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

// What the command line asked for. Defaults are the table's.
struct CommandLine {
    bool help = false;
    bool headless = false;
    bool listScenarios = false;
    bool listScenes = false;
    bool helpScript = false;
    bool fresh = false;
    bool mute = false;
    bool verbose = false;
    bool profile = false;
    std::string scenario, script, dataDir, settings, screenshot, startScene;
    int width = 0, height = 0;  // --size (its first size); 0 when not given
    // Every size --size names (a list only with --check-layout, which checks each).
    struct Size {
        int width = 0, height = 0;
    };
    std::vector<Size> sizes;
    bool checkLayout = false;
    std::string soakMode = "all", recordPath, replayPath;
    double soakSeconds = 0;
    uint64_t seed = 1;
    int frames = 120;

    // The flags written on the command line (their names with the dashes).
    std::set<std::string, std::less<>> given;
    [[nodiscard]] bool Given(std::string_view flag) const { return given.count(flag) > 0; }
};

// One flag. A switch has an empty `argument`. `apply` stores the value in the command line,
// or says why the value is refused (the whole message, without the "cellbreak: " prefix).
struct Flag {
    std::string_view name;      // "--seed"
    std::string_view argument;  // "N"; empty for a switch
    std::string_view help;
    std::string_view fallback;  // the default shown by --help; empty when there is none to show
    std::function<std::string(CommandLine&, std::string_view value)> apply;
};

// Every flag, in the order --help lists them.
const std::vector<Flag>& Flags();

// Parses argv into `out`. False with the whole refusal in `error` (an unknown flag names the
// nearest ones, a flag given twice, a value refused by its flag, a stray word).
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The --help text, from the table.
void PrintHelp(std::ostream& out);

// The flags that may not go together, and the files and folders they name that cannot be
// used (a data folder that is a file, a screenshot into a folder that is not there). Empty
// when the command line can run; else the refusal.
std::string CheckCombination(const CommandLine& line);

// Names from `names` near `word`: the same but for letter case, or a few letters apart.
// Closest first, at most `most`.
std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string>& names,
                                      size_t most = 3);
// "; did you mean A, B or C?" for the nearest names, or empty when none is near.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& names);

}  // namespace cb
