// The per-type tables of named operations and the one call path through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/anim_event.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// Runs behaviour methods by name and checks which one ran, with what argument, and what is
// reported when none fits. The behaviours below publish tables of operations, and an OpCall
// carries a name, a kind of argument and its value to Run, which picks the entry. CallOp, Invoke,
// animation events and button bindings are then held to the same rules. Door records what it runs,
// so a test can also prove that nothing ran. Names that fail to resolve are read back through the
// world's log and unresolvedOps().
class Door : public GameBehaviour {
    CB_BEHAVIOUR(Door)
    CB_OP_TABLE(Door, CB_OP(Open), CB_OP(Lock), CB_OP(Label), CB_OP_AS("Knock", Tap),
                CB_OP_AS("Knock", TapTimes))
public:
    std::vector<std::string> calls;

private:
    void Open() { calls.push_back("Open"); }
    void Lock(int code) { calls.push_back("Lock " + std::to_string(code)); }
    void Label(const std::string& text) { calls.push_back("Label " + text); }
    // Shares the name "Knock" with TapTimes: a string argument comes here, an int goes there, and
    // a call without an argument fits neither.
    void Tap(const std::string& how) { calls.push_back("Tap " + how); }
    void TapTimes(int times) { calls.push_back("Tap x" + std::to_string(times)); }
};

// A derived behaviour without a table of its own answers to its base's.
class SlidingDoor : public Door {
    CB_BEHAVIOUR(SlidingDoor)
};

class Bell : public GameBehaviour {
    CB_BEHAVIOUR(Bell)
    CB_OPS(Bell, Ring, Open)
public:
    int rings = 0;
    int opens = 0;
    void Ring() { ++rings; }
    void Open() { ++opens; }
};

// Forgot CB_BEHAVIOUR: AddComponent would not compile.
class Nameless : public GameBehaviour {};
static_assert(!kNamesItsType<Nameless>);
static_assert(kNamesItsType<SlidingDoor>);
static_assert(kNamesItsType<Door> && kNamesItsType<Bell> && kNamesItsType<Button>);

// Inherits everything CB_BEHAVIOUR gave Door, and must still be rejected. Otherwise a derived type
// that forgot the macro would pass under its base's name.
class NamelessDoor : public Door {};
static_assert(!kNamesItsType<NamelessDoor>);

struct OperationsTest : ::testing::Test {
    World world;
    // Needs the world declared above it, since members are initialised in order of declaration.
    Door* door = world.CreateObject("Door")->AddComponent<Door>();
};

TEST_F(OperationsTest, TheTableIsOnePerTypeAndBuiltFromTheMemberNames) {
    Door* other = world.CreateObject("Other")->AddComponent<Door>();
    EXPECT_EQ(&door->Ops(), &other->Ops());
    // Overloads count separately: Open, Lock and Label give three entries, and "Knock" gives two.
    ASSERT_EQ(door->Ops().count, 5u);
    EXPECT_EQ(door->Ops().ops[0].name, "Open");
    EXPECT_EQ(door->Ops().ops[1].arg, OpArg::Int);
    EXPECT_EQ(door->Ops().ops[2].arg, OpArg::String);
    EXPECT_TRUE(door->HasOp("Knock"));
    EXPECT_FALSE(door->HasOp("Tap"));  // called by its script name only
    auto* sliding = world.CreateObject("Sliding")->AddComponent<SlidingDoor>();
    EXPECT_EQ(&sliding->Ops(), &door->Ops());
    EXPECT_EQ(sliding->TypeName(), "SlidingDoor");
}

struct CallCase {
    const char* name;
    OpArg arg;
    int number;
    const char* text;
    OpStatus status;
    const char* ran;  // what the door recorded, empty for nothing
};

// An entry with the same name and argument kind wins, then one with that name and no argument. If
// the name exists but neither fits, the status is WrongArgument, and a name not in the table gives
// UnknownName.
TEST_F(OperationsTest, ACallRunsTheOperationForItsArgumentElseThePlainOne) {
    const CallCase cases[] = {
        {"Open", OpArg::None, 0, "", OpStatus::Ran, "Open"},
        {"Open", OpArg::Int, 3, "", OpStatus::Ran, "Open"},  // the argument is dropped
        {"Open", OpArg::String, 0, "x", OpStatus::Ran, "Open"},
        {"Lock", OpArg::Int, 42, "", OpStatus::Ran, "Lock 42"},
        {"Lock", OpArg::None, 0, "", OpStatus::WrongArgument, ""},
        {"Lock", OpArg::String, 0, "42", OpStatus::WrongArgument, ""},
        {"Label", OpArg::String, 0, "Exit", OpStatus::Ran, "Label Exit"},
        {"Knock", OpArg::String, 0, "soft", OpStatus::Ran, "Tap soft"},
        {"Knock", OpArg::Int, 2, "", OpStatus::Ran, "Tap x2"},
        {"Knock", OpArg::None, 0, "", OpStatus::WrongArgument, ""},
        {"open", OpArg::None, 0, "", OpStatus::UnknownName, ""},  // names are exact
        {"", OpArg::None, 0, "", OpStatus::UnknownName, ""},
    };
    for (const CallCase& c : cases) {
        door->calls.clear();
        OpCall call;
        call.op = c.name;
        call.arg = c.arg;
        call.intArg = c.number;
        call.stringArg = c.text;
        EXPECT_EQ(door->Run(call), c.status) << c.name;
        // Stays empty when the case expects nothing to run, so a refused call that still reached a
        // method fails here.
        std::vector<std::string> want;
        if (*c.ran) want.push_back(c.ran);
        EXPECT_EQ(door->calls, want) << c.name;
    }
}

