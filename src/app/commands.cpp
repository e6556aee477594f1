#include "app/commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/command_line.h"
#include "app/scenario.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/reporting.h"
#include "platform/core/date_time.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/cover.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb {

namespace {

bool ParseInt(std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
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


constexpr std::string_view kOps[] = {"==", "!=", "<", "<=", ">", ">="};

template <class T>
bool Compare(const T& a, std::string_view op, const T& b) {
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;  // the parser admits nothing else
}

CommandResult Ok() { return {}; }
CommandResult Refused(std::string why) { return {2, std::move(why)}; }
CommandResult NotMet(std::string why) { return {1, std::move(why)}; }

const std::string& Arg(const CommandContext& c, size_t i) { return c.args[i].text; }

float FloatArg(const CommandContext& c, size_t i) {
    float v = 0;
    ParseFloat(Arg(c, i), v);  // checked by the parser
    return v;
}

int IntArg(const CommandContext& c, size_t i) {
    int v = 0;
    ParseInt(Arg(c, i), v);
    return v;
}

ScenarioRunner& Runner(CommandContext& c) { return *c.runner; }

// --- the handlers ---------------------------------------------------------------------------

CommandResult Load(CommandContext& c) {
    if (!c.world.HasScene(Arg(c, 0)))
        return Refused("no scene named \"" + Arg(c, 0) + "\"" +
                       DidYouMean(Arg(c, 0), c.world.sceneNames()));
    c.world.LoadScene(Arg(c, 0));
    return Ok();
}

std::string Longest() { return NumberText(ScenarioRunner::kMaxWaitSeconds); }

CommandResult Wait(CommandContext& c) {
    const float s = FloatArg(c, 0);
    if (s > ScenarioRunner::kMaxWaitSeconds)
        return Refused("wait " + Arg(c, 0) + " is too long: the longest wait is " + Longest() + " s");
    Runner(c).Wait(s);
    return Ok();
}

CommandResult Frames(CommandContext& c) {
    const int n = IntArg(c, 0);
    if (n > static_cast<int>(ScenarioRunner::kMaxWaitSeconds / ScenarioRunner::kFrame + 0.5f))
        return Refused("frames " + Arg(c, 0) + " is too many: the most is " + Longest() +
                       " s of frames, 60 a second");
    Runner(c).Frames(n);
    return Ok();
}

CommandResult Await(CommandContext& c) {
    const float bound = FloatArg(c, 0);
    if (bound > ScenarioRunner::kMaxAwaitSeconds)
        return Refused("await " + Arg(c, 0) + " is too long: the longest is " +
                       NumberText(ScenarioRunner::kMaxAwaitSeconds) + " s");
    // Frames at real speed, so the game's clock keeps pace with the request: behaviours that
    // wait for the answer see the game time a player would.
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(ScenarioRunner::kFrame));
    const auto start = Clock::now();
    const auto limit = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(bound));
    auto next = start;
    Runner(c).Frames(1);  // behaviours that were just loaded start their requests
    while (c.world.OutsideRequestsPending()) {
        if (Clock::now() >= limit)
            return NotMet("outside requests still pending after " + Arg(c, 0) + " s");
        next += frame;
        std::this_thread::sleep_until(next);
        Runner(c).Frames(1);
    }
    return Ok();
}

CommandResult Online(CommandContext& c) {
    c.world.device().SetInternetReachable(Arg(c, 0) == "true");
    return Ok();
}

CommandResult ClockSet(CommandContext& c) {
    Device& device = c.world.device();
    const std::optional<int64_t> local = ParseIsoDateTime(Arg(c, 0));
    if (!local) return Refused("clock set needs the local time as YYYY-MM-DDTHH:MM:SS");
    // The device's own offset from UTC stays as it is.
    const int64_t offset = device.LocalNow() - device.UtcNow();
    device.SetWallClock(*local - offset, offset);
    return Ok();
}

CommandResult ClockAdvance(CommandContext& c) {
    c.world.device().AdvanceWallClock(IntArg(c, 0));
    return Ok();
}

CommandResult Pref(CommandContext& c) {
    const std::string &key = Arg(c, 0), &type = Arg(c, 1), &value = Arg(c, 2);
    if (type == "int") {
        int v;
        if (!ParseInt(value, v)) return Refused("not an int: " + value);
        c.world.prefs().SetInt(key, v);
    } else if (type == "float") {
        float v;
        if (!ParseFloat(value, v)) return Refused("not a float: " + value);
        c.world.prefs().SetFloat(key, v);
    } else {
        c.world.prefs().SetString(key, value);
    }
    return Ok();
}

CommandResult Press(CommandContext& c) {
    // No touch-control button is called Space: the name stands for the Space key (any key as
    // key:NAME).
    if (Arg(c, 0) == "Space")
        c.world.input().PressKey("Space");
    else
        c.world.input().Press(Arg(c, 0));
    return Ok();
}

CommandResult Key(CommandContext& c) {
    c.world.input().PressKey(Arg(c, 0));
    return Ok();
}

CommandResult Hold(CommandContext& c) {
    c.world.input().SetHeld(Arg(c, 0), Arg(c, 1) == "true");
    return Ok();
}

