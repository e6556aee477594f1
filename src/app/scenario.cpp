#include "app/scenario.h"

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
#include "menus/date_time_text.h"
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

bool ParseInt(std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out) {
    std::string copy(s);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(out);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ParseBool(std::string_view s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// C#-like shortest text of a float: whole values without a fraction.
std::string FloatText(float v) {
    if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// Text from a script as an error message shows it: control bytes and bytes that are not
// UTF-8 as \xNN, and at most `limit` bytes of it, so a binary or runaway line stays readable.
std::string Printable(std::string_view text, size_t limit) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= text.size() && (len == 1 || c >= 0xc2);
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (valid && (c >= 0x20 && c != 0x7f)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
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

template <class T>
bool Compare(const T& a, std::string_view op, const T& b, bool& ok) {
    ok = true;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    ok = false;
    return false;
}

}  // namespace

bool ScriptSteps::RequireUnset(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (r_.world().prefs().HasKey(key))
            return Fail(2, "the store already holds \"" + std::string(key) +
                               "\"; this scenario starts from an empty store (--fresh)");
    return true;
}

std::vector<std::string> SplitScriptLine(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i++];
            }
            ++i;  // closing quote
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        out.push_back(std::move(word));
    }
    return out;
}

namespace {
constexpr const char* kReportSinks[] = {"analytics", "revenue", "attribution"};
}  // namespace

ScenarioRunner::ScenarioRunner(World& world, std::ostream& out)
    : world_(world), out_(out), log_mark_(world.log().Lines().size()) {
    for (const char* name : kReportSinks)
        for (const auto& [event, count] : world.reports().SinkNamed(name)->counts())
            report_marks_[std::string(name) + "/" + event] = count;
}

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

void ScenarioRunner::PrintSummary(const ScenarioResult& result) const {
    char played[32];
    std::snprintf(played, sizeof played, "%.1f", world_.time().unscaledTime - run_start_);
    const int n = expectations_met_;
    out_ << run_name_ << ": " << (result.exitCode == 0 ? "passed" : "failed") << ", " << n
         << (n == 1 ? " expectation" : " expectations") << " met, " << played
         << " s of game time played\n"
         << std::flush;
}

void ScenarioRunner::Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Step(kFrame);
    if (onStep && line_depth_ == 0) onStep("frames " + std::to_string(n));
}

void ScenarioRunner::Wait(float seconds) {
    world_.RunFor(seconds, kFrame);
    if (onStep && line_depth_ == 0) onStep("wait " + FloatText(seconds));
}

bool ScenarioRunner::WaitUntil(const std::function<bool()>& predicate, float limit_seconds) {
    const bool met = world_.RunUntil(predicate, limit_seconds, kFrame);
    if (onStep && line_depth_ == 0) onStep("a wait until a condition holds");
    return met;
}

void ScenarioRunner::Say(std::string_view text) { out_ << text << "\n" << std::flush; }

