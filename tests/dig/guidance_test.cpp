// The guidance arrow, the chapter scene loader, the sliding cell door and the trains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dig/additive_scene.h"
#include "dig/playercontroller.h"
#include "dig/sliding_door.h"
#include "dig/train_system.h"
#include "foundation/pref_keys.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// --- playercontroller -----------------------------------------------------------------------------

// A floor with a wall across its middle (the path bends round it) and a separate island that
// no path reaches.
class GuidanceArrowTest : public ::testing::Test {
protected:
    // The mesh is built before the arrow and goal exist. The floor covers -10 to 10 in x and z
    // with its top at y 0. The wall covers z -8 to 4 at x 0, so the straight line from the arrow
    // at x -5 to the goal at x 5, both at z 0, is blocked and a path must go round an end. The
    // island starts at x 37, well clear of the floor's edge.
    void SetUp() override {
        Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20}, NavContribution::Walkable);
        Box("Wall", {0, 1, -2}, {0.5f, 2, 12}, NavContribution::Obstacle);
        Box("Island", {40, -0.1f, 0}, {6, 0.2f, 6}, NavContribution::Walkable);
        ASSERT_TRUE(world.nav().Rebuild());

        // The batch holds activation back until EndBatch, so the guide wakes with the line
        // renderer already beside it and four points already on it. Without those points, the
        // later check for an empty line would prove nothing.
        world.BeginBatch();
        arrow = world.CreateObject("DirectionArrow");
        arrow->SetPosition({-5, 0, 0});
        line = arrow->AddComponent<LineRenderer>();
        line->SetPositionCount(4);  // whatever was drawn before activation goes
        guide = arrow->AddComponent<playercontroller>();
        goal = world.CreateObject("Healthtrigger");
        goal->SetPosition({5, 0, 0});
        world.EndBatch();
    }
    // Boxes count toward navigation only through the Rebuild that follows them, so add any new one
    // before that call.
    void Box(const std::string& name, Vec3 pos, Vec3 size, NavContribution nav) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(pos);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->navigation = nav;
    }
    World world;
    SceneObject* arrow = nullptr;
    SceneObject* goal = nullptr;
    LineRenderer* line = nullptr;
    playercontroller* guide = nullptr;
};

TEST_F(GuidanceArrowTest, ActivationTakesTheLineWithHalfUnitWidthsAndNoPoints) {
    EXPECT_EQ(guide->linerend.get(), line);
    EXPECT_FLOAT_EQ(line->startWidth, 0.5f);
    EXPECT_FLOAT_EQ(line->endWidth, 0.5f);
    EXPECT_EQ(line->positionCount(), 0);
    world.Step(kFrame);  // no target: nothing drawn
    EXPECT_EQ(line->positionCount(), 0);
}

// The test asks the nav mesh the same question as the guide and compares the answers, so it
// doesn't depend on exact corner coordinates.
TEST_F(GuidanceArrowTest, ACompletePathIsDrawnFromTheArrowThroughTheCorners) {
    guide->target = goal;
    world.Step(kFrame);
    NavPath expected;
    ASSERT_TRUE(world.nav().CalculatePath(arrow->position(), goal->position(), expected));
    ASSERT_EQ(expected.status, NavPathStatus::Complete);
    ASSERT_GE(expected.corners.size(), 3u);  // bent round the wall
    ASSERT_EQ(line->positionCount(), static_cast<int>(expected.corners.size()));
    // The first point must equal the arrow's own position exactly, while the later corners may
    // differ by rounding.
    EXPECT_EQ(line->GetPosition(0), arrow->position());
    for (int i = 1; i < line->positionCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(Distance(line->GetPosition(i), expected.corners[i]), 1e-3f);
    }
}

