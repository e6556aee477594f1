#pragma once
// Scenario scripts: one command a line, "#" starts a comment. A scripted player drives the
// game through the same inputs a person uses (virtual buttons, axes, UI clicks) plus a few
// stage directions (stand beside an object, face it). A failed expectation ends the run with
// exit status 1, a line that cannot be run with 2; both print the line and the reason.
// The commands are those of the one table in app/commands.h (`--help-script` prints it).
//
// `wait`, `frames` and `axis` play game time, 60 frames a second, as fast as the machine goes
// (at most kMaxWaitSeconds per line). `await` is the one command that waits in real time: it
// plays frames at real speed while outside requests (the remote-configuration fetch) are
// pending, at most SECONDS (up to kMaxAwaitSeconds), and fails if they are still pending then.

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

class World;
class SceneObject;
struct BuiltinScenario;

struct ScenarioResult {
    int exitCode = 0;     // 0 done, 1 an expectation failed, 2 a line could not be run
    std::string message;  // the failing line and the reason
};

class ScenarioRunner {
public:
    ScenarioRunner(World& world, std::ostream& out);

    // Runs a whole script; stops at the first failing line.
    ScenarioResult RunScript(std::string_view text, std::string_view source_name = "script");
    // Runs a built-in scenario.
    ScenarioResult RunBuiltin(const BuiltinScenario& scenario);
    // Runs one line (no comment handling); exit code 0 when it succeeded.
    ScenarioResult RunLine(std::string_view line);
    // The one line that ends every run: passed or failed, the expectations met and the game
    // time played since the run began; a run stopped by a line it could not run (status 2)
    // says so instead of "failed".
    void PrintSummary(const ScenarioResult& result) const;
    [[nodiscard]] int expectationsMet() const { return expectations_met_; }
    // Hears of every screen state the run reaches: after each line that ran, and after each
    // stretch of play a built-in scenario runs itself (`where` names it).
    std::function<void(std::string_view where)> onStep;

    // --- building blocks for built-in scenarios ------------------------------------------------
    void Frames(int n);
    void Wait(float seconds);
    // Frames until `predicate` holds, at most `limit` seconds of game frames.
    bool WaitUntil(const std::function<bool()>& predicate, float limit_seconds);
    SceneObject* Resolve(std::string_view path_or_name) const;
    void Say(std::string_view text);  // one line of the play-by-play
    [[nodiscard]] World& world() { return world_; }

    // --- what the command table's handlers read of the run ----------------------------------
    // The first log line the script can have caused.
    [[nodiscard]] size_t logMark();
    // How many records of that event the sink held when the script started.
    [[nodiscard]] int reportMark(std::string_view sink, std::string_view event) const;
    // The number of the sink's first record taken since the script started.
    [[nodiscard]] int64_t reportRecordMark(std::string_view sink) const;
    // Rewards granted to the script's own rewarded adverts (`ads rewarded`).
    [[nodiscard]] const std::shared_ptr<int>& rewardsGranted() const { return rewards_granted_; }

    static constexpr float kFrame = 1.f / 60.f;
    // The longest `wait` (and `axis`, and `frames` at 60 a second): one hour of game time.
    static constexpr float kMaxWaitSeconds = 3600.f;
    // The longest `await`, in real seconds.
    static constexpr float kMaxAwaitSeconds = 60.f;

private:
    ScenarioResult RunOneLine(std::string_view line);
    ScenarioResult Fail(int code, std::string reason) const;
    void Begin(std::string_view name);

    World& world_;
    std::ostream& out_;
    size_t log_mark_ = 0;  // log lines before the script started are not "seen"
    // Reports taken before the script started, by "sink/event", are not "seen" either.
    std::map<std::string, int, std::less<>> report_marks_;
    std::map<std::string, int64_t, std::less<>> report_records_;  // by sink: taken() at the start
    // Rewards granted to the script's own rewarded adverts (`ads rewarded`); shared with the
    // callbacks, which may run after the runner is gone.
    std::shared_ptr<int> rewards_granted_ = std::make_shared<int>(0);
    std::string current_line_;
    std::string run_name_ = "script";
    double run_start_ = 0;  // the world's unscaled time when the run began
    int expectations_met_ = 0;
    int line_depth_ = 0;  // inside RunLine: its own waits are not steps of their own
};

// Runs script lines for a built-in scenario until one fails; the first failure is kept.
//   ScriptSteps play(runner);
//   if (!play("look Prison_Bed") || !play("press Interact")) return play.result();
class ScriptSteps {
public:
    explicit ScriptSteps(ScenarioRunner& r) : r_(r) {}
    bool operator()(const std::string& line) {
        if (result_.exitCode != 0) return false;
        result_ = r_.RunLine(line);
        return result_.exitCode == 0;
    }
    // Every line in order, stopping at the first failure.
    bool All(std::initializer_list<const char*> lines) {
        for (const char* line : lines)
            if (!(*this)(line)) return false;
        return true;
    }
    bool Fail(int code, const std::string& why) {
        if (result_.exitCode == 0) result_ = {code, why};
        return false;
    }
    // The route of a built-in scenario depends on these keys; a store that already holds one
    // (an earlier run in the same data folder) would take another route, so the run stops
    // with exit 2 and says why rather than clearing the player's progress.
    bool RequireUnset(std::initializer_list<std::string_view> keys);
    [[nodiscard]] bool ok() const { return result_.exitCode == 0; }
    [[nodiscard]] ScenarioResult result() const { return result_; }

private:
    ScenarioRunner& r_;
    ScenarioResult result_;
};

// The stage directions of `look` and `goto`, shared with the soak player and replays; neither
// plays a frame. False with the reason when the scene has no player to move.
// Turns the player (the object tagged "Player", its camera tagged "MainCamera") to face `target`.
bool FaceObject(World& world, const SceneObject& target, std::string& why);
// Stands the player beside `target`, at the player's own height.
bool StandBeside(World& world, const SceneObject& target, std::string& why);

// One line of a script as it is run: its number (from 1) and its text without the comment and
// the blanks around it. Blank and comment-only lines are left out; a leading byte-order mark
// is dropped. The views point into the script's text.
struct ScriptLine {
    int number;
    std::string_view text;
};
std::vector<ScriptLine> ScriptLines(std::string_view text);

// Built-in scenarios, by name.
struct BuiltinScenario {
    std::string name;
    std::string summary;
    std::function<ScenarioResult(ScenarioRunner&)> run;
};
const std::vector<BuiltinScenario>& BuiltinScenarios();
// The scenarios of each area (scenarios_dig.cpp, scenarios_menus.cpp, scenarios_npc.cpp,
// scenarios_horror.cpp), gathered above.
std::vector<BuiltinScenario> DigScenarios();
std::vector<BuiltinScenario> MenuScenarios();
std::vector<BuiltinScenario> NpcScenarios();
std::vector<BuiltinScenario> HorrorScenarios();
std::vector<BuiltinScenario> RewardsScenarios();  // scenarios_rewards.cpp
std::vector<BuiltinScenario> ServicesScenarios();  // scenarios_services.cpp
std::vector<BuiltinScenario> AdsScenarios();       // scenarios_ads.cpp

}  // namespace cb
