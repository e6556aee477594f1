// The scenario script interpreter on a small scene: commands, expectations and exit codes.
#include "app/scenario.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/remote_config_client.h"
#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// The behaviour the scripts act on. It registers its operations by name, so a button binding and a
// script's call line reach the same code, and it keeps plain totals that the tests read
// afterwards.
class Counter : public GameBehaviour {
    CB_BEHAVIOUR(Counter)
public:
    Counter() {
        RegisterOp("Bump", std::function<void()>([this] { ++bumps; }));
        RegisterOp("Add", std::function<void(int)>([this](int v) { bumps += v; }));
        // Say writes to the world's log and not to the runner's output, which is why the script
        // checks it with expect log.
        RegisterOp("Say", std::function<void(const std::string&)>(
                              [this](const std::string& s) { log().Info("said " + s); }));
    }
    // Input is polled here, so a press counts only if a frame is played while it is down. Interact
    // is read as a button and Space as a key, and the two totals stay apart.
    void Update() override {
        if (world().input().GetButtonDown("Interact")) ++presses;
        if (world().input().GetKeyDown("Space")) ++spaces;
    }
    // Keeps the calls in order, so a repeated notice would show as a second equal entry.
    void OnApplicationFocus(bool focus) override { focusChanges.push_back(focus); }
    int bumps = 0;
    int presses = 0;
    int spaces = 0;
    std::vector<bool> focusChanges;
};

// The world and the output stream last for the whole test, so prefs, log lines, clock and objects
// left by one Run are still there for the next.
class ScenarioRunnerTest : public ::testing::Test {
protected:
    // Only registers how to build the room. The objects exist once a script runs load Room.
    void SetUp() override {
        world.RegisterScene("Room", [](World& w, Scene&) {
            auto* panel = w.CreateObject("Panel");
            auto* ok = w.CreateObject("Ok", panel);
            auto* counter = panel->AddComponent<Counter>();
            ok->AddComponent<Button>()->onClick.Bind(counter, "Bump");
            w.CreateObject("Label", panel)->AddComponent<Text>()->text = "3 left";
            // Has a button but is inactive: it can be found and asked about, yet a click on it is
            // refused.
            auto* hidden = w.CreateObject("Hidden", panel);
            hidden->AddComponent<Button>();
            hidden->SetActive(false);
        });
    }
    // Makes a new runner for each script over the shared world. The name given here is what
    // failure messages put before the line number, as in test.scn:2.
    ScenarioResult Run(const std::string& script) {
        ScenarioRunner runner(world, out);
        return runner.RunScript(script, "test.scn");
    }
    // Needs Room to be loaded, since the result of FindAny is used at once. The world owns the
    // counter.
    Counter* counter() { return world.FindAny("Panel")->GetComponent<Counter>(); }

    World world;
    std::ostringstream out;
};

