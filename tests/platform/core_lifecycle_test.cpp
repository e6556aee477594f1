// Lifecycle order, activation, destruction and references.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cb {
namespace {

// Where recorders write, set by the fixture for the length of one test. While it is null their
// hooks run but note nothing, so a Recorder may outlive the list.
std::vector<std::string>* g_events = nullptr;

// Writes each hook as "tag.Hook" into the shared list, so one vector shows the order across
// several behaviours.
class Recorder : public GameBehaviour {
    CB_BEHAVIOUR(Recorder)
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        // Counted on every call but logged only on request, so runs of many frames do not crowd
        // out the lifecycle events.
        ++updates;
        if (log_updates) Log("Update");
    }
    void LateUpdate() override { ++late_updates; }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    int updates = 0;
    int late_updates = 0;
    bool log_updates = false;

private:
    void Log(const std::string& what) {
        if (g_events) g_events->push_back(tag_ + "." + what);
    }
    std::string tag_;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    // Runs before the fixture's members are destroyed, so hooks called while the world is torn
    // down are not recorded, and no later test is left with a pointer to a dead vector.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
    World world;
};

// Hooks go in waves over the whole scene, in creation order: every Awake, then every OnEnable, and
// on the first step every Start before the first Update. A behaviour may therefore rely in
// OnEnable on the others having had Awake.
TEST_F(LifecycleTest, SceneLoadRunsAllCreationHooksBeforeActivationAndStartsBeforeFirstUpdate) {
    world.RegisterScene("Two", [](World& w, Scene&) {
        auto* a = w.CreateObject("A");
        a->AddComponent<Recorder>("a1");
        a->AddComponent<Recorder>("a2");
        auto* b = w.CreateObject("B");
        // The flag can be set after AddComponent because the builder finishes before any hook of
        // the new scene runs.
        b->AddComponent<Recorder>("b")->log_updates = true;
    });
    world.LoadSceneNow("Two");
    // The load itself runs Awake and OnEnable; Start is left to the first step.
    EXPECT_EQ(events, (std::vector<std::string>{"a1.Awake", "a2.Awake", "b.Awake", "a1.OnEnable",
                                                "a2.OnEnable", "b.OnEnable"}));
    events.clear();
    world.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"a1.Start", "a2.Start", "b.Start", "b.Update"}));
}

TEST_F(LifecycleTest, RunTimeCreationGetsAwakeAndEnableAtOnceStartBeforeItsFirstUpdate) {
    auto* o = world.CreateObject("Live");
    // Outside a scene load AddComponent returns with Awake and OnEnable already run. Fields set
    // through the returned pointer come too late for those two, but in time for Start and Update.
    auto* r = o->AddComponent<Recorder>("r");
    r->log_updates = true;
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    world.Step();
    world.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                                "r.Update"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsCreatedButNotEnabledNorUpdated) {
    world.RegisterScene("S", [](World& w, Scene&) {
        auto* o = w.CreateObject("O");
        // Disabled inside the builder, before the hooks run, so Awake is still called but OnEnable
        // is not.
        o->AddComponent<Recorder>("r")->SetEnabled(false);
    });
    world.LoadSceneNow("S");
    world.RunFor(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake"}));
    auto* r = world.FindAny("O")->GetComponent<Recorder>();
    EXPECT_EQ(r->updates, 0);
    // OnEnable comes at once or by the next step, and Start, held back until now, precedes the
    // first Update in that same step.
    r->SetEnabled(true);
    world.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST_F(LifecycleTest, InactiveObjectWaitsForItsFirstActivation) {
    auto* parent = world.CreateObject("Parent");
    parent->SetActive(false);
    auto* child = world.CreateObject("Child", parent);
    auto* r = child->AddComponent<Recorder>("c");
    // The child's own flag is on, but its inactive parent holds back even Awake.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    // Switching the parent off reaches the child's behaviour at once, with no step in between.
    EXPECT_EQ(events.back(), "c.OnDisable");
    world.Step();
    EXPECT_EQ(r->updates, 0);
    parent->SetActive(true);
    world.Step();
    EXPECT_EQ(r->updates, 1);
    // A second activation resumes updates but does not repeat Awake, which runs once in a
    // behaviour's life.
    EXPECT_EQ(std::count(events.begin(), events.end(), "c.Awake"), 1);
}

// Destroy only marks the object: destroyed() is true at once while Refs still read it. The end of
// the next step removes it with its child and components, and then all three Refs read null.
TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadNull) {
    auto* o = world.CreateObject("Doomed");
    auto* child = world.CreateObject("Kid", o);
    Ref<SceneObject> ref(o);
    Ref<SceneObject> kid(child);
    Ref<Recorder> beh(o->AddComponent<Recorder>("d"));
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    EXPECT_TRUE(o->destroyed());
    world.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kid);
    EXPECT_FALSE(beh);
    EXPECT_EQ(events.back(), "d.OnDestroy");
    EXPECT_EQ(world.FindAny("Doomed"), nullptr);
}

