#include "platform/core/log.h"

#include <cstdio>

namespace cb {

void Log::Write(LogLevel level, std::string_view text) {
    if (lines_.size() >= kMaxLines) {
        lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
    }
    lines_.push_back({level, std::string(text)});
    if (echo_ == LogEcho::Off) return;
    if (level == LogLevel::Info) {
        if (echo_ == LogEcho::Everything)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        return;
    }
    // Past the bound every line is printed: a long session must not grow the set without end.
    if (echoed_.size() < kMaxEchoedLines && !echoed_.emplace(text).second) return;
    const char* tag = level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "cellbreak: %s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

bool Log::Contains(std::string_view whole_line) const {
    for (const auto& l : lines_)
        if (l.text == whole_line) return true;
    return false;
}

bool Log::Contains(LogLevel level, std::string_view whole_line) const {
    for (const auto& l : lines_)
        if (l.level == level && l.text == whole_line) return true;
    return false;
}

int Log::Count(std::string_view whole_line) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text == whole_line) ++n;
    return n;
}

}  // namespace cb
