/*
 * Plays text commands against a World and turns each outcome into an exit code and a message.
 * RunScript cuts a text into numbered lines and hands them to RunLine, which parses and runs one
 * command, plays a frame if the command asks for it and counts a met expectation; the first
 * non-zero code ends the script. Built-in scenarios take the same path through ScriptSteps and mix
 * in direct calls to Frames, Wait and WaitUntil. The constructor marks how far the log and the
 * reports have come, so a runner has to be created before the play it judges.
 */
#include "app/scenario.h"

#include "app/commands.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "foundation/remote_configuration_setting.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Text from a script as an error message shows it: control bytes and bytes that are not
// UTF-8 as \xNN, and at most `limit` bytes of it, so a binary or runaway line stays readable.
std::string Printable(std::string_view text, size_t limit) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    // The limit counts bytes of output, not of input, and is tested before each append. The last
    // character or escape can therefore pass it by up to three bytes, and the dots come on top.
    while (i < text.size() && out.size() < limit) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: 0xc3 shifted right by 5 is 6, so two
        // bytes. A continuation byte on its own gets 0 and is escaped.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test comes first so that the loop below cannot read past the end of a cut-off
        // sequence. Lead bytes 0xc0 and 0xc1 are refused because they only begin overlong forms.
        bool valid = len > 0 && i + len <= text.size() && (len == 1 || c >= 0xc2);
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (valid && (c >= 0x20 && c != 0x7f)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // One byte is escaped and the scan resumes at the next, so valid text after a bad byte
            // still shows. A newline comes out as \x0a, which keeps the message on one line.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

constexpr size_t kShownLineBytes = 120;
constexpr size_t kShownReasonBytes = 300;

}  // namespace

// Stops at the first key found. ScriptSteps::Fail keeps an earlier failure, so a step that failed
// before this call still decides the result.
bool ScriptSteps::RequireUnset(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (r_.world().prefs().HasKey(key))
            return Fail(2, "the store already holds \"" + std::string(key) +
                               "\"; this scenario starts from an empty store (--fresh)");
    return true;
}

namespace {
constexpr const char* kReportSinks[] = {"analytics", "revenue", "attribution"};
}  // namespace

// Takes the marks once, for the runner's whole life; Begin does not renew them, so several runs on
// one runner share them.
ScenarioRunner::ScenarioRunner(World& world, std::ostream& out)
    : world_(world), out_(out), log_mark_(world.log().Lines().size()) {
    for (const char* name : kReportSinks) {
        const ReportSink* sink = world.reports().SinkNamed(name);
        // Counts are keyed by sink and event, as in "attribution/ad_click". With a mark of 2 and a
        // later count of 3, one record is new.
        for (const auto& [event, count] : sink->counts())
            report_marks_[std::string(name) + "/" + event] = count;
        report_records_[name] = sink->taken();
    }
}

// Puts the current command in front of the reason once a line has been run. Both are shortened
// separately, so a huge command cannot push the reason out of the message.
ScenarioResult ScenarioRunner::Fail(int code, std::string reason) const {
    std::string shown = Printable(reason, kShownReasonBytes);
    if (current_line_.empty()) return {code, shown};
    return {code, "\"" + Printable(current_line_, kShownLineBytes) + "\": " + shown};
}

void ScenarioRunner::Begin(std::string_view name) {
    run_name_ = std::string(name);
    run_start_ = world_.time().unscaledTime;
    expectations_met_ = 0;
}

ScenarioResult ScenarioRunner::RunBuiltin(const BuiltinScenario& scenario) {
    Begin(scenario.name);
    return scenario.run(*this);
}

// Prints, for example, "demo: passed, 1 expectation met, 12.5 s of game time played". Codes other
// than 0 and 2 read as failed.
void ScenarioRunner::PrintSummary(const ScenarioResult& result) const {
    char played[32];
    std::snprintf(played, sizeof played, "%.1f", world_.time().unscaledTime - run_start_);
    const int n = expectations_met_;
    const std::string met = std::to_string(n) + (n == 1 ? " expectation" : " expectations") + " met";
    out_ << run_name_ << ": ";
    if (result.exitCode == 2) {
        // Not a verdict on the game: the run stopped at a line it could not run, or never began.
        out_ << "refused (status 2)" << (n > 0 ? ", after " + met : "");
    } else {
        out_ << (result.exitCode == 0 ? "passed" : "failed") << ", " << met;
    }
    out_ << ", " << played << " s of game time played\n" << std::flush;
}

// Reports a step only when called outside RunLine. While a command runs, line_depth_ is above
// zero, and RunLine reports the whole line once at its end.
void ScenarioRunner::Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Step(kFrame);
    if (onStep && line_depth_ == 0) onStep("frames " + std::to_string(n));
}

void ScenarioRunner::Wait(float seconds) {
    world_.RunFor(seconds, kFrame);
    if (onStep && line_depth_ == 0) onStep("wait " + NumberText(seconds));
}

// The step is reported whether or not the condition came true; the caller has to look at the
// returned value to tell a timeout.
bool ScenarioRunner::WaitUntil(const std::function<bool()>& predicate, float limit_seconds) {
    const bool met = world_.RunUntil(predicate, limit_seconds, kFrame);
    if (onStep && line_depth_ == 0) onStep("a wait until a condition holds");
    return met;
}

void ScenarioRunner::Say(std::string_view text) { out_ << text << "\n" << std::flush; }

SceneObject* ScenarioRunner::Resolve(std::string_view path_or_name) const {
    return ResolveObject(world_, path_or_name);
}

