// Delayed calls, routines and pause semantics, driven by the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace cb {
namespace {

// Steps a world by hand in frames of a sixtieth of a second and checks when delayed calls,
// routines and scene loads take effect. Ticker supplies named operations for the delayed calls and
// is the behaviour that routines run on, while routines write their progress into a Trace. Most
// checks stop a little before or after a due time, so frame rounding can't decide them. Setting
// the time scale to 0 separates game time from real time, which shows the clock each kind of wait
// follows.
constexpr float kDt = 1.f / 60.f;

// Registers its operations in the constructor instead of a table. The lambdas capture this, so
// they're valid only as long as the behaviour lives.
class Ticker : public GameBehaviour {
    CB_BEHAVIOUR(Ticker)
public:
    Ticker() {
        RegisterOp("Ping", std::function<void()>([this] {
            // Keeps the game time of each ping, so tests can check when it ran as well as how
            // often.
            pings.push_back(time().time);
            if (calls) ++*calls;
        }));
        RegisterOp("Add", std::function<void(int)>([this](int v) { sum += v; }));
        RegisterOp("Cancel", std::function<void()>([this] { CancelInvoke("Ping"); }));
    }
    std::vector<double> pings;
    int sum = 0;
    int* calls = nullptr;  // also counts the pings, outside the behaviour
};

struct Fixture : ::testing::Test {
    World world;
    SceneObject* object = world.CreateObject("T");
    Ticker* ticker = object->AddComponent<Ticker>();
};

using DelayedCallTest = Fixture;

TEST_F(DelayedCallTest, OnceRepeatingAndCancelByName) {
    ticker->Invoke("Ping", 0.5f);
    world.RunFor(0.45f, kDt);
    EXPECT_TRUE(ticker->pings.empty());
    // 0.45 + 0.1 passes the due time of 0.5. A single call then leaves the pending list by itself.
    world.RunFor(0.1f, kDt);
    ASSERT_EQ(ticker->pings.size(), 1u);
    EXPECT_FALSE(ticker->IsInvoking("Ping"));

    ticker->pings.clear();
    ticker->InvokeRepeating("Ping", 0.4f, 1.f);
    world.RunFor(3.45f, kDt);  // due at 0.4, 1.4, 2.4, 3.4
    EXPECT_EQ(ticker->pings.size(), 4u);
    ticker->CancelInvoke("Ping");
    // Without the cancel, the pings due at 4.4 and 5.4 would fall inside this run.
    world.RunFor(2.f, kDt);
    EXPECT_EQ(ticker->pings.size(), 4u);
}

TEST_F(DelayedCallTest, ACallMayCancelItsOwnRepetition) {
    ticker->InvokeRepeating("Ping", 0.1f, 0.1f);
    // Pings come at 0.1, 0.2 and 0.3, and the cancel falls before the one at 0.4. Cancel is itself
    // a delayed call, so the list of pending calls changes while due calls are being run.
    ticker->Invoke("Cancel", 0.35f);
    world.RunFor(1.f, kDt);
    EXPECT_EQ(ticker->pings.size(), 3u);
}

TEST_F(DelayedCallTest, ARepeatingCallWithoutAPositiveRateIsRefusedWithAWarning) {
    for (float rate : {0.f, -1.f}) {
        // Pings and log are emptied for each rate, so the warning for 0 can't satisfy the check
        // for -1.
        ticker->pings.clear();
        world.log().Clear();
        ticker->InvokeRepeating("Ping", 0.1f, rate);
        EXPECT_FALSE(ticker->IsInvoking("Ping")) << rate;
        world.RunFor(1.f, kDt);
        EXPECT_TRUE(ticker->pings.empty()) << rate;  // not once, let alone every frame
        EXPECT_TRUE(world.log().Contains(
            LogLevel::Warning,
            "Ticker: the repeating call \"Ping\" was refused: its rate must be more than 0 "
            "seconds."))
            << rate;
    }
}

TEST_F(DelayedCallTest, UnknownNamesDoNothingAndSurviveDeactivationButDieWithTheObject) {
    int calls = 0;
    ticker->calls = &calls;
    ticker->Invoke("NoSuchOperation", 0.1f);
    ticker->Invoke("Ping", 0.2f);
    object->SetActive(false);
    world.RunFor(0.3f, kDt);
    EXPECT_EQ(ticker->pings.size(), 1u);  // ran while the object was hidden
    EXPECT_EQ(calls, 1);                  // and the unknown name ran nothing
    EXPECT_EQ(ticker->sum, 0);
    EXPECT_FALSE(ticker->IsInvoking("NoSuchOperation"));

    // Scheduled while the object is still inactive, then left pending when the object is
    // destroyed.
    ticker->Invoke("Ping", 0.2f);
    const Ref<Ticker> ref(ticker);
    world.Destroy(object);
    world.RunFor(0.5f, kDt);  // must not touch the freed behaviour
    EXPECT_EQ(ref.get(), nullptr);
    // The ticker can't be read any more, so the count is kept in a local that outlives it.
    EXPECT_EQ(calls, 1);  // the pending call died with it
}

TEST_F(DelayedCallTest, PauseHoldsDelayedCalls) {
    ticker->Invoke("Ping", 0.5f);
    // Five real seconds at scale 0 add nothing to game time, so the full 0.5 is still to wait
    // afterwards.
    world.SetTimeScale(0.f);
    world.RunFor(5.f, kDt);
    EXPECT_TRUE(ticker->pings.empty());
    world.SetTimeScale(1.f);
    world.RunFor(0.55f, kDt);
    EXPECT_EQ(ticker->pings.size(), 1u);
}

// A hold (a full-screen advert, or its loading panel) stops game time like a pause, but leaves
// the game's own TimeScale alone: what the game sets meanwhile counts once the hold ends, and
// the scale it had when the hold began is kept for whoever gives it back.
TEST_F(DelayedCallTest, AHoldStopsGameTimeAndKeepsTheGamesScale) {
    ticker->Invoke("Ping", 0.5f);
    world.SetTimeScale(0.5f);
    world.HoldTime(true);
    world.RunFor(5.f, kDt);
    EXPECT_TRUE(ticker->pings.empty());
    EXPECT_TRUE(world.timeHeld());
    EXPECT_EQ(world.time().timeScale, 0.f);
    EXPECT_EQ(world.timeScale(), 0.5f);
    EXPECT_EQ(world.timeScaleBeforeHold(), 0.5f);
    world.SetTimeScale(1.f);  // the game's own change stands behind the hold
    world.RunFor(1.f, kDt);
    EXPECT_TRUE(ticker->pings.empty());
    EXPECT_EQ(world.timeScaleBeforeHold(), 0.5f);
    world.HoldTime(false);
    world.RunFor(0.55f, kDt);
    EXPECT_FALSE(world.timeHeld());
    EXPECT_EQ(world.time().timeScale, 1.f);
    EXPECT_EQ(ticker->pings.size(), 1u);
}

// Repetitions run on game time too: a repetition started after a pause (when game time lags
// real time) and one paused half-way keep their beat in game seconds.
TEST_F(DelayedCallTest, RepetitionsRunOnGameTime) {
    // Puts game time about 2 s behind real time before anything is scheduled. A due time taken
    // from the wrong clock would then miss the beats checked below.
    world.SetTimeScale(0.f);
    world.RunFor(2.f, kDt);
    world.SetTimeScale(1.f);
    const double start = world.time().time;
    ticker->InvokeRepeating("Ping", 0.5f, 1.f);
    world.RunFor(1.6f, kDt);  // due at +0.5 and +1.5
    ASSERT_EQ(ticker->pings.size(), 2u);
    // A call runs on a frame, not between frames, so it may be up to one frame away from its exact
    // due time.
    EXPECT_NEAR(ticker->pings[0] - start, 0.5, kDt);
    EXPECT_NEAR(ticker->pings[1] - start, 1.5, kDt);

    world.SetTimeScale(0.f);
    world.RunFor(3.f, kDt);
    EXPECT_EQ(ticker->pings.size(), 2u);
    world.SetTimeScale(1.f);
    // 1.6 game seconds had passed before the pause, so one more reaches 2.6 and takes in the beat
    // at 2.5. The three paused seconds count for nothing.
    world.RunFor(1.f, kDt);  // due at +2.5 game seconds
    ASSERT_EQ(ticker->pings.size(), 3u);
    EXPECT_NEAR(ticker->pings[2] - start, 2.5, kDt);
}

TEST_F(DelayedCallTest, OperationsTakeNoArgumentAnIntOrAString) {
    EXPECT_TRUE(ticker->CallOp("Add", 5));
    EXPECT_EQ(ticker->sum, 5);
    EXPECT_FALSE(ticker->CallOp("Add"));  // needs its argument
    EXPECT_TRUE(ticker->CallOp("Ping", 3));  // an argument to a plain operation is dropped
    EXPECT_FALSE(ticker->CallOp("ping"));
}

// --- routines ---------------------------------------------------------------------------------

struct Trace {
    std::vector<std::string> steps;
};

// The coroutine keeps a reference to the trace, not a copy, so the trace must outlive every
// resumption. "begin" comes before the wait and shows whether the body ran at once on starting.
Routine Sleeper(Trace& t, float seconds) {
    t.steps.push_back("begin");
    co_await WaitSeconds(seconds);
    t.steps.push_back("scaled");
}

// Waits of 0 s in a loop: one lap a frame.
Routine ZeroWaits(Trace& t, int laps) {
    for (int i = 0; i < laps; ++i) {
        t.steps.push_back("lap");
        co_await WaitSeconds(0);
    }
    // Written only after the last wait, so three laps need three frames after the start to get
    // here.
    t.steps.push_back("done");
}

Routine RealSleeper(Trace& t, float seconds) {
    co_await WaitRealSeconds(seconds);
    t.steps.push_back("real");
}

Routine Framer(Trace& t, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Waits before it records, so each "frame" stands for one resumption and none appears at
        // the start.
        co_await NextFrame();
        t.steps.push_back("frame");
    }
}