CommandResult Axis(CommandContext& c) {
    const float v = FloatArg(c, 1);
    if (!c.args[2].given) {
        // Held until the next event of that axis: how recorded play sets it.
        c.world.input().SetAxis(Arg(c, 0), v);
        return Ok();
    }
    if (!c.runner) return Refused("an event plays no time: axis NAME VALUE");
    const float s = FloatArg(c, 2);
    if (s > ScenarioRunner::kMaxWaitSeconds)
        return Refused("axis " + Arg(c, 2) + " s is too long: the longest is " + Longest() + " s");
    c.world.input().SetAxis(Arg(c, 0), v);
    Runner(c).Wait(s);
    c.world.input().SetAxis(Arg(c, 0), 0.f);
    return Ok();
}

CommandResult Look(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o || !FaceObject(c.world, *o, why)) return Refused(why);
    return Ok();
}

CommandResult Goto(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o || !StandBeside(c.world, *o, why)) return Refused(why);
    return Ok();
}

// A control a player's press cannot reach (the topmost cover, a modal panel's backdrop or a
// fade, or a full-screen advert takes it in the window). A script drives the game as its
// lines say, so the line still runs; the warning tells its author a player could not do it.
void WarnIfCovered(World& world, const Widget& widget, std::string_view what,
                   const std::string& path) {
    std::string over;
    if (FullScreenAdvertOnScreen(world))
        over = "the full-screen advert on screen";
    else if (const Image* cover = CoverOver(world, widget))
        over = "\"" + cover->object()->Path() + "\"";
    if (over.empty()) return;
    world.log().Warning(std::string(what) + " \"" + path + "\" is under a cover: " + over +
                        " lies over it; a player's press would land on the cover");
}

CommandResult Click(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o) return Refused(why);
    const std::string& path = Arg(c, 0);
    Selectable* s = o->GetComponent<Button>();
    if (!s) s = o->GetComponent<Toggle>();
    if (!s) return Refused("\"" + path + "\" has no button");
    if (!o->activeInHierarchy()) return Refused("button \"" + path + "\" is not shown");
    if (!s->IsInteractable()) return Refused("button \"" + path + "\" is not interactable");
    WarnIfCovered(c.world, *s, "button", path);
    if (Button* b = o->GetComponent<Button>())
        b->Click();
    else
        o->GetComponent<Toggle>()->Click();
    return Ok();
}

CommandResult Slide(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o) return Refused(why);
    const float v = FloatArg(c, 1);
    if (v < 0 || v > 1) return Refused("slide needs a value from 0 to 1");
    Slider* slider = o->GetComponent<Slider>();
    if (!slider) return Refused("\"" + Arg(c, 0) + "\" has no slider");
    if (!slider->IsInteractable())
        return Refused("the slider \"" + Arg(c, 0) + "\" cannot be moved now");
    WarnIfCovered(c.world, *slider, "slider", Arg(c, 0));
    slider->SetNormalizedValue(v);
    return Ok();
}

CommandResult Call(CommandContext& c) {
    const std::string& target = Arg(c, 0);
    const size_t dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        return Refused("call Type.Operation [ARG]");
    OpCall call;
    call.targetType = target.substr(0, dot);
    call.op = target.substr(dot + 1);
    if (c.args[1].given) {
        if (ParseInt(Arg(c, 1), call.intArg)) {
            call.arg = OpArg::Int;
        } else {
            call.arg = OpArg::String;
            call.stringArg = Arg(c, 1);
        }
    }
    GameBehaviour* b = ResolveCallTarget(c.world, call);
    if (!b) return Refused("no behaviour of type " + call.targetType + " in the loaded scenes");
    if (b->Run(call) != OpStatus::Ran)
        return Refused(call.targetType + " has no operation " + call.op + " for that argument");
    return Ok();
}

CommandResult PrintPref(CommandContext& c) {
    const std::string& key = Arg(c, 0);
    PrefStore& prefs = c.world.prefs();
    std::string value;
    switch (prefs.TypeOf(key)) {
        case PrefStore::ValueType::Float: value = NumberText(prefs.GetFloat(key)); break;
        case PrefStore::ValueType::String: value = prefs.GetString(key); break;
        default: value = std::to_string(prefs.GetInt(key)); break;
    }
    Runner(c).Say(key + "=" + value);
    return Ok();
}

CommandResult Echo(CommandContext& c) {
    Runner(c).Say(Arg(c, 0));
    return Ok();
}

CommandResult Focus(CommandContext& c) {
    c.world.SetApplicationFocus(Arg(c, 0) == "back");
    return Ok();
}

CommandResult AdsFill(CommandContext& c) {
    const float rate = Arg(c, 0) == "on" ? 1.f : 0.f;
    c.world.ads().ForEach([rate](SimulatedAdNetwork& n) { n.SetFillRate(rate); });
    return Ok();
}

CommandResult AdsViewer(CommandContext& c) {
    const std::string& what = Arg(c, 0);
    const AdViewer viewer = what == "watch" ? AdViewer::Watch
                            : what == "close" ? AdViewer::Close
                                              : AdViewer::Click;
    c.world.ads().ForEach([viewer](SimulatedAdNetwork& n) { n.SetViewer(viewer); });
    return Ok();
}