TEST_F(ScenarioRunnerTest, APassingScriptDrivesTheGameAndPrints) {
    ScenarioResult r = Run(R"(# a comment line
load Room
expect scene Room
click Panel/Ok         # trailing comment
click Ok
call Counter.Add 5
call Counter.Say "two words"
press Interact
press Space
press key:Space
pref GameScore int 1500
expect pref GameScore >= 1000
expect pref GameScore == 1500
expect active Panel/Hidden false
expect text Label "3 left"
expect log "said two words"
print pref GameScore
wait 0.5
)");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    // Two clicks, by path and by bare name, bump once each, and Add brings 5: 1 + 1 + 5 = 7.
    EXPECT_EQ(counter()->bumps, 7);
    EXPECT_EQ(counter()->presses, 1);
    EXPECT_EQ(counter()->spaces, 2);  // "Space" is the key, as is "key:Space"
    EXPECT_NE(out.str().find("GameScore=1500\n"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, RemoteBodyIsHandledAsTheServersAnswer) {
    // The settings are static and outlive any one World, so they are reset before and after to
    // keep tests from seeing each other's values.
    RemoteConfigurationSetting::ResetStatics();
    EXPECT_EQ(Run("remote body {\"IsPauesAds\": true}").exitCode, 2) << "no services object yet";
    world.CreateObject("AdsManager")->AddComponent<RemoteConfigurationSetting>();
    // The body contains spaces and quotes, so the command has to take the rest of the line as one
    // JSON text and not split it into words.
    ScenarioResult r = Run("remote body { \"IsShowAllAds\": true, \"IsPauesAds\": false, \"policemin\": 30 }\n");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_TRUE(RemoteConfigurationSetting::IsShowAllAds);
    EXPECT_FALSE(RemoteConfigurationSetting::IsPauesAds);
    EXPECT_FALSE(RemoteConfigurationSetting::IsExitAds) << "a switch the body lacks reads false";
    // The number arrives under the key policemin and lands in the field policemintset, as a float.
    EXPECT_FLOAT_EQ(RemoteConfigurationSetting::instance->policemintset, 30.f);
    // An array, text that is not JSON and a missing body are refused, not taken as an empty
    // answer.
    for (const char* bad : {"remote body [1, 2]", "remote body IsPauesAds=false", "remote body"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(bad).exitCode, 2);
    }
    for (const char* empty : {"remote body {}", "remote body { }"}) {
        SCOPED_TRACE(empty);
        // Set to true first, so that the false read below can only come from handling the empty
        // body. An object without keys is still a valid answer.
        RemoteConfigurationSetting::IsShowAllAds = true;
        EXPECT_EQ(Run(empty).exitCode, 0);
        EXPECT_FALSE(RemoteConfigurationSetting::IsShowAllAds);
    }
    RemoteConfigurationSetting::ResetStatics();
}

// Status 1 means the line was understood and the game's state did not match. Status 2 is kept for
// lines that cannot run.
TEST_F(ScenarioRunnerTest, FailedExpectationsExitOneWithTheLine) {
    struct Case {
        const char* line;
    };
    // An object that does not exist counts as a failed expectation too, as the Nowhere line shows.
    const Case cases[] = {
        {"expect pref GameScore > 0"},
        {"expect active Panel/Hidden true"},
        {"expect text Label \"4 left\""},
        {"expect log \"never said\""},
        {"expect scene Elsewhere"},
        {"expect active Nowhere true"},
    };
    for (const Case& c : cases) {
        ScenarioResult r = Run(std::string("load Room\n") + c.line + "\n");
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_NE(r.message.find("test.scn:2"), std::string::npos) << r.message;
    }
}

// Each comparison at and beside its boundary, for a whole number, a float and a text.
TEST_F(ScenarioRunnerTest, ExpectationsCompareWithEachOperatorAtItsBoundary) {
    struct Case {
        const char* op;
        const char* value;
        bool holds;
    };
    // The stored value is 5, so 4, 5 and 6 are just below, at and just above it. Swapping < with
    // <= would change the answer for 5.
    const Case cases[] = {
        {"==", "5", true},  {"==", "6", false}, {"!=", "5", false}, {"!=", "4", true},
        {"<", "5", false},  {"<", "6", true},   {"<=", "5", true},  {"<=", "4", false},
        {">", "5", false},  {">", "4", true},   {">=", "5", true},  {">=", "6", false},
    };
    for (const Case& c : cases) {
        for (const char* type : {"int", "float"}) {
            const std::string expect = std::string("expect pref Count ") + c.op + " " + c.value;
            SCOPED_TRACE(std::string(type) + ": " + expect);
            // The script stores the value itself, so the second round replaces the int under Count
            // with a float and runs the same twelve cases.
            const ScenarioResult r = Run(std::string("pref Count ") + type + " 5\n" + expect + "\n");
            // A comparison that does not hold must give exactly 1. A 2 would mean the operator or
            // the value was not understood.
            EXPECT_EQ(r.exitCode, c.holds ? 0 : 1) << r.message;
        }
    }
    // Texts compare in byte order.
    EXPECT_EQ(Run("pref Name string b\nexpect pref Name <= \"b\"\nexpect pref Name >= \"b\"\n"
                  "expect pref Name > \"a\"\nexpect pref Name < \"c\"\n")
                  .exitCode,
              0);
    // The failing side for texts: b sorts before c, and in the next line after a.
    EXPECT_EQ(Run("pref Name string b\nexpect pref Name >= \"c\"\n").exitCode, 1);
    EXPECT_EQ(Run("pref Name string b\nexpect pref Name <= \"a\"\n").exitCode, 1);
}

TEST_F(ScenarioRunnerTest, LinesThatCannotRunExitTwo) {
    // These fail for different reasons: an unknown scene, an inactive button, an object without a
    // button, an unknown type or operation, an unknown command, a wait that is no number, a
    // fraction given for an int, and an unknown operator.
    const char* lines[] = {
        "load NoSuchScene",   "click Panel/Hidden",     "click Label",
        "call Nobody.Bump",   "call Counter.Missing",   "frobnicate",
        "wait soon",          "pref GameScore int 1.5", "expect pref GameScore ~ 3",
    };
    for (const char* line : lines) {
        // The room is loaded first, so the click and call lines are refused for their own fault
        // and not for an empty world.
        ScenarioResult r = Run(std::string("load Room\n") + line + "\n");
        EXPECT_EQ(r.exitCode, 2) << line << " -> " << r.message;
    }
}

TEST_F(ScenarioRunnerTest, AdsCommandsSetFillAndViewerOfBothNetworks) {
    ScenarioResult r = Run("ads fill off\nads viewer close\n");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    world.ads().ForEach([](SimulatedAdNetwork& n) {
        EXPECT_EQ(n.config().fillRate, 0.f);
        EXPECT_EQ(n.config().viewer, AdViewer::Close);
    });
    // The opposite settings follow on the same networks, so neither pair of checks can pass merely
    // because the values were already there.
    r = Run("ads fill on\nads viewer click\n");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    world.ads().ForEach([](SimulatedAdNetwork& n) {
        EXPECT_EQ(n.config().fillRate, 1.f);
        EXPECT_EQ(n.config().viewer, AdViewer::Click);
    });
    // An unknown value for each setting, then no setting at all, then an unknown one.
    for (const char* line : {"ads fill maybe", "ads viewer sleep", "ads", "ads volume up"})
        EXPECT_EQ(Run(std::string(line) + "\n").exitCode, 2) << line;
}

TEST_F(ScenarioRunnerTest, FocusReachesTheBehavioursOncePerChange) {
    ScenarioResult r = Run("load Room\nfocus lost\nfocus lost\nfocus back\n");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    // Three focus lines give two calls: the second "focus lost" changes nothing and is not passed
    // on. Loading the room makes no call either.
    EXPECT_EQ(counter()->focusChanges, (std::vector<bool>{false, true}));
    EXPECT_TRUE(world.applicationFocused());
    EXPECT_EQ(Run("focus away\n").exitCode, 2);
    EXPECT_EQ(Run("focus\n").exitCode, 2);
}

TEST_F(ScenarioRunnerTest, AdvertCommandsWithoutAnAdvertisingManager) {
    struct Case {
        const char* script;
        int exitCode;
    };
    // Asking for a rewarded advert needs a manager, but the expectations still have an answer
    // without one: no advert is showing and the reward count is 0. A malformed word, operator or
    // number gives 2 even so, not 1.
    const Case cases[] = {
        {"ads rewarded\n", 2},  // nothing to ask
        {"expect advert none\n", 0},
        {"expect advert shown\n", 1},
        {"expect advert maybe\n", 2},
        {"expect rewards == 0\n", 0},
        {"expect rewards > 0\n", 1},
        {"expect rewards ~ 0\n", 2},
        {"expect rewards == many\n", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.script).exitCode, c.exitCode) << c.script;
}

TEST_F(ScenarioRunnerTest, ExpectReportSeesOnlyRecordsMadeSinceTheScriptStarted) {
    AttributionService& attribution = world.reports().attribution();
    attribution.Init("0123456789abcdef", {}, nullptr);
    attribution.Track("panel_interaction", {{"panel_name", std::string("Before")}});
    // One runner plays all the scripts below, and the point it counts from does not move with each
    // RunScript. The During record is made between a.scn and b.scn, and b.scn still sees it; a new
    // runner for b.scn would not.
    ScenarioRunner runner(world, out);
    // Made before the script began: not seen.
    EXPECT_EQ(runner.RunScript("expect report attribution \"panel_interaction\"\n", "a.scn").exitCode,
              1);
    attribution.Track("panel_interaction", {{"panel_name", std::string("During")}});
    world.reports().revenue().ReportAdRevenue({"AppLovin", "AppLovin", 0.1, "USD", {}});
    ScenarioResult r = runner.RunScript(
        "expect report attribution \"panel_interaction\"\nexpect report revenue \"ad_revenue\"\n",
        "b.scn");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    // The same event name exists among the revenue reports, but each kind of report is searched on
    // its own, so analytics does not have it.
    r = runner.RunScript("expect report analytics \"ad_revenue\"\n", "c.scn");
    EXPECT_EQ(r.exitCode, 1) << r.message;
    EXPECT_NE(r.message.find("the analytics reports have no \"ad_revenue\" since the script started"),
              std::string::npos)
        << r.message;
    // crash is not a kind of report the command knows, so the line is refused instead of failing.
    EXPECT_EQ(runner.RunScript("expect report crash \"x\"\n", "d.scn").exitCode, 2);
}

// Starts an outside request (the remote-configuration service's initialisation) when it
// starts, and notes when the answer came.
class Asker : public GameBehaviour {
    CB_BEHAVIOUR(Asker)
public:
    void Start() override {
        // Both arguments of the answer are ignored: success or failure, the request counts as
        // answered. The callback holds a pointer to this behaviour, so the object has to live
        // until the answer comes.
        world().remoteConfig().Initialize(
            [this](bool, const std::string&) { answered = true; });
    }
    bool answered = false;
};

TEST_F(ScenarioRunnerTest, AwaitPlaysFramesUntilOutsideRequestsAreAnsweredWithinItsBound) {
    world.RegisterScene("Asking", [](World& w, Scene&) {
        w.CreateObject("Asker")->AddComponent<Asker>();
    });
    // Pending at once and the bound already reached: a failed expectation.
    ScenarioResult r = Run("load Asking\nawait 0\n");
    EXPECT_EQ(r.exitCode, 1) << r.message;
    EXPECT_NE(r.message.find("outside requests still pending after 0 s"), std::string::npos)
        << r.message;

    // Loading the scene again makes a new Asker, whose Start sends a new request. This time the
    // bound leaves enough frames for the answer.
    r = Run("load Asking\nawait 2\n");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_TRUE(world.FindAny("Asker")->GetComponent<Asker>()->answered);
    EXPECT_FALSE(world.OutsideRequestsPending());

    // Not a number, below zero, and above the longest wait the command accepts.
    for (const char* line : {"await soon", "await -1", "await 61"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line).exitCode, 2);
    }
}

TEST_F(ScenarioRunnerTest, ClockSetsAndAdvancesTheDevicesLocalTime) {
    world.device().SetWallClock(0, 3600);  // one hour east of UTC
    ScenarioResult r = Run("clock set 2026-12-24T09:00:00\n");
    ASSERT_EQ(r.exitCode, 0) << r.message;
    // Local time is held as seconds since 1970 with the offset already added, so UTC is 3600 less,
    // 08:00 on the same day.
    EXPECT_EQ(world.device().LocalNow(), 1798102800);  // 2026-12-24 09:00:00 local
    EXPECT_EQ(world.device().UtcNow(), 1798102800 - 3600);
    r = Run("clock advance 90\nclock advance -30\n");
    ASSERT_EQ(r.exitCode, 0) << r.message;
    // 90 forward and 30 back is a net 60 seconds: 1798102800 + 60. Negative steps are allowed.
    EXPECT_EQ(world.device().LocalNow(), 1798102860);

    // A wrong date format, a day that February does not have, a step that is no number, an unknown
    // verb and a missing time.
    for (const char* line : {"clock set 24/12/2026", "clock set 2026-02-30T00:00:00",
                             "clock advance soon", "clock stop 5", "clock set"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line).exitCode, 2);
    }
    // The refused lines must leave the clock where it was.
    EXPECT_EQ(world.device().LocalNow(), 1798102860);
}