Routine Inner(Trace& t) {
    t.steps.push_back("inner-begin");
    co_await WaitSeconds(0.5f);
    t.steps.push_back("inner-end");
}

Routine Outer(Trace& t) {
    t.steps.push_back("outer-begin");
    // Runs Inner up to its own wait, then stays suspended until Inner has finished.
    co_await Inner(t);
    t.steps.push_back("outer-end");
}

using RoutineTest = Fixture;

TEST_F(RoutineTest, RunsToTheFirstWaitAtOnceThenWakesWhenDue) {
    Trace t;
    ticker->StartRoutine(Sleeper(t, 1.f));
    EXPECT_EQ(t.steps, (std::vector<std::string>{"begin"}));
    world.RunFor(0.95f, kDt);
    EXPECT_EQ(t.steps.size(), 1u);
    world.RunFor(0.1f, kDt);
    EXPECT_EQ(t.steps.back(), "scaled");
    EXPECT_EQ(ticker->RunningRoutineCount(), 0);
}

// A wait of 0 s still yields: it never completes inside the frame that asked for it, so a
// loop of them cannot spin.
TEST_F(RoutineTest, AWaitOfZeroSecondsYieldsUntilTheNextFrame) {
    Trace t;
    ticker->StartRoutine(ZeroWaits(t, 3));
    EXPECT_EQ(t.steps, (std::vector<std::string>{"lap"}));
    // Each step completes exactly one wait: the first two add a lap, the third leaves the loop and
    // adds "done".
    world.Step(kDt);
    EXPECT_EQ(t.steps.size(), 2u);
    world.Step(kDt);
    EXPECT_EQ(t.steps.size(), 3u);
    world.Step(kDt);
    EXPECT_EQ(t.steps, (std::vector<std::string>{"lap", "lap", "lap", "done"}));
}

