#pragma once
// The engine log: plain text lines at three levels, kept for tests and scripts to read back,
// and echoed to stderr as the World's options ask (the game: warnings and errors always,
// info lines only with --verbose).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cb {

enum class LogLevel { Info, Warning, Error };

// What reaches stderr: nothing, warnings and errors (each distinct line once, so a fault met
// every frame does not flood the terminal), or every line.
enum class LogEcho { Off, Problems, Everything };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // Every line since the log was made (or since Clear), in order. Bounded: the oldest half
    // is dropped past `kMaxLines` so a long headless run does not grow without end.
    [[nodiscard]] const std::vector<LogLine>& Lines() const { return lines_; }
    [[nodiscard]] bool Contains(std::string_view whole_line) const;
    [[nodiscard]] bool Contains(LogLevel level, std::string_view whole_line) const;
    [[nodiscard]] int Count(std::string_view whole_line) const;
    void Clear() { lines_.clear(); }

    void SetEcho(LogEcho echo) { echo_ = echo; }

    static constexpr size_t kMaxLines = 200000;
    static constexpr size_t kMaxEchoedLines = 4096;  // distinct problems remembered for echo

private:
    std::vector<LogLine> lines_;
    LogEcho echo_ = LogEcho::Off;
    std::unordered_set<std::string> echoed_;  // warnings and errors already on stderr
};

}  // namespace cb