CommandResult AdsRewarded(CommandContext& c) {
    AdsManager* ads = AdsManager::instance.get();
    if (!ads || &ads->world() != &c.world)
        return Refused("no advertising manager: load a scene that holds the services first");
    ads->ShowRewardedVideo([granted = Runner(c).rewardsGranted()] { ++*granted; });
    return Ok();
}

CommandResult RemoteBody(CommandContext& c) {
    const std::string& body = Arg(c, 0);
    RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance.get();
    if (!holder || &holder->world() != &c.world)
        return Refused("remote body needs the services object (load Splash or MainMenu first)");
    const RemoteConfigResponse response =
        RemoteConfigResponse::FromJsonText(RemoteConfigResponse::kServer, body);
    // No keys: an empty object ("{}", "{ }") is an answer; anything else is no object.
    std::string bare(body);
    std::erase_if(bare, [](unsigned char ch) { return std::isspace(ch) != 0; });
    if (response.KeyCount() == 0 && bare != "{}")
        return Refused("remote body needs a JSON object of switches and numbers");
    holder->OnRemoteConfigFetched(response);
    return Ok();
}

// --- expectations ---------------------------------------------------------------------------

CommandResult ExpectPref(CommandContext& c) {
    const std::string &key = Arg(c, 0), &op = Arg(c, 1), &want = Arg(c, 2);
    PrefStore& prefs = c.world.prefs();
    bool holds = false;
    std::string seen;
    int iv;
    float fv;
    const PrefStore::ValueType type = prefs.TypeOf(key);
    if (type == PrefStore::ValueType::String || (!ParseFloat(want, fv) && !ParseInt(want, iv))) {
        seen = prefs.GetString(key);
        holds = Compare(seen, op, want);
    } else if (type == PrefStore::ValueType::Float) {
        const float have = prefs.GetFloat(key);
        ParseFloat(want, fv);
        seen = NumberText(have);
        holds = Compare(have, op, fv);
    } else {
        const int have = prefs.GetInt(key);
        seen = std::to_string(have);
        if (ParseInt(want, iv))
            holds = Compare(have, op, iv);
        else
            holds = Compare(static_cast<float>(have), op, fv);
    }
    if (!holds) return NotMet("expected " + key + " " + op + " " + want + ", found " + seen);
    return Ok();
}

CommandResult ExpectActive(CommandContext& c) {
    const bool want = Arg(c, 1) == "true";
    std::string why;
    SceneObject* o = c.Object(0, why);
    const bool have = o && o->activeInHierarchy();
    if (!o && want) return NotMet(why);
    if (have != want)
        return NotMet("expected \"" + Arg(c, 0) + "\" " + (want ? "shown" : "hidden") + ", it is " +
                      (have ? "shown" : "hidden"));
    return Ok();
}

CommandResult ExpectInteractable(CommandContext& c) {
    const bool want = Arg(c, 1) == "true";
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o) return NotMet(why);
    const Selectable* s = o->GetComponent<Button>();
    if (!s) s = o->GetComponent<Toggle>();
    if (!s) s = o->GetComponent<Slider>();
    if (!s) return Refused("\"" + Arg(c, 0) + "\" has no button, toggle or slider");
    const bool have = s->IsInteractable();
    if (have != want)
        return NotMet("expected \"" + Arg(c, 0) + "\" " + (want ? "interactable" : "not interactable") +
                      ", it is " + (have ? "interactable" : "not (hidden or switched off)"));
    return Ok();
}

CommandResult ExpectScene(CommandContext& c) {
    Scene* s = c.world.activeScene();
    const std::string have = s ? s->name() : "";
    if (have != Arg(c, 0)) return NotMet("expected scene " + Arg(c, 0) + ", the active scene is " + have);
    return Ok();
}

bool Logged(CommandContext& c, const std::string& text) {
    const auto& lines = c.world.log().Lines();
    for (size_t i = Runner(c).logMark(); i < lines.size(); ++i)
        if (lines[i].text == text) return true;
    return false;
}

CommandResult ExpectLog(CommandContext& c) {
    if (!Logged(c, Arg(c, 0))) return NotMet("the log has no line \"" + Arg(c, 0) + "\"");
    return Ok();
}

CommandResult ExpectNoLog(CommandContext& c) {
    if (Logged(c, Arg(c, 0)))
        return NotMet("the line \"" + Arg(c, 0) + "\" was logged since the script started");
    return Ok();
}

CommandResult ExpectText(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o) return NotMet(why);
    Text* t = o->GetComponent<Text>();
    if (!t) return Refused("\"" + Arg(c, 0) + "\" has no text");
    if (t->text != Arg(c, 1)) return NotMet("expected text \"" + Arg(c, 1) + "\", found \"" + t->text + "\"");
    return Ok();
}

CommandResult ExpectTimescale(CommandContext& c) {
    const float want = FloatArg(c, 1);
    if (!Compare(c.world.timeScale(), Arg(c, 0), want))
        return NotMet("expected timescale " + Arg(c, 0) + " " + Arg(c, 1) + ", found " +
                      NumberText(c.world.timeScale()));
    return Ok();
}