TEST_F(GuidanceArrowTest, APartialOrInvalidPathKeepsTheLastLine) {
    guide->target = goal;
    world.Step(kFrame);
    // This is a copy, so later changes to the renderer can't alter what the line is compared with.
    const std::vector<Vec3> drawn = line->positions();
    ASSERT_FALSE(drawn.empty());

    goal->SetPosition({40, 0, 0});  // the island: only a partial path
    // The probe repeats the query only to prove that the layout really gives the status under
    // test. Otherwise an unchanged line could simply mean that the path was still complete.
    NavPath probe;
    world.nav().CalculatePath(arrow->position(), goal->position(), probe);
    ASSERT_EQ(probe.status, NavPathStatus::Partial);
    world.Step(kFrame);
    EXPECT_EQ(line->positions(), drawn);

    arrow->SetPosition({-5, 50, 0});  // far above the mesh: no start, an invalid path
    world.nav().CalculatePath(arrow->position(), goal->position(), probe);
    ASSERT_EQ(probe.status, NavPathStatus::Invalid);
    world.Step(kFrame);
    EXPECT_EQ(line->positions(), drawn);
}

// --- SlidingDoor --------------------------------------------------------------------------------

class SlidingDoorTest : public ::testing::Test {
protected:
    // The fields door and Door differ only in case: door is the part that slides, Door is the
    // audio source. Clip 0 is for opening and clip 1 for closing. The leaf must be in its closed
    // place before the step at the end, because the end positions are taken from it there.
    void SetUp() override {
        frame = world.CreateObject("knock_Door");
        leaf = world.CreateObject("Leaf", frame);
        leaf->SetLocalPosition({1, 0, 0});
        source = frame->AddComponent<AudioSource>();
        source->playOnAwake = false;
        door = frame->AddComponent<SlidingDoor>();
        door->door = leaf;
        door->Door = source;
        door->audioClips = {AudioClip("DoorOpen", 1.f), AudioClip("DoorClose", 1.f)};
        world.Step(kFrame);  // Start: the end positions
    }
    // The leaf slides along local z only, from 0 when closed to 3 when open.
    float Z() const { return leaf->localPosition().z; }
    World world;
    SceneObject* frame = nullptr;
    SceneObject* leaf = nullptr;
    AudioSource* source = nullptr;
    SlidingDoor* door = nullptr;
};

TEST_F(SlidingDoorTest, EndPositionsComeFromTheClosedPlaceAndTheOffset) {
    EXPECT_EQ(door->closedPosition, (Vec3{1, 0, 0}));
    EXPECT_EQ(door->openPosition, (Vec3{1, 0, 3}));
    EXPECT_FALSE(door->isMoving);
}

// The travel is 3 units, so at 2 units per second it takes 1.5 s. After 0.5 s the leaf is near z
// 1, and after 1.6 s it has arrived. The tolerance covers whole-frame steps, but the final
// position is compared exactly, so the door must not overshoot or stop just short.
TEST_F(SlidingDoorTest, OpensAtTwoUnitsPerSecondAndStopsExactlyOnTheOpenPosition) {
    door->OpenDoor();
    EXPECT_EQ(world.audio().PlayedClipNames(), (std::vector<std::string>{"DoorOpen"}));
    world.RunFor(0.5f);
    EXPECT_NEAR(Z(), 1.f, 0.04f);
    EXPECT_TRUE(door->isMoving);
    world.RunFor(1.1f);
    EXPECT_EQ(leaf->localPosition(), door->openPosition);
    EXPECT_FALSE(door->isMoving);
}

// Two seconds are enough to open fully. Closing for 0.75 s then brings the leaf from z 3 back to
// about 1.5, which is where the second opening starts.
TEST_F(SlidingDoorTest, OpenedWhileClosingReversesAtOnceFromWhereItIs) {
    door->OpenDoor();
    world.RunFor(2.f);
    door->CloseDoor();
    world.RunFor(0.75f);
    const float turned_at = Z();
    EXPECT_NEAR(turned_at, 1.5f, 0.04f);
    door->OpenDoor();
    world.Step(kFrame);
    EXPECT_GT(Z(), turned_at);  // no further step toward closed
    world.RunFor(0.7f);
    // One frame plus 0.7 s at 2 units per second adds a little over 1.4, which leaves the leaf
    // just short of 3 and still moving. The next 0.1 s completes the travel.
    EXPECT_NEAR(Z(), turned_at + 2.f * (0.7f + kFrame), 0.04f);
    EXPECT_TRUE(door->isMoving);
    world.RunFor(0.1f);
    EXPECT_EQ(leaf->localPosition(), door->openPosition);
    EXPECT_FALSE(door->isMoving);
    // Each call plays its clip at once, even when it interrupts a slide.
    EXPECT_EQ(world.audio().PlayedClipNames(),
              (std::vector<std::string>{"DoorOpen", "DoorClose", "DoorOpen"}));
}

