#pragma once
// The one table of the commands that drive the game: a scenario script's lines, a replay's
// events and the soak player's actions are all lines of it, parsed and run here. Each entry
// holds its name (one to three words), its arguments and their types (from which the usage
// line is made), a line on what it does, an example that parses, and its handler. Adding a
// command is one entry (and a test); `--help-script` prints the table.
//
// Objects are named by a path or a name (PATH: the object at that path, else the first of
// that name, else the first whose path ends with it) and may be followed by a rank N: the
// N-th live object, in creation order, whose path is exactly PATH (how replays address them).
// Which of the two a line means is told by its length: the rank is there when the line has a
// word more than the arguments after the object need.
//
// Results: 0 done; 1 an expectation does not hold (or an `await` ran out); 2 the line cannot
// be run (unknown, malformed, an object that is not there, a button that cannot be pressed).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

class World;
class SceneObject;
class ScenarioRunner;

enum class ArgKind : uint8_t {
    Word,     // any word
    Int,      // a whole number
    Count,    // a whole number, 0 or more
    Number,   // a finite number
    Seconds,  // a finite number, 0 or more
    Choice,   // one of the words of `choices` ("on|off")
    Op,       // a comparison: == != < <= > >=
    Object,   // PATH, then optionally the rank N (above)
    Words,    // the remaining words, maybe none (joined by one space)
    Rest,     // the rest of the line as written
    Pairs,    // the remaining words, each key=value, maybe none
};

struct CommandArg {
    std::string_view name;  // as the usage line shows it
    ArgKind kind = ArgKind::Word;
    std::string_view choices = {};  // Choice: the words, '|' between them
    bool optional = false;          // only the last argument may be
};

struct CommandResult {
    int code = 0;
    std::string why;
};

// One argument of a parsed line.
struct CommandValue {
    std::string text;                // the word (Words: joined; Rest: as written)
    int rank = -1;                   // Object: the rank given, or -1
    std::vector<std::string> words;  // Pairs: the key=value words
    bool given = false;              // an optional argument was there
};

struct CommandContext {
    World& world;
    ScenarioRunner* runner;  // null for a replay's or a soak's event: nothing plays time
    const std::vector<CommandValue>& args;

    // The object argument `i` names; null with the reason when there is none.
    SceneObject* Object(size_t i, std::string& why) const;
};

using CommandHandler = CommandResult (*)(CommandContext& context);

struct Command {
    std::string_view name;
    std::vector<CommandArg> args;
    std::string_view does;
    std::string_view example;   // a line that parses
    bool event = false;         // also a replay's (and the soak player's) event
    bool playsFrame = false;    // a script plays one frame after it
    bool expectation = false;   // counts as an expectation met when it holds
    CommandHandler run = nullptr;

    // "press BUTTON", "axis NAME VALUE [SECONDS]", "ads fill on|off".
    [[nodiscard]] std::string Usage() const;
};

[[nodiscard]] const std::vector<Command>& Commands();

struct ParsedLine {
    const Command* command = nullptr;
    std::vector<CommandValue> args;
};

// Splits a line into words (double-quoted words keep their spaces; \" and \\ inside them).
// False with the reason for a quote left open.
[[nodiscard]] bool SplitCommandWords(std::string_view line, std::vector<std::string>& words,
                                     std::string& why);
// Parses one line against the table; `events_only` admits only the replay's events. Code 2
// with the reason (and the usage) when it is no such command or does not fit it.
[[nodiscard]] CommandResult ParseCommand(std::string_view line, bool events_only,
                                         ParsedLine& out);
// Runs a parsed line. Plays no frame itself (ScenarioRunner plays those of `playsFrame`).
[[nodiscard]] CommandResult RunCommand(World& world, ScenarioRunner* runner,
                                       const ParsedLine& line);
// The table as `--help-script` prints it: each usage line with what it does.
void PrintCommands(std::ostream& out);

// The object a script names (see the top); null when there is none.
[[nodiscard]] SceneObject* ResolveObject(World& world, std::string_view path_or_name);

// C#-like shortest text of a number (whole values without a fraction), as lines quote it.
std::string NumberText(double v);

}  // namespace cb