TEST_F(ScenarioRunnerTest, LogLinesFromBeforeTheScriptAreNotSeen) {
    // Logged before Run makes its runner, so it lies before the point from which the runner reads
    // the log.
    world.log().Info("old line");
    EXPECT_EQ(Run("expect log \"old line\"\n").exitCode, 1);
}

// The expectations that read the game's state, each holding and failing on a small room: a
// behaviour's declared fields, positions, distances, sliders, interactable widgets, log lines
// not logged and reports' parameters.
class Sentry : public GameBehaviour {
    CB_BEHAVIOUR(Sentry)
    CB_FIELDS(Sentry, alert, range, state, label, Busy)
public:
    bool alert = true;
    float range = 2.5f;
    int state = 3;
    std::string label = "north gate";
    // True for the initial state of 3, which the Sentry.Busy case relies on.
    [[nodiscard]] bool Busy() const { return state > 2; }
};

// All cases run line by line on one runner and one loaded scene, so what a line changes stays for
// the lines after it.
TEST(ScenarioStateExpectations, HoldAndFailOnTheRoomsState) {
    World world;
    world.RegisterScene("Yard", [](World& w, Scene&) {
        // This first Tower, rank 0, stands at the origin and carries the Sentry. A path without a
        // rank means this one.
        w.CreateObject("Tower")->AddComponent<Sentry>();
        w.CreateObject("Tower")->SetPosition({0, 0, 4});  // a second of that name, rank 1
        w.CreateObject("Lookout")->AddComponent<Sentry>()->alert = false;
        // Chosen for whole distances: from the first Tower the square root of 9 + 16 is 5, and
        // from the second, at z 4, it is 3.
        w.CreateObject("Gate")->SetPosition({3, 0, 4});
        auto* canvas = w.CreateObject("Canvas");
        auto* volume = w.CreateObject("Volume", canvas)->AddComponent<Slider>();
        // A range other than 0 to 1 shows that slide takes a share of the range and not the value
        // itself.
        volume->SetMinValue(10);
        volume->SetMaxValue(20);
        w.CreateObject("Off", canvas)->AddComponent<Button>()->interactable = false;
        w.CreateObject("On", canvas)->AddComponent<Toggle>();
    });
    std::ostringstream out;
    ScenarioRunner runner(world, out);
    // The cases below rest on this scene, so the test stops here if it does not load.
    ASSERT_EQ(runner.RunLine("load Yard").exitCode, 0);
    // Logged after the runner was made, so the log expectations can see it. The report on the next
    // line is in reach for the same reason.
    world.log().Info("gate opened");
    // One whole number, one text and one fraction, so parameters of all three types are matched.
    // The case score=1.50 holds against 1.5, so numbers are not compared by their spelling.
    world.reports().analytics().sink().Append("level_start", {{"level", int64_t{2}}, {"mode", "story"}, {"score", 1.5}});
    struct Case {
        const char* line;
        int code;
        // An empty text is found in any message, so a case without a reason checks only its
        // status.
        const char* why = "";
    };
    // A path with no object gives 1, since the game may simply lack it at that moment. A type or
    // field that cannot be found, a value of the wrong kind or an object without the needed widget
    // gives 2.
    const Case cases[] = {
        {"expect field Sentry.alert == true", 0},
        {"expect field Sentry.alert != true", 1, "expected Sentry.alert != true, found true"},
        {"expect field Sentry.range > 2", 0},
        {"expect field Sentry.range >= 2.6", 1, "found 2.5"},
        {"expect field Sentry.state == 3", 0},
        {"expect field Sentry.label == \"north gate\"", 0},
        {"expect field Sentry.Busy == true", 0},
        {"expect field Sentry.alert < true", 2, "compares with == or != only"},
        {"expect field Sentry.range == far", 2, "is a number"},
        {"expect field Sentry.mood == 1", 2, "has no field mood"},
        {"expect field Ghost.alert == true", 2, "no behaviour of type Ghost"},
        {"expect field alert == true", 2, "Type.field"},
        {"expect field Sentry.alert == false Lookout", 0},
        {"expect field Sentry.alert == false", 1, "found true"},  // the first one, the tower's
        {"expect field Sentry.alert == true Tower 1", 2, "has no behaviour of type Sentry"},
        {"expect field Sentry.alert == true Nowhere", 1, "no object at"},
        {"expect position Tower 1 z == 4", 0},
        {"expect position Tower z == 4", 1, "found 0"},
        {"expect position Gate x > 3", 1, "found 3"},
        {"expect position Nowhere x > 3", 1, "no object at \"Nowhere\""},
        {"expect distance Tower 1 Gate == 3", 0},
        {"expect distance Tower Gate <= 5", 0},
        {"expect distance Tower Gate < 4.9", 1, "found 5 m"},
        {"slide Canvas/Volume 0.5", 0},
        {"slide Canvas/Volume 1.5", 2, "from 0 to 1"},
        {"slide Canvas/Off 0.5", 2, "has no slider"},
        {"expect interactable Canvas/Off false", 0},
        {"expect interactable Canvas/Off true", 1, "it is not"},
        {"expect interactable Canvas/On true", 0},
        {"expect interactable Canvas/Volume true", 0},
        {"expect interactable Gate true", 2, "has no button, toggle or slider"},
        {"expect no log \"gate closed\"", 0},
        {"expect no log \"gate opened\"", 1, "was logged since the script started"},
        {"expect report analytics \"level_start\" level=2 mode=story", 0},
        {"expect report analytics \"level_start\" score=1.50", 0},
        {"expect report analytics \"level_start\" level=3", 1, "has level=2"},
        {"expect report analytics \"level_start\" stage=1", 1, "has no stage"},
        {"expect no report analytics \"level_start\" level=3", 0},
        {"expect no report analytics \"level_start\"", 1, "have 1 of"},
        {"expect no report revenue \"level_start\"", 0},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = runner.RunLine(c.line);
        EXPECT_EQ(r.exitCode, c.code) << c.line << ": " << r.message;
        EXPECT_NE(r.message.find(c.why), std::string::npos) << c.line << ": " << r.message;
    }
    // Half of the way from 10 to 20 is 10 + 0.5 * 10 = 15. The refused slide to 1.5 came later and
    // must not have moved it.
    EXPECT_FLOAT_EQ(world.FindAny("Volume")->GetComponent<Slider>()->value(), 15.f);
}