// A Ref converts only upward; the other way is RefCast, which reads null for a target of
// another type. wasSet tells a Ref never set from one whose target is gone.
class Other : public GameBehaviour {
    CB_BEHAVIOUR(Other)
};

static_assert(std::is_constructible_v<Ref<Component>, Ref<Recorder>>);
// Narrowing a Ref must fail at compile time; the last line refuses a sibling type in the same way.
static_assert(!std::is_constructible_v<Ref<Recorder>, Ref<Component>>);
static_assert(!std::is_constructible_v<Ref<Recorder>, Ref<Other>>);

TEST_F(LifecycleTest, RefsConvertUpwardAndCastDownOnlyToWhatTheTargetIs) {
    auto* o = world.CreateObject("Holder");
    Ref<Component> held(o->AddComponent<Other>());
    EXPECT_EQ(RefCast<Recorder>(held), nullptr) << "a Ref of the wrong type read non-null";
    EXPECT_EQ(RefCast<Other>(held).get(), held.get());
    // The cast succeeds for a base of the target's real type too, not only for that exact type.
    EXPECT_EQ(RefCast<GameBehaviour>(held).get(), held.get());

    Ref<Other> never;
    EXPECT_FALSE(never.wasSet());
    Ref<Other> gone = RefCast<Other>(held);
    EXPECT_TRUE(gone.wasSet());
    world.Destroy(o);
    world.Step();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(gone.wasSet()) << "set, and its target destroyed";
    // A cast from a Ref whose target is gone gives a Ref that was never set. Ask the original Ref,
    // not the cast one, when the difference matters.
    EXPECT_FALSE(RefCast<Other>(gone).wasSet());
    gone.reset();
    EXPECT_FALSE(gone.wasSet());
}

// Notes its Start and every zone it enters, in order.
class ZoneListener : public GameBehaviour {
    CB_BEHAVIOUR(ZoneListener)
public:
    void Start() override { heard.push_back("Start"); }
    void OnTriggerEnter(Collider& other) override {
        heard.push_back("Enter " + other.object()->name());
    }
    std::vector<std::string> heard;
};

// Both objects are left at the default position, so the small sphere lies inside the 4-unit box
// from the first physics step. Start must still come first, since a trigger handler may use what
// Start prepares.
TEST_F(LifecycleTest, AnObjectThatBeginsInsideAZoneHasItsStartBeforeItHearsOfTheZone) {
    ZoneListener* listener = nullptr;
    // The builder takes listener by reference and runs inside LoadSceneNow, so the pointer is
    // filled in by the time that call returns.
    world.RegisterScene("Zone", [&](World& w, Scene&) {
        SceneObject* zone = w.CreateObject("Zone");
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {4, 4, 4};
        box->isTrigger = true;
        SceneObject* body = w.CreateObject("Body");
        body->AddComponent<SphereCollider>()->radius = 0.3f;
        body->AddComponent<Rigidbody>()->isKinematic = true;
        listener = body->AddComponent<ZoneListener>();
    });
    world.LoadSceneNow("Zone");
    world.Step(0.05f);  // a first frame long enough for physics steps (a load's hitch)
    ASSERT_NE(listener, nullptr);
    // Comparing the whole list also shows that the zone is entered once, not again on each physics
    // step of the long frame.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Start", "Enter Zone"}));
}