TEST_F(SlidingDoorTest, ToggleFlipsTheGoalWithoutASoundAndPauseHoldsTheDoor) {
    door->ToggleDoor();
    // The flag gives the goal, not the place: it is already true while the leaf still stands at z
    // 0.
    EXPECT_TRUE(door->isOpen);
    world.SetTimeScale(0);
    world.RunFor(1.f);
    EXPECT_EQ(Z(), 0.f);
    world.SetTimeScale(1);
    world.RunFor(2.f);
    EXPECT_EQ(leaf->localPosition(), door->openPosition);
    door->ToggleDoor();
    world.RunFor(2.f);
    EXPECT_EQ(leaf->localPosition(), door->closedPosition);
    EXPECT_TRUE(world.audio().played().empty());
}

// With no part assigned, the component takes its own object as the door by the end of the first
// step. The same offset of 3 applies, so z goes from 5 to 8.
TEST_F(SlidingDoorTest, WithoutItsMovingPartSetTheDoorMovesItself) {
    SceneObject* own = world.CreateObject("OwnDoor");
    own->SetLocalPosition({0, 0, 5});
    auto* d = own->AddComponent<SlidingDoor>();
    world.Step(kFrame);
    EXPECT_EQ(d->door.get(), own);
    d->OpenDoor();  // no audio source: it slides silently
    world.RunFor(2.f);
    EXPECT_EQ(own->localPosition(), (Vec3{0, 0, 8}));
}

TEST_F(SlidingDoorTest, AMissingClipIsReportedAndTheDoorStillMoves) {
    // Only the opening clip at index 0 is left, so closing asks for the missing index 1.
    door->audioClips.resize(1);
    door->CloseDoor();
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "SlidingDoor: no door clip 1"));
    // The leaf already stands closed and no frame has run since the call, so the flag shows only
    // that the move was started despite the missing clip.
    EXPECT_TRUE(door->isMoving);
}

// --- AdditiveScene ------------------------------------------------------------------------------

struct ChapterCase {
    // Stored under the SelectMode preference and used as an index into the loader's scene names.
    int chapter;
    bool setActive;
};

class AdditiveSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            // The name is captured by value below because the builder runs later, when this loop
            // variable is gone. The root object it creates lets a test see that the scene's
            // content arrived, not just its entry in the scene list.
            std::string name = "Chapter" + std::to_string(i);
            world.RegisterScene(
                name, [name](World& w, Scene&) { w.CreateObject(name + "Root"); }, 0.2f);
        }
    }
    // The loader is configured inside the scene's builder, so it exists only once that scene
    // loads. Set the chapter preference before loading, since the loader chooses its scene from
    // it.
    void RegisterDig(bool set_active) {
        world.RegisterScene("GamePlayPrionDig", [set_active](World& w, Scene&) {
            auto* loader = w.CreateObject("AdditiveScene")->AddComponent<AdditiveScene>();
            loader->scenenames = {"Chapter0", "Chapter1", "Chapter2", "Chapter3"};
            loader->setActive = set_active;
        });
    }
    World world;
};

class AdditiveSceneChapterTest : public AdditiveSceneTest,
                                 public ::testing::WithParamInterface<ChapterCase> {};