SceneObject* ScenarioRunner::Resolve(std::string_view path_or_name) const {
    if (SceneObject* o = world_.FindPath(path_or_name)) return o;
    if (path_or_name.find('/') == std::string_view::npos) {
        if (SceneObject* o = world_.Find(path_or_name)) return o;
        return world_.FindAny(path_or_name);
    }
    // A path whose root is not a scene root: find the first object whose path ends with it.
    for (SceneObject* o : world_.objects()) {
        if (!o || o->destroyed()) continue;
        std::string p = o->Path();
        if (p.size() >= path_or_name.size() &&
            p.compare(p.size() - path_or_name.size(), path_or_name.size(), path_or_name) == 0 &&
            (p.size() == path_or_name.size() || p[p.size() - path_or_name.size() - 1] == '/'))
            return o;
    }
    return nullptr;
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
        ++number;
        // Comments: "#" outside quotes.
        bool quoted = false;
        size_t cut = raw.size();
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

ScenarioResult ScenarioRunner::RunLine(std::string_view line) {
    ++line_depth_;
    ScenarioResult r = RunOneLine(line);
    --line_depth_;
    if (onStep && r.exitCode == 0 && line_depth_ == 0) onStep(current_line_);
    return r;
}

ScenarioResult ScenarioRunner::RunOneLine(std::string_view line) {
    current_line_ = std::string(line);
    std::vector<std::string> a = SplitScriptLine(line);
    if (a.empty()) return {};
    const std::string& cmd = a[0];
    auto need = [&](size_t n) { return a.size() >= n; };

    if (cmd == "load" && need(2)) {
        if (!world_.HasScene(a[1])) return Fail(2, "no scene named \"" + a[1] + "\"");
        world_.LoadScene(a[1]);
        Frames(1);
        return {};
    }
    const std::string longest = FloatText(kMaxWaitSeconds);
    if (cmd == "wait" && need(2)) {
        float s;
        if (!ParseFloat(a[1], s) || s < 0) return Fail(2, "wait needs seconds");
        if (s > kMaxWaitSeconds)
            return Fail(2, "wait " + a[1] + " is too long: the longest wait is " + longest + " s");
        Wait(s);
        return {};
    }
    if (cmd == "frames" && need(2)) {
        int n;
        if (!ParseInt(a[1], n) || n < 0) return Fail(2, "frames needs a count");
        if (n > static_cast<int>(kMaxWaitSeconds / kFrame + 0.5f))
            return Fail(2, "frames " + a[1] + " is too many: the most is " + longest +
                               " s of frames, 60 a second");
        Frames(n);
        return {};
    }
    if (cmd == "await" && need(2)) return Await(a[1]);
    if (cmd == "ads" && a.size() == 2 && a[1] == "rewarded") {
        AdsManager* ads = AdsManager::instance.get();
        if (!ads || &ads->world() != &world_)
            return Fail(2, "no advertising manager: load a scene that holds the services first");
        ads->ShowRewardedVideo([granted = rewards_granted_] { ++*granted; });
        return {};
    }
    if (cmd == "focus" && need(2)) {
        if (a[1] != "lost" && a[1] != "back") return Fail(2, "focus lost|back");
        world_.SetApplicationFocus(a[1] == "back");
        return {};
    }
    if (cmd == "ads" && need(3)) {
        if (a[1] == "fill" && (a[2] == "on" || a[2] == "off")) {
            const float rate = a[2] == "on" ? 1.f : 0.f;
            world_.ads().ForEach([rate](SimulatedAdNetwork& n) { n.SetFillRate(rate); });
            return {};
        }
        if (a[1] == "viewer") {
            AdViewer viewer;
            if (a[2] == "watch")
                viewer = AdViewer::Watch;
            else if (a[2] == "close")
                viewer = AdViewer::Close;
            else if (a[2] == "click")
                viewer = AdViewer::Click;
            else
                return Fail(2, "ads viewer needs watch, close or click");
            world_.ads().ForEach([viewer](SimulatedAdNetwork& n) { n.SetViewer(viewer); });
            return {};
        }
        return Fail(2, "ads fill on|off, ads viewer watch|close|click or ads rewarded");
    }
    if (cmd == "remote" && need(3) && a[1] == "body") {
        // The rest of the line is the body, spaces and quotes as written.
        const size_t at = line.find("body");
        const std::string_view body = Trim(line.substr(at + 4));
        RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance.get();
        if (!holder || &holder->world() != &world_)
            return Fail(2, "remote body needs the services object (load Splash or MainMenu first)");
        const RemoteConfigResponse response =
            RemoteConfigResponse::FromJsonText(RemoteConfigResponse::kServer, body);
        // No keys: an empty object ("{}", "{ }") is an answer; anything else is no object.
        std::string bare(body);
        std::erase_if(bare, [](unsigned char c) { return std::isspace(c) != 0; });
        if (response.KeyCount() == 0 && bare != "{}")
            return Fail(2, "remote body needs a JSON object of switches and numbers");
        holder->OnRemoteConfigFetched(response);
        return {};
    }
    if (cmd == "online" && need(2)) {
        bool b;
        if (!ParseBool(a[1], b)) return Fail(2, "online needs true or false");
        world_.device().SetInternetReachable(b);
        return {};
    }
    if (cmd == "clock" && need(3)) {
        Device& device = world_.device();
        if (a[1] == "set") {
            const std::optional<int64_t> local = ParseIsoDateTime(a[2]);
            if (!local) return Fail(2, "clock set needs the local time as YYYY-MM-DDTHH:MM:SS");
            // The device's own offset from UTC stays as it is.
            const int64_t offset = device.LocalNow() - device.UtcNow();
            device.SetWallClock(*local - offset, offset);
            return {};
        }
        int seconds;
        if (a[1] == "advance" && ParseInt(a[2], seconds)) {
            device.AdvanceWallClock(seconds);
            return {};
        }
        return Fail(2, "clock set YYYY-MM-DDTHH:MM:SS | clock advance SECONDS");
    }
    if (cmd == "pref" && need(4)) {
        const std::string& key = a[1];
        if (a[2] == "int") {
            int v;
            if (!ParseInt(a[3], v)) return Fail(2, "not an int: " + a[3]);
            world_.prefs().SetInt(key, v);
        } else if (a[2] == "float") {
            float v;
            if (!ParseFloat(a[3], v)) return Fail(2, "not a float: " + a[3]);
            world_.prefs().SetFloat(key, v);
        } else if (a[2] == "string") {
            world_.prefs().SetString(key, a[3]);
        } else {
            return Fail(2, "pref type must be int, float or string");
        }
        return {};
    }
    if (cmd == "press" && need(2)) {
        // No touch-control button is called Space: the name stands for the Space key (any
        // key as key:NAME).
        if (a[1] == "Space")
            world_.input().PressKey("Space");
        else
            world_.input().Press(a[1]);
        Frames(1);
        return {};
    }
    if (cmd == "axis" && need(4)) {
        float v, s;
        if (!ParseFloat(a[2], v) || !ParseFloat(a[3], s) || s < 0)
            return Fail(2, "axis NAME VALUE SECONDS");
        if (s > kMaxWaitSeconds)
            return Fail(2, "axis " + a[3] + " s is too long: the longest is " + longest + " s");
        world_.input().SetAxis(a[1], v);
        Wait(s);
        world_.input().SetAxis(a[1], 0.f);
        return {};
    }
    if (cmd == "look" && need(2)) return Look(a[1]);
    if (cmd == "goto" && need(2)) return Goto(a[1]);
    if (cmd == "click" && need(2)) {
        SceneObject* o = Resolve(a[1]);
        if (!o) return Fail(2, "no object at \"" + a[1] + "\"");
        Button* b = o->GetComponent<Button>();
        if (!b) return Fail(2, "\"" + a[1] + "\" has no button");
        if (!o->activeInHierarchy()) return Fail(2, "button \"" + a[1] + "\" is not shown");
        if (!b->interactable) return Fail(2, "button \"" + a[1] + "\" is not interactable");
        b->Click();
        Frames(1);
        return {};
    }
    if (cmd == "call" && need(2)) {
        size_t dot = a[1].find('.');
        if (dot == std::string::npos) return Fail(2, "call Type.Operation [ARG]");
        OpCall call;
        call.targetType = a[1].substr(0, dot);
        call.op = a[1].substr(dot + 1);
        if (a.size() >= 3) {
            if (ParseInt(a[2], call.intArg)) {
                call.arg = OpArg::Int;
            } else {
                call.arg = OpArg::String;
                call.stringArg = a[2];
            }
        }
        GameBehaviour* b = ResolveCallTarget(world_, call);
        if (!b) return Fail(2, "no behaviour of type " + call.targetType + " in the loaded scenes");
        if (b->Run(call) != OpStatus::Ran)
            return Fail(2, call.targetType + " has no operation " + call.op + " for that argument");
        Frames(1);
        return {};
    }
    if (cmd == "print" && need(3) && a[1] == "pref") {
        const std::string& key = a[2];
        std::string value;
        switch (world_.prefs().TypeOf(key)) {
            case PrefStore::ValueType::Float: value = FloatText(world_.prefs().GetFloat(key)); break;
            case PrefStore::ValueType::String: value = world_.prefs().GetString(key); break;
            default: value = std::to_string(world_.prefs().GetInt(key)); break;
        }
        Say(key + "=" + value);
        return {};
    }
    if (cmd == "echo") {
        std::string text;
        for (size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
        Say(text);
        return {};
    }
    if (cmd == "expect" && need(2)) {
        ScenarioResult r = Expect(a);
        if (r.exitCode == 0) ++expectations_met_;
        return r;
    }
    return Fail(2, "unknown command or missing arguments");
}

ScenarioResult ScenarioRunner::Expect(const std::vector<std::string>& a) {
    const std::string& what = a[1];
    if (what == "pref" && a.size() >= 5) {
        const std::string &key = a[2], &op = a[3], &want = a[4];
        bool ok = false, holds = false;
        std::string seen;
        int iv;
        float fv;
        PrefStore::ValueType type = world_.prefs().TypeOf(key);
        if (type == PrefStore::ValueType::String || (!ParseFloat(want, fv) && !ParseInt(want, iv))) {
            seen = world_.prefs().GetString(key);
            holds = Compare(seen, op, want, ok);
        } else if (type == PrefStore::ValueType::Float) {
            float have = world_.prefs().GetFloat(key);
            ParseFloat(want, fv);
            seen = FloatText(have);
            holds = Compare(have, op, fv, ok);
        } else {
            int have = world_.prefs().GetInt(key);
            seen = std::to_string(have);
            if (ParseInt(want, iv)) holds = Compare(have, op, iv, ok);
            else holds = Compare(static_cast<float>(have), op, fv, ok);
        }
        if (!ok) return Fail(2, "unknown comparison " + op);
        if (!holds) return Fail(1, "expected " + key + " " + op + " " + want + ", found " + seen);
        return {};
    }
    if (what == "active" && a.size() >= 4) {
        bool want;
        if (!ParseBool(a[3], want)) return Fail(2, "expect active PATH true|false");
        SceneObject* o = Resolve(a[2]);
        bool have = o && o->activeInHierarchy();
        if (!o && want) return Fail(1, "no object at \"" + a[2] + "\"");
        if (have != want)
            return Fail(1, "expected \"" + a[2] + "\" " + (want ? "shown" : "hidden") + ", it is " +
                               (have ? "shown" : "hidden"));
        return {};
    }
    if (what == "scene" && a.size() >= 3) {
        Scene* s = world_.activeScene();
        std::string have = s ? s->name() : "";
        if (have != a[2]) return Fail(1, "expected scene " + a[2] + ", the active scene is " + have);
        return {};
    }
    if (what == "log" && a.size() >= 3) {
        const auto& lines = world_.log().Lines();
        if (log_mark_ > lines.size()) log_mark_ = 0;
        for (size_t i = log_mark_; i < lines.size(); ++i)
            if (lines[i].text == a[2]) return {};
        return Fail(1, "the log has no line \"" + a[2] + "\"");
    }
    if (what == "report" && a.size() >= 4) {
        ReportSink* sink = world_.reports().SinkNamed(a[2]);
        if (!sink) return Fail(2, "expect report analytics|revenue|attribution \"EVENT\"");
        auto mark = report_marks_.find(a[2] + "/" + a[3]);
        const int before = mark == report_marks_.end() ? 0 : mark->second;
        if (sink->Count(a[3]) <= before)
            return Fail(1, "the " + a[2] + " reports have no \"" + a[3] + "\" since the script started");
        return {};
    }
    if (what == "rewards" && a.size() >= 4) {
        int n;
        if (!ParseInt(a[3], n)) return Fail(2, "expect rewards OP COUNT");
        bool ok;
        const bool holds = Compare(*rewards_granted_, a[2], n, ok);
        if (!ok) return Fail(2, "unknown comparison " + a[2]);
        if (!holds)
            return Fail(1, "the script's rewarded adverts granted " + std::to_string(*rewards_granted_) +
                               " rewards");
        return {};
    }
    if (what == "advert" && a.size() >= 3) {
        if (a[2] != "shown" && a[2] != "none") return Fail(2, "expect advert shown|none");
        int on_screen = 0;
        world_.ads().ForEach([&](SimulatedAdNetwork& n) { on_screen += n.onScreen() != 0; });
        if ((on_screen > 0) != (a[2] == "shown"))
            return Fail(1, on_screen > 0 ? "a full-screen advert is on screen"
                                         : "no full-screen advert is on screen");
        return {};
    }
    if (what == "text" && a.size() >= 4) {
        SceneObject* o = Resolve(a[2]);
        if (!o) return Fail(1, "no object at \"" + a[2] + "\"");
        Text* t = o->GetComponent<Text>();
        if (!t) return Fail(2, "\"" + a[2] + "\" has no text");
        if (t->text != a[3]) return Fail(1, "expected text \"" + a[3] + "\", found \"" + t->text + "\"");
        return {};
    }
    if (what == "timescale" && a.size() >= 4) {
        float want;
        if (!ParseFloat(a[3], want)) return Fail(2, "expect timescale OP VALUE");
        bool ok;
        bool holds = Compare(world_.timeScale(), a[2], want, ok);
        if (!ok) return Fail(2, "unknown comparison " + a[2]);
        if (!holds) return Fail(1, "expected timescale " + a[2] + " " + a[3] + ", found " +
                                   FloatText(world_.timeScale()));
        return {};
    }
    return Fail(2, "unknown expectation");
}

ScenarioResult ScenarioRunner::Await(std::string_view seconds) {
    float bound;
    if (!ParseFloat(seconds, bound) || bound < 0) return Fail(2, "await needs seconds");
    if (bound > kMaxAwaitSeconds)
        return Fail(2, "await " + std::string(seconds) + " is too long: the longest is " +
                           FloatText(kMaxAwaitSeconds) + " s");
    // Frames at real speed, so the game's clock keeps pace with the request: behaviours that
    // wait for the answer see the game time a player would.
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kFrame));
    const auto start = Clock::now();
    const auto limit = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(bound));
    auto next = start;
    Frames(1);  // behaviours that were just loaded start their requests
    while (world_.OutsideRequestsPending()) {
        if (Clock::now() >= limit)
            return Fail(1, "outside requests still pending after " + std::string(seconds) + " s");
        next += frame;
        std::this_thread::sleep_until(next);
        Frames(1);
    }
    return {};
}