TEST_F(LifecycleTest, AReplacingLoadEndsTheLoadsTheOldSceneStarted) {
    AsyncOperation extra;
    // The 0.3 keeps this load running past the 0.1 s after which the test leaves the scene.
    world.RegisterScene("Extra", [](World& w, Scene&) { w.CreateObject("ExtraLight"); }, 0.3f);
    world.RegisterScene("Cell", [&](World& w, Scene&) {
        w.CreateObject("Bed");
        extra = w.LoadSceneAsync("Extra", LoadSceneMode::Additive);
    });
    world.RegisterScene("Menu", [](World& w, Scene&) { w.CreateObject("Title"); });
    world.LoadSceneNow("Cell");
    world.RunFor(0.1f);  // leave before the extra scene is in
    world.LoadScene("Menu");
    // One second is well past the 0.3 s, so an additive load that had not been ended would have
    // put its light in the world by now.
    world.RunFor(1.f);
    EXPECT_EQ(world.activeScene()->name(), "Menu");
    EXPECT_EQ(world.GetSceneByName("Extra"), nullptr);
    EXPECT_EQ(world.FindAny("ExtraLight"), nullptr);
    // A cancelled operation also reports done, so code waiting on isDone() does not wait forever;
    // cancelled() tells the two endings apart.
    EXPECT_TRUE(extra.isDone());
    EXPECT_TRUE(extra.cancelled());

    // The load that replaces the scene is not ended by its own activation.
    AsyncOperation next = world.LoadSceneAsync("Cell");
    world.RunFor(0.5f);
    EXPECT_TRUE(next.isDone());
    EXPECT_FALSE(next.cancelled());
    // The builder starts the additive load again, but an additive scene does not take over as the
    // active one.
    EXPECT_EQ(world.activeScene()->name(), "Cell");
}

TEST(RefTest, ReadsNullAfterItsWorldIsGone) {
    // Declared outside the block so that it outlives the world; reading it afterwards must give
    // null rather than reach into the destroyed world.
    Ref<SceneObject> survivor;
    {
        World w;
        survivor = w.CreateObject("Static");
        EXPECT_TRUE(survivor);
    }
    EXPECT_FALSE(survivor);
    World other;  // slot reuse must not revive the old handle
    other.CreateObject("Another");
    EXPECT_FALSE(survivor);
}

TEST_F(LifecycleTest, SceneReplacementKeepsSurvivorsAndDestroysTheRest) {
    world.RegisterScene("First", [](World& w, Scene&) {
        auto* keep = w.CreateObject("Keeper");
        keep->AddComponent<Recorder>("keep");
        // Marked while the scene is still being built, and the mark holds for the later
        // replacement.
        w.DontDestroyOnLoad(keep);
        w.CreateObject("Gone")->AddComponent<Recorder>("gone");
    });
    world.RegisterScene("Second", [](World& w, Scene&) { w.CreateObject("Fresh"); });
    world.LoadSceneNow("First");
    Ref<SceneObject> keeper = world.Find("Keeper");
    Ref<SceneObject> gone = world.Find("Gone");
    world.LoadScene("Second");
    EXPECT_TRUE(gone);  // the load waits for the end of the frame
    world.Step();
    EXPECT_EQ(world.activeScene()->name(), "Second");
    EXPECT_TRUE(keeper);
    EXPECT_FALSE(gone);
    EXPECT_NE(world.Find("Fresh"), nullptr);
    // The survivor is carried over without being switched off and on, so it sees no OnDisable from
    // the change of scene.
    EXPECT_EQ(std::count(events.begin(), events.end(), "keep.OnDisable"), 0);
}