std::vector<ScriptLine> ScriptLines(std::string_view text) {
    std::vector<ScriptLine> lines;
    // Editors on some systems start UTF-8 files with a byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines are dropped, so the numbers match an editor's: a comment, an
        // empty line and "wait 1" give one entry, numbered 3.
        ++number;
        // Comments: "#" outside quotes.
        bool quoted = false;
        size_t cut = raw.size();
        // In click "Box #2" # note, the first # is kept and the second starts the comment. The
        // quote state begins afresh on each line, so an unclosed quote cannot swallow the lines
        // after it.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                cut = i;
                break;
            }
        }
        std::string_view line = raw.substr(0, cut);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty()) lines.push_back({number, line});
        if (end == text.size()) break;
    }
    return lines;
}

ScenarioResult ScenarioRunner::RunScript(std::string_view text, std::string_view source_name) {
    Begin(source_name);
    for (const ScriptLine& line : ScriptLines(text)) {
        ScenarioResult r = RunLine(line.text);
        if (r.exitCode != 0) {
            r.message = Printable(source_name, kShownReasonBytes) + ":" +
                        std::to_string(line.number) + ": " + r.message;
            return r;
        }
    }
    return {};
}

// The depth is back to its old value before onStep is called, so only the outermost line is
// reported, and only if it succeeded.
ScenarioResult ScenarioRunner::RunLine(std::string_view line) {
    ++line_depth_;
    ScenarioResult r = RunOneLine(line);
    --line_depth_;
    if (onStep && r.exitCode == 0 && line_depth_ == 0) onStep(current_line_);
    return r;
}

ScenarioResult ScenarioRunner::RunOneLine(std::string_view line) {
    // Stored before parsing so that Fail can quote a line that does not even parse, and kept as a
    // copy for onStep afterwards.
    current_line_ = std::string(line);
    if (Trim(line).empty()) return {};
    ParsedLine parsed;
    CommandResult r = ParseCommand(line, false, parsed);
    if (r.code == 0) r = RunCommand(world_, this, parsed);
    if (r.code != 0) return Fail(r.code, std::move(r.why));
    // Reached only after the command succeeded: a failed one plays no extra frame and a failed
    // expectation is not counted.
    if (parsed.command->playsFrame) Frames(1);
    if (parsed.command->expectation) ++expectations_met_;
    return {};
}

size_t ScenarioRunner::logMark() {
    // A log shorter than the mark has been cut back since, so the old position means nothing: with
    // a mark of 40 and 5 lines left, reading starts again at 0.
    if (log_mark_ > world_.log().Lines().size()) log_mark_ = 0;
    return log_mark_;
}

int ScenarioRunner::reportMark(std::string_view sink, std::string_view event) const {
    auto mark = report_marks_.find(std::string(sink) + "/" + std::string(event));
    // An event the sink had not recorded when the runner was created has no entry, so its mark is
    // 0 and all its records count as new.
    return mark == report_marks_.end() ? 0 : mark->second;
}

int64_t ScenarioRunner::reportRecordMark(std::string_view sink) const {
    auto mark = report_records_.find(sink);
    return mark == report_records_.end() ? 0 : mark->second;
}

bool FaceObject(World& world, const SceneObject& target, std::string& why) {
    SceneObject* camera = world.FindWithTag("MainCamera");
    if (!camera) {
        why = "no player camera (an object tagged MainCamera)";
        return false;
    }
    Vec3 centre = target.position();
    Vec3 d = centre - camera->position();
    // Closer than 0.0001 units there is no usable direction, so the view stays as it is and the
    // call still succeeds.
    if (d.SqrMagnitude() < 1e-8f) return true;
    SceneObject* body = world.FindWithTag("Player");
    if (body && camera->IsChildOf(body) && camera != body) {
        // Turn the body about Y and tilt the camera, as the first-person walker does.
        float yaw = std::atan2(d.x, d.z) * kRad2Deg;
        // Pitch is negative when looking up: a target 1 unit away on the ground and 1 unit higher
        // gives -45 degrees.
        float flat = std::sqrt(d.x * d.x + d.z * d.z);
        float pitch = -std::atan2(d.y, flat) * kRad2Deg;
        body->SetRotation(Quat::Euler(0, yaw, 0));
        // Has to be read after the body has turned. Undoing the parent's new rotation leaves the
        // camera at exactly this pitch and yaw in the world, whatever objects sit between it and
        // the body.
        Quat parent = camera->parent()->rotation();
        camera->SetLocalRotation(parent.Inverse() * Quat::Euler(pitch, yaw, 0));
    } else {
        camera->SetRotation(Quat::LookRotation(d));
    }
    return true;
}

// Moves the body along the line from the target to where the player is now, so the player stays on
// the same side. The view is not turned; a `look` has to follow.
bool StandBeside(World& world, const SceneObject& target, std::string& why) {
    SceneObject* body = world.FindWithTag("Player");
    if (!body) {
        why = "no player (an object tagged Player)";
        return false;
    }
    Vec3 t = target.position(), p = body->position();
    Vec3 away{p.x - t.x, 0, p.z - t.z};
    away = away.Normalized();
    // A player straight above or below the target has no horizontal direction, so a fixed one is
    // used.
    if (away.SqrMagnitude() == 0.f) away = Vec3::Back();
    Vec3 scale = target.lossyScale();
    // Takes the scale as the object's size. With a target at x 5 scaled to 2 and the player at x
    // 10, the extent is 1 and the player ends at x 6.9. The absolute value covers mirrored objects
    // with a negative scale.
    float extent = 0.5f * std::max(std::fabs(scale.x), std::fabs(scale.z));
    Vec3 stand{t.x + away.x * (extent + 0.9f), p.y, t.z + away.z * (extent + 0.9f)};
    body->SetPosition(stand);
    return true;
}

}  // namespace cb
