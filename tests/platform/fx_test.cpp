// The small presentation components: main camera, path mover, timeline, line, outline,
// target indicator.
#include "platform/fx/fx.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace cb {
namespace {

// Counts the named operations it receives.
class OpCounter : public GameBehaviour {
    CB_BEHAVIOUR(OpCounter)
public:
    // The counters rise only when an operation is called by name, so they show that the mover or
    // the timeline reached this object.
    OpCounter() {
        RegisterOp("Stop", std::function<void()>([this] { ++stops; }));
        RegisterOp("Go", std::function<void()>([this] { ++gos; }));
    }
    int stops = 0;
    int gos = 0;
};

TEST(FxCameraTest, MainIsTheFirstLiveCameraTaggedMainCameraElseAnyLiveCamera) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);
    SceneObject* other = world.CreateObject("Other");
    auto* other_cam = other->AddComponent<Camera>();
    // With no tagged camera in the world, an untagged one is good enough.
    EXPECT_EQ(Camera::main(world), other_cam);
    SceneObject* off = world.CreateObject("Off");
    off->SetTag("MainCamera");
    // Tagged and created before "Main", but disabled. A search that looked only at the tag would
    // stop here.
    off->AddComponent<Camera>()->SetEnabled(false);
    SceneObject* main = world.CreateObject("Main");
    main->SetTag("MainCamera");
    auto* main_cam = main->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(world), main_cam);
    // Deactivating the object rules its camera out as well. The other tagged one is still
    // disabled, so the choice falls back to the untagged camera.
    main->SetActive(false);
    EXPECT_EQ(Camera::main(world), other_cam);
}

// A view narrower than 16:9 (a portrait phone) keeps the reference's width of view: a point
// at the edge of a landscape view is at the edge of a portrait one too, not cut off.
TEST(FxCameraTest, ANarrowViewSeesAsMuchAcross) {
    World world;
    auto* cam = world.CreateObject("Cam")->AddComponent<Camera>();
    cam->fieldOfView = 60;
    EXPECT_FLOAT_EQ(cam->VerticalFovFor(16.f / 9.f), 60);
    EXPECT_FLOAT_EQ(cam->VerticalFovFor(21.f / 9.f), 60);
    const float half_width = std::tan(30 * kDeg2Rad) * 16.f / 9.f;  // at 1 m, landscape
    for (float aspect : {16.f / 9.f, 4.f / 3.f, 9.f / 16.f}) {
        SCOPED_TRACE(aspect);
        cam->aspect = aspect;
        EXPECT_NEAR(cam->WorldToViewportPoint({half_width, 0, 1}).x, 1, 1e-4f);
        EXPECT_GE(cam->VerticalFovFor(aspect), 60);
    }
    cam->aspect = 9.f / 16.f;
    EXPECT_LT(cam->VerticalFovFor(cam->aspect), 179.f);
}

TEST(FxCameraTest, ViewportPointsAndTheOffScreenIndicator) {
    World world;
    SceneObject* cam_obj = world.CreateObject("Cam");
    auto* cam = cam_obj->AddComponent<Camera>();
    // A point straight ahead lands in the middle, (0.5, 0.5), and z holds its distance from the
    // camera.
    Vec3 v = cam->WorldToViewportPoint({0, 0, 10});
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, 0.5f, 1e-5f);
    EXPECT_NEAR(v.z, 10, 1e-5f);
    EXPECT_TRUE(cam->IsInView({1, 1, 10}));
    EXPECT_FALSE(cam->IsInView({0, 0, -10}));

    SceneObject* target = world.CreateObject("Doll");
    auto* marker = target->AddComponent<TargetIndicator>();
    // Puts the marker on the object's own position, so the placements below depend on nothing
    // else.
    marker->offset = 0;
    target->SetPosition({0, 0, 10});
    auto in_view = marker->PlacementFor(*cam);
    EXPECT_TRUE(in_view.shown);
    EXPECT_FALSE(in_view.offScreen);
    target->SetPosition({50, 0, 10});  // far to the right
    auto right = marker->PlacementFor(*cam);
    EXPECT_TRUE(right.offScreen);
    EXPECT_NEAR(right.viewport.x, 1, 1e-5f);
    // Dividing by the negative depth would mirror the point: -5 / -10 is positive and would land
    // on the right. The side has to be corrected for targets behind the camera.
    target->SetPosition({-5, 0, -10});  // behind, to the left: pointed at on the left edge
    EXPECT_NEAR(marker->PlacementFor(*cam).viewport.x, 0, 1e-5f);
    marker->SetEnabled(false);
    EXPECT_FALSE(marker->PlacementFor(*cam).shown);
}