CommandResult ExpectRewards(CommandContext& c) {
    const int granted = *Runner(c).rewardsGranted();
    if (!Compare(granted, Arg(c, 0), IntArg(c, 1)))
        return NotMet("the script's rewarded adverts granted " + std::to_string(granted) + " rewards");
    return Ok();
}

CommandResult ExpectAdvert(CommandContext& c) {
    int on_screen = 0;
    c.world.ads().ForEach([&](SimulatedAdNetwork& n) { on_screen += n.onScreen() != 0; });
    if ((on_screen > 0) != (Arg(c, 0) == "shown"))
        return NotMet(on_screen > 0 ? "a full-screen advert is on screen"
                                    : "no full-screen advert is on screen");
    return Ok();
}

// A parameter's value as a script writes it.
std::string ParamText(const ReportValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return NumberText(std::get<double>(v));
}

// Whether the record has every key=value of `pairs`; the first that differs in `differs`.
bool ParamsMatch(const ReportSink::Record& r, const std::vector<std::string>& pairs,
                 std::string& differs) {
    for (const std::string& pair : pairs) {
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq), want = pair.substr(eq + 1);
        const ReportParam* found = nullptr;
        for (const ReportParam& p : r.params)
            if (p.name == key) found = &p;
        if (!found) {
            differs = "no " + key;
            return false;
        }
        const std::string have = ParamText(found->value);
        float a, b;
        const bool same = have == want || (ParseFloat(have, a) && ParseFloat(want, b) && a == b);
        if (!same) {
            differs = key + "=" + have;
            return false;
        }
    }
    return true;
}

// The records of EVENT in SINK since the script started that carry the pairs; how many, and
// what the last of the others had instead.
int MatchingReports(CommandContext& c, std::string& closest, std::string& why) {
    ReportSink* sink = c.world.reports().SinkNamed(Arg(c, 0));
    if (!sink) {
        why = "no reporting sink \"" + Arg(c, 0) + "\" (analytics, revenue or attribution)";
        return -1;
    }
    const std::string& event = Arg(c, 1);
    const std::vector<std::string>& pairs = c.args[2].words;
    if (pairs.empty()) {
        const int before = Runner(c).reportMark(Arg(c, 0), event);
        return sink->Count(event) - before;
    }
    const int64_t first = Runner(c).reportRecordMark(Arg(c, 0));
    int n = 0;
    for (const ReportSink::Record& r : sink->recentRecords()) {
        if (r.number < first || r.event != event) continue;
        if (ParamsMatch(r, pairs, closest)) ++n;
    }
    return n;
}

std::string ReportWords(CommandContext& c) {
    std::string text = "\"" + Arg(c, 1) + "\"";
    for (const std::string& pair : c.args[2].words) text += " " + pair;
    return text;
}

CommandResult ExpectReport(CommandContext& c) {
    std::string closest, why;
    const int n = MatchingReports(c, closest, why);
    if (n < 0) return Refused(why);
    if (n == 0)
        return NotMet("the " + Arg(c, 0) + " reports have no " + ReportWords(c) +
                      " since the script started" +
                      (closest.empty() ? "" : " (the last of that event has " + closest + ")"));
    return Ok();
}

CommandResult ExpectNoReport(CommandContext& c) {
    std::string closest, why;
    const int n = MatchingReports(c, closest, why);
    if (n < 0) return Refused(why);
    if (n > 0)
        return NotMet("the " + Arg(c, 0) + " reports have " + std::to_string(n) + " of " +
                      ReportWords(c) + " since the script started");
    return Ok();
}

// "Type.field": the behaviour of that type on the object argument `object` when one is given,
// else the first of that type in the loaded scenes; and its field.
CommandResult ReadField(CommandContext& c, size_t object, FieldValue& out) {
    const std::string& name = Arg(c, 0);
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return Refused("a field is named Type.field");
    const std::string type = name.substr(0, dot), field = name.substr(dot + 1);
    GameBehaviour* b = nullptr;
    if (c.args[object].given) {
        std::string why;
        SceneObject* o = c.Object(object, why);
        if (!o) return NotMet(why);
        for (const auto& part : o->components())
            if (auto* candidate = dynamic_cast<GameBehaviour*>(part.get());
                candidate && candidate->TypeName() == type && !b)
                b = candidate;
        if (!b) return Refused("\"" + Arg(c, object) + "\" has no behaviour of type " + type);
    } else {
        OpCall probe;
        probe.targetType = type;
        b = ResolveCallTarget(c.world, probe);
        if (!b) return Refused("no behaviour of type " + type + " in the loaded scenes");
    }
    const FieldDef* def = b->Fields().Find(field);
    if (!def) return Refused(type + " has no field " + field + " that scripts can read");
    out = def->read(*b);
    return Ok();
}

std::string FieldText(const FieldValue& v) {
    switch (v.kind) {
        case FieldValue::Kind::Bool: return v.flag ? "true" : "false";
        case FieldValue::Kind::Number: return NumberText(v.number);
        case FieldValue::Kind::Text: break;
    }
    return v.text;
}

