#include "platform/core/log.h"

#include <cstdio>

namespace cb {

void Log::Write(LogLevel level, std::string_view text, bool game_line) {
    // Counted before the trim, so a text that is itself one of the old lines' survives it.
    auto t = texts_.find(text);
    if (t == texts_.end()) t = texts_.emplace(std::string(text), 0).first;
    ++t->second;
    const LogText stored(t->first);
    if (lines_.size() >= kMaxLines) {
        const auto dropped = lines_.begin() + kMaxLines / 2;
        for (auto l = lines_.begin(); l != dropped; ++l) {
            auto old = texts_.find(l->text);
            if (old != texts_.end() && --old->second == 0) texts_.erase(old);
        }
        lines_.erase(lines_.begin(), dropped);
    }
    // The whole bound at the first line (pages the system gives as they are first written),
    // so a long run's lines never grow the list again.
    if (lines_.capacity() < kMaxLines) lines_.reserve(kMaxLines);
    lines_.push_back({level, stored});
    if (echo_ == LogEcho::Off) return;
    if (game_line && echo_ != LogEcho::Everything) return;
    if (level == LogLevel::Info) {
        if (echo_ == LogEcho::Everything)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stored.size()), stored.data());
        return;
    }
    // Past the bound every line is printed: a long session must not grow the set without end.
    if (echoed_.size() < kMaxEchoedLines && !echoed_.emplace(stored).second) return;
    const char* tag = level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "cellbreak: %s%.*s\n", tag, static_cast<int>(stored.size()), stored.data());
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

void Log::Clear() {
    lines_.clear();
    texts_.clear();
}

int Log::Count(std::string_view whole_line) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text == whole_line) ++n;
    return n;
}

}  // namespace cb
