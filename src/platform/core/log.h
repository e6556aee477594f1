#pragma once
// The engine log: plain text lines at three levels. Lines also go to stderr unless muted;
// tests install a capture to read back exactly what was logged.

#include <string>
#include <string_view>
#include <vector>

namespace cb {

enum class LogLevel { Info, Warning, Error };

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

    // Echo to stderr (default on; tests and the headless runner may switch it off).
    void SetEcho(bool echo) { echo_ = echo; }
    // Only warnings and errors are echoed when set.
    void SetEchoQuiet(bool quiet) { echo_quiet_ = quiet; }

    static constexpr size_t kMaxLines = 200000;

private:
    std::vector<LogLine> lines_;
    bool echo_ = false;
    bool echo_quiet_ = false;
};

}  // namespace cb