CommandResult PrintField(CommandContext& c) {
    FieldValue have;
    if (CommandResult r = ReadField(c, 1, have); r.code != 0) return r;
    Runner(c).Say(Arg(c, 0) + "=" + FieldText(have));
    return Ok();
}

CommandResult ExpectField(CommandContext& c) {
    const std::string& name = Arg(c, 0);
    FieldValue have;
    if (CommandResult r = ReadField(c, 3, have); r.code != 0) return r;
    const std::string &op = Arg(c, 1), &want = Arg(c, 2);
    bool holds = false;
    std::string seen;
    switch (have.kind) {
        case FieldValue::Kind::Bool: {
            if (want != "true" && want != "false") return Refused(name + " is true or false");
            if (op != "==" && op != "!=") return Refused(name + " compares with == or != only");
            seen = have.flag ? "true" : "false";
            holds = Compare(seen, op, want);
            break;
        }
        case FieldValue::Kind::Number: {
            float w;
            if (!ParseFloat(want, w)) return Refused(name + " is a number, not " + want);
            seen = NumberText(have.number);
            holds = Compare(have.number, op, static_cast<double>(w));
            break;
        }
        case FieldValue::Kind::Text:
            seen = "\"" + have.text + "\"";
            holds = Compare(have.text, op, want);
            break;
    }
    if (!holds) return NotMet("expected " + name + " " + op + " " + want + ", found " + seen);
    return Ok();
}

float Coordinate(const Vec3& p, const std::string& axis) {
    return axis == "x" ? p.x : axis == "y" ? p.y : p.z;
}

CommandResult ExpectPosition(CommandContext& c) {
    std::string why;
    SceneObject* o = c.Object(0, why);
    if (!o) return NotMet(why);
    const float have = Coordinate(o->position(), Arg(c, 1));
    if (!Compare(have, Arg(c, 2), FloatArg(c, 3)))
        return NotMet("expected " + Arg(c, 1) + " of \"" + Arg(c, 0) + "\" " + Arg(c, 2) + " " +
                      Arg(c, 3) + ", found " + NumberText(have));
    return Ok();
}

CommandResult ExpectDistance(CommandContext& c) {
    std::string why;
    SceneObject* a = c.Object(0, why);
    if (!a) return NotMet(why);
    SceneObject* b = c.Object(1, why);
    if (!b) return NotMet(why);
    const float have = (a->position() - b->position()).Magnitude();
    if (!Compare(have, Arg(c, 2), FloatArg(c, 3)))
        return NotMet("expected the distance from \"" + Arg(c, 0) + "\" to \"" + Arg(c, 1) + "\" " +
                      Arg(c, 2) + " " + Arg(c, 3) + " m, found " + NumberText(have) + " m");
    return Ok();
}

// --- the table ------------------------------------------------------------------------------

using K = ArgKind;
constexpr bool kEvent = true;

CommandArg Opt(CommandArg a) {
    a.optional = true;
    return a;
}

