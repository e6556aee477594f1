#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>

#include "app/replay.h"

namespace cb {

namespace {

namespace fs = std::filesystem;

std::string Text(std::string_view v) { return std::string(v); }

// --- what a flag's value may be: each makes the `apply` of one table entry ---------------------

auto Switch(bool CommandLine::*field) {
    return [field](CommandLine& line, std::string_view) {
        line.*field = true;
        return std::string();
    };
}

auto Word(std::string CommandLine::*field) {
    return [field](CommandLine& line, std::string_view value) {
        line.*field = Text(value);
        return std::string();
    };
}

template <typename Int>
auto Whole(Int CommandLine::*field, std::string_view flag, Int lo, Int hi) {
    return [=](CommandLine& line, std::string_view value) {
        Int n{};
        const char* end = value.data() + value.size();
        auto [at, ec] = std::from_chars(value.data(), end, n);
        if (value.empty() || ec != std::errc() || at != end || n < lo || n > hi)
            return Text(flag) + " " + Text(value) + " is not a whole number from " +
                   std::to_string(lo) + " to " + std::to_string(hi);
        line.*field = n;
        return std::string();
    };
}

bool ParseReal(std::string_view value, double& out) {
    const std::string text(value);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

auto OneOf(std::string CommandLine::*field, std::string_view flag,
           std::vector<std::string> choices) {
    return [=](CommandLine& line, std::string_view value) {
        if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
            std::string list;
            for (size_t i = 0; i < choices.size(); ++i)
                list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
            return Text(flag) + " " + Text(value) + " is not " + list +
                   DidYouMean(value, choices);
        }
        line.*field = Text(value);
        return std::string();
    };
}

std::string ParseSize(CommandLine& line, std::string_view value) {
    // WIDTHxHEIGHT, or a comma-separated list of them (for --check-layout).
    std::vector<CommandLine::Size> sizes;
    std::string_view rest = value;
    bool ok = !rest.empty();
    while (ok) {
        const size_t comma = rest.find(',');
        const std::string_view one = rest.substr(0, comma);
        int w = 0, h = 0;
        const char* p = one.data();
        const char* end = p + one.size();
        auto first = std::from_chars(p, end, w);
        ok = first.ec == std::errc() && first.ptr != end && (*first.ptr == 'x' || *first.ptr == 'X');
        if (ok) {
            auto second = std::from_chars(first.ptr + 1, end, h);
            ok = second.ec == std::errc() && second.ptr == end;
        }
        ok = ok && w >= 64 && w <= 8192 && h >= 64 && h <= 8192;
        if (ok) sizes.push_back({w, h});
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    if (!ok)
        return "--size " + Text(value) +
               " is not WIDTHxHEIGHT (or a list WxH,WxH,... with --check-layout) with each from "
               "64 to 8192";
    line.width = sizes[0].width;
    line.height = sizes[0].height;
    line.sizes = std::move(sizes);
    return {};
}

std::string ParseSoak(CommandLine& line, std::string_view value) {
    constexpr double kMost = kMaxSoakSeconds;
    double s = 0;
    // One message for every value out of reach (0, a negative, not a number).
    if (!ParseReal(value, s) || s <= 0 || s > kMost)
        return "--soak needs a number of seconds above 0 and at most 10000000 (not " +
               Text(value) + ")";
    line.soakSeconds = s;
    return {};
}

int EditDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<Flag>& Flags() {
    using L = CommandLine;
    static const std::vector<Flag> flags = {
        {"--help", "", "Print these flags and exit", "", Switch(&L::help)},
        {"--headless", "", "Run without a window (the scenario dig-first-sale unless one is named)",
         "", Switch(&L::headless)},
        {"--scenario", "NAME", "Run a built-in scenario", "", Word(&L::scenario)},
        {"--list-scenarios", "", "List the built-in scenarios", "", Switch(&L::listScenarios)},
        {"--list-scenes", "", "List the scenes the window can start in (--scene)", "",
         Switch(&L::listScenes)},
        {"--script", "FILE", "Run a scenario script (.scn)", "", Word(&L::script)},
        {"--help-script", "", "List the script commands and exit", "", Switch(&L::helpScript)},
        {"--seed", "N", "Seed of the random generator", "1",
         Whole<uint64_t>(&L::seed, "--seed", 0, std::numeric_limits<uint64_t>::max())},
        {"--data-dir", "DIR", "Data folder: the progress store, caches, the save and the reports",
         "~/.local/share/cellbreak; an empty scratch folder for scripted runs",
         Word(&L::dataDir)},
        {"--settings", "FILE", "Settings file (JSON)", "the shipped settings", Word(&L::settings)},
        {"--screenshot", "FILE",
         "Save a PNG and exit: of the window after --frames frames, or of the state a script "
         "or scenario leaves",
         "", Word(&L::screenshot)},
        {"--frames", "N", "Frames to render before the screenshot (1 to 1000000)",
         "120; 1 after a script or scenario", Whole<int>(&L::frames, "--frames", 1, 1000000)},
        {"--scene", "NAME", "Scene the window starts in (--list-scenes lists them)", "Splash",
         Word(&L::startScene)},
        {"--size", "WxH", "Window and screenshot size, each from 64 to 8192 (with --check-layout a "
                          "comma-separated list, each checked)",
         "1280x720, or the desktop settings' resolution", ParseSize},
        {"--fresh", "", "Start from an empty progress store (removes the game's files in the data "
                        "folder; refused while another copy of the game uses it)",
         "", Switch(&L::fresh)},
        {"--mute", "", "No sound", "", Switch(&L::mute)},
        {"--verbose", "", "Also print the game's own log lines to stderr", "",
         Switch(&L::verbose)},
        {"--profile", "",
         "At the end, print the mean and worst frame time and each engine phase's share", "",
         Switch(&L::profile)},
        {"--check-layout", "",
         "With a script, scenario, --headless or --soak: check every screen it reaches at each --size "
         "for overlapping controls, texts that do not fit, controls outside the window and "
         "scenes showing through; status 1 names them",
         "", Switch(&L::checkLayout)},
        {"--soak", "SECONDS",
         "Play SECONDS of game time headless with random input, checking invariants every frame",
         "", ParseSoak},
        {"--mode", "MODE", "What the soak plays: dig, menus, horror, npc or all", "all",
         OneOf(&L::soakMode, "--mode", {"dig", "menus", "horror", "npc", "all"})},
        {"--record", "FILE", "Write the soak's seed, mode, clock, settings and input to FILE", "",
         Word(&L::recordPath)},
        {"--replay", "FILE", "Play a recorded soak again and compare its state", "",
         Word(&L::replayPath)},
    };
    return flags;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    const std::vector<Flag>& flags = Flags();
    auto find = [&](std::string_view name) -> const Flag* {
        for (const Flag& f : flags)
            if (f.name == name) return &f;
        return nullptr;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "-h") word = "--help";
        std::string_view name = word, value;
        bool inline_value = false;
        if (word.substr(0, 2) == "--") {
            if (const size_t eq = word.find('='); eq != std::string_view::npos) {
                name = word.substr(0, eq);
                value = word.substr(eq + 1);
                inline_value = true;
            }
        }
        const Flag* flag = find(name);
        if (!flag) {
            if (word.empty() || word[0] != '-') {
                error = "unexpected word \"" + Text(word) +
                        "\" (every flag starts with --; --help lists them)";
                return false;
            }
            std::vector<std::string> names;
            for (const Flag& f : flags) names.emplace_back(f.name);
            error = "unknown flag " + Text(name) + DidYouMean(name, names) + " (--help lists them)";
            return false;
        }
        if (!out.given.insert(Text(flag->name)).second) {
            error = Text(flag->name) + " is given twice";
            return false;
        }
        if (flag->argument.empty()) {
            if (inline_value) {
                error = Text(flag->name) + " takes no value";
                return false;
            }
        } else if (!inline_value) {
            // The next word is the value, unless it is another flag (a forgotten value).
            if (i + 1 >= argc || find(argv[i + 1])) {
                error = Text(flag->name) + " needs a value (" + Text(flag->name) + " " +
                        Text(flag->argument) + ")";
                return false;
            }
            value = argv[++i];
        }
        if (!flag->argument.empty() && value.empty()) {
            error = Text(flag->name) + " needs a value (" + Text(flag->name) + " " +
                    Text(flag->argument) + ")";
            return false;
        }
        if (std::string why = flag->apply(out, value); !why.empty()) {
            error = why;
            return false;
        }
    }
    return true;
}

void PrintHelp(std::ostream& out) {
    out << "Cellbreak: dig your way out of the cell.\n\n"
           "Usage: cellbreak [FLAGS]\n"
           "With a display the window opens; without one (or with --headless) a scenario runs.\n\n"
           "Flags:\n";
    auto head = [](const Flag& f) {
        return Text(f.name) + (f.argument.empty() ? "" : " " + Text(f.argument));
    };
    size_t width = 0;
    for (const Flag& f : Flags()) width = std::max(width, head(f).size());
    const size_t indent = width + 4, line_width = 96;
    for (const Flag& f : Flags()) {
        const std::string h = head(f);
        std::string text = Text(f.help);
        if (!f.fallback.empty()) text += " (default " + Text(f.fallback) + ")";
        out << "  " << h << std::string(width - h.size() + 2, ' ');
        // Wrapped at word ends under the help column.
        size_t column = indent, at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const size_t length = end - at;
            if (column > indent && column + 1 + length > line_width) {
                out << "\n" << std::string(indent, ' ');
                column = indent;
            } else if (column > indent) {
                out << ' ';
                ++column;
            }
            out << text.substr(at, length);
            column += length;
            at = end + 1;
        }
        out << "\n";
    }
}

std::string CheckCombination(const CommandLine& line) {
    const bool soak = line.Given("--soak"), replaying = line.Given("--replay");
    if ((line.Given("--mode") || line.Given("--record")) && !soak)
        return "--mode and --record go with --soak";
    if (soak || replaying) {
        if ((soak && replaying) || line.Given("--script") || line.Given("--scenario") ||
            line.Given("--screenshot") || line.Given("--scene") || line.profile)
            return "--soak and --replay run alone (no --replay with --soak, no --script, "
                   "--scenario, --screenshot, --scene or --profile)";
        if (line.Given("--data-dir") && !line.fresh)
            return "a soak or replay starts from an empty store: with --data-dir add --fresh (it "
                   "removes the game's files there)";
        if (replaying && (line.Given("--seed") || line.Given("--settings")))
            return "a replay plays with the seed and settings it recorded";
    }
    const bool run_script =
        line.Given("--script") || line.Given("--scenario") || line.headless || soak || replaying;
    if (line.Given("--scene") && run_script)
        return "--scene chooses the window's first scene; a script or scenario loads its own "
               "(the script command load SCENE)";
    if (line.checkLayout && (replaying || !run_script))
        return "--check-layout goes with --script, --scenario, --headless or --soak";
    if (line.sizes.size() > 1 && !line.checkLayout)
        return "--size takes one WIDTHxHEIGHT; a list of sizes goes with --check-layout";
    if (line.sizes.size() > 1 && line.Given("--screenshot")) return "a screenshot takes one --size";
    if (line.Given("--frames") && !line.Given("--screenshot"))
        return "--frames counts the frames before a screenshot: it goes with --screenshot FILE";
    std::error_code ec;
    if (line.Given("--data-dir") && fs::exists(line.dataDir, ec) &&
        !fs::is_directory(line.dataDir, ec))
        return "--data-dir " + line.dataDir + " is a file, not a folder";
    if (line.Given("--screenshot")) {
        // Refused now, not after every frame has been rendered.
        const fs::path file(line.screenshot);
        const fs::path folder = file.parent_path();
        if (fs::is_directory(file, ec))
            return "--screenshot " + line.screenshot + " is a folder, not a file name";
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return "--screenshot " + line.screenshot + ": there is no folder " + folder.string();
    }
    return {};
}

std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string>& names,
                                      size_t most) {
    const std::string lower = Lower(word);
    std::vector<std::pair<int, std::string>> near;
    for (const std::string& name : names) {
        const std::string other = Lower(name);
        int score = -1;
        if (other == lower) {
            score = 0;
        } else if (lower.size() >= 3 && (other.rfind(lower, 0) == 0 || lower.rfind(other, 0) == 0)) {
            score = 1;  // one is the start of the other: a name cut short or run on
        } else {
            const int d = EditDistance(lower, other);
            const int allowed = std::max<int>(1, static_cast<int>(std::min(lower.size(), other.size())) / 3);
            if (d <= allowed) score = 1 + d;
        }
        if (score >= 0) near.emplace_back(score, name);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& [score, name] : near) {
        if (out.size() >= most) break;
        out.push_back(name);
    }
    return out;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& names) {
    const std::vector<std::string> near = NearestNames(word, names);
    if (near.empty()) return {};
    std::string text = "; did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
        text += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + near[i];
    return text + "?";
}

}  // namespace cb