// A load by an unregistered name leaves the current scene and its objects alone and shows up only
// as an error in the log.
TEST_F(LifecycleTest, UnknownSceneLogsAnErrorAndChangesNothing) {
    world.RegisterScene("Real", [](World& w, Scene&) { w.CreateObject("Here"); });
    world.LoadSceneNow("Real");
    world.LoadScene("Nope");
    world.Step();
    EXPECT_EQ(world.activeScene()->name(), "Real");
    EXPECT_NE(world.Find("Here"), nullptr);
    // Must be an ASSERT: back() on an empty list is undefined, so the test has to stop here if
    // nothing was logged.
    ASSERT_FALSE(world.log().Lines().empty());
    EXPECT_EQ(world.log().Lines().back().level, LogLevel::Error);
}

// Find and FindWithTag see only objects active in the hierarchy, while FindAny and FindPath also
// return inactive ones. Use the latter pair to reach a hidden panel's children.
TEST_F(LifecycleTest, FindersRespectActiveFlagsTagsAndPaths) {
    auto* panel = world.CreateObject("Panel");
    auto* button = world.CreateObject("Button", panel);
    button->SetTag("Clickable");
    panel->SetActive(false);
    EXPECT_EQ(world.Find("Button"), nullptr);
    EXPECT_EQ(world.FindAny("Button"), button);
    EXPECT_EQ(world.FindPath("Panel/Button"), button);
    EXPECT_EQ(world.FindWithTag("Clickable"), nullptr);
    panel->SetActive(true);
    EXPECT_EQ(world.FindWithTag("Clickable"), button);
    // A rename takes effect for lookups at once: the new name is found and the old one no longer
    // is.
    button->SetName("Renamed");
    EXPECT_EQ(world.Find("Renamed"), button);
    EXPECT_EQ(world.Find("Button"), nullptr);
}

// Disables another behaviour during its Update.
class Killer : public GameBehaviour {
    CB_BEHAVIOUR(Killer)
public:
    GameBehaviour* victim = nullptr;
    void Update() override {
        if (victim) victim->SetEnabled(false);
    }
};

TEST_F(LifecycleTest, UpdateListSurvivesBehavioursChangingEachOtherMidFrame) {
    // A behaviour that disables another during its Update must not crash or skip a third.
    auto* o = world.CreateObject("O");
    // Added first so that it updates before the other two; the expected counts depend on this
    // order.
    auto* killer = o->AddComponent<Killer>();
    auto* victim = o->AddComponent<Recorder>("v");
    auto* third = o->AddComponent<Recorder>("t");
    killer->victim = victim;
    world.Step();
    world.Step();
    // The victim is switched off earlier in the very first frame, before its turn, so it never
    // updates. The third behaviour, after it in the list, still runs in both frames.
    EXPECT_EQ(victim->updates, 0);
    EXPECT_EQ(third->updates, 2);
}

TEST(TransformTest, HierarchyComposesPositionRotationAndScale) {
    World w;
    auto* parent = w.CreateObject("P");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quat::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    auto* child = w.CreateObject("C", parent);
    child->SetLocalPosition({0, 0, 1});
    // Scale, then rotation, then translation: (0,0,1) doubles to (0,0,2), the 90 degree turn about
    // Y takes it to (2,0,0), and adding (10,0,0) gives (12,0,0).
    EXPECT_TRUE(child->position() == Vec3(12, 0, 0));
    EXPECT_TRUE(child->forward() == Vec3(1, 0, 0));
    // With true the world pose is kept, so the child takes on the position and the scale of 2 that
    // it had through its parent.
    child->SetParent(nullptr, true);
    EXPECT_TRUE(child->position() == Vec3(12, 0, 0));
    EXPECT_TRUE(child->lossyScale() == Vec3(2, 2, 2));
    // The stamp has to change when the object moves, so a holder of an old stamp can tell; the
    // test asks only that it differs, not by how much.
    uint64_t stamp = child->transformStamp();
    child->SetPosition({0, 0, 0});
    EXPECT_NE(child->transformStamp(), stamp);
}

}  // namespace
}  // namespace cb