std::vector<Command> MakeTable() {
    const CommandArg object{"OBJECT", K::Object};
    const CommandArg path{"PATH", K::Object};
    const CommandArg op{"OP", K::Op};
    return {
        // --- scenes, time and the device --------------------------------------------------------
        {"load", {{"SCENE", K::Word}}, "loads the scene", "load MainMenu", kEvent, true, false, Load},
        {"wait", {{"SECONDS", K::Seconds}}, "plays game time (60 frames a second, at most 3600 s)",
         "wait 2.5", false, false, false, Wait},
        {"frames", {{"N", K::Count}}, "plays N frames", "frames 3", false, false, false, Frames},
        {"await", {{"SECONDS", K::Seconds}},
         "plays frames in real time while outside requests are pending, at most SECONDS (up to 60); "
         "still pending then, it fails",
         "await 5", false, false, false, Await},
        {"online", {{"", K::Choice, "true|false"}},
         "the device's internet reachability (adverts, rewards, the no-internet panel follow it)",
         "online false", kEvent, false, false, Online},
        {"clock set", {{"YYYY-MM-DDTHH:MM:SS", K::Word}},
         "sets the device's local wall clock (runs otherwise follow the system clock)",
         "clock set 2026-12-24T09:00:00", kEvent, false, false, ClockSet},
        {"clock advance", {{"SECONDS", K::Int}}, "moves the wall clock on (negative: back)",
         "clock advance 3600", kEvent, false, false, ClockAdvance},
        {"pref", {{"KEY", K::Word}, {"", K::Choice, "int|float|string"}, {"VALUE", K::Word}},
         "writes a key of the progress store", "pref GameScore int 100", false, false, false, Pref},
        {"focus", {{"", K::Choice, "lost|back"}},
         "the player leaves or returns to the game, as the window losing and regaining focus does",
         "focus lost", false, false, false, Focus},
        // --- the player's inputs --------------------------------------------------------------
        {"press", {{"BUTTON", K::Word}},
         "presses a touch-control button for a frame (Space: the Space key; key:NAME any key)",
         "press Interact", kEvent, true, false, Press},
        {"key", {{"NAME", K::Word}}, "presses a key for a frame", "key Space", kEvent, true, false, Key},
        {"hold", {{"BUTTON", K::Word}, {"", K::Choice, "true|false"}},
         "holds a button down, or lets it go", "hold Sprint true", kEvent, false, false, Hold},
        {"axis", {{"NAME", K::Word}, {"VALUE", K::Number}, Opt({"SECONDS", K::Seconds})},
         "sets an axis; with SECONDS holds it that long, then back to 0",
         "axis Vertical 1 0.5", kEvent, false, false, Axis},
        {"look", {object}, "turns the player to face the object", "look Prison_Bed", kEvent, true,
         false, Look},
        {"goto", {object}, "stands the player beside the object", "goto Prison_Bed", kEvent, true,
         false, Goto},
        {"click", {path}, "clicks a shown, interactable button or toggle (one under a cover, a modal panel's "
         "backdrop, a fade or a full-screen advert, is clicked with a warning: a player's press would land on the cover)",
         "click \"MenuCanvas/Main Panel/Playbtn\"", kEvent, true, false, Click},
        {"slide", {path, {"VALUE", K::Number}},
         "moves a shown, interactable slider to VALUE, 0 to 1 along its range (with a warning under a cover)",
         "slide \"Options/Volume\" 0.5", kEvent, true, false, Slide},
        {"call", {{"Type.Operation", K::Word}, Opt({"ARG", K::Word})},
         "runs an operation of the first behaviour of that type in the loaded scenes (ARG an int "
         "when it reads as one, else a string)",
         "call GameManager.UpdateScore 5", false, true, false, Call},
        // --- the script's own -----------------------------------------------------------------
        {"print pref", {{"KEY", K::Word}}, "prints KEY=value", "print pref GameScore", false, false,
         false, PrintPref},
        {"print field", {{"Type.field", K::Word}, Opt(object)},
         "prints Type.field=value (see expect field)", "print field AI.heardPlayer Guard", false,
         false, false, PrintField},
        {"echo", {{"TEXT", K::Words}}, "prints the text", "echo \"dig done\"", false, false, false,
         Echo},
        {"ads fill", {{"", K::Choice, "on|off"}},
         "every advert load of both simulated advertising networks fills, or none does",
         "ads fill off", false, false, false, AdsFill},
        {"ads viewer", {{"", K::Choice, "watch|close|click"}},
         "what the player does with a full-screen advert: watch it, close it early, click it",
         "ads viewer close", false, false, false, AdsViewer},
        {"ads rewarded", {},
         "asks the advertising manager for a rewarded advert whose reward the script counts",
         "ads rewarded", false, false, false, AdsRewarded},
        {"remote body", {{"JSON", K::Rest}},
         "the rest of the line, as the remote-configuration server's answer (every switch it "
         "lacks reads false, as after a real fetch); load Splash or MainMenu and await the "
         "first fetch before",
         "remote body {\"policemin\": 3}", false, false, false, RemoteBody},
        // --- expectations (OP: == != < <= > >=) -----------------------------------------------
        {"expect pref", {{"KEY", K::Word}, op, {"VALUE", K::Word}}, "a key of the progress store",
         "expect pref GameScore >= 100", false, false, true, ExpectPref},
        {"expect active", {path, {"", K::Choice, "true|false"}}, "the object is shown, or hidden",
         "expect active Canvas true", false, false, true, ExpectActive},
        {"expect interactable", {path, {"", K::Choice, "true|false"}},
         "the button, toggle or slider can be used (shown and switched on), or cannot",
         "expect interactable \"Canvas/Buy\" false", false, false, true, ExpectInteractable},
        {"expect scene", {{"NAME", K::Word}}, "the active scene", "expect scene MainMenu", false,
         false, true, ExpectScene},
        {"expect log", {{"\"LINE\"", K::Word}}, "that exact line logged since the script started",
         "expect log \"Dig\"", false, false, true, ExpectLog},
        {"expect no log", {{"\"LINE\"", K::Word}}, "that exact line not logged since the script started",
         "expect no log \"Player caught\"", false, false, true, ExpectNoLog},
        {"expect text", {path, {"\"TEXT\"", K::Word}}, "the object's text",
         "expect text \"Canvas/Score\" \"100\"", false, false, true, ExpectText},
        {"expect timescale", {op, {"VALUE", K::Number}}, "the game's time scale",
         "expect timescale == 1", false, false, true, ExpectTimescale},
        {"expect rewards", {op, {"COUNT", K::Int}},
         "the rewards the script's `ads rewarded` adverts granted", "expect rewards == 1", false,
         false, true, ExpectRewards},
        {"expect advert", {{"", K::Choice, "shown|none"}},
         "a full-screen advert of either network is on screen, or none is", "expect advert none",
         false, false, true, ExpectAdvert},
        {"expect report",
         {{"SINK", K::Choice, "analytics|revenue|attribution"}, {"\"EVENT\"", K::Word},
          {"key=value ...", K::Pairs}},
         "a record of the event in that sink (analytics, revenue or attribution) since the "
         "script started, with those parameters",
         "expect report analytics \"level_start\" level=2", false, false, true, ExpectReport},
        {"expect no report",
         {{"SINK", K::Choice, "analytics|revenue|attribution"}, {"\"EVENT\"", K::Word},
          {"key=value ...", K::Pairs}},
         "no such record since the script started", "expect no report revenue \"ad_revenue\"",
         false, false, true, ExpectNoReport},
        {"expect field", {{"Type.field", K::Word}, op, {"VALUE", K::Word}, Opt(object)},
         "a field a behaviour of that type shows scripts (true|false, a number, a text): the one "
         "on OBJECT, else the first in the loaded scenes",
         "expect field Enemy.searchState == 1", false, false, true, ExpectField},
        {"expect position", {object, {"", K::Choice, "x|y|z"}, op, {"VALUE", K::Number}},
         "one coordinate of the object's world position, in metres",
         "expect position Player y > 0", false, false, true, ExpectPosition},
        {"expect distance", {object, object, op, {"METRES", K::Number}},
         "the distance between the two objects", "expect distance Player Enemy < 6", false, false,
         true, ExpectDistance},
    };
}

