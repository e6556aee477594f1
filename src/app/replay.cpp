/*
 * Turns a recorded run into text and back, and runs single recorded events. FormatReplay writes
 * the header lines in a fixed order, the settings as a counted block of bytes, an optional broken
 * line and then the events; ParseReplay reads the same order, so a change to one needs the
 * matching change in the other. An event is a command line: EventLine joins words into one, and
 * ApplyEvent parses and runs one in a world. Functions that can fail return false and leave the
 * reason in why.
 */
#include "app/replay.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands.h"
#include "app/scenario.h"
#include "app/state_hash.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/files.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// Compared with the whole first line, so a file that opens with "cellbreak replay 2" is refused.
constexpr std::string_view kMagic = "cellbreak replay 1";
// As a settings file itself: a larger count is a damaged file, not a reason to allocate.
constexpr int64_t kMaxSettingsBytes = 1 << 20;
// Settings that are keys and identifiers of the build, never written into a recording.
constexpr const char* kSecretSettings[] = {"ads_identifiers", "solar_engine_app_key"};

// A line as a message quotes it: at most kQuotedLineBytes of it.
std::string Quote(std::string_view line) {
    std::string out = "\"";
    out += line.substr(0, kQuotedLineBytes);
    out += line.size() > kQuotedLineBytes ? "...\"" : "\"";
    if (line.size() > kQuotedLineBytes) out += " (" + std::to_string(line.size()) + " bytes)";
    return out;
}

// The number must fill the whole text: from_chars skips no leading spaces and stops at the first
// character it cannot use, so "12x" leaves r.ptr short of the end and fails. A value too large for
// T fails through r.ec.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// An empty word needs quotes as well, or it would leave nothing in the line but a space.
bool NeedsQuotes(std::string_view w) {
    if (w.empty()) return true;
    for (char c : w)
        if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '#') return true;
    return false;
}

