#pragma once
// The engine log: plain text lines at three levels, kept for tests and scripts to read back,
// and echoed to stderr as the World's options ask (the game: the program's warnings and errors
// always, info lines and the game's own lines only with --verbose).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cb {

enum class LogLevel { Info, Warning, Error };

// What reaches stderr: nothing, warnings and errors (each distinct line once, so a fault met
// every frame does not flood the terminal), or every line.
enum class LogEcho { Off, Problems, Everything };

// A line's text is kept once per distinct text by its log (a line written every frame costs
// no allocation after its first); the view stays valid while the line is in the log. It is
// always a whole stored string, so it also reads as a C string, and it turns into a string
// wherever one is wanted.
class Log;
struct LogText : std::string_view {
    LogText() = default;
    LogText(const char* text) : std::string_view(text) {}  // NOLINT: as a string would take it
    operator std::string() const { return std::string(data(), size()); }  // NOLINT
    [[nodiscard]] const char* c_str() const { return data() ? data() : ""; }

private:
    friend class Log;
    explicit LogText(const std::string& stored) : std::string_view(stored) {}
};

struct LogLine {
    LogLevel level;
    LogText text;
};

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text) { Write(level, text, false); }
    // A line of the game's own log (what its behaviours print as they play, some at error
    // level): kept at its level for scripts and tests, but on the terminal only when every
    // line is echoed (--verbose). The program's own warnings and errors (store, files,
    // settings, network) go through Warning and Error and always show.
    void Game(LogLevel level, std::string_view text) { Write(level, text, true); }

    // Every line since the log was made (or since Clear), in order. Bounded: the oldest half
    // is dropped past `kMaxLines` so a long headless run does not grow without end.
    [[nodiscard]] const std::vector<LogLine>& Lines() const { return lines_; }
    [[nodiscard]] bool Contains(std::string_view whole_line) const;
    [[nodiscard]] bool Contains(LogLevel level, std::string_view whole_line) const;
    [[nodiscard]] int Count(std::string_view whole_line) const;
    void Clear();

    void SetEcho(LogEcho echo) { echo_ = echo; }

    static constexpr size_t kMaxLines = 200000;
    static constexpr size_t kMaxEchoedLines = 4096;  // distinct problems remembered for echo

private:
    void Write(LogLevel level, std::string_view text, bool game_line);

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The distinct texts of the lines held, each with the number of lines that show it.
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> texts_;
    std::vector<LogLine> lines_;
    LogEcho echo_ = LogEcho::Off;
    std::unordered_set<std::string> echoed_;  // warnings and errors already on stderr
};

}  // namespace cb
