/*
 * Drives animator state machines through a simulated world and checks states, transitions,
 * parameters, clip events and the IK callback. A test builds a controller from a definition,
 * attaches an Animator to an object and sets parameters; stepping the world then evaluates
 * transitions, advances the clip and calls the operations named by the events it crosses. Receiver
 * components on the same object record those calls, and their hook can change the animator from
 * inside an event. Setting a parameter does not move the machine by itself, so a step must follow
 * before the state is read, whereas Play takes effect at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// Records every operation it receives as "op" or "op:arg"; `on` adds side effects per op.
class Receiver : public GameBehaviour {
    CB_BEHAVIOUR(Receiver)
public:
    // Each name is registered with three signatures, so an event carrying no argument, an int or a
    // string finds a match. The recorded text tells which one was used: "Hit", "Hit:2" or
    // "Foot:left".
    explicit Receiver(std::vector<std::string> ops) {
        for (const std::string& op : ops) {
            RegisterOp(op, std::function<void()>([this, op] { Hit(op); }));
            RegisterOp(op, std::function<void(int)>(
                               [this, op](int v) { Hit(op + ":" + std::to_string(v)); }));
            RegisterOp(op, std::function<void(const std::string&)>(
                               [this, op](const std::string& v) { Hit(op + ":" + v); }));
        }
    }
    // Compares whole entries, so counting "Hit" leaves out "Hit:2".
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& c : calls) n += c == entry;
        return n;
    }
    std::vector<std::string> calls;
    std::function<void(const std::string&)> on;

private:
    // The call is recorded before the hook runs, so it stays on the list even if the hook hides
    // the object or removes the animator. The hook is tested first because calling an empty
    // std::function throws.
    void Hit(const std::string& entry) {
        calls.push_back(entry);
        if (on) on(entry);
    }
};

// Counts warnings alone; lines of other levels in the same log do not disturb the checks.
int Warnings(const Log& log) {
    int n = 0;
    for (const LogLine& l : log.Lines()) n += l.level == LogLevel::Warning;
    return n;
}

// The tool of a dig stroke: "Active" drives Idle -> Dig; the dig clip calls back at 0.3 s to
// carve and at 0.6 s to end the stroke, which clears "Active" and returns to Idle.
std::shared_ptr<const AnimatorController> DigController(Log* log) {
    AnimatorControllerDef def;
    def.AddBool("Active");
    def.AddBool("backidle");
    def.AddState("Idle", 1, true);
    def.AddState("Dig", 0.8f, false,
                 {{0.6f, "EventDigOff"}, {0.3f, "EventDig"}});  // unsorted on purpose
    // The two transitions read the same bool in opposite senses, so the machine rests in Dig while
    // "Active" is held and in Idle once it is cleared.
    def.AddTransition("Idle", "Dig").When("Active", AnimCondition::If);
    def.AddTransition("Dig", "Idle").When("Active", AnimCondition::IfNot);
    return AnimatorController::Create(std::move(def), log);
}

// The members build on one another in order: the world makes the object, the object holds the
// receiver and the animator, and the controller reports to the world's log. Reordering them would
// use a member before it is initialised.
class AnimatorTest : public ::testing::Test {
protected:
    World world;
    SceneObject* tool = world.CreateObject("Tool");
    Receiver* events =
        tool->AddComponent<Receiver>(std::vector<std::string>{"EventDig", "EventDigOff"});
    Animator* anim = tool->AddComponent<Animator>(DigController(&world.log()));
};

TEST_F(AnimatorTest, DigStrokeCarvesOnceAndReturnsToIdle) {
    events->on = [this](const std::string& e) {
        if (e == "EventDigOff") anim->SetBool("Active", false);
    };
    EXPECT_EQ(anim->currentState(), "Idle");

    anim->SetBool("Active", true);
    // One step both takes the transition and plays about a frame of Dig. The waits below add to
    // that frame: 0.25 s stays short of the event at 0.3 s, 0.1 s more crosses it, and another 0.3
    // s crosses the one at 0.6 s.
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), "Dig");
    world.RunFor(0.25f);
    EXPECT_EQ(events->Count("EventDig"), 0);
    world.RunFor(0.1f);  // crosses 0.3 s of the clip
    EXPECT_EQ(events->calls, std::vector<std::string>{"EventDig"});
    world.RunFor(0.3f);  // crosses 0.6 s: the stroke ends
    // The handler clears "Active" during the event; a further step makes sure the transition back
    // has been evaluated.
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), "Idle");
    // Idle loops twice here without adding a call, so the events belong to Dig and not to the
    // object's running time.
    world.RunFor(2.f);
    EXPECT_EQ(events->calls, (std::vector<std::string>{"EventDig", "EventDigOff"}));
    EXPECT_EQ(anim->stateHistory(), (std::vector<std::string>{"Idle", "Dig", "Idle"}));

    // A second stroke plays the clip again from its start.
    anim->SetBool("Active", true);
    world.RunFor(1.f);
    EXPECT_EQ(events->Count("EventDig"), 2);
    EXPECT_EQ(events->Count("EventDigOff"), 2);
    EXPECT_EQ(Warnings(world.log()), 0);
}

TEST_F(AnimatorTest, TheStateLeftAndHowFarItPlayedAreKept) {
    EXPECT_EQ(anim->previousState(), "") << "nothing left yet";
    world.RunFor(0.5f);
    anim->SetBool("Active", true);
    world.Step(kFrame);
    ASSERT_EQ(anim->currentState(), "Dig");
    EXPECT_EQ(anim->previousState(), "Idle");
    EXPECT_NEAR(anim->previousStateTime(), 0.5f, 0.03f) << "half of Idle's one-second clip";
    // The second argument is a fraction of the clip, not seconds: 0.5 of the 0.8 s clip puts the
    // state's time at 0.4 s, as checked below.
    anim->Play("Dig", 0.5f);  // a restart leaves the state it restarts
    EXPECT_EQ(anim->previousState(), "Dig");
    // The time of the state left is a fraction too, so the one frame played of Dig is divided by
    // its length of 0.8 s.
    EXPECT_NEAR(anim->previousStateTime(), kFrame / 0.8f, 0.01f);
    EXPECT_EQ(anim->timeInState(), 0.f) << "counted from the entry, not from the clip's start";
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.4f);
    world.Step(kFrame);
    EXPECT_NEAR(anim->timeInState(), kFrame, 1e-4f);
    anim->SetController(DigController(&world.log()));
    EXPECT_EQ(anim->previousState(), "") << "a new controller starts afresh";
}

TEST_F(AnimatorTest, HeldBoolKeepsTheNonLoopingClipAtItsEndWithoutRefiring) {
    anim->SetBool("Active", true);
    // 3 s are 3.75 lengths of the 0.8 s clip. The normalized time passes 3 although the clip does
    // not loop, and that counting must not fire the events again.
    world.RunFor(3.f);
    EXPECT_EQ(anim->currentState(), "Dig");
    EXPECT_EQ(events->Count("EventDig"), 1);
    EXPECT_EQ(events->Count("EventDigOff"), 1);
    EXPECT_GT(anim->normalizedTime(), 3.f);  // keeps counting past the end, as engines report
}

TEST_F(AnimatorTest, PlayOfAnUnknownStateWarnsAndChangesNothing) {
    world.RunFor(0.5f);
    // Kept to show that the refused Play does not rewind Idle either; comparing the state's name
    // alone would miss that.
    float before = anim->normalizedTime();
    anim->Play("Jump");
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), before);
    EXPECT_EQ(anim->stateHistory(), std::vector<std::string>{"Idle"});
    EXPECT_TRUE(
        world.log().Contains(LogLevel::Warning, "Animator 'Tool': state \"Jump\" not found"));
}

TEST_F(AnimatorTest, PlayOfTheCurrentStateKeepsItsPlaceUnlessATimeIsGiven) {
    anim->SetBool("Active", true);  // else Dig -> Idle on the next tick
    anim->Play("Dig");
    world.RunFor(0.5f);
    // Without a time this does nothing, since Dig is already playing: its place is kept and the
    // history gains no entry.
    anim->Play("Dig");
    EXPECT_NEAR(anim->stateTime(), 0.5f, 0.02f);
    EXPECT_EQ(events->Count("EventDig"), 1);

    // An explicit time restarts even the current state. The event at 0.3 s becomes due again and
    // Dig enters the history a second time.
    anim->Play("Dig", 0.f);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.f);
    world.RunFor(0.5f);
    EXPECT_EQ(events->Count("EventDig"), 2);
    EXPECT_EQ(anim->stateHistory(), (std::vector<std::string>{"Idle", "Dig", "Dig"}));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnOnceAndReadAsDefaults) {
    anim->SetBool("Missing", true);
    anim->SetBool("Missing", true);
    EXPECT_FALSE(anim->GetBool("Missing"));
    anim->SetFloat("Active", 2.f);  // a bool, not a float
    EXPECT_FALSE(anim->GetBool("Active"));
    // One for "Missing", set twice and read once, and one for the bool written as a float. The
    // mistyped write also leaves "Active" false.
    EXPECT_EQ(Warnings(world.log()), 2);
    EXPECT_TRUE(world.log().Contains("Animator 'Tool': parameter \"Missing\" does not exist"));
    EXPECT_TRUE(world.log().Contains("Animator 'Tool': parameter \"Active\" is not a float"));
}

TEST_F(AnimatorTest, DeactivationResetsButDisablingOnlyPauses) {
    anim->SetBool("Active", true);
    world.RunFor(0.2f);
    anim->SetEnabled(false);
    // A whole second passes while the component is disabled, but the clip stays at 0.2 s. Once
    // enabled it goes on to 0.4 s and crosses the event at 0.3 s, with state and parameters
    // intact.
    world.RunFor(1.f);
    EXPECT_EQ(anim->currentState(), "Dig");
    EXPECT_NEAR(anim->stateTime(), 0.2f, 0.02f);
    EXPECT_EQ(events->Count("EventDig"), 0);
    anim->SetEnabled(true);
    world.RunFor(0.2f);
    EXPECT_EQ(events->Count("EventDig"), 1);

    // Hiding the object goes further than disabling: the machine returns to its first state and
    // "Active" falls back to false.
    tool->SetActive(false);
    tool->SetActive(true);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_FALSE(anim->GetBool("Active"));
}

TEST_F(AnimatorTest, KeepStateOnDisableSurvivesDeactivation) {
    // Keeps both the state and the parameters; if only the state survived, a false "Active" would
    // send Dig back to Idle on a later step.
    anim->keepStateOnDisable = true;
    anim->SetBool("Active", true);
    world.RunFor(0.2f);
    tool->SetActive(false);
    tool->SetActive(true);
    EXPECT_EQ(anim->currentState(), "Dig");
    EXPECT_TRUE(anim->GetBool("Active"));
}

TEST_F(AnimatorTest, PauseStopsNormalModeButNotUnscaledMode) {
    // Set before Play so that Dig is not left again on the first step.
    anim->SetBool("Active", true);
    anim->Play("Dig");
    world.SetTimeScale(0);
    world.RunFor(1.f);
    EXPECT_EQ(events->Count("EventDig"), 0);
    // The world's scale is still 0, so this second counts only because the animator now follows
    // unscaled time. It crosses 0.3 s and, as Dig does not loop, fires the event once.
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    world.RunFor(1.f);
    EXPECT_EQ(events->Count("EventDig"), 1);
}

TEST_F(AnimatorTest, HandlerThatChangesStateEndsTheOldClipsEventsAtOnce) {
    // One long step crosses both events; the first moves to Idle, so the second must not fire.
    events->on = [this](const std::string& e) {
        if (e == "EventDig") anim->Play("Idle");
    };
    anim->SetBool("Active", true);
    anim->Play("Dig");
    // The state is read straight after this single step. "Active" is still true, so a further step
    // could take Idle to Dig again.
    world.Step(0.7f);
    EXPECT_EQ(events->calls, std::vector<std::string>{"EventDig"});
    EXPECT_EQ(anim->currentState(), "Idle");
}

TEST_F(AnimatorTest, HandlerThatRemovesTheAnimatorOrHidesTheObjectIsSafe) {
    events->on = [this](const std::string& e) {
        if (e == "EventDig") tool->SetActive(false);
    };
    anim->SetBool("Active", true);
    anim->Play("Dig");
    // The step crosses 0.3 s and 0.6 s together. The object is hidden in the first handler, so the
    // second event of the same step must be dropped.
    world.Step(0.7f);
    EXPECT_EQ(events->calls, std::vector<std::string>{"EventDig"});

    tool->SetActive(true);
    events->calls.clear();
    events->on = [this](const std::string& e) {
        if (e == "EventDig") tool->RemoveComponent(anim);
    };
    anim->SetBool("Active", true);  // reactivation reset it
    anim->Play("Dig");
    world.Step(0.7f);
    // One more step after the removal shows that the world goes on without the animator. The
    // component is then looked up through the object, not through anim.
    world.Step(kFrame);
    EXPECT_EQ(events->calls, std::vector<std::string>{"EventDig"});
    EXPECT_EQ(tool->GetComponent<Animator>(), nullptr);
}

TEST_F(AnimatorTest, EventWithoutReceiverWarnsOnce) {
    tool->RemoveComponent(events);
    anim->SetBool("Active", true);
    anim->Play("Dig");
    // Dig is played to 0.8 s twice, so each of its events goes unheard twice. The warning is still
    // given once for an event, not once for each pass.
    world.RunFor(0.8f);
    anim->Play("Dig", 0);
    world.RunFor(0.8f);
    EXPECT_EQ(world.log().Count(
                  "Animator 'Tool': animation event \"EventDig\" of state \"Dig\" has no receiver"),
              1);
}

// --- events on looping clips, for any frame size -------------------------------------------------

struct LoopCase {
    const char* name;
    float frame;  // seconds per frame
};

class AnimatorLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The 1.6 s step is the hard case: it runs through three whole passes and part of a fourth, and
// each event it jumps over must still be delivered the right number of times.
TEST_P(AnimatorLoopTest, EventsFireOncePerPassWhateverTheFrameSize) {
    World world;
    SceneObject* npc = world.CreateObject("Npc");
    auto* rx = npc->AddComponent<Receiver>(std::vector<std::string>{"Step", "Half"});
    AnimatorControllerDef def;
    // An event at time 0 fires on entering the state and again at each wrap, which gives "Step"
    // one call more than "Half" here.
    def.AddState("Walk", 0.5f, true, {{0.f, "Step"}, {0.25f, "Half"}});
    auto* anim = npc->AddComponent<Animator>(AnimatorController::Create(std::move(def)));

    // 1.6 s: passes start at 0, 0.5, 1.0 and 1.5; halves at 0.25, 0.75 and 1.25.
    world.RunFor(1.6f, GetParam().frame);
    EXPECT_EQ(rx->Count("Step"), 4);
    EXPECT_EQ(rx->Count("Half"), 3);
    // 1.6 s over a 0.5 s clip is 3.2 passes, so a looping state's normalized time counts passes
    // and does not wrap at 1. The tolerance allows for a run that does not divide evenly into
    // frames.
    EXPECT_NEAR(anim->normalizedTime(), 3.2f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Frames, AnimatorLoopTest,
                         ::testing::Values(LoopCase{"f60", kFrame}, LoopCase{"tenth", 0.1f},
                                           LoopCase{"one_step", 1.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- transitions
// ----------------------------------------------------------------------------------

struct ConditionCase {
    const char* name;
    AnimParamType type;
    AnimCondition::Mode mode;
    // Compared by the numeric modes; the If and IfNot rows pass 0 because those test only whether
    // the parameter is set.
    float threshold;
    float value;  // set as the parameter's kind (bool: != 0)
    bool moves;
};

class AnimatorConditionTest : public ::testing::TestWithParam<ConditionCase> {};

// Builds a two-state machine with a single transition, so after one step the state tells whether
// the condition held.
TEST_P(AnimatorConditionTest, TransitionFollowsItsCondition) {
    const ConditionCase& c = GetParam();
    World world;
    SceneObject* o = world.CreateObject("Npc");
    AnimatorControllerDef def;
    def.AddParameter("P", c.type);
    def.AddState("Idle", 1, true);
    def.AddState("Run", 1, true);
    def.AddTransition("Idle", "Run").When("P", c.mode, c.threshold);
    auto* anim =
        o->AddComponent<Animator>(AnimatorController::Create(std::move(def), &world.log()));
    // The setter must match the declared type: a mismatched one warns and leaves the value alone,
    // which the check for no warnings would catch.
    switch (c.type) {
        case AnimParamType::Bool:
            anim->SetBool("P", c.value != 0);
            break;
        case AnimParamType::Float:
            anim->SetFloat("P", c.value);
            break;
        case AnimParamType::Int:
            anim->SetInteger("P", static_cast<int>(c.value));
            break;
        case AnimParamType::Trigger:
            // A trigger can be set but has no value to pass, so the unset row leaves it untouched.
            if (c.value != 0) anim->SetTrigger("P");
            break;
    }
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), c.moves ? "Run" : "Idle");
    EXPECT_EQ(Warnings(world.log()), 0);
}

// Greater is strict: 0.6 passes a threshold of 0.5 and 0.5 itself does not. Most modes have a row
// on each side, so a condition that is always or never true would fail one of them.
INSTANTIATE_TEST_SUITE_P(
    Conditions, AnimatorConditionTest,
    ::testing::Values(
        ConditionCase{"bool_if_true", AnimParamType::Bool, AnimCondition::If, 0, 1, true},
        ConditionCase{"bool_if_false", AnimParamType::Bool, AnimCondition::If, 0, 0, false},
        ConditionCase{"bool_ifnot_false", AnimParamType::Bool, AnimCondition::IfNot, 0, 0, true},
        ConditionCase{"bool_ifnot_true", AnimParamType::Bool, AnimCondition::IfNot, 0, 1, false},
        ConditionCase{"float_greater", AnimParamType::Float, AnimCondition::Greater, 0.5f, 0.6f,
                      true},
        ConditionCase{"float_greater_at_threshold", AnimParamType::Float, AnimCondition::Greater,
                      0.5f, 0.5f, false},
        ConditionCase{"float_less", AnimParamType::Float, AnimCondition::Less, 0.1f, 0.f, true},
        ConditionCase{"float_less_above", AnimParamType::Float, AnimCondition::Less, 0.1f, 0.2f,
                      false},
        ConditionCase{"int_equals", AnimParamType::Int, AnimCondition::Equals, 3, 3, true},
        ConditionCase{"int_equals_other", AnimParamType::Int, AnimCondition::Equals, 3, 2, false},
        ConditionCase{"int_notequal", AnimParamType::Int, AnimCondition::NotEqual, 0, 2, true},
        ConditionCase{"int_notequal_same", AnimParamType::Int, AnimCondition::NotEqual, 0, 0,
                      false},
        ConditionCase{"int_greater", AnimParamType::Int, AnimCondition::Greater, 1, 2, true},
        ConditionCase{"trigger_set", AnimParamType::Trigger, AnimCondition::If, 0, 1, true},
        ConditionCase{"trigger_unset", AnimParamType::Trigger, AnimCondition::If, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The officer's machine: "Attack" fires a shot that returns to Idle at its end; "AnimState"
// picks walk or run from any state.
class AnimatorMachineTest : public ::testing::Test {
protected:
    AnimatorMachineTest() {
        AnimatorControllerDef def;
        def.AddInt("AnimState");
        def.AddTrigger("Attack");
        def.AddState("Idle", 1, true);
        def.AddState("Walk", 1, true);
        def.AddState("Run", 1, true);
        def.AddState("Shoot", 0.5f);
        def.AddTransition("Idle", "Shoot").When("Attack", AnimCondition::If);
        // The exit time is a fraction of the clip, so 1 means the end of Shoot at 0.5 s. With no
        // condition beside it, reaching that point is enough to leave.
        def.AddTransition("Shoot", "Idle").ExitTime(1);
        def.AddAnyStateTransition("Walk")
            .When("AnimState", AnimCondition::Equals, 1)
            .canTransitionToSelf = false;
        // Self-transition is left at its default here, unlike Walk above, and a later test relies
        // on the difference.
        def.AddAnyStateTransition("Run").When("AnimState", AnimCondition::Equals, 2);
        anim = world.CreateObject("Officer")->AddComponent<Animator>(
            AnimatorController::Create(std::move(def), &world.log()));
    }
    World world;
    Animator* anim;
};

TEST_F(AnimatorMachineTest, TriggerIsConsumedAndExitTimeReturns) {
    anim->SetTrigger("Attack");
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), "Shoot");
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));
    // With the frame already played this reaches about 0.47 s, just short of Shoot's end; the next
    // 0.1 s passes it.
    world.RunFor(0.45f);
    EXPECT_EQ(anim->currentState(), "Shoot");
    world.RunFor(0.1f);
    EXPECT_EQ(anim->currentState(), "Idle");
    // A trigger that was not consumed would send Idle back to Shoot within this second.
    world.RunFor(1.f);
    EXPECT_EQ(anim->stateHistory(), (std::vector<std::string>{"Idle", "Shoot", "Idle"}));
}

TEST_F(AnimatorMachineTest, TriggerWaitsUntilATransitionUsesIt) {
    // "AnimState" is still 0, so neither any-state transition interferes with the states chosen by
    // Play.
    anim->Play("Walk");
    anim->SetTrigger("Attack");  // Walk has no transition reading it
    world.RunFor(0.5f);
    EXPECT_TRUE(anim->IsTriggerSet("Attack"));
    anim->Play("Idle");
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), "Shoot");
}

TEST_F(AnimatorMachineTest, AnyStateTransitionsRestartThemselvesOnlyWhenAllowed) {
    anim->SetInteger("AnimState", 1);
    world.RunFor(0.5f);
    EXPECT_EQ(anim->currentState(), "Walk");
    // Half a second in Walk shows that the any-state transition did not re-enter it, although its
    // condition stayed true on each step.
    EXPECT_NEAR(anim->stateTime(), 0.5f, 0.03f);  // entered once, not every frame

    anim->SetInteger("AnimState", 2);
    world.RunFor(0.5f);
    EXPECT_EQ(anim->currentState(), "Run");
    EXPECT_LT(anim->stateTime(), 0.05f);  // self-transition allowed: re-entered every frame
}

TEST(AnimatorControllerTest, BadEntriesAreReportedAndLeftOut) {
    Log log;
    AnimatorControllerDef def;
    def.AddFloat("Speed");
    def.AddState("Idle");
    def.AddState("Idle");                                // duplicate
    def.AddState("Walk", 1, false, {{2.f, "TooLate"}});  // outside the 1 s clip
    def.AddTransition("Idle", "Nowhere").When("Speed", AnimCondition::Greater, 0);
    def.AddTransition("Idle", "Walk").When("Speed", AnimCondition::If);  // If on a float
    def.AddTransition("Idle", "Walk").When("Missing", AnimCondition::Greater, 0);
    def.AddTransition("Idle", "Walk");  // no condition, no exit time
    def.AddTransition("Idle", "Walk").When("Speed", AnimCondition::Greater, 0.1f);
    auto c = AnimatorController::Create(std::move(def), &log);
    // One warning for each bad entry: the second "Idle", the event at 2 s in a 1 s clip, the
    // unknown target state, the If on a float, the missing parameter and the transition with
    // nothing to start it.
    EXPECT_EQ(Warnings(log), 6);
    EXPECT_EQ(c->states().size(), 2u);
    // Only the late event is dropped; its state stays usable.
    EXPECT_TRUE(c->states()[1].events.empty());
    // Of the five transitions from Idle just the last is valid. Setting "Speed" to 1, above its
    // 0.1, proves that it still works beside the rejected ones.
    ASSERT_EQ(c->transitionsFrom(0).size(), 1u);

    World world;
    auto* anim = world.CreateObject("Npc")->AddComponent<Animator>(c);
    anim->SetFloat("Speed", 1);
    world.Step(kFrame);
    EXPECT_EQ(anim->currentState(), "Walk");
}

TEST(AnimatorEventTest, ArgumentsAndEveryReceiverOfTheObject) {
    World world;
    SceneObject* o = world.CreateObject("Enemy");
    auto* a = o->AddComponent<Receiver>(std::vector<std::string>{"Hit"});
    auto* b = o->AddComponent<Receiver>(std::vector<std::string>{"Hit", "Foot"});
    auto* other = o->AddComponent<Receiver>(std::vector<std::string>{"Unrelated"});
    b->SetEnabled(false);  // animation events reach disabled behaviours too
    AnimatorControllerDef def;
    // The argument's type picks the signature: 2 arrives as "Hit:2", "left" as "Foot:left", and
    // the last "Hit" carries nothing. Each event goes to every receiver that has the operation, so
    // "Hit" reaches two and "Foot" one.
    def.AddState("Attack", 1, false, {{0.1f, "Hit", 2}, {0.2f, "Foot", "left"}, {0.3f, "Hit"}});
    o->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    world.RunFor(0.5f);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Hit:2", "Hit"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Hit:2", "Foot:left", "Hit"}));
    EXPECT_TRUE(other->calls.empty());
}

TEST(AnimatorEventTest, IkPassRunsEveryTickWhenAsked) {
    World world;
    SceneObject* o = world.CreateObject("Enemy");
    AnimatorControllerDef def;
    def.AddState("Idle", 1, true);
    def.ikPass = true;
    auto* anim = o->AddComponent<Animator>(AnimatorController::Create(std::move(def)));
    auto* ik = o->AddComponent<Receiver>(std::vector<std::string>{"OnAnimatorIK"});
    // The look-at values are set from inside the callback, and the last ones set can still be read
    // after the run.
    ik->on = [anim](const std::string&) {
        anim->SetLookAtWeight(1, 1, 1, 1, 1);
        anim->SetLookAtPosition({1, 2, 3});
    };
    world.RunFor(10 * kFrame);
    // Ten frames give ten calls, one a tick, each delivered through the int signature with the
    // argument 0.
    EXPECT_EQ(ik->Count("OnAnimatorIK:0"), 10);
    EXPECT_FLOAT_EQ(anim->lookAtWeight(), 1);
    EXPECT_EQ(anim->lookAtPosition(), (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace cb