bool FaceObject(World& world, const SceneObject& target, std::string& why) {
    SceneObject* camera = world.FindWithTag("MainCamera");
    if (!camera) {
        why = "no player camera (an object tagged MainCamera)";
        return false;
    }
    Vec3 centre = target.position();
    Vec3 d = centre - camera->position();
    if (d.SqrMagnitude() < 1e-8f) return true;
    SceneObject* body = world.FindWithTag("Player");
    if (body && camera->IsChildOf(body) && camera != body) {
        // Turn the body about Y and tilt the camera, as the first-person walker does.
        float yaw = std::atan2(d.x, d.z) * kRad2Deg;
        float flat = std::sqrt(d.x * d.x + d.z * d.z);
        float pitch = -std::atan2(d.y, flat) * kRad2Deg;
        body->SetRotation(Quat::Euler(0, yaw, 0));
        Quat parent = camera->parent()->rotation();
        camera->SetLocalRotation(parent.Inverse() * Quat::Euler(pitch, yaw, 0));
    } else {
        camera->SetRotation(Quat::LookRotation(d));
    }
    return true;
}

bool StandBeside(World& world, const SceneObject& target, std::string& why) {
    SceneObject* body = world.FindWithTag("Player");
    if (!body) {
        why = "no player (an object tagged Player)";
        return false;
    }
    Vec3 t = target.position(), p = body->position();
    Vec3 away{p.x - t.x, 0, p.z - t.z};
    away = away.Normalized();
    if (away.SqrMagnitude() == 0.f) away = Vec3::Back();
    Vec3 scale = target.lossyScale();
    float extent = 0.5f * std::max(std::fabs(scale.x), std::fabs(scale.z));
    Vec3 stand{t.x + away.x * (extent + 0.9f), p.y, t.z + away.z * (extent + 0.9f)};
    body->SetPosition(stand);
    return true;
}

ScenarioResult ScenarioRunner::Look(std::string_view name) {
    SceneObject* target = Resolve(name);
    if (!target) return Fail(2, "no object named \"" + std::string(name) + "\"");
    std::string why;
    if (!FaceObject(world_, *target, why)) return Fail(2, why);
    Frames(1);
    return {};
}

ScenarioResult ScenarioRunner::Goto(std::string_view name) {
    SceneObject* target = Resolve(name);
    if (!target) return Fail(2, "no object named \"" + std::string(name) + "\"");
    std::string why;
    if (!StandBeside(world_, *target, why)) return Fail(2, why);
    Frames(1);
    return {};
}

}  // namespace cb