TEST_F(RoutineTest, NestedRoutineResumesItsCaller) {
    Trace t;
    ticker->StartRoutine(Outer(t));
    world.RunFor(0.6f, kDt);
    EXPECT_EQ(t.steps, (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end",
                                                 "outer-end"}));
}

TEST_F(RoutineTest, PauseHoldsScaledWaitsButNotRealOrFrameWaits) {
    Trace scaled, real, frames;
    ticker->StartRoutine(Sleeper(scaled, 0.5f));
    ticker->StartRoutine(RealSleeper(real, 0.5f));
    ticker->StartRoutine(Framer(frames, 3));
    world.SetTimeScale(0.f);
    world.RunFor(1.f, kDt);
    // Only "begin" is there: the scaled wait made no progress, while the other two routines
    // finished under the same pause.
    EXPECT_EQ(scaled.steps.size(), 1u);
    EXPECT_EQ(real.steps, (std::vector<std::string>{"real"}));
    EXPECT_EQ(frames.steps.size(), 3u);
    world.SetTimeScale(1.f);
    world.RunFor(0.6f, kDt);
    EXPECT_EQ(scaled.steps.back(), "scaled");
}

TEST_F(RoutineTest, StopByNameAllAndByDeactivation) {
    Trace a, b, c;
    ticker->StartRoutine(Sleeper(a, 1.f), "A");
    ticker->StartRoutine(Sleeper(b, 1.f), "B");
    ticker->StopRoutine("A");
    world.RunFor(1.1f, kDt);
    // Stopping "A" leaves it at "begin" for good, and "B" on the same behaviour carries on
    // undisturbed.
    EXPECT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(b.steps.back(), "scaled");

    ticker->StartRoutine(Outer(c), "Nested");
    object->SetActive(false);  // stops the routine and the nested one it awaits
    // Activating the object again doesn't revive the routine, so neither "inner-end" nor
    // "outer-end" ever appears.
    object->SetActive(true);
    world.RunFor(1.f, kDt);
    EXPECT_EQ(c.steps, (std::vector<std::string>{"outer-begin", "inner-begin"}));

    Trace d;
    ticker->StartRoutine(Sleeper(d, 1.f));
    ticker->SetEnabled(false);  // disabling only the behaviour lets its routines go on
    world.RunFor(1.1f, kDt);
    EXPECT_EQ(d.steps.back(), "scaled");
}

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefusedWithAWarning) {
    Trace t;
    object->SetActive(false);
    RoutineId id = ticker->StartRoutine(Sleeper(t, 1.f));
    EXPECT_FALSE(id.alive());
    // Not even "begin" is recorded: creating the coroutine runs none of its body, and the refusal
    // comes before the first resumption.
    EXPECT_TRUE(t.steps.empty());
    EXPECT_EQ(world.log().Lines().back().level, LogLevel::Warning);
}

