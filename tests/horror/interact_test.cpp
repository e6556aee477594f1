// The horror interaction ray on the small room: the tag filter and the button, items, doors,
// the doll's model, and objects used through their interaction events (a hiding place, a
// puzzle tile).
#include <gtest/gtest.h>

#include "horror/hide_place.h"
#include "horror/interact.h"
#include "horror/puzzle.h"
#include "horror_fixture.h"
#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "platform/fx/target_indicator.h"
#include "support/interaction_kit.h"

namespace cb {
namespace {

using namespace horror_test;

// Aims the interaction ray at objects built in front of the camera and checks what one press does
// to each. Furnish puts the ray on the camera and gives it a hand and a button; SetUp then
// requires the player to stand on the floor. A test places its target with Ahead, adds the
// component under test, presses, and reads the result from the target, the hand or the button.
// Since targets sit at a fixed world offset from the camera, turning the body takes them out of
// view or, for the puzzle tile, brings one into view.
class InteractTest : public HorrorRoom {
protected:
    void SetUp() override {
        BuildRoom();
        ASSERT_TRUE(Land());
    }
    // Uses cam at once, so the base class must have made the camera before it calls this.
    void Furnish() override {
        button = world.CreateObject("interactButton")->AddComponent<Image>();
        button->SetEnabled(false);
        ray = cam->AddComponent<Interact>();
        ray->rayDistance = 2;
        // Every layer bit is set except the player's, so colliders on the player's own layer
        // cannot stop the ray.
        ray->interactLayers = ~(1u << kPlayerLayer);
        ray->inventory = hand;
        ray->interactButton = button;
    }
    // A usable box straight ahead of the camera, 1.2 m away.
    SceneObject* Ahead(const std::string& name, bool tagged = true) {
        SceneObject* o = world.CreateObject(name);
        // The offset runs along world Z, not along the view, so the box is ahead only while the
        // body has no yaw. Its front face is at 1.2 - 0.1 = 1.1 m, within the ray's reach of 2.
        o->SetPosition(cam->position() + Vec3{0, 0, 1.2f});
        o->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.2f};
        if (tagged) o->SetTag("Interact");
        return o;
    }
    void PressInteract() { Press("Interact"); }