bool IsCount(std::string_view s) {
    int v;
    return ParseInt(s, v) && v >= 0;
}

// Checks one word against its argument's kind; the reason when it does not fit.
bool Fits(const CommandArg& arg, const std::string& word, std::string& why) {
    float f;
    int i;
    switch (arg.kind) {
        case K::Int:
            if (ParseInt(word, i)) return true;
            why = "not a whole number: " + word;
            return false;
        case K::Count:
            if (IsCount(word)) return true;
            why = "not a count (0 or more): " + word;
            return false;
        case K::Number:
            if (ParseFloat(word, f)) return true;
            why = "not a number: " + word;
            return false;
        case K::Seconds:
            if (ParseFloat(word, f) && f >= 0) return true;
            why = "not seconds (0 or more): " + word;
            return false;
        case K::Choice: {
            std::string_view rest = arg.choices;
            while (!rest.empty()) {
                const size_t bar = rest.find('|');
                if (rest.substr(0, bar) == word) return true;
                rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
            }
            why = "\"" + word + "\" is not " + std::string(arg.choices);
            return false;
        }
        case K::Op:
            if (std::find(std::begin(kOps), std::end(kOps), word) != std::end(kOps)) return true;
            why = "unknown comparison " + word;
            return false;
        default:
            return true;
    }
}

}  // namespace