TEST(FxPathMoverTest, MovesAtSpeedCallsOperationsAtPointsPausesAndRemoves) {
    World world;
    SceneObject* station = world.CreateObject("TrainSystem");
    auto* counter = station->AddComponent<OpCounter>();
    SceneObject* train = world.CreateObject("Train");
    auto* mover = train->AddComponent<SplinePathMover>();
    // Two legs of 10 units, 20 in all, which take 4 s at speed 5. The corner at point 1 is reached
    // after 2 s.
    mover->points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    mover->speed = 5;
    mover->loop = false;
    mover->AddEventAtPoint(1, "Stop", station);
    int own = 0;
    mover->AddEventAtPoint(0, [&] { ++own; });

    world.RunFor(1);
    EXPECT_NEAR(train->position().x, 5, 0.1f);
    EXPECT_EQ(own, 1);  // the start point is reached when the movement begins
    EXPECT_NEAR(Dot(train->forward(), Vec3::Right()), 1, 1e-4f);
    // 2.1 s in total makes 10.5 units: past the corner and about 0.5 along the second leg.
    world.RunFor(1.1f);
    EXPECT_EQ(counter->stops, 1);
    EXPECT_GT(train->position().z, 0.1f);  // turned the corner
    mover->Pause();
    Vec3 held = train->position();
    world.RunFor(1);
    EXPECT_EQ(train->position(), held);
    mover->Resume();
    // About 9.5 units are left, or 1.9 s, so 3 s is ample. The mover must then rest exactly on the
    // last point without overshooting.
    world.RunFor(3);
    EXPECT_TRUE(mover->finished());
    EXPECT_EQ(train->position(), (Vec3{10, 0, 10}));
    EXPECT_EQ(counter->stops, 1);

    // Removal hides the object 3 s later, also while paused.
    mover->Pause();
    mover->Remove();
    // 2.9 s and then 0.2 s more straddle the 3 s delay. The mover is paused throughout, so the
    // countdown can't depend on its movement.
    world.RunFor(2.9f);
    EXPECT_TRUE(train->activeSelf());
    world.RunFor(0.2f);
    EXPECT_FALSE(train->activeSelf());
}

TEST(FxPathMoverTest, AnEventThatPausesStopsTheMoverAtThePoint) {
    World world;
    SceneObject* train = world.CreateObject("Train");
    auto* mover = train->AddComponent<SplinePathMover>();
    mover->points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    mover->speed = 50;  // would pass point 1 within one frame
    // The event has to fire on reaching the point, and the rest of that frame's distance must be
    // dropped. If events ran after the whole move, the train would end up beyond x = 1.
    mover->AddEventAtPoint(1, [&] { mover->Pause(); });
    world.Step();
    world.Step();
    EXPECT_EQ(train->position(), (Vec3{1, 0, 0}));
    EXPECT_EQ(mover->lastPoint(), 1);
}

// An event may add events, many of them (the list grows under the running one): those added
// wait for the next time their point is reached, and every event runs once a reach.
TEST(FxSplinePathMoverTest, EventsAddedByAnEventRunFromTheNextReachOn) {
    World world;
    SceneObject* train = world.CreateObject("Train");
    auto* mover = train->AddComponent<SplinePathMover>();
    mover->points = {{0, 0, 0}, {1, 0, 0}};
    mover->speed = 6;  // a lap of two points takes 2/6 s
    mover->loop = true;
    int first = 0, added = 0;
    mover->AddEventAtPoint(1, [&] {
        if (first++ == 0)
            for (int i = 0; i < 100; ++i) mover->AddEventAtPoint(1, [&] { ++added; });
    });
    world.RunFor(0.2f);  // point 1 reached once
    EXPECT_EQ(first, 1);
    EXPECT_EQ(added, 0);
    world.RunFor(0.35f);  // and once more
    EXPECT_EQ(first, 2);
    EXPECT_EQ(added, 100);
}