    Image* button = nullptr;
    Interact* ray = nullptr;
};

// Furnish sets the inventory but no player, so the ray has to find the player through the hand's
// object.
TEST_F(InteractTest, ThePlayerOnTheInventorysObjectIsTaken) { EXPECT_EQ(ray->player.get(), player); }

TEST_F(InteractTest, AnObjectWithAnotherTagDoesNothingAndLeavesTheButtonOff) {
    SceneObject* key = Ahead("Key", false);
    // With an Item on it, the box would be picked up here if the tag were ignored.
    key->AddComponent<Item>()->itemID = 5;
    PressInteract();
    EXPECT_EQ(ray->RayCastCheck(), nullptr);
    EXPECT_FALSE(button->enabled());
    EXPECT_EQ(hand->CurrentItemID, -1);

    key->SetTag("Interact");
    // One frame without a press: showing the button needs only the view, while taking the item
    // needs the press.
    world.Step(kFrame);
    EXPECT_TRUE(button->enabled());
    EXPECT_EQ(hand->CurrentItemID, -1);  // no press yet
    PressInteract();
    EXPECT_EQ(hand->CurrentItemID, 5);
    EXPECT_EQ(key->parent(), anchor);

    // Nothing in view: the button keeps its state.
    body->SetRotation(Quat::Euler(0, 180, 0));
    Frames(2);
    EXPECT_TRUE(button->enabled());
}

TEST_F(InteractTest, ADoorSideInViewOpensAndClosesWithItsSidesClips) {
    Door* door = testing_kit::MakeDoorLeaf(world);
    Animation* anim = door->animationDoor.get();
    // The ray meets this side object, not the door leaf; genDoor passes the press on to the door.
    auto* side = Ahead("SideB")->AddComponent<DoorSiders>();
    side->doorSideID = 1;
    side->genDoor = door;
    PressInteract();
    EXPECT_EQ(door->state, 2);
    PressInteract();  // during the clip: ignored
    EXPECT_EQ(door->state, 2);
    // Has to outlast the opening clip, or the third press would be ignored like the second.
    world.RunFor(0.6f);
    PressInteract();
    EXPECT_EQ(door->state, 0);
    // Exactly two entries, so the ignored press started no clip either.
    EXPECT_EQ(anim->playHistory(), (std::vector<std::string>{"OpenB", "CloseB"}));
}

TEST_F(InteractTest, TheDollAlsoHidesItsSecondChild) {
    for (const char* name : {"Doll", "Note"}) {
        SCOPED_TRACE(name);
        SceneObject* o = Ahead(name);
        // Creation order matters: Base becomes the first child and Model the second, the one that
        // is hidden for the doll.
        SceneObject* first = world.CreateObject("Base", o);
        SceneObject* second = world.CreateObject("Model", o);
        auto* point = o->AddComponent<testing_kit::StoryPointDouble>();
        auto* indicator = o->AddComponent<TargetIndicator>();
        PressInteract();
        // Both rounds build the same object, so the name alone decides the different outcome.
        const bool doll = std::string(name) == "Doll";
        EXPECT_EQ(point->responses, 1);
        EXPECT_TRUE(first->activeSelf());
        EXPECT_EQ(second->activeSelf(), !doll);
        EXPECT_EQ(indicator->enabled(), !doll);
        EXPECT_EQ(point->enabled(), !doll);
        // The next round puts its box in the same spot, so this one must be gone first or the ray
        // could meet the wrong one.
        world.Destroy(o);
        world.Step(kFrame);
    }
}

TEST_F(InteractTest, ABedIsUsedThroughItsInteractionEvent) {
    SceneObject* bed = Ahead("Bed");
    auto* place = bed->AddComponent<HidePlace>();
    SceneObject* enter = world.CreateObject("enterPlace", bed);
    enter->SetPosition({0, 1.02f, 4});
    place->enterPlace = enter;
    place->outPlace = world.CreateObject("outPlace");
    place->player = player;
    bed->AddComponent<InteractCallEvent>()->interactEvent.Bind(place, "Interact");
    bed->AddComponent<Item>()->itemID = 5;  // the event wins
    PressInteract();
    EXPECT_EQ(player->hidePlace.get(), place);
    EXPECT_EQ(body->position(), (Vec3{0, 1.02f, 4}));
    // The hand is still empty, so the press did not also take the item with ID 5.
    EXPECT_EQ(hand->CurrentItemID, -1);
}

TEST_F(InteractTest, APuzzleTileSlidesThroughItsInteractionEvent) {
    SceneObject* board = world.CreateObject("Puzzle");
    board->SetPosition(cam->position() + Vec3{0, 0, 1.2f});
    auto* puzzle = board->AddComponent<Puzzle>();
    auto block = [&](const char* name, Vec3 at, int id) {
        SceneObject* o = world.CreateObject(name, board);
        o->SetLocalPosition(at);
        auto* b = o->AddComponent<PuzzleBlock>();
        b->puzzle = puzzle;
        b->ID = id;
        return b;
    };
    PuzzleBlock* tile = block("Tile0", {0.25f, 0, 0}, 1);  // one cell off its home
    PuzzleBlock* empty = block("Empty", {0, 0, 0}, 0);
    puzzle->blocks = {tile};
    puzzle->emptyPuzzle = empty;
    int solved = 0;
    puzzle->SolvedEvent.AddListener([&] { ++solved; });
    tile->gameObject().SetTag("Interact");
    // Covers x from 0.15 to 0.35, so a ray straight ahead at x = 0 would pass beside it.
    tile->gameObject().AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.05f};
    tile->gameObject().AddComponent<InteractCallEvent>()->interactEvent.Bind(tile, "PuzzleMoveBlock");
    // The tile is 0.25 m to the right at 1.2 m ahead, which gives a yaw of about 11.8 degrees.
    body->SetRotation(Quat::Euler(0, std::atan2(0.25f, 1.2f) * kRad2Deg, 0));  // face the tile
    world.Step(kFrame);
    ASSERT_EQ(ray->RayCastCheck(), &tile->gameObject());
    PressInteract();
    // The tile has taken the empty cell's ID 0. It is the only entry in blocks, so this single
    // move solves the puzzle.
    EXPECT_EQ(tile->ID, 0);
    EXPECT_EQ(solved, 1);
    EXPECT_TRUE(puzzle->activated);
}

}  // namespace
}  // namespace cb