// A coroutine's frame can't be destroyed while its body is executing, so the stop has to wait for
// the next suspension. "after" is therefore never reached.
Routine SelfStopper(GameBehaviour& b, Trace& t) {
    t.steps.push_back("before");
    b.StopAllRoutines();  // stops itself: takes effect once it suspends
    co_await NextFrame();
    t.steps.push_back("after");
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    Trace t;
    ticker->StartRoutine(SelfStopper(*ticker, t));
    world.RunFor(0.1f, kDt);
    EXPECT_EQ(t.steps, (std::vector<std::string>{"before"}));
    EXPECT_EQ(ticker->RunningRoutineCount(), 0);
}

// Hundreds waiting at once (the keeper's waits piling up at a waypoint) take the pool past its
// first blocks: each still wakes once and on time, a stopped one never, and the entries freed
// serve the next starts with fresh identities.
TEST_F(RoutineTest, ManyAtOnceEachWakeOnceAndStoppedOnesNever) {
    constexpr int kCount = 300;
    std::vector<Trace> traces(kCount);
    std::vector<RoutineId> ids;
    for (int i = 0; i < kCount; ++i)
        ids.push_back(ticker->StartRoutine(Sleeper(traces[static_cast<size_t>(i)], 1.f + 0.001f * i),
                                           i % 3 == 0 ? "Stopped" : "Kept"));
    EXPECT_EQ(ticker->RunningRoutineCount(), kCount);
    ticker->StopRoutine("Stopped");
    EXPECT_EQ(ticker->RunningRoutineCount(), kCount - kCount / 3);
    world.RunFor(1.5f, kDt);
    EXPECT_EQ(ticker->RunningRoutineCount(), 0);
    for (int i = 0; i < kCount; ++i) {
        const auto& steps = traces[static_cast<size_t>(i)].steps;
        EXPECT_EQ(steps.size(), i % 3 == 0 ? 1u : 2u) << i;
        EXPECT_FALSE(ids[static_cast<size_t>(i)].alive()) << i;
    }
    Trace again;
    RoutineId next = ticker->StartRoutine(Sleeper(again, 0.5f));
    EXPECT_TRUE(next.alive());
    for (const RoutineId& old : ids) EXPECT_FALSE(old.alive());
    world.RunFor(0.6f, kDt);
    EXPECT_EQ(again.steps.back(), "scaled");
}