TEST_P(AdditiveSceneChapterTest, LoadsTheChaptersSceneAdditivelyAndActivatesItOnlyWhenAsked) {
    const ChapterCase c = GetParam();
    world.prefs().SetInt(keys::SelectMode, c.chapter);
    RegisterDig(c.setActive);
    ASSERT_TRUE(world.LoadSceneNow("GamePlayPrionDig"));
    const std::string want = "Chapter" + std::to_string(c.chapter);
    ASSERT_TRUE(world.RunUntil([&] { return world.GetSceneByName(want) != nullptr; }, 2.f));
    world.Step(kFrame);  // the routine sees the load done
    EXPECT_EQ(AdditiveScene::Instance->sceneToLoad, want);
    EXPECT_NE(world.GetSceneByName("GamePlayPrionDig"), nullptr);
    // Two scenes, the starting one and the chapter, show that the load added to the world instead
    // of replacing what was there.
    EXPECT_EQ(world.loadedScenes().size(), 2u);
    EXPECT_NE(world.FindAny(want + "Root"), nullptr);
    EXPECT_EQ(world.activeScene()->name(), c.setActive ? want : "GamePlayPrionDig");
}

// The cases cover the first, last and a middle index. Chapter 3 runs with both flag values, so
// there only the flag can account for a different active scene.
INSTANTIATE_TEST_SUITE_P(Chapters, AdditiveSceneChapterTest,
                         ::testing::Values(ChapterCase{0, false}, ChapterCase{3, false},
                                           ChapterCase{3, true}, ChapterCase{1, true}));

TEST_F(AdditiveSceneTest, UnloadSceneRemovesTheChapterSceneOnly) {
    world.prefs().SetInt(keys::SelectMode, 2);
    RegisterDig(false);
    world.LoadSceneNow("GamePlayPrionDig");
    world.RunFor(0.5f);
    ASSERT_NE(world.GetSceneByName("Chapter2"), nullptr);
    AdditiveScene::Instance->UnloadScene();
    world.Step(kFrame);
    EXPECT_EQ(world.GetSceneByName("Chapter2"), nullptr);
    EXPECT_NE(world.GetSceneByName("GamePlayPrionDig"), nullptr);
    AdditiveScene::Instance->UnloadScene();  // not loaded any more: nothing happens
    world.Step(kFrame);
    // The absence of this warning shows that the second call did not ask the world to unload a
    // scene it no longer has.
    EXPECT_FALSE(
        world.log().Contains(LogLevel::Warning, "Unload of scene 'Chapter2': it is not loaded."));
}

TEST_F(AdditiveSceneTest, AChapterWithoutASceneNameIsReportedAndLoadsNothing) {
    // Four names give the valid indexes 0 to 3, so 7 lies past the end.
    world.prefs().SetInt(keys::SelectMode, 7);
    RegisterDig(false);
    world.LoadSceneNow("GamePlayPrionDig");
    world.RunFor(0.5f);
    EXPECT_TRUE(
        world.log().Contains(LogLevel::Warning, "AdditiveScene: no chapter scene for chapter 7"));
    EXPECT_EQ(world.loadedScenes().size(), 1u);
}

// --- TrainSystem --------------------------------------------------------------------------------

class TrainSystemTest : public ::testing::Test {
protected:
    // The sets and voices are assigned inside the batch because activation already uses them: it
    // shows set 0 and plays the running sound.
    void SetUp() override {
        world.BeginBatch();
        SceneObject* root = world.CreateObject("TrainSystem");
        sets = {world.CreateObject("TrainSet0"), world.CreateObject("TrainSet1")};
        auto* source = root->AddComponent<AudioSource>();
        source->playOnAwake = false;
        trains = root->AddComponent<TrainSystem>();
        trains->Trains = {sets[0], sets[1]};
        trains->voices = {AudioClip("TrainRun", 4.f), AudioClip("TrainStop", 2.f)};
        world.EndBatch();  // activation: publishes the instance and shows the first set
    }
    std::vector<bool> Shown() const { return {sets[0]->activeSelf(), sets[1]->activeSelf()}; }
    World world;
    std::vector<SceneObject*> sets;
    TrainSystem* trains = nullptr;
};