TEST(FxTimelineTest, PlayNotifiesRunsEventsAndStopsAtTheEnd) {
    World world;
    SceneObject* o = world.CreateObject("Cutscene");
    auto* counter = o->AddComponent<OpCounter>();
    auto* tl = o->AddComponent<TimelinePlayer>();
    tl->duration = 2;
    // No target is given, so the operation goes to the behaviours on the timeline's own object,
    // here the counter.
    tl->AddEventAtTime(1.5f, "Go");
    int played = 0, stopped = 0;
    tl->AddPlayedListener([&](TimelinePlayer&) { ++played; });
    int id = tl->AddStoppedListener([&](TimelinePlayer&) { ++stopped; });
    tl->Play();
    EXPECT_EQ(tl->state(), PlayState::Playing);
    EXPECT_EQ(played, 1);
    world.SetTimeScale(0);
    world.RunFor(5);
    EXPECT_EQ(stopped, 0);  // scaled time
    world.SetTimeScale(1);
    // 1.6 s is past the event at 1.5 and short of the end at 2. The next 0.5 s crosses the end,
    // and the event must not fire again.
    world.RunFor(1.6f);
    EXPECT_EQ(counter->gos, 1);
    EXPECT_EQ(stopped, 0);
    world.RunFor(0.5f);
    EXPECT_EQ(stopped, 1);
    // There is no separate finished state: a timeline that has run out reads as Paused.
    EXPECT_EQ(tl->state(), PlayState::Paused);
    EXPECT_EQ(counter->gos, 1);
    // Stopping by hand notifies; a removed listener hears nothing.
    tl->Play();
    // Removed while the timeline plays, so the Stop below leaves the count at 1. The played
    // listener stays and has now heard two starts.
    tl->RemoveListener(id);
    tl->Stop();
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(played, 2);
    // A listener whose owner is gone is not called.
    SceneObject* handler = world.CreateObject("Handler");
    int owned_calls = 0;
    // The extra argument ties the listener to an owner. It hears the first Play, then goes silent
    // once the owner is destroyed, without RemoveListener being called.
    tl->AddPlayedListener([&](TimelinePlayer&) { ++owned_calls; }, handler);
    tl->Play();
    tl->Stop();
    world.Destroy(handler);
    world.Step();
    tl->Play();
    EXPECT_EQ(owned_calls, 1);
}

TEST(FxLineTest, PointsAndWidths) {
    World world;
    auto* line = world.CreateObject("DirectionArrow")->AddComponent<LineRenderer>();
    line->startWidth = line->endWidth = 0.5f;
    line->SetPositionCount(3);
    line->SetPosition(2, {1, 2, 3});
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(2), (Vec3{1, 2, 3}));
    EXPECT_EQ(line->GetPosition(0), Vec3{});
    // Three points have indices 0 to 2, so 3 is out of range. The write is dropped and logged, the
    // line doesn't grow, and reading that index gives a zero vector.
    line->SetPosition(3, {9, 9, 9});
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(3), Vec3{});
    EXPECT_FALSE(world.log().Lines().empty());
    // A negative count is taken as 0 and empties the line.
    line->SetPositionCount(-1);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST(FxOutlineTest, OutlinesTheChosenKindOfChildRenderers) {
    World world;
    SceneObject* animal = world.CreateObject("Animal");
    auto* body = world.CreateObject("Body", animal)->AddComponent<SkinnedMeshRenderer>();
    auto* collar = world.CreateObject("Collar", animal)->AddComponent<MeshRenderer>();
    auto* outline = animal->AddComponent<Outline>();
    outline->outlineMode = OutlineRenderers::SkinnedMeshes;
    EXPECT_EQ(outline->Targets(), (std::vector<Renderer*>{body}));
    // The mode can change at run time: the next call to Targets() follows it, with no other call
    // in between.
    outline->outlineMode = OutlineRenderers::Meshes;
    EXPECT_EQ(outline->Targets(), (std::vector<Renderer*>{collar}));
    EXPECT_TRUE(outline->isLit());
    outline->SetEnabled(false);
    EXPECT_FALSE(outline->isLit());
}

}  // namespace
}  // namespace cb