// C#-like shortest text of a number: whole values without a fraction.
std::string NumberText(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

std::string Command::Usage() const {
    std::string u(name);
    for (const CommandArg& a : args) {
        std::string shown(a.kind == K::Choice && a.name.empty() ? a.choices : a.name);
        if (a.kind == K::Object) shown += " [N]";
        u += " " + (a.optional ? "[" + shown + "]" : shown);
    }
    return u;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> table = MakeTable();
    return table;
}

bool SplitCommandWords(std::string_view line, std::vector<std::string>& words, std::string& why) {
    words.clear();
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
            if (i >= line.size()) {
                why = "a quote is not closed";
                return false;
            }
            ++i;  // closing quote
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

CommandResult ParseCommand(std::string_view line, bool events_only, ParsedLine& out) {
    out = {};
    std::vector<std::string> w;
    std::string why;
    const Command* found = nullptr;
    size_t name_words = 0;
    // The longest name that matches the first words.
    for (const Command& c : Commands()) {
        size_t n = 1 + static_cast<size_t>(std::count(c.name.begin(), c.name.end(), ' '));
        if (n <= name_words) continue;
        size_t at = 0, k = 0;
        std::string_view rest = Trim(line);
        bool match = true;
        for (; k < n && match; ++k) {
            const size_t sp = c.name.find(' ', at);
            const std::string_view part = c.name.substr(at, sp == std::string_view::npos ? sp : sp - at);
            at = sp + 1;
            if (rest.substr(0, part.size()) != part ||
                (rest.size() > part.size() && rest[part.size()] != ' ' && rest[part.size()] != '\t'))
                match = false;
            else
                rest = Trim(rest.substr(part.size()));
        }
        if (match) {
            found = &c;
            name_words = n;
        }
    }
    if (!found || (events_only && !found->event)) {
        if (events_only) return Refused("\"" + std::string(line) + "\" is no event");
        const std::string first(Trim(line).substr(0, Trim(line).find_first_of(" \t")));
        // A known first word ("expect", "ads") with an unknown rest: name the ones there are.
        std::string family;
        for (const Command& c : Commands())
            if (c.name.substr(0, c.name.find(' ')) == first && c.name != first)
                family += (family.empty() ? "" : ", ") + std::string(c.name);
        if (!family.empty()) return Refused("no such " + first + " command; there are " + family);
        std::vector<std::string> firsts;
        for (const Command& c : Commands()) {
            std::string word(c.name.substr(0, c.name.find(' ')));
            if (std::find(firsts.begin(), firsts.end(), word) == firsts.end())
                firsts.push_back(std::move(word));
        }
        return Refused("unknown command \"" + first + "\"" + DidYouMean(first, firsts) +
                       " (--help-script lists them)");
    }
    const Command& c = *found;
    const std::string usage = "usage: " + c.Usage();
    // The text after the name, for a Rest argument.
    std::string_view after = Trim(line);
    for (size_t k = 0; k < name_words; ++k) {
        const size_t sp = after.find_first_of(" \t");
        after = sp == std::string_view::npos ? std::string_view{} : Trim(after.substr(sp));
    }
    if (!c.args.empty() && c.args.back().kind == K::Rest) {
        if (after.empty()) return Refused(usage);
        CommandValue v;
        v.text = std::string(after);
        v.given = true;
        out.command = &c;
        out.args.push_back(std::move(v));
        return Ok();
    }
    if (!SplitCommandWords(line, w, why)) return Refused(why + "; " + usage);
    size_t at = name_words;
    for (size_t ai = 0; ai < c.args.size(); ++ai) {
        const CommandArg& arg = c.args[ai];
        CommandValue v;
        if (arg.kind == K::Words || arg.kind == K::Pairs) {
            for (; at < w.size(); ++at) {
                if (arg.kind == K::Pairs) {
                    const size_t eq = w[at].find('=');
                    if (eq == std::string::npos || eq == 0)
                        return Refused("\"" + w[at] + "\" is not key=value; " + usage);
                    v.words.push_back(w[at]);
                } else {
                    v.text += (v.text.empty() ? "" : " ") + w[at];
                }
            }
            v.given = true;
            out.args.push_back(std::move(v));
            continue;
        }
        if (at >= w.size()) {
            if (arg.optional) {
                out.args.push_back(std::move(v));
                continue;
            }
            return Refused("missing " + std::string(arg.name.empty() ? arg.choices : arg.name) +
                           "; " + usage);
        }
        if (!Fits(arg, w[at], why)) return Refused(why + "; " + usage);
        v.text = w[at++];
        v.given = true;
        if (arg.kind == K::Object) {
            // The rank is there when the words left outnumber what the rest needs.
            size_t need_after = 0;
            for (size_t k = ai + 1; k < c.args.size(); ++k)
                need_after += !c.args[k].optional && c.args[k].kind != K::Words &&
                              c.args[k].kind != K::Pairs;
            const bool open_ended = std::any_of(c.args.begin() + static_cast<long>(ai) + 1,
                                                c.args.end(), [](const CommandArg& a) {
                                                    return a.kind == K::Words || a.kind == K::Pairs;
                                                });
            if (!open_ended && w.size() - at > need_after) {
                if (!IsCount(w[at])) return Refused("\"" + w[at] + "\" is not an object's rank");
                ParseInt(w[at++], v.rank);
            }
        }
        out.args.push_back(std::move(v));
    }
    if (at < w.size()) return Refused("too many words; " + usage);
    out.command = &c;
    return Ok();
}

CommandResult RunCommand(World& world, ScenarioRunner* runner, const ParsedLine& line) {
    if (!line.command) return Refused("no command");
    if (!runner && !line.command->event)
        return Refused(std::string(line.command->name) + " is no event");
    CommandContext context{world, runner, line.args};
    return line.command->run(context);
}

namespace {

// A misspelt object: the live names (or, for a path, the paths) nearest to it.
std::string NearObjects(World& world, const std::string& text) {
    const bool path = text.find('/') != std::string::npos;
    std::vector<std::string> names;
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed()) continue;
        std::string n = path ? o->Path() : o->name();
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
    }
    return DidYouMean(text, names);
}

}  // namespace

SceneObject* CommandContext::Object(size_t i, std::string& why) const {
    const CommandValue& v = args[i];
    if (v.rank < 0) {
        SceneObject* o = ResolveObject(world, v.text);
        if (!o) why = "no object at \"" + v.text + "\"" + NearObjects(world, v.text);
        return o;
    }
    int seen = 0;
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed() || o->Path() != v.text) continue;
        if (seen++ == v.rank) return o;
    }
    why = "no object at \"" + v.text + "\" (number " + std::to_string(v.rank) + ")";
    return nullptr;
}

SceneObject* ResolveObject(World& world, std::string_view path_or_name) {
    if (SceneObject* o = world.FindPath(path_or_name)) return o;
    if (path_or_name.find('/') == std::string_view::npos) {
        if (SceneObject* o = world.Find(path_or_name)) return o;
        return world.FindAny(path_or_name);
    }
    // A path whose root is not a scene root: the first object whose path ends with it.
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed()) continue;
        const std::string p = o->Path();
        if (p.size() >= path_or_name.size() &&
            p.compare(p.size() - path_or_name.size(), path_or_name.size(), path_or_name) == 0 &&
            (p.size() == path_or_name.size() || p[p.size() - path_or_name.size() - 1] == '/'))
            return o;
    }
    return nullptr;
}

void PrintCommands(std::ostream& out) {
    out << "Script commands, one a line (# outside double quotes starts a comment; a word with "
           "spaces goes in double quotes). OBJECT and PATH name an object by path or name; [N] "
           "picks the N-th live object with exactly that path. Replays hold the commands marked "
           "*.\n";
    for (const Command& c : Commands())
        out << "  " << c.Usage() << (c.event ? "  *" : "") << "\n      " << c.does << "\n";
}

}  // namespace cb