// A report taken before the script started is not "seen", with parameters or without.
TEST(ScenarioStateExpectations, ReportsFromBeforeTheScriptAreNotSeen) {
    World world;
    // Appended before the runner below is made, which is what puts it out of reach.
    world.reports().analytics().sink().Append("level_start", {{"level", int64_t{2}}});
    std::ostringstream out;
    ScenarioRunner runner(world, out);
    // The parameter matches the old report exactly, so only its time can make this line hold.
    EXPECT_EQ(runner.RunLine("expect no report analytics \"level_start\" level=2").exitCode, 0);
    EXPECT_EQ(runner.RunLine("expect no report analytics \"level_start\"").exitCode, 0);
    EXPECT_EQ(runner.RunLine("expect report analytics \"level_start\"").exitCode, 1);
}

TEST_F(ScenarioRunnerTest, TheSummarySaysPassedFailedOrRefused) {
    struct Case {
        const char* script;
        const char* summary;
    };
    // The expected texts stop before the played time where that depends on the run. A script
    // refused on its first line has played nothing, so there 0.0 s is fixed. The counts also cover
    // the wording: "1 expectation" but "0 expectations".
    const Case cases[] = {
        {"load Room\nexpect scene Room\n", "t.scn: passed, 1 expectation met, "},
        {"load Room\nexpect scene Elsewhere\n", "t.scn: failed, 0 expectations met, "},
        {"frobnicate\n", "t.scn: refused (status 2), 0.0 s"},
        {"echo \"open\n", "t.scn: refused (status 2), 0.0 s"},
        {"load Room\nexpect scene Room\nclick Panel/Hidden\n",
         "t.scn: refused (status 2), after 1 expectation met, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A world per case, so no scene or played time carries over from the script before.
        World fresh;
        fresh.RegisterScene("Room", [](World& w, Scene&) {
            auto* hidden = w.CreateObject("Hidden", w.CreateObject("Panel"));
            hidden->AddComponent<Button>();
            hidden->SetActive(false);
        });
        std::ostringstream said;
        ScenarioRunner runner(fresh, said);
        // The summary goes to the runner's own stream, after anything the script printed, so the
        // check below searches for the text instead of comparing the whole output.
        runner.PrintSummary(runner.RunScript(c.script, "t.scn"));
        EXPECT_NE(said.str().find(c.summary), std::string::npos) << said.str();
    }
}

}  // namespace
}  // namespace cb