// The value trainval selects what the next SetNew shows: 1 brings set 1 and moves on to 2, and 2
// brings set 0 and returns to 1. Activation leaves it at 1 with set 0 showing.
TEST_F(TrainSystemTest, ActivationPublishesTheInstanceAndSetsAlternateZeroOneZero) {
    EXPECT_EQ(TrainSystem::instance.get(), trains);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
    EXPECT_EQ(trains->trainval, 1);
    trains->SetNew();
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
    EXPECT_EQ(trains->trainval, 2);
    trains->SetNew();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
    EXPECT_EQ(trains->trainval, 1);
    // One play comes from activation and one from each of the two SetNew calls.
    EXPECT_EQ(world.audio().CountPlayed("TrainRun"), 3);
}

TEST_F(TrainSystemTest, AnUnknownTrainValueChangesNothing) {
    trains->trainval = 5;
    // Activation has already played a clip, so the list is emptied to make the final check cover
    // SetNew alone.
    world.audio().ClearPlayed();
    trains->SetNew();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
    EXPECT_EQ(trains->trainval, 5);
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_F(TrainSystemTest, StopAndResumeSoundsByName) {
    world.audio().ClearPlayed();
    EXPECT_TRUE(trains->CallOp("SoundSetStop"));
    EXPECT_TRUE(trains->CallOp("SoundSetResume"));
    EXPECT_EQ(world.audio().PlayedClipNames(), (std::vector<std::string>{"TrainStop", "TrainRun"}));
}

// The stop sits at point 1, x 10, which the mover reaches after about one second at speed 10. The
// ten-second pause and the thirteen-second wait for the other set both run on scaled time.
TEST_F(TrainSystemTest, AStationStopPausesTenSecondsThenTheOtherSetComesThirteenSecondsLater) {
    auto* mover = sets[0]->AddComponent<SplinePathMover>();
    mover->points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    mover->speed = 10;
    mover->loop = false;
    TrainSystem::AddStationStop(*mover, 1);
    world.audio().ClearPlayed();
    ASSERT_TRUE(world.RunUntil([&] { return mover->paused(); }, 3.f));
    EXPECT_NEAR(sets[0]->position().x, 10.f, 1e-3f);
    EXPECT_EQ(world.audio().PlayedClipNames(), (std::vector<std::string>{"TrainStop"}));

    world.SetTimeScale(0);  // a pause holds the stop
    world.RunFor(5.f);
    world.SetTimeScale(1);
    // The five seconds at time scale 0 don't count. After 9.9 s the train still waits, and at 10.1
    // s it has left with the running sound.
    world.RunFor(9.9f);
    EXPECT_TRUE(mover->paused());
    world.RunFor(0.2f);
    EXPECT_FALSE(mover->paused());
    EXPECT_EQ(world.audio().PlayedClipNames(), (std::vector<std::string>{"TrainStop", "TrainRun"}));

    // This brings the time since the stop to about 22.8 s, just under 10 plus 13, so set 0 still
    // shows. The next 0.2 s reaches the change.
    world.RunFor(12.7f);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
    world.RunFor(0.2f);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
    EXPECT_EQ(trains->trainval, 2);
}

// The stop is registered while the train system still exists and the system is destroyed
// afterwards, so the lookup on arrival is what gets tested. The 20 units take two seconds, and a
// ten-second pause would overrun the three-second limit.
TEST_F(TrainSystemTest, WithoutATrainSystemAStationIsPassedThrough) {
    auto* mover = sets[0]->AddComponent<SplinePathMover>();
    mover->points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    mover->speed = 10;
    mover->loop = false;
    TrainSystem::AddStationStop(*mover, 1);
    world.Destroy(trains);
    world.Step(kFrame);
    ASSERT_TRUE(world.RunUntil([&] { return mover->finished(); }, 3.f));
    EXPECT_FALSE(mover->paused());
}

}  // namespace
}  // namespace cb