// Reads the text line by line, keeping count for the error messages.
class LineReader {
public:
    // Keeps a view, not a copy: the text must outlive the reader and the lines it hands out.
    explicit LineReader(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // After a last line without a line end this is one past the size, which the next call
        // takes as the end of the text.
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // `n` raw bytes, then the end of their line.
    bool Block(int64_t n, std::string& out) {
        if (n < 0 || static_cast<uint64_t>(n) > text_.size() - std::min(pos_, text_.size()))
            return false;
        out.assign(text_.substr(pos_, static_cast<size_t>(n)));
        for (char c : out) number_ += c == '\n';
        pos_ += static_cast<size_t>(n);
        std::string_view rest;
        // The line end after the block is not part of n. Text that stops right after the block
        // fails, and so does anything but a line end there.
        return Next(rest) && rest.empty();
    }
    [[nodiscard]] int number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

// "key value": the value after `key` and one space.
bool Field(std::string_view line, std::string_view key, std::string_view& value) {
    // The size test keeps line[key.size()] in range; the space test tells "seed 7" from "seeds 7".
    // A line "mode " passes with an empty value, so the caller has to test for that.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

}  // namespace

// Words are joined by single spaces, and those that need it are quoted, with a backslash before
// each quote or backslash. The words say and a "b" become say "a \"b\"".
std::string EventLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        if (!NeedsQuotes(w)) {
            line += w;
            continue;
        }
        line += '"';
        for (char c : w) {
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

// Objects can share a path, so the rank counts the live ones with the same path that come earlier
// in world.objects(): the third of three gets "2". It holds only while that order and those
// objects stay the same.
std::vector<std::string> ObjectAddress(World& world, const SceneObject& object) {
    const std::string path = object.Path();
    int rank = 0;
    for (SceneObject* o : world.objects()) {
        if (o == &object) break;
        if (o && !o->destroyed() && o->Path() == path) ++rank;
    }
    return {path, std::to_string(rank)};
}

// A line that does not parse is never run. On success why keeps its old value.
bool ApplyEvent(World& world, std::string_view event, std::string& why) {
    ParsedLine parsed;
    CommandResult r = ParseCommand(event, true, parsed);
    if (r.code == 0) r = RunCommand(world, nullptr, parsed);
    if (r.code != 0) return why = std::move(r.why), false;
    return true;
}

// Comments in the settings are accepted but not kept, and key order is. Text that is no JSON
// object, the empty text included, gives "{}". Only top-level keys are erased.
std::string SettingsForReplay(std::string_view settings_text) {
    nlohmann::ordered_json doc =
        nlohmann::ordered_json::parse(settings_text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) return "{}";
    for (const char* key : kSecretSettings) doc.erase(key);
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string FormatReplay(const Replay& r) {
    std::ostringstream out;
    // The settings can hold line ends, so their size in bytes goes first; the line end written
    // after them is not counted. Settings of {} give "settings 2".
    out << kMagic << "\n"
        << "seed " << r.seed << "\n"
        << "mode " << r.mode << "\n"
        << "clock " << r.clockUtc << " " << r.clockOffset << "\n"
        << "settings " << r.settings.size() << "\n"
        << r.settings << "\n"
        << "frames " << r.frames << "\n";
    out << "hash " << HashText(r.hash) << "\n";
    if (!r.broken.empty()) {
        // The reader takes the reason as one line, so a line end inside it would push the rest
        // into the place of the events line.
        std::string one_line = r.broken;
        for (char& c : one_line)
            if (c == '\n' || c == '\r') c = ' ';
        out << "broken " << one_line << "\n";
    }
    out << "events " << r.events.size() << "\n";
    for (const ReplayEvent& e : r.events) out << e.frame << " " << e.event << "\n";
    return out.str();
}

bool ParseReplay(std::string_view text, Replay& out, std::string& why) {
    LineReader in(text);
    std::string_view line, value;
    auto fail = [&](std::string reason) {
        why = "line " + std::to_string(in.number()) + ": " + reason;
        return false;
    };
    // Each header line in its order: a file that is not a replay fails at once.
    auto header = [&](std::string_view key) {
        return in.Next(line) && Field(line, key, value);
    };
    if (!in.Next(line) || line != kMagic)
        return why = "it is not a cellbreak replay (the first line is not \"" +
                     std::string(kMagic) + "\")",
               false;
    Replay r;
    if (!header("seed") || !ParseNumber(value, r.seed)) return fail("expected seed N");
    if (!header("mode") || value.empty()) return fail("expected mode NAME");
    r.mode = std::string(value);
    if (!header("clock")) return fail("expected clock UTC OFFSET");
    {
        const size_t space = value.find(' ');
        if (space == std::string_view::npos || !ParseNumber(value.substr(0, space), r.clockUtc) ||
            !ParseNumber(value.substr(space + 1), r.clockOffset))
            return fail("expected clock UTC OFFSET");
    }
    int64_t bytes;
    // The limit is tested before Block copies anything.
    if (!header("settings") || !ParseNumber(value, bytes) || bytes < 0 || bytes > kMaxSettingsBytes)
        return fail("expected settings BYTES");
    if (!in.Block(bytes, r.settings))
        return fail("the settings are cut short or not followed by a line end");
    if (!header("frames") || !ParseNumber(value, r.frames) || r.frames < 0)
        return fail("expected frames N");
    if (r.frames > kMaxReplayFrames)
        return fail("frames " + std::to_string(r.frames) + " is more than the longest soak plays (" +
                    std::to_string(kMaxReplayFrames) + ")");
    if (!header("hash") || value.size() != 16) return fail("expected hash and 16 hex digits");
    {
        // from_chars stops at the first character that is no hex digit, so the end must be checked
        // too; it takes no 0x prefix.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), r.hash, 16);
        if (ec != std::errc() || end != value.data() + value.size())
            return fail("expected hash and 16 hex digits");
    }
    if (!in.Next(line)) return fail("expected events N");
    // This line is optional: without it, the line already read must be the events line.
    if (Field(line, "broken", value)) {
        if (line.size() > kMaxReplayLineBytes)
            return fail("the broken line " + Quote(line) + " is longer than " +
                        std::to_string(kMaxReplayLineBytes) + " bytes");
        r.broken = std::string(value);
        if (!in.Next(line)) return fail("expected events N");
    }
    int64_t count;
    if (!Field(line, "events", value) || !ParseNumber(value, count) || count < 0)
        return fail("expected events N, not " + Quote(line));
    int64_t last = 0, on_last = 0;
    // Nothing is reserved from count, so a huge one fails where the lines run out instead of
    // allocating.
    for (int64_t i = 0; i < count; ++i) {
        if (!in.Next(line)) return fail("the file ends after " + std::to_string(i) + " of " +
                                        std::to_string(count) + " events");
        if (line.size() > kMaxReplayLineBytes)
            return fail("the event " + Quote(line) + " is longer than " +
                        std::to_string(kMaxReplayLineBytes) + " bytes");
        const size_t space = line.find(' ');
        ReplayEvent e;
        if (space == std::string_view::npos || !ParseNumber(line.substr(0, space), e.frame))
            return fail("expected FRAME EVENT, not " + Quote(line));
        // Equal frames are fine, falling ones are not. As last starts at 0, a negative frame fails
        // here too.
        if (e.frame < last || e.frame >= r.frames)
            return fail("frame " + std::to_string(e.frame) +
                        " is out of order or past the frames played");
        // Counts the run of events on one frame: frames 0, 0, 5, 5, 5 give 1, 2, 1, 2, 3.
        on_last = e.frame == last ? on_last + 1 : 1;
        if (on_last > kMaxReplayEventsPerFrame)
            return fail("frame " + std::to_string(e.frame) + " has more than " +
                        std::to_string(kMaxReplayEventsPerFrame) + " events (the soak records a few a frame): " +
                        Quote(line));
        last = e.frame;
        e.event = std::string(line.substr(space + 1));
        r.events.push_back(std::move(e));
    }
    while (in.Next(line))
        if (!line.empty()) return fail("unexpected text after the last event: " + Quote(line));
    // Set only here, so a failed parse leaves the caller's replay as it was.
    out = std::move(r);
    return true;
}

bool WriteReplayFile(const std::string& path, const Replay& replay, std::string& why) {
    return WriteFileAtomically(path, FormatReplay(replay), why);
}

bool ReadReplayFile(const std::string& path, Replay& out, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return why = "it is a folder", false;
    // Binary, because the settings are found by their exact byte count.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::filesystem::exists(path, ec) ? "it cannot be read" : "there is no such file";
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    if (in.bad()) return why = "it cannot be read", false;
    return ParseReplay(all.str(), out, why);
}

}  // namespace cb