// --- scenes -----------------------------------------------------------------------------------

Routine LoadAndReport(World& w, std::string scene, Trace& t, AsyncOperation& out) {
    // The scene name is a by-value parameter because the caller passes a temporary string, which
    // is gone once the routine first suspends. The operation is handed out by reference so that
    // the test can watch it.
    out = w.LoadSceneAsync(scene, LoadSceneMode::Additive);
    out.SetAllowSceneActivation(false);
    co_await WaitSeconds(1.f);
    // The added half rounds to the nearest percent: 0.9 gives 90.5, cut to 90. A float just under
    // 0.9 then can't print as 89.
    t.steps.push_back("progress=" + std::to_string(static_cast<int>(out.progress() * 100 + 0.5f)));
    out.SetAllowSceneActivation(true);
    co_await WaitLoad(out);
    t.steps.push_back("loaded");
}

TEST(SceneTest, AsyncLoadHoldsAtNinetyUntilActivationIsAllowed) {
    World w;
    w.RegisterScene("Chapter", [](World& wr, Scene&) { wr.CreateObject("ChapterRoot"); }, 0.2f);
    // The load is driven by a routine, and a routine needs a behaviour to run on, so the base
    // scene brings a Ticker.
    w.RegisterScene("Base", [](World& wr, Scene&) { wr.CreateObject("Host")->AddComponent<Ticker>(); });
    w.LoadSceneNow("Base");
    Trace t;
    AsyncOperation op;
    w.Find("Host")->GetComponent<Ticker>()->StartRoutine(LoadAndReport(w, "Chapter", t, op));
    // Halfway through the routine's 1 s wait, with activation still held back. The scene's objects
    // must not exist yet, however far the load has come.
    w.RunFor(0.5f, kDt);
    EXPECT_FLOAT_EQ(op.progress(), 0.9f);
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(w.Find("ChapterRoot"), nullptr);
    // At 1.1 s in total the routine has allowed activation and has been woken by the finished
    // load.
    w.RunFor(0.6f, kDt);
    EXPECT_EQ(t.steps, (std::vector<std::string>{"progress=90", "loaded"}));
    EXPECT_TRUE(op.isDone());
    EXPECT_NE(w.Find("ChapterRoot"), nullptr);
    EXPECT_EQ(w.activeScene()->name(), "Base");  // additive leaves the active scene alone
    ASSERT_NE(w.GetSceneByName("Chapter"), nullptr);
    EXPECT_TRUE(w.SetActiveScene(w.GetSceneByName("Chapter")));

    w.UnloadSceneAsync("Chapter");
    w.Step();
    EXPECT_EQ(w.GetSceneByName("Chapter"), nullptr);
    // The root made by the scene's setup function belongs to that scene and goes with it.
    EXPECT_EQ(w.Find("ChapterRoot"), nullptr);
}

}  // namespace
}  // namespace cb