TEST_F(OperationsTest, AnUnresolvedNameIsWarnedAboutOncePerTypeNameAndArgument) {
    EXPECT_FALSE(door->CallOp("Opne"));
    // The repeat still returns false but must add neither a second log line nor a second entry to
    // the list.
    EXPECT_FALSE(door->CallOp("Opne"));
    EXPECT_FALSE(door->CallOp("Lock"));
    EXPECT_FALSE(door->CallOp("Label", 3));
    EXPECT_TRUE(door->CallOp("Open"));
    EXPECT_EQ(world.log().Count("Door has no operation \"Opne\"; the call does nothing"), 1);
    EXPECT_TRUE(world.log().Contains(
        "Door has no operation \"Lock\" taking no argument; the call does nothing"));
    EXPECT_TRUE(world.log().Contains(
        "Door has no operation \"Label\" taking an int; the call does nothing"));
    // The argument kind is part of the entry: a call without one is listed as plain "Door.Lock",
    // one with an int as "Door.Label (int)".
    EXPECT_EQ(world.unresolvedOps(),
              (std::vector<std::string>{"Door.Opne", "Door.Lock", "Door.Label (int)"}));
}

TEST_F(OperationsTest, ADelayedCallOfAnUnknownNameIsWarnedAboutWhenScheduled) {
    door->Invoke("Opne", 5.f);
    EXPECT_EQ(world.unresolvedOps(), std::vector<std::string>{"Door.Opne"});
    world.RunFor(6.f);  // due: does nothing, and is not warned about twice
    EXPECT_EQ(world.log().Count("Door has no operation \"Opne\"; the call does nothing"), 1);
    EXPECT_TRUE(door->calls.empty());

    door->InvokeRepeating("Open", 0.1f, 0.1f);
    // Due at 0.1, 0.2 and 0.3. The fourth would come at 0.4, so stopping at 0.35 leaves room for
    // rounding on both sides.
    world.RunFor(0.35f);
    EXPECT_EQ(door->calls.size(), 3u);
    EXPECT_EQ(world.unresolvedOps().size(), 1u);
}

TEST_F(OperationsTest, ACallByTypeFindsTheFirstBehaviourOfThatTypeWhenItRuns) {
    OpCall call;
    call.targetType = "Bell";
    call.op = "Ring";
    // No Bell exists yet. The same call object succeeds below once there is one, so the lookup
    // happens at each resolve and isn't stored in the call.
    EXPECT_EQ(ResolveCallTarget(world, call), nullptr);
    auto* bell = world.CreateObject("Bell")->AddComponent<Bell>();
    ASSERT_EQ(ResolveCallTarget(world, call), bell);
    EXPECT_EQ(ResolveCallTarget(world, call)->Run(call), OpStatus::Ran);
    EXPECT_EQ(bell->rings, 1);

    // A call whose target was set and is gone does not fall back to the type.
    OpCall direct = call;
    // The copy keeps targetType "Bell" and the first bell is still alive, so a fallback to the
    // type would find it and fail the check below.
    direct.target = world.CreateObject("Doomed")->AddComponent<Bell>();
    world.Destroy(direct.target->object());
    world.Step();
    EXPECT_EQ(ResolveCallTarget(world, direct), nullptr);
}

TEST_F(OperationsTest, AnEventGoesToEveryBehaviourOfTheObjectThatHasTheName) {
    SceneObject* o = door->object();
    auto* bell = o->AddComponent<Bell>();
    bell->SetEnabled(false);  // disabled behaviours receive events too
    // The result counts the behaviours that ran the operation: here both Door and Bell have an
    // Open.
    EXPECT_EQ(SendToBehaviours(*o, AnimEvent(0, "Open")), 2);
    EXPECT_EQ(door->calls, std::vector<std::string>{"Open"});
    EXPECT_EQ(bell->opens, 1);
    // Ring takes no argument, so the 7 is dropped. Door has no Ring and isn't counted.
    EXPECT_EQ(SendToBehaviours(*o, AnimEvent(0, "Ring", 7)), 1);
    EXPECT_EQ(bell->rings, 1);
    EXPECT_EQ(SendToBehaviours(*o, AnimEvent(0, "Nobody")), 0);
    EXPECT_TRUE(world.unresolvedOps().empty());  // not having a broadcast name is no fault
}

TEST_F(OperationsTest, AButtonBindingIsTheSameCall) {
    auto* button = world.CreateObject("Knock")->AddComponent<Button>();
    // The int selects TapTimes, hence "Tap x3". The second binding names only a type and reaches
    // the fixture's door, and the two run in the order they were bound.
    button->onClick.Bind(door, "Knock", 3);
    button->onClick.BindByType("Door", "Label", std::string("Knocked"));
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(door->calls, (std::vector<std::string>{"Tap x3", "Label Knocked"}));
}

}  // namespace
}  // namespace cb
